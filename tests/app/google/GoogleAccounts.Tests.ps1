BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/google/test-folders.ps1"
    $script:Fixtures = Join-Path $PSScriptRoot '../fixtures/google'
    $script:AccountsPath = Join-Path $script:DataFolder 'comptes-google.json'

    function Read-AccountsFileJson {
        $raw = [IO.File]::ReadAllText($script:AccountsPath).Trim()
        $raw.StartsWith('{') | Should -BeFalse -Because 'the file is written as protected text'
        $json = Unprotect-AccountText $raw
        $json | Should -Not -BeNullOrEmpty
        return ($json | ConvertFrom-Json)
    }
    function Save-TestStore([object[]]$Accounts, [string]$LastEmail) {
        Save-AccountsStore ([pscustomobject]@{ accounts = $Accounts; lastEmail = $LastEmail })
    }
    function New-TestAccount([string]$Email, [string]$LastUsed) {
        [pscustomobject]@{ email = $Email; name = ''; picture = ''; lastUsed = $LastUsed; refreshToken = '' }
    }
}

AfterAll { Remove-GoogleTestRoot }

Describe 'Accounts store' {
    BeforeEach {
        $script:DataFolder = Join-Path $script:GoogleTestRoot 'Ostrelle'
        Remove-Item -LiteralPath $script:AccountsPath -ErrorAction SilentlyContinue
        Clear-GoogleTestLog
        $script:UserLabel = 'Invite'
        $script:GoogleEmail = $null
    }

    It 'starts with no accounts when there is no file' {
        $store = Get-AccountsStore
        @($store.accounts).Count | Should -Be 0
        $store.lastEmail | Should -BeExactly ''
        @(Get-RememberedAccounts).Count | Should -Be 0
        Get-GoogleTestLog | Should -BeNullOrEmpty
    }

    It 'reads a plain JSON file and writes it back protected, keeping unknown members' {
        Copy-Item (Join-Path $script:Fixtures 'comptes-plain.json') $script:AccountsPath
        $store = Get-AccountsStore
        @($store.accounts).Count | Should -Be 1
        $store.accounts[0].refreshToken | Should -BeExactly 'rt-plain-fixture-7781'
        $store.lastEmail | Should -BeExactly 'Marie.Curie@Example.com'

        [void](Remember-GoogleAccount 'pierre@example.com' 'Pierre' '' 'rt-new-pierre-5521')

        $raw = [IO.File]::ReadAllBytes($script:AccountsPath)
        @($raw[0..2]) | Should -Be @(0xEF, 0xBB, 0xBF)
        $text = [IO.File]::ReadAllText($script:AccountsPath)
        $text | Should -Not -Match 'rt-plain-fixture-7781|rt-new-pierre-5521|example\.com'
        $data = Read-AccountsFileJson
        $data.lastEmail | Should -BeExactly 'pierre@example.com'
        @($data.accounts.email) | Should -Be @('Marie.Curie@Example.com', 'pierre@example.com')
        $marie = $data.accounts[0]
        $marie.favori | Should -BeTrue
        $marie.appareils.bureau | Should -Be 'PC-SALON'
        @($marie.appareils.liste) | Should -Be @(1, 2)
        @($data.accounts[1].PSObject.Properties.Name) -join ',' | Should -Be 'email,name,picture,lastUsed,refreshToken'
        $data.accounts[1].lastUsed | Should -Match '^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$'
        Get-GoogleTestLog | Should -Not -Match 'rt-plain-fixture-7781|rt-new-pierre-5521'
    }

    It 'updates an address met again in another letter case, keeping stored values that come back empty' {
        [void](Remember-GoogleAccount 'Marie.Curie@Example.com' 'Marie' 'https://example.com/1.png' 'rt-first-0001')
        $record = Remember-GoogleAccount 'marie.curie@example.com' 'Marie Curie' '' ''

        $record.email | Should -BeExactly 'Marie.Curie@Example.com'
        $store = Get-AccountsStore
        @($store.accounts).Count | Should -Be 1
        $store.lastEmail | Should -BeExactly 'marie.curie@example.com'
        $store.accounts[0].email | Should -BeExactly 'Marie.Curie@Example.com'
        $store.accounts[0].name | Should -Be 'Marie Curie'
        $store.accounts[0].picture | Should -Be 'https://example.com/1.png'
        $store.accounts[0].refreshToken | Should -BeExactly 'rt-first-0001'
        (Get-GoogleTestLog) | Should -Match 'Compte Google memorise : marie\.curie@example\.com'
    }

    It 'remembers nothing without an address' {
        Remember-GoogleAccount '' 'Nom' '' 'rt-x' | Should -BeNullOrEmpty
        Test-Path -LiteralPath $script:AccountsPath | Should -BeFalse
    }

    It 'shows the last-used account first, then the most recent' {
        Save-TestStore @(
            (New-TestAccount 'a@example.com' '2024-01-01 10:00'),
            (New-TestAccount 'b@example.com' '2024-03-01 10:00'),
            (New-TestAccount 'c@example.com' '2024-05-01 10:00')
        ) 'A@EXAMPLE.COM'
        @(Get-RememberedAccounts).email | Should -Be @('a@example.com', 'c@example.com', 'b@example.com')
    }

    It 'forgetting the last-used of three makes the first remaining in stored order the last one' {
        Save-TestStore @(
            (New-TestAccount 'a@example.com' '2024-01-01 10:00'),
            (New-TestAccount 'b@example.com' '2024-03-01 10:00'),
            (New-TestAccount 'c@example.com' '2024-05-01 10:00')
        ) 'c@example.com'
        Forget-GoogleAccount 'C@Example.com'
        $store = Get-AccountsStore
        @($store.accounts).email | Should -Be @('a@example.com', 'b@example.com')
        $store.lastEmail | Should -BeExactly 'a@example.com'
        (Get-GoogleTestLog) | Should -Match 'Compte Google oublie : C@Example\.com'

        Forget-GoogleAccount 'a@example.com'
        Forget-GoogleAccount 'b@example.com'
        (Get-AccountsStore).lastEmail | Should -BeExactly ''
    }

    It 'forgets every account by removing the file, silently when there is none' {
        [void](Remember-GoogleAccount 'a@example.com' '' '' '')
        Forget-AllGoogleAccounts
        Test-Path -LiteralPath $script:AccountsPath | Should -BeFalse
        { Forget-AllGoogleAccounts } | Should -Not -Throw
        @((Get-GoogleTestLog) -split "`r`n" | Where-Object { $_ -like '*Tous les comptes Google memorises oublies.' }).Count | Should -Be 2
    }

    It 'reads <Case> as empty' -ForEach @(
        @{ Case = 'a broken plain JSON file'; Content = '{ "accounts": [ { "email": '; Logged = $true }
        @{ Case = 'protected text that holds no JSON'; Protected = 'pas du json'; Logged = $true }
        @{ Case = 'a file that is neither protected nor JSON'; Content = 'zz-illisible'; Logged = $false }
    ) {
        if ($Protected) { $Content = Protect-AccountText $Protected }
        [IO.File]::WriteAllText($script:AccountsPath, $Content)
        $store = Get-AccountsStore
        @($store.accounts).Count | Should -Be 0
        $store.lastEmail | Should -BeExactly ''
        $lines = @((Get-GoogleTestLog) -split "`r`n" | Where-Object { $_ -like '*Comptes Google illisibles : *' })
        $lines.Count | Should -Be ([int]$Logged)

        # The next remembered account replaces the unreadable file.
        [void](Remember-GoogleAccount 'a@example.com' '' '' '')
        @((Get-AccountsStore).accounts).email | Should -Be @('a@example.com')
    }

    It 'logs an unreadable file without quoting its content' {
        # Windows PowerShell's JSON reader puts the whole text into its error message.
        function ConvertFrom-Json { [CmdletBinding()] param($InputObject)
            throw ("Invalid object passed in, ':' or '}' expected. (71): " + $InputObject) }
        [IO.File]::WriteAllText($script:AccountsPath, '{ "accounts": [ { "email": "a@example.com", "refreshToken": "rt-leak-6060" ')
        @((Get-AccountsStore).accounts).Count | Should -Be 0
        $log = Get-GoogleTestLog
        $log | Should -Match 'Comptes Google illisibles : '
        $log | Should -Not -Match 'rt-leak-6060'
    }

    It 'dates the last use in the sortable form whatever the culture' {
        $saved = [Globalization.CultureInfo]::CurrentCulture
        try {
            # Finnish writes times as 10.30.
            [Globalization.CultureInfo]::CurrentCulture = [Globalization.CultureInfo]::GetCultureInfo('fi-FI')
            [void](Remember-GoogleAccount 'a@example.com' '' '' '')
        } finally {
            [Globalization.CultureInfo]::CurrentCulture = $saved
        }
        (Get-AccountsStore).accounts[0].lastUsed | Should -Match '^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$'
    }

    It 'logs a failed write and goes on' {
        $blocker = Join-Path $script:GoogleTestRoot 'not-a-folder'
        [IO.File]::WriteAllText($blocker, 'x')
        $script:DataFolder = Join-Path $blocker 'Ostrelle'
        $record = Set-CurrentGoogleAccount 'a@example.com' 'Anne' '' 'rt-unsaved-9090'
        $record.email | Should -Be 'a@example.com'
        $script:UserLabel | Should -Be 'Anne (a@example.com)'
        $log = Get-GoogleTestLog
        $log | Should -Match 'Comptes Google non enregistres : '
        $log | Should -Not -Match 'rt-unsaved-9090'
    }

    It 'labels the current account <Expected>' -ForEach @(
        @{ Name = 'Marie Curie'; Expected = 'Marie Curie (marie@example.com)' }
        @{ Name = ''; Expected = 'marie@example.com' }
    ) {
        $record = Set-CurrentGoogleAccount 'marie@example.com' $Name 'https://example.com/p.png' 'rt-current-3131'
        $record.email | Should -Be 'marie@example.com'
        $script:UserLabel | Should -BeExactly $Expected
        $script:GoogleEmail | Should -BeExactly 'marie@example.com'
        (Get-AccountsStore).accounts[0].refreshToken | Should -BeExactly 'rt-current-3131'
    }
}

