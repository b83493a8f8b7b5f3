# tools/check-windows against its fixtures. Each fixture under bad/ marks the
# lines that hold a fault with "expect: <rule>"; the command must report that
# rule on each marked line and nothing else. The fixtures under good/ hold the
# corrected forms and must pass without a finding.
BeforeAll {
    $root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
    $command = Join-Path $root 'tools/check-windows'
    $fixtures = Join-Path $PSScriptRoot 'fixtures'

    function Invoke-CheckWindows([string]$Folder) {
        Push-Location $root
        try {
            $out = & bash $command $Folder 2>&1
            $code = $LASTEXITCODE
        } finally { Pop-Location }
        $findings = foreach ($line in $out) {
            if ("$line" -match '^(?<file>[^:]+):(?<line>\d+): (?<rule>[a-z]+): (?<message>.+)$') {
                [pscustomobject]@{ File = (Split-Path -Leaf $Matches.file); Line = [int]$Matches.line; Rule = $Matches.rule; Message = $Matches.message }
            }
        }
        return [pscustomobject]@{ Code = $code; Findings = @($findings); Output = ($out -join "`n") }
    }

    function Get-Expected([string]$File) {
        $n = 0
        foreach ($text in [IO.File]::ReadAllLines($File)) {
            $n++
            if ($text -match 'expect: (?<rule>[a-z]+)') { "${n}:$($Matches.rule)" }
        }
    }

    $script:Bad = Invoke-CheckWindows (Join-Path $fixtures 'bad')
    $script:Good = Invoke-CheckWindows (Join-Path $fixtures 'good')
}

Describe 'check-windows' -Tag 'LinuxOnly: tools/check-windows is a bash tool of this Linux machine, not part of the app' {
    It 'reports each marked fault of <Name> with its rule and line, and nothing else' -ForEach @(
        @{ Name = 'syntax.ps1' }
        @{ Name = 'encoding.ps1' }
        @{ Name = 'cmdlets.ps1' }
        @{ Name = 'types.ps1' }
        @{ Name = 'xaml.ps1' }
        @{ Name = 'csharp.ps1' }
        @{ Name = 'members.ps1' }
        @{ Name = 'library.ps1' }
    ) {
        $expected = @(Get-Expected (Join-Path $fixtures "bad/$Name") | Sort-Object -Unique)
        $expected.Count | Should -BeGreaterThan 0
        $actual = @($Bad.Findings | Where-Object File -EQ $Name | ForEach-Object { "$($_.Line):$($_.Rule)" } | Sort-Object -Unique)
        $actual | Should -Be $expected -Because $Bad.Output
    }

    It 'fails on faults and prints them as file:line: rule: message' {
        $Bad.Code | Should -Be 1
        $Bad.Findings.Count | Should -BeGreaterThan 0
        ($Bad.Output -split "`n" | Where-Object { $_ -and $_ -notmatch '^check-windows: ' -and $_ -notmatch '^[^:]+:\d+: [a-z]+: .+' }) | Should -BeNullOrEmpty
    }

    It 'passes the corrected forms' {
        $Good.Findings | Should -BeNullOrEmpty -Because $Good.Output
        $Good.Code | Should -Be 0 -Because $Good.Output
    }

    It 'names the real reason in its messages' -ForEach @(
        @{ Line = 4; File = 'cmdlets.ps1'; Text = 'ConvertFrom-Json has no parameter -AsHashtable' }
        @{ Line = 6; File = 'cmdlets.ps1'; Text = 'Join-Path takes at most 2 positional' }
        @{ Line = 8; File = 'cmdlets.ps1'; Text = "-Encoding 'utf8NoBOM' is not accepted by Set-Content" }
        @{ Line = 4; File = 'types.ps1'; Text = "[System.Math] has no static member 'Clamp'" }
        @{ Line = 10; File = 'types.ps1'; Text = 'does not load by default' }
        @{ Line = 21; File = 'xaml.ps1'; Text = 'event attribute Click' }
        @{ Line = 29; File = 'xaml.ps1'; Text = "FindName('CancelBtn')" }
        @{ Line = 74; File = 'xaml.ps1'; Text = "control map 'PromptOK'" }
        @{ Line = 79; File = 'xaml.ps1'; Text = "control map 'PromptBoxe'" }
        @{ Line = 47; File = 'xaml.ps1'; Text = 'markup built by Get-OverlayXaml' }
        @{ Line = 7; File = 'csharp.ps1'; Text = 'CS8026' }
        @{ Line = 5; File = 'members.ps1'; Text = "[System.String] has no method 'ReplaceLineEndings'" }
        @{ Line = 8; File = 'members.ps1'; Text = '[System.String].Replace has no overload taking 4 argument(s)' }
        @{ Line = 9; File = 'members.ps1'; Text = 'nor its elements [System.String] have a method' }
        @{ Line = 12; File = 'members.ps1'; Text = "[System.TimeSpan] has no method 'Multiply'" }
    ) {
        $hit = $Bad.Findings | Where-Object { $_.File -eq $File -and $_.Line -eq $Line -and $_.Message.Contains($Text) }
        $hit | Should -Not -BeNullOrEmpty -Because $Bad.Output
    }

    It 'rejects a missing path' {
        Push-Location $root
        try { $null = & bash $command (Join-Path $fixtures 'no-such.ps1') 2>&1 } finally { Pop-Location }
        $LASTEXITCODE | Should -Not -Be 0
    }
}
