BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    # The warm-up goes the whole road of a request: the agent's own rules too.
    ${function:Try-AgentCommand} = $script:RealTryAgentCommand
    ${function:Record-AgentAction} = $script:RealRecordAgentAction

    # Every file of the test home, with its size and time: what the warm-up may not touch.
    function Get-HomeFiles {
        param([string]$Root)
        @(Get-ChildItem -LiteralPath $Root -Recurse -Force | ForEach-Object { $_.FullName + '|' + $_.Length + '|' + $_.LastWriteTimeUtc.Ticks }) | Sort-Object
    }
    # The script's values by name, each with the object it holds.
    function Get-ScriptValues {
        $values = @{}
        foreach ($v in (Get-Variable -Scope Script)) { $values[$v.Name] = $v.Value }
        return $values
    }
}

Describe 'The interpreter''s warm-up before the first request' {
    BeforeEach {
        Reset-Standins
        $script:HomeRoot = New-TestHome
        [IO.File]::WriteAllText((Join-Path $script:DataFolder 'memoire.json'), '{ "nom": "Léa", "notes": ["dentiste jeudi"] }', (New-Object System.Text.UTF8Encoding($true)))
        $script:FakeProcesses = @([pscustomobject]@{ ProcessName = 'chrome'; Id = 4242 })
        [IO.File]::WriteAllText((Join-Path $script:Downloads 'photo.jpg'), 'x')
    }
    AfterEach { Remove-Item -LiteralPath $script:HomeRoot -Recurse -Force -ErrorAction SilentlyContinue }

    It 'runs every warm-up request dry: nothing said, asked, logged, started or written, no value changed' {
        # The tables first: building them is the warm-up's purpose, not a trace.
        for ($i = 0; $i -lt 3; $i++) { $null = Step-CommandWarmup }
        $script:LastQuestion = 'météo Paris'
        $script:ReplyRandom = New-Object System.Random 42
        $random = $script:ReplyRandom
        $files = Get-HomeFiles $script:HomeRoot
        $values = Get-ScriptValues

        Initialize-CommandTables

        $script:Events | Should -BeNullOrEmpty
        $script:ChatPanelStandin.Children.Count | Should -Be 0
        $script:ChatHistory.Count | Should -Be 0
        $script:LastQuestion | Should -Be 'météo Paris'
        Get-HomeFiles $script:HomeRoot | Should -Be $files
        # The generator draws what a fresh one of the same seed draws: the warm-up drew nothing from it.
        [object]::ReferenceEquals($random, $script:ReplyRandom) | Should -BeTrue
        $seeded = New-Object System.Random 42
        @(1..5 | ForEach-Object { $script:ReplyRandom.Next(1000) }) | Should -Be @(1..5 | ForEach-Object { $seeded.Next(1000) })
        $after = Get-ScriptValues
        $changed = @($after.Keys | Where-Object { $_ -notin 'CommandWarmStep', 'CommandTablesWarm', '?', '^', '$' } |
                Where-Object { -not $values.ContainsKey($_) -or -not [object]::ReferenceEquals($values[$_], $after[$_]) })
        $changed | Should -BeNullOrEmpty
        $script:CommandTablesWarm | Should -BeTrue
    }

    It 'takes one piece per step, so that the login''s ticks stay short, and none once all ran' {
        $pieces = 0
        while (Step-CommandWarmup) { $pieces++ }
        $pieces | Should -Be (3 + 2 * @(Get-CommandWarmTexts).Count)
        Step-CommandWarmup | Should -BeFalse
        $lexicon = $script:CommandLexicon
        Initialize-CommandTables
        [object]::ReferenceEquals($lexicon, $script:CommandLexicon) | Should -BeTrue
    }

    It 'replaces every effect down the road, the platform''s included, and puts back what the road set' {
        # A road that acts at every level it can: the sinks stand in for each call.
        function Run-Command {
            param([string]$text)
            $null = SayUser $text
            if (Confirm 'Tu es sûr ?') { Start-PlatformProcess 'shutdown.exe' '/s' }
            Start-PlatformProcess 'https://www.google.com'
            Send-PlatformKeys 'x'
            Write-NorvaneLog 'ligne'
            $null = Say 'réponse'
            $script:LastQuestion = 'posée pendant le rodage'
            $script:NewValue = 1
            throw 'panne au milieu'
        }
        $script:LastQuestion = $null

        { Invoke-DryRequest 'ouvre google' } | Should -Not -Throw

        $script:Events | Should -BeNullOrEmpty
        $script:LastQuestion | Should -BeNullOrEmpty
        Get-Variable -Scope Script -Name NewValue -ErrorAction SilentlyContinue | Should -BeNullOrEmpty
    }
}

Describe 'The warm-up left for after the choice' {
    BeforeEach {
        Reset-Standins
        $script:HomeRoot = New-TestHome
        $script:Timers = New-Object System.Collections.ArrayList
        function New-UiTimer {
            param($Milliseconds, $Tag, $OnTick)
            $timer = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Started = 0 }
            $timer | Add-Member ScriptMethod Start { $this.Started++ }
            $timer | Add-Member ScriptMethod Stop { }
            [void]$script:Timers.Add($timer)
            return $timer
        }
        function Invoke-DryRequest { param([string]$Text) Add-Event "dry $Text" }
    }
    AfterEach { Remove-Item -LiteralPath $script:HomeRoot -Recurse -Force -ErrorAction SilentlyContinue }

    It 'builds the tables at once and runs the dry requests only once the main window''s entrance has played' {
        Initialize-CommandTables -Later
        $script:CommandLexicon | Should -Not -BeNullOrEmpty
        $script:CommandRules | Should -Not -BeNullOrEmpty
        $script:Events | Should -BeNullOrEmpty
        $script:Timers[0].Milliseconds | Should -Be 700
        & $script:Timers[0].OnTick $script:Timers[0] $null
        $poll = $script:Timers[1]
        $poll.Started | Should -Be 1
        while ([bool](@(& $poll.Tag.Step) | Select-Object -Last 1)) { }
        @($script:Events) | Should -Be @(Get-CommandWarmTexts | ForEach-Object { "dry $_" })
        $script:CommandTablesWarm | Should -BeTrue
    }

    It 'starts no timer when the warm-up had all run behind the login' {
        Initialize-CommandTables
        $script:Events.Clear()
        Initialize-CommandTables -Later
        $script:Timers.Count | Should -Be 0
    }
}

Describe 'The first request after the warm-up' {
    BeforeEach {
        Reset-Standins
        $script:HomeRoot = New-TestHome
    }
    AfterEach { Remove-Item -LiteralPath $script:HomeRoot -Recurse -Force -ErrorAction SilentlyContinue }

    It 'still gets its real reply: the sinks lived only as long as the dry run' {
        Initialize-CommandTables
        Run-Command 'combien font 45 x 12'
        Get-Reactions | Should -Be @('Say: 45 * 12 = 540')
    }
}
