BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/google/test-folders.ps1"
    . "$PSScriptRoot/../fixtures/google/login-timer.ps1"
    $script:AccountsPath = Join-Path $script:DataFolder 'comptes-google.json'
    $script:SavedId = $env:NORVANE_GOOGLE_CLIENT_ID

    # The window is WPF; its handlers only need objects with the same members.
    $script:Closed = New-Object System.Collections.Generic.List[string]
    function Close-LoginAnimated { param([string]$Choice) $script:Closed.Add($Choice) }
    function Save-TestAccounts([object[]]$Accounts, [string]$LastEmail) {
        Save-AccountsStore ([pscustomobject]@{ accounts = $Accounts; lastEmail = $LastEmail })
    }
}

AfterAll {
    $env:NORVANE_GOOGLE_CLIENT_ID = $script:SavedId
    Remove-GoogleTestRoot
}

Describe 'Account cards' {
    BeforeEach { Remove-Item -LiteralPath $script:AccountsPath -ErrorAction SilentlyContinue }

    It 'labels <Case> as "<Expected>"' -ForEach @(
        @{ Case = 'a named account'; Account = @{ email = 'marie@example.com'; name = 'Marie Curie' }; Expected = "Marie Curie  $([char]0x00B7)  marie@example.com" }
        @{ Case = 'an account with an empty name'; Account = @{ email = 'marie@example.com'; name = '' }; Expected = 'marie@example.com' }
        @{ Case = 'an account with a blank name'; Account = @{ email = 'marie@example.com'; name = '   ' }; Expected = 'marie@example.com' }
        @{ Case = 'a record without a name member'; Account = @{ email = 'marie@example.com' }; Expected = 'marie@example.com' }
    ) {
        Get-AccountCardLabel ([pscustomobject]$Account) | Should -BeExactly $Expected
    }

    It 'makes one card per remembered account, in display order' {
        Save-TestAccounts @(
            [pscustomobject]@{ email = 'a@example.com'; name = 'Anne'; picture = ''; lastUsed = '2024-01-01 10:00'; refreshToken = 'rt-a' },
            [pscustomobject]@{ email = 'b@example.com'; name = ''; picture = ''; lastUsed = '2024-06-01 10:00'; refreshToken = '' },
            [pscustomobject]@{ email = 'c@example.com'; name = 'Chloé'; picture = ''; lastUsed = '2024-03-01 10:00'; refreshToken = '' }
        ) 'c@example.com'
        $items = @(Get-LoginCardItems)
        $items.Text | Should -Be @(
            "Continuer avec Chloé  $([char]0x00B7)  c@example.com",
            'Continuer avec b@example.com',
            "Continuer avec Anne  $([char]0x00B7)  a@example.com")
        $items.Email | Should -Be @('c@example.com', 'b@example.com', 'a@example.com')
        $items[2].Account.refreshToken | Should -Be 'rt-a'
    }

    It 'makes no card when no account is remembered' {
        @(Get-LoginCardItems).Count | Should -Be 0
    }
}

Describe 'Login screen handlers' {
    BeforeEach {
        Remove-Item -LiteralPath $script:AccountsPath -ErrorAction SilentlyContinue
        Remove-Item Env:NORVANE_GOOGLE_CLIENT_ID -ErrorAction SilentlyContinue
        $script:LoginWindow = [pscustomobject]@{ Tag = $null }
        $script:LoginControls = @{
            GoogleBtn      = [pscustomobject]@{ IsEnabled = $true }
            GuestBtn       = [pscustomobject]@{ IsEnabled = $true }
            StatusText     = [pscustomobject]@{ Text = '' }
            CancelLoginBtn = [pscustomobject]@{ Visibility = 'Collapsed' }
        }
        $script:Closed.Clear()
        $script:LoginTestTimers.Clear()
        $script:LoginClosing = $false
        $script:LoginWork = $null
        $script:UserLabel = 'Invite'
        $script:GoogleEmail = $null
    }

    AfterEach {
        if ($script:LoginWork) { Stop-BackgroundWork $script:LoginWork; [void](Close-BackgroundWork $script:LoginWork); $script:LoginWork = $null }
    }

    It 'shows a failed sign-in in the status line, enables both buttons again, and the guest button still works' {
        Invoke-LoginGoogleClick
        Wait-LoginSignIn

        $script:LoginControls.StatusText.Text | Should -BeExactly "La connexion Google n'est pas encore activee : il manque le Client ID Google Cloud (fichier google-client-id.txt a cote de l'app, voir LISEZ-MOI). Tu peux continuer en invite, tout marche pareil."
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeTrue
        $script:Closed.Count | Should -Be 0

        Invoke-LoginGuestClick
        @($script:Closed) | Should -Be @('invite')
        $script:UserLabel | Should -BeExactly 'Invite'
        $script:GoogleEmail | Should -BeNullOrEmpty
    }

    It 'disables both buttons and says what happens while <Click> runs, then shows its refusal' -ForEach @(
        @{ Click = 'the Google button'; Status = 'Ouverture de Google dans ton navigateur...' }
        @{ Click = 'a card'; Status = 'Reconnexion à ton compte Google...' }
    ) {
        # Stand-ins that run on the sign-in's own thread.
        function Start-GoogleLogin { param([string]$LoginHint, $Control) [pscustomobject]@{ ok = $false; msg = 'Refus de test.' } }
        function Start-GoogleReconnect { param($Account, $Control) [pscustomobject]@{ ok = $false; msg = 'Refus de test : ' + $Account.email } }

        if ($Click -eq 'a card') { Invoke-LoginCardClick ([pscustomobject]@{ email = 'a@example.com'; refreshToken = 'rt-a' }) }
        else { Invoke-LoginGoogleClick }

        # The click has returned; the result waits for the timer.
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeFalse
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeFalse
        $script:LoginControls.StatusText.Text | Should -BeExactly $Status
        $script:LoginControls.CancelLoginBtn.Visibility | Should -Be 'Visible'

        Wait-LoginSignIn
        $expected = 'Refus de test.'
        if ($Click -eq 'a card') { $expected = 'Refus de test : a@example.com' }
        $script:LoginControls.StatusText.Text | Should -BeExactly $expected
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.CancelLoginBtn.Visibility | Should -Be 'Collapsed'
    }

    It 'shows a sign-in that broke off without a result as impossible, and logs why' {
        function Start-GoogleLogin { param([string]$LoginHint, $Control) throw 'fil de connexion rompu' }
        Clear-GoogleTestLog

        Invoke-LoginGoogleClick
        Wait-LoginSignIn

        $script:LoginControls.StatusText.Text | Should -BeLike 'Connexion Google impossible : *fil de connexion rompu*'
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeTrue
        $script:LoginWork | Should -BeNullOrEmpty
        Get-GoogleTestLog | Should -BeLike '*Connexion Google interrompue : *fil de connexion rompu*'
        $script:Closed.Count | Should -Be 0
    }

    It 'keeps the screen alive while the sign-in waits for the browser, and cancel gives the buttons back' {
        $env:NORVANE_GOOGLE_CLIENT_ID = 'norvane-test.apps.googleusercontent.com'
        function Start-PlatformProcess { param([string]$FilePath) }

        Invoke-LoginGoogleClick
        # The click has returned while the sign-in waits for the browser.
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeFalse
        $script:LoginControls.CancelLoginBtn.Visibility | Should -Be 'Visible'
        $script:LoginControls.StatusText.Text | Should -BeExactly 'Ouverture de Google dans ton navigateur...'
        Step-LoginSignIn | Should -BeTrue
        $first = $script:LoginWork
        Invoke-LoginGoogleClick
        Invoke-LoginCardClick ([pscustomobject]@{ email = 'a@example.com'; refreshToken = '' })
        [object]::ReferenceEquals($first, $script:LoginWork) | Should -BeTrue -Because 'a second click starts no second sign-in'
        $script:LoginTestTimers.Count | Should -Be 1 -Because 'nor a second timer'
        $script:LoginTestTimers[0].Interval | Should -Be 100

        Invoke-LoginCancelClick
        Wait-LoginSignIn 10000
        $script:LoginWork | Should -BeNullOrEmpty
        $script:LoginControls.StatusText.Text | Should -BeExactly 'Connexion Google annulee. Reessaie, ou continue en invite.'
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeTrue
        $script:LoginControls.CancelLoginBtn.Visibility | Should -Be 'Collapsed'
        $script:Closed.Count | Should -Be 0
    }

    It 'a card reconnects its own account and a success makes it current and closes with "google"' {
        $anne = [pscustomobject]@{ email = 'Anne@Example.com'; name = 'Anne'; picture = ''; lastUsed = '2024-01-01 10:00'; refreshToken = 'rt-anne-stored' }
        Save-TestAccounts @($anne) 'Anne@Example.com'
        # A stand-in Google that knows only the stored token, and answers with the address in lower case.
        function Start-GoogleReconnect {
            param($Account, $Control)
            if ([string]$Account.refreshToken -cne 'rt-anne-stored') { return [pscustomobject]@{ ok = $false; msg = 'jeton inconnu' } }
            [pscustomobject]@{ ok = $true; email = ([string]$Account.email).ToLowerInvariant(); name = 'Anne Martin'; picture = 'https://example.com/a.png'; refreshToken = '' }
        }

        $card = @(Get-LoginCardItems)[0]
        Invoke-LoginCardClick $card.Account
        Wait-LoginSignIn

        @($script:Closed) | Should -Be @('google')
        $script:UserLabel | Should -BeExactly 'Anne Martin (anne@example.com)'
        $script:GoogleEmail | Should -BeExactly 'anne@example.com'
        $stored = (Get-AccountsStore).accounts
        @($stored).Count | Should -Be 1
        $stored[0].name | Should -Be 'Anne Martin'
        $stored[0].refreshToken | Should -BeExactly 'rt-anne-stored'
    }

    It 'a second click on a card after a successful sign-in starts nothing' {
        function Close-LoginAnimated { param([string]$Choice) $script:Closed.Add($Choice); $script:LoginClosing = $true }
        function Start-GoogleReconnect { param($Account, $Control) [pscustomobject]@{ ok = $true; email = 'a@example.com'; name = ''; picture = ''; refreshToken = '' } }
        $account = [pscustomobject]@{ email = 'a@example.com'; refreshToken = '' }

        Invoke-LoginCardClick $account
        Wait-LoginSignIn
        $status = $script:LoginControls.StatusText.Text
        Invoke-LoginCardClick $account
        Invoke-LoginGoogleClick

        $script:LoginWork | Should -BeNullOrEmpty
        $script:LoginTestTimers.Count | Should -Be 1 -Because 'one sign-in only was started'
        $script:LoginControls.StatusText.Text | Should -BeExactly $status
        @($script:Closed) | Should -Be @('google')
    }

    It '"Oublier" forgets the account at once, says so and rebuilds the cards' {
        Save-TestAccounts @([pscustomobject]@{ email = 'solo@example.com'; name = 'Solo'; picture = ''; lastUsed = ''; refreshToken = '' }) 'solo@example.com'
        $script:Refreshes = 0
        function Update-LoginAccountsPanel { $script:Refreshes++ }
        Invoke-LoginForgetClick 'solo@example.com'

        $script:LoginControls.StatusText.Text | Should -BeExactly 'Compte oublié sur ce PC.'
        $script:Refreshes | Should -Be 1
        @(Get-LoginCardItems).Count | Should -Be 0
        $script:Closed.Count | Should -Be 0
    }
}

Describe 'Login window markup' {
    BeforeAll {
        $script:Markup = Merge-XamlStyles (Get-LoginMarkup)
        $script:Doc = [xml]$script:Markup
        $ns = New-Object System.Xml.XmlNamespaceManager($script:Doc.NameTable)
        $ns.AddNamespace('x', 'http://schemas.microsoft.com/winfx/2006/xaml')
        $script:Names = @($script:Doc.SelectNodes('//@x:Name', $ns) | ForEach-Object Value)
        $script:Keys = @($script:Doc.SelectNodes('//@x:Key', $ns) | ForEach-Object Value)
        $script:Source = [IO.File]::ReadAllText((Join-Path $PSScriptRoot '../../../app/google/login-screen.ps1'))
    }

    It 'is a fixed 520 by 780 window with the style set in its resources' {
        $window = $script:Doc.DocumentElement
        $window.LocalName | Should -Be 'Window'
        $window.Title | Should -Be 'Norvane - Connexion'
        $window.Width | Should -Be '520'
        $window.Height | Should -Be '780'
        $window.ResizeMode | Should -Be 'NoResize'
        $script:Markup | Should -Not -Match '__STYLES__'
        $script:Keys | Should -Contain 'PillBtn'
        $script:Keys | Should -Contain 'ChipBtn'
    }

    It 'holds every control and resource the code looks up' {
        $found = [regex]::Matches($script:Source, 'LoginControls\.(\w+)') | ForEach-Object { $_.Groups[1].Value }
        $found | Should -Not -BeNullOrEmpty
        foreach ($name in $found) { $script:Names | Should -Contain $name }
        $resources = [regex]::Matches($script:Source, "FindResource\('(\w+)'\)") | ForEach-Object { $_.Groups[1].Value }
        $statics = [regex]::Matches($script:Markup, '\{StaticResource (\w+)\}') | ForEach-Object { $_.Groups[1].Value }
        foreach ($key in @($resources) + @($statics)) { $script:Keys | Should -Contain $key }
    }
}
