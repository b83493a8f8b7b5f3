# System queries: each on a thread of its own, within a time limit, and never waited
# for past it. The functions a query runs are given to its thread as text, so each
# stand-in here carries its behaviour in its own definition.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:Seen = New-Object System.Collections.ArrayList
    function Say { param($msg) [void]$script:Seen.Add('Say: ' + $msg) }
    function Write-NorvaneLog { param($Message) [void]$script:Seen.Add('Log: ' + $Message) }
    function Show-ActionAnimation { param($Kind, $Title) }
    function Complete-Seen { param($Outcome) [void]$script:Seen.Add("$($Outcome.Kind) [$($Outcome.Value)] $($Outcome.Message)") }
}

Describe 'Start-SystemQuery' {
    BeforeEach {
        Reset-AppState
        $script:Seen.Clear()
        $script:SystemQueryLimitMs = 800
    }

    It 'hands on <Case>' -ForEach @(
        @{ Case = 'the last value the query gave'; Body = 'Write-Output "bruit"; return ([int]$Step * 2)'; Then = @('done [42] ') }
        @{ Case = 'an error, as failed, logged'; Body = 'throw "WMI en panne"'
            Then = @('Log: Requete systeme Get-TestValue en echec : WMI en panne', 'failed [] WMI en panne') }
        @{ Case = 'nothing at all'; Body = ''; Then = @('done [] ') }
    ) {
        Set-Item -Path function:Get-TestValue -Value ([scriptblock]::Create('param($Step) ' + $Body))
        Start-SystemQuery 'Get-TestValue' 21 'Complete-Seen'
        @($script:Seen) | Should -Be $Then
    }

    It 'lets go of a query stuck in the system: back at once, late, its thread freed once it has ended' {
        # A .NET wait that no pipeline stop interrupts, like a COM call that never returns.
        function Wait-InSystem { [Threading.Thread]::Sleep(2500); return 'trop tard' }
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Start-SystemQuery 'Wait-InSystem' $null 'Complete-Seen'
        $clock.ElapsedMilliseconds | Should -BeLessThan 2000
        @($script:Seen) | Should -Be @('Log: Requete systeme Wait-InSystem sans reponse apres 800 ms', 'late [] ')
        $script:BackgroundAbandoned.Count | Should -Be 1
        $work = $script:BackgroundAbandoned[0]
        while (-not $work.Handle.IsCompleted) {
            if ($clock.ElapsedMilliseconds -gt 10000) { throw 'the stuck query never ended' }
            Start-Sleep -Milliseconds 50
        }
        Close-AbandonedBackgroundWork
        $script:BackgroundAbandoned.Count | Should -Be 0
        [string]$work.Runspace.RunspaceStateInfo.State | Should -Not -Be 'Opened'
    }

    It 'logs a reply that fails and goes on with the next query' {
        function Get-One { return 1 }
        function Complete-Broken { param($Outcome) throw 'bulle absente' }
        Start-SystemQuery 'Get-One' $null 'Complete-Broken'
        Start-SystemQuery 'Get-One' $null 'Complete-Seen'
        @($script:Seen) | Should -Be @('Log: Requete systeme Get-One, suite en echec : bulle absente', 'done [1] ')
    }

    It 'runs here, in place, for a host whose system is simulated in its session' {
        $script:Simulated = 7
        function Get-Simulated { return $script:Simulated }
        Use-SystemQueryInSession
        Start-SystemQuery 'Get-Simulated' $null 'Complete-Seen'
        @($script:Seen) | Should -Be @('done [7] ')
        $script:BackgroundIdle.Count | Should -Be 0
    }
}

Describe 'The system of this machine' {
    BeforeEach {
        Reset-AppState
        $script:Seen.Clear()
    }

    # Under Wine the query layer is broken ("The type initializer ... threw an
    # exception"); on Linux there is none; on Windows it answers.
    It 'answers the PC summary and the brightness, or says in French it could not, within the limit' {
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Show-PCInfo
        Change-Brightness 0
        $clock.ElapsedMilliseconds | Should -BeLessThan (2 * $script:SystemQueryLimitMs + 5000)
        $said = @($script:Seen | Where-Object { $_ -like 'Say: *' })
        if ($said.Count -eq 5) {
            $said[1] | Should -BeLike 'Say:    Processeur : *'
            $said[4] | Should -Match '^Say: Luminosité : \d+ %$'
        } else {
            $said[0] | Should -BeLike "Say: Je n'ai pas pu lire les informations du PC (*"
            $said[-1] | Should -Match "^Say: (Luminosité non réglable|Je n'ai pas pu régler la luminosité)"
        }
        $said -join "`n" | Should -Not -Match 'exception|initializer|not recognized'
    }

    # Loaded on the window's thread, the CIM cmdlets can leave it stuck (Wine): only the
    # query functions reach them, and those run only through Start-SystemQuery.
    It 'reaches CIM and WMI only from the query functions, which nothing calls directly' {
        $appRoot = Join-Path (Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))) 'app'
        $system = '^((Get|Invoke|New|Set|Remove|Register)-Cim|Get-WmiObject$|Invoke-WmiMethod$|Get-PlatformCim$|Set-PlatformBrightness$)'
        $queries = @('Update-Brightness', 'Set-BrightnessTo', 'Read-PCInfo')
        $allowed = @('Get-PlatformCim', 'Set-PlatformBrightness') + $queries
        $faults = @()
        foreach ($file in Get-ChildItem -LiteralPath $appRoot -Recurse -Filter '*.ps1') {
            $ast = [System.Management.Automation.Language.Parser]::ParseFile($file.FullName, [ref]$null, [ref]$null)
            foreach ($call in $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.CommandAst] }, $true)) {
                $name = [string]$call.GetCommandName()
                $owner = $call.Parent
                while ($null -ne $owner -and $owner -isnot [System.Management.Automation.Language.FunctionDefinitionAst]) { $owner = $owner.Parent }
                $ownerName = ''
                if ($null -ne $owner) { $ownerName = $owner.Name }
                if ($name -match $system -and $allowed -notcontains $ownerName) { $faults += "$($file.Name): $ownerName calls $name" }
                if ($queries -contains $name) { $faults += "$($file.Name): $ownerName calls $name on its own thread" }
            }
        }
        $faults | Should -BeNullOrEmpty
    }
}
