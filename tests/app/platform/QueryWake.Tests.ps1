# Work waited for without the window (the terminal host, the tests) wakes when it has
# ended: a quick answer is not held for the pause between looks.

BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    function Complete-Seen { param($Outcome) Add-Event "$($Outcome.Kind) [$($Outcome.Value)]" }
}

Describe 'Waiting for work without the window' {
    BeforeEach {
        Reset-Standins
        # A pause far longer than the work: a wait that sleeps it shows at once.
        $script:SystemQueryWaitMs = 3000
        $script:AIExchangeWaitMs = 3000
    }

    It 'hands on a system query''s answer as soon as its thread has ended' {
        $script:SystemQueryInSession = $false
        function Get-QuickValue { return 7 }
        # The second query: the first one's thread opens while it runs, and its answer is there at the first look.
        Start-SystemQuery 'Get-QuickValue' $null 'Complete-Seen'
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Start-SystemQuery 'Get-QuickValue' $null 'Complete-Seen'
        $clock.ElapsedMilliseconds | Should -BeLessThan 1500
        @($script:Events) | Should -Be @('done [7]', 'done [7]')
    }

    It 'says the AI''s answer as soon as its request has ended' {
        $script:AIOn = $true
        Run-Command 'comment faire une tarte'
        $script:Events.Clear()
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Run-Command 'comment faire une tarte aux pommes'
        $clock.ElapsedMilliseconds | Should -BeLessThan 1500
        @($script:Events) | Should -Contain "Reply done: Réponse de l'IA"
    }
}

Describe 'The functions a background runspace gets' {
    It 'follows a function redefined since the last walk' {
        function Get-WalkRoot { Get-WalkOld }
        function Get-WalkOld { }
        function Get-WalkNew { }
        (Get-BackgroundFunctions @('Get-WalkRoot')) -join ',' | Should -Be 'Get-WalkRoot,Get-WalkOld'
        function Get-WalkRoot { Get-WalkNew }
        (Get-BackgroundFunctions @('Get-WalkRoot')) -join ',' | Should -Be 'Get-WalkRoot,Get-WalkNew'
    }
}
