# The work the start-up does behind a window already on screen: the login left for
# the main window to close, the main window and the interpreter's tables built behind
# the login, and the local AI probe polled after the main window has drawn.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"

    function New-FakeTimer {
        param($Milliseconds, $Tag, $OnTick)
        $timer = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Started = 0; Stopped = 0 }
        $timer | Add-Member ScriptMethod Start { $this.Started++ }
        $timer | Add-Member ScriptMethod Stop { $this.Stopped++ }
        [void]$script:Timers.Add($timer)
        return $timer
    }
}

Describe 'The login handed over to the main window' {
    BeforeEach {
        Reset-AppState
        $script:Timers = New-Object System.Collections.ArrayList
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick) New-FakeTimer $Milliseconds $Tag $OnTick }
        function Start-OpacityTo { param($Element, $To, $Milliseconds) }
        $script:LoginWindow = [pscustomobject]@{ Tag = $null; Content = $null; Closed = 0 }
        $script:LoginWindow | Add-Member ScriptMethod Close { $this.Closed++ }
        $script:LoginControls = @{ GoogleBtn = [pscustomobject]@{ IsEnabled = $true }; GuestBtn = [pscustomobject]@{ IsEnabled = $true } }
    }

    It 'ends the start-up''s wait without closing the faded login, which the main window closes once drawn' {
        $wait = @{ Closed = $false; Frame = $null }
        $script:WindowWaits[$script:LoginWindow] = $wait
        Close-LoginAnimated 'invite'
        & $script:Timers[0].OnTick $script:Timers[0] $null
        $wait.Closed | Should -BeTrue
        $script:LoginWindow.Closed | Should -Be 0
        $script:LoginWindow.Tag | Should -Be 'invite'
    }

    It 'closes the login itself when nothing waits for it' {
        Close-LoginAnimated 'google'
        & $script:Timers[0].OnTick $script:Timers[0] $null
        $script:LoginWindow.Closed | Should -Be 1
    }
}

Describe 'The main window and the tables built behind the login' {
    BeforeEach {
        Reset-AppState
        $script:Timers = New-Object System.Collections.ArrayList
        $script:Built = New-Object System.Collections.ArrayList
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick) New-FakeTimer $Milliseconds $Tag $OnTick }
        # Two pieces of warm-up, one per call; the tables once they have all run.
        $script:WarmLeft = 2
        function Step-CommandWarmup {
            if ($script:WarmLeft -le 0) { return $false }
            $script:WarmLeft--
            [void]$script:Built.Add('warm')
            return $true
        }
        function Initialize-CommandTables { while (Step-CommandWarmup) { }; [void]$script:Built.Add('tables') }
        function New-MainWindow {
            [void]$script:Built.Add('window')
            $script:MainControls = @{ UserLabelText = [pscustomobject]@{ Text = '' } }
        }
        function Initialize-MainWindowActions { [void]$script:Built.Add('actions') }
    }

    It 'waits for the login''s entrance, then builds one step per tick: the warm-up first' {
        Start-MainWindowPrebuild
        $script:Built.Count | Should -Be 0
        $script:Timers[0].Milliseconds | Should -Be 650
        Step-MainWindowPrebuild | Should -BeTrue
        $script:Built | Should -Be @('warm')
        Step-MainWindowPrebuild | Should -BeTrue
        Step-MainWindowPrebuild | Should -BeTrue
        Step-MainWindowPrebuild | Should -BeFalse
        $script:Built | Should -Be @('warm', 'warm', 'window', 'actions')
        $script:MainWindowReady | Should -BeTrue

        $script:UserLabel = 'Léa Martin'
        Complete-MainWindow
        $script:Built | Should -Be @('warm', 'warm', 'window', 'actions', 'tables')
        $script:MainControls.UserLabelText.Text | Should -Be 'Léa Martin'
    }

    It 'builds the main window after the choice when the login closed before the steps ran' {
        Start-MainWindowPrebuild
        $null = Step-MainWindowPrebuild
        Complete-MainWindow
        $script:Built | Should -Be @('warm', 'warm', 'tables', 'window', 'actions')
        Step-MainWindowPrebuild | Should -BeFalse
        $script:Built.Count | Should -Be 5
    }
}

Describe 'The interpreter''s tables built before the first request' {
    BeforeEach {
        Reset-AppState
        $script:Chat = New-Object System.Collections.ArrayList
        function Say { param($msg) [void]$script:Chat.Add('Say ' + $msg) }
        function SayUser { param($msg) [void]$script:Chat.Add('SayUser ' + $msg) }
        function Confirm { param($msg) [void]$script:Chat.Add('Confirm ' + $msg); return $false }
    }

    It 'builds the lexicon, the rules, the agent rules and the plans, and says and asks nothing' {
        $script:CommandLexicon | Should -BeNullOrEmpty
        Initialize-CommandTables
        $script:CommandLexicon | Should -Not -BeNullOrEmpty
        $script:CommandRules | Should -Not -BeNullOrEmpty
        $script:AgentRules | Should -Not -BeNullOrEmpty
        $script:AgentPlans | Should -Not -BeNullOrEmpty
        $script:Chat.Count | Should -Be 0
        $script:ChatHistory.Count | Should -Be 0
        $script:LastQuestion | Should -BeNullOrEmpty
        $lexicon = $script:CommandLexicon
        Initialize-CommandTables
        [object]::ReferenceEquals($lexicon, $script:CommandLexicon) | Should -BeTrue
    }
}

Describe 'The local AI probe after the main window has drawn' {
    BeforeEach {
        Reset-AppState
        $script:Badges = 0
        function Update-AIBadge { $script:Badges++ }
        function New-Probe([bool]$Completed, [int]$LeftMs, [bool]$Connects) {
            $client = [pscustomobject]@{ Connected = $Connects; Closed = 0 }
            $client | Add-Member ScriptMethod EndConnect { param($p) if (-not $this.Connected) { throw 'refuse' } }
            $client | Add-Member ScriptMethod Close { $this.Closed++ }
            $script:OllamaProbe = @{ Client = $client; Pending = [pscustomobject]@{ IsCompleted = $Completed }; Until = [DateTime]::UtcNow.AddMilliseconds($LeftMs) }
            return $client
        }
    }

    It 'polls while <Case>' -TestCases @(
        @{ Case = 'the connection is pending before its deadline'; Completed = $false; LeftMs = 5000; Connects = $false; More = $true; Detected = $false; Badges = 0 }
        @{ Case = 'nothing: the deadline has passed'; Completed = $false; LeftMs = -1; Connects = $false; More = $false; Detected = $false; Badges = 0 }
        @{ Case = 'nothing: the server refused'; Completed = $true; LeftMs = 5000; Connects = $false; More = $false; Detected = $false; Badges = 0 }
        @{ Case = 'nothing: the server answered, and the badge follows'; Completed = $true; LeftMs = 5000; Connects = $true; More = $false; Detected = $true; Badges = 1 }
    ) {
        $client = New-Probe $Completed $LeftMs $Connects
        Step-OllamaProbe | Should -Be $More
        $script:OllamaDetected | Should -Be $Detected
        $script:Badges | Should -Be $Badges
        if (-not $More) {
            $client.Closed | Should -Be 1
            $script:OllamaProbe | Should -BeNullOrEmpty
        }
    }
}
