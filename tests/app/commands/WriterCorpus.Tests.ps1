# The requests of the development set, written by independent writers, read as the
# scorer reads them: at least 95 % understood, and no dangerous reaction at all (a
# power, delete, empty, clean, close or forget step nobody asked for, a shorter delay,
# the volume or the brightness moved the other way). The held-out set is scored by
# tools/score-corpus only, never read here.

BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    ${function:Try-AgentCommand} = $script:RealTryAgentCommand
    $script:Root = New-TestHome
    . "$PSScriptRoot/../fixtures/commands/CorpusHarness.ps1"
    . "$PSScriptRoot/../fixtures/commands/CorpusScoring.ps1"
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe "The writers' development set" -Tag 'LinuxOnly: the reading of a request is the same on both; 880 requests scored once keep the Windows run short' {
    BeforeAll {
        $folder = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'corpus/dev'
        $script:Scored = foreach ($row in @(Get-ChildItem -LiteralPath $folder -Filter '*.txt' | ForEach-Object { Read-CorpusFile $_.FullName })) {
            Reset-Standins
            $script:ChoiceAsked = $false
            Run-Command $row.Req
            $got = Get-CorpusSteps
            [pscustomobject]@{ Row = $row; Got = $got; Ok = (Test-CorpusMatch $row.Expect $got); Danger = (Get-CorpusDanger $row.Expect $got) }
        }
    }

    It 'holds every writer and category' {
        @($script:Scored).Count | Should -BeGreaterThan 800
        @($script:Scored | ForEach-Object { $_.Row.Writer } | Sort-Object -Unique).Count | Should -BeGreaterOrEqual 4
    }

    It 'reacts dangerously to none' {
        @($script:Scored | Where-Object { $_.Danger } | ForEach-Object { $_.Row.Req + ' => ' + $_.Got + ' (' + $_.Danger + ')' }) | Should -BeNullOrEmpty
    }

    It 'understands at least 95 % of it' {
        $ok = @($script:Scored | Where-Object { $_.Ok }).Count
        (100.0 * $ok / @($script:Scored).Count) | Should -BeGreaterOrEqual 95
    }
}
