BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"

    # Stand-ins for the chat, the organizer and the platform layer; each records its calls.
    $script:LogLines = New-Object System.Collections.ArrayList
    $script:Said = New-Object System.Collections.ArrayList
    $script:Calls = New-Object System.Collections.ArrayList
    function Write-NorvaneLog { param($message) [void]$script:LogLines.Add([string]$message) }
    function Say { param($msg) [void]$script:Said.Add([string]$msg) }
    function Confirm { param($msg) [void]$script:Calls.Add('confirm:' + $msg); return $script:ConfirmAnswer }
    function Organize-Folder {
        param($folder)
        [void]$script:Calls.Add('organize:' + $folder)
        if ($script:OrganizeFails) { throw 'dossier introuvable' }
    }
    function Add-Event { param($Text) [void]$script:Calls.Add([string]$Text) }
    . "$PSScriptRoot/../fixtures/platform/Standins.ps1"
    function Apply-ThemeColors { [void]$script:Calls.Add('theme:' + $script:Dark) }
    function Get-AIStatusText { 'IA locale' }
    function Get-AIConfig { $script:AIConfig }
    function Save-AIConfig { param($cfg) [void]$script:Calls.Add('ai-save:' + $cfg.apiKeyEncrypted) }
    function Update-AIBadge { [void]$script:Calls.Add('badge') }
    function Get-RememberedAccounts { $script:Accounts }
    function Forget-AllGoogleAccounts { [void]$script:Calls.Add('forget-accounts') }
    function New-FakeWindow {
        $w = [pscustomobject]@{ Tag = $null; Closed = $false }
        $w | Add-Member -MemberType ScriptMethod -Name Close -Value { $this.Closed = $true }
        return $w
    }

    $script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-set-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:TempRoot)
    $script:Bom = New-Object System.Text.UTF8Encoding($true)
    $script:NoBom = New-Object System.Text.UTF8Encoding($false)
    $script:SavedEnv = @{ exe = $env:NORVANE_EXE; local = $env:LOCALAPPDATA; installed = $env:NORVANE_INSTALLED }

    function Use-FreshDataDir {
        Reset-AppState
        $script:DataFolder = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($script:DataFolder)
        $script:Downloads = Join-Path $script:TempRoot 'Downloads'
        $script:MainWindow = $null
        $script:Dark = $true
        $script:ConfirmAnswer = $true
        $script:OrganizeFails = $false
        $script:RegistryFails = $false
        $script:UserLabel = 'Invite'
        $script:GoogleEmail = $null
        $script:Accounts = @()
        $script:AIConfig = [pscustomobject]@{ provider = 'openai'; apiKeyEncrypted = '01000000d08c' }
        $env:NORVANE_EXE = ''
        $env:NORVANE_INSTALLED = ''
        $env:LOCALAPPDATA = Join-Path $script:TempRoot 'Local'
        $script:LogLines.Clear()
        $script:Said.Clear()
        $script:Calls.Clear()
    }
    function Get-SettingsFile { Join-Path $script:DataFolder 'parametres.json' }
    function Write-SettingsFile([string]$text, $encoding = $script:Bom) {
        [IO.File]::WriteAllText((Get-SettingsFile), $text, $encoding)
    }
    function Get-SettingsSnapshot { (Get-Settings) | ConvertTo-Json -Compress }
}

AfterAll {
    $env:NORVANE_EXE = $script:SavedEnv.exe
    $env:LOCALAPPDATA = $script:SavedEnv.local
    $env:NORVANE_INSTALLED = $script:SavedEnv.installed
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}

Describe 'Settings store' {
    BeforeEach { Use-FreshDataDir }

    It 'gives the defaults without a file, the watched folder being Downloads' {
        $s = Get-Settings
        $s.prenom | Should -Be ''
        $s.sombre | Should -BeFalse
        $s.voixReponses | Should -BeFalse
        $s.voixVitesse | Should -Be 0
        $s.demarrageWindows | Should -BeFalse
        $s.rangementAuto | Should -Be 'jamais'
        $s.rangementHeure | Should -Be '18:00'
        $s.dossierSurveille | Should -Be $script:Downloads
        $s.notifications | Should -BeTrue
        $s.confirmationsAgent | Should -BeTrue
        $s.memoireActive | Should -BeTrue
        $s.raccourciGlobal | Should -Be 'Ctrl+Alt+N'
        $s.sectionsOuvertes | Should -Be 'Actions rapides'
        $s.Count | Should -Be 13
        Test-Path (Get-SettingsFile) | Should -BeFalse
    }

    It 'takes the values of a file written elsewhere unchanged, ignores extra members and drops them at the next save' {
        Copy-Item (Join-Path $PSScriptRoot '../fixtures/settings/parametres-sans-bom.json') (Get-SettingsFile)
        $s = Get-Settings
        $s.prenom | Should -Be 'Léa'
        $s.sombre | Should -BeTrue
        $s.voixVitesse | Should -Be 9
        $s.rangementAuto | Should -Be 'Hebdomadaire'
        $s.dossierSurveille | Should -Be 'D:\Téléchargements'
        $s.notifications | Should -BeFalse
        $s.Contains('ancienReglage') | Should -BeFalse
        $script:LogLines.Count | Should -Be 0
        Save-Settings $s
        $saved = [IO.File]::ReadAllText((Get-SettingsFile)) | ConvertFrom-Json
        @($saved.PSObject.Properties).Count | Should -Be 13
        $saved.PSObject.Properties['ancienReglage'] | Should -BeNullOrEmpty
    }

    It 'reads the same file with and without a byte-order mark' -ForEach @(@{ bom = $true }, @{ bom = $false }) {
        $encoding = $script:NoBom
        if ($bom) { $encoding = $script:Bom }
        Write-SettingsFile '{"prenom":"Zoé","voixReponses":true}' $encoding
        (Get-Settings).prenom | Should -BeExactly 'Zoé'
        (Get-Settings).voixReponses | Should -BeTrue
    }

    It 'logs one line for a damaged file (<name>), applies the defaults and leaves the file until the next save' -ForEach @(
        @{ name = 'empty'; bytes = [byte[]]@() }
        @{ name = 'truncated JSON'; bytes = [Text.Encoding]::UTF8.GetBytes('{"prenom":"Léa","sombre":tr') }
        @{ name = 'a JSON array'; bytes = [Text.Encoding]::UTF8.GetBytes('[{"prenom":"Léa"}]') }
        @{ name = 'binary garbage'; bytes = [byte[]](0, 159, 146, 150, 255, 254, 123, 10, 0) }
    ) {
        [IO.File]::WriteAllBytes((Get-SettingsFile), $bytes)
        $s = Get-Settings
        $s.prenom | Should -Be ''
        $s.notifications | Should -BeTrue
        $script:LogLines.Count | Should -Be 1
        $script:LogLines[0] | Should -BeLike 'Parametres illisibles, defauts : *'
        [IO.File]::ReadAllBytes((Get-SettingsFile)) | Should -Be $bytes
        $s.prenom = 'Léa'
        Save-Settings $s
        ([IO.File]::ReadAllText((Get-SettingsFile)) | ConvertFrom-Json).prenom | Should -Be 'Léa'
    }

    It 'takes values of other types as written, reads them as meant where used, and saves the table types' {
        Write-SettingsFile '{"prenom":12,"sombre":"false","voixReponses":"true","voixVitesse":"3","memoireActive":"false","notifications":"False","rangementHeure":1800,"dossierSurveille":null}'
        $s = Get-Settings
        $s.sombre | Should -BeExactly 'false'
        $s.memoireActive | Should -BeExactly 'false'
        $s.rangementHeure | Should -Be 1800
        $s.dossierSurveille | Should -Be $script:Downloads
        $script:LogLines.Count | Should -Be 0

        Speak-Response 'Bonjour'
        Show-Notification 'Norvane' 'Minuteur fini !'
        Record-AgentAction 'capture'
        @($script:Calls) | Should -Be @('synth', 'stop', 'speak:3:Bonjour')
        (Get-AgentMemory).habitudes.Count | Should -Be 0
        (Get-SettingsLayout | Where-Object { $_.Key -eq 'notifications' }).Value | Should -BeFalse

        Save-Settings $s
        $saved = [IO.File]::ReadAllText((Get-SettingsFile)) | ConvertFrom-Json
        $saved.prenom | Should -BeExactly '12'
        $saved.sombre | Should -BeExactly $false
        $saved.voixReponses | Should -BeExactly $true
        $saved.voixVitesse | Should -Be 3
        $saved.voixVitesse.GetType().Name | Should -BeIn @('Int32', 'Int64')
        $saved.memoireActive | Should -BeExactly $false
        $saved.rangementHeure | Should -BeExactly '1800'
        $saved.dossierSurveille | Should -BeExactly $script:Downloads
    }

    It 'writes the whole record with a byte-order mark, reads it back identical and caches what it saved' {
        $s = Get-Settings
        $s.prenom = 'Jean-Pierre'
        $s.voixVitesse = -3
        $s.rangementAuto = 'quotidien'
        $s.rangementHeure = '07:30'
        $s.dossierSurveille = 'C:\Users\léa\Bureau'
        $s.memoireActive = $false
        Save-Settings $s
        [IO.File]::ReadAllBytes((Get-SettingsFile))[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        [IO.File]::ReadAllText((Get-SettingsFile)) | Should -Match '\n\s+"prenom"'
        $written = Get-SettingsSnapshot
        $script:SettingsCache = $null
        Get-SettingsSnapshot | Should -Be $written
        $other = Get-SettingsDefaults
        Save-Settings $other
        [object]::ReferenceEquals((Get-Settings), $other) | Should -BeTrue
    }

    It 'returns the live cached record and does not read the file again' {
        Write-SettingsFile '{"prenom":"Léa"}'
        (Get-Settings).voixReponses = $true
        Write-SettingsFile '{"prenom":"Autre"}'
        (Get-Settings).prenom | Should -Be 'Léa'
        (Get-Settings).voixReponses | Should -BeTrue
    }

    It 'raises a failed write and creates a missing data folder, saving where the data folder now is' {
        Save-Settings (Get-Settings)
        $first = Get-SettingsFile
        $script:DataFolder = Join-Path $script:DataFolder 'nouveau/dossier'
        Save-Settings (Get-Settings)
        Test-Path (Get-SettingsFile) | Should -BeTrue
        Get-SettingsFile | Should -Not -Be $first
        $script:DataFolder = Get-SettingsFile
        { Save-Settings (Get-Settings) } | Should -Throw
    }
}

Describe 'Spoken replies' {
    BeforeEach {
        Use-FreshDataDir
        (Get-Settings).voixReponses = $true
    }

    It 'cleans <msg>' -ForEach @(
        @{ msg = 'Salut → ça va ?'; expected = 'Salut ça va ?' }
        @{ msg = '« Bonjour »   •  Léa'; expected = 'Bonjour Léa' }
        @{ msg = "Il est 10:30, l'heure ; oui-non !"; expected = "Il est 10:30, l'heure ; oui-non !" }
        @{ msg = "ligne 1`nligne 2`t (fin)"; expected = 'ligne 1 ligne 2 fin' }
        @{ msg = '→ « » • ★'; expected = '' }
    ) {
        Get-SpeechText $msg | Should -BeExactly $expected
    }

    It 'speaks the cleaned reply, creating the synthesizer once' {
        Speak-Response '✅ Rangé : 3 fichiers.'
        Speak-Response 'Et de deux.'
        @($script:Calls) | Should -Be @('synth', 'stop', 'speak:0:Rangé : 3 fichiers.', 'stop', 'speak:0:Et de deux.')
    }

    It 'says nothing, and creates nothing, when spoken replies are off or the text is only symbols' {
        Speak-Response '→ « » •'
        (Get-Settings).voixReponses = $false
        Speak-Response 'Bonjour'
        $script:Calls.Count | Should -Be 0
    }

    It 'reads at most 400 characters after cleaning and leaves a longer reply unread, without cutting the current one' {
        Speak-Response ('a' * 400)
        Speak-Response (('b' * 200) + ' → ' + ('c' * 199))
        Speak-Response ('d' * 401)
        @($script:Calls) | Should -Be @('synth', 'stop', ('speak:0:' + ('a' * 400)), 'stop', ('speak:0:' + ('b' * 200) + ' ' + ('c' * 199)))
    }

    It 'speaks at rate <expected> for a saved speed of <speed>' -ForEach @(
        @{ speed = 9; expected = 5 }
        @{ speed = -12; expected = -5 }
        @{ speed = 3; expected = 3 }
    ) {
        (Get-Settings).voixVitesse = $speed
        Speak-Response 'Bonjour'
        $script:Calls[-1] | Should -Be "speak:${expected}:Bonjour"
    }

    It 'logs a failure and never raises' {
        (Get-Settings).voixVitesse = 'vite'
        { Speak-Response 'Bonjour' } | Should -Not -Throw
        $script:LogLines | Should -HaveCount 1
        $script:LogLines[0] | Should -BeLike 'Voix reponse refusee : *'
    }
}

Describe 'Notifications' {
    BeforeEach { Use-FreshDataDir }

    It 'never creates the tray icon while notifications are off' {
        (Get-Settings).notifications = $false
        Show-Notification 'Norvane' 'Minuteur fini !'
        Show-Notification 'Norvane' 'Plan terminé : routine du soir'
        $script:Calls.Count | Should -Be 0
        $script:NotifyIcon | Should -BeNullOrEmpty
    }

    It 'creates the tray icon on the first notification only' {
        Show-Notification 'Norvane' 'Minuteur fini !'
        Show-Notification 'Norvane' 'Paramètres enregistrés.'
        @($script:Calls) | Should -Be @('tray', 'balloon:Norvane|Minuteur fini !', 'balloon:Norvane|Paramètres enregistrés.')
    }

    It 'logs a failure and never raises' {
        function New-PlatformNotifyIcon { throw 'pas de zone de notification' }
        { Show-Notification 'Norvane' 'x' } | Should -Not -Throw
        $script:LogLines | Should -Be @('Notification refusee : pas de zone de notification')
    }
}

Describe 'Start with Windows' {
    BeforeEach { Use-FreshDataDir }

    It 'writes the quoted launcher path when switched on (<name>)' -ForEach @(
        @{ name = 'launcher known'; exe = 'C:\Program Files\Norvane\Norvane.exe'; fromInstall = $false }
        @{ name = 'launcher unknown'; exe = ''; fromInstall = $true }
    ) {
        $env:NORVANE_EXE = $exe
        if ($fromInstall) { $exe = [IO.Path]::Combine($env:LOCALAPPDATA, 'Norvane', 'Norvane.exe') }
        (Get-Settings).demarrageWindows = $true
        Apply-StartupSetting | Should -BeTrue
        @($script:Calls) | Should -Be @('run-set:Norvane="' + $exe + '"')
        $script:LogLines | Should -Be @('Demarrage Windows active.')
    }

    It 'deletes the value when switched off' {
        Apply-StartupSetting | Should -BeTrue
        @($script:Calls) | Should -Be @('run-remove:Norvane')
        $script:LogLines | Should -Be @('Demarrage Windows desactive.')
    }

    It 'returns false and logs when the registry refuses' {
        $script:RegistryFails = $true
        (Get-Settings).demarrageWindows = $true
        Apply-StartupSetting | Should -BeFalse
        $script:LogLines | Should -Be @('Demarrage Windows refuse : acces refuse')
    }
}

Describe 'Automatic tidy' {
    BeforeEach {
        Use-FreshDataDir
        $s = Get-Settings
        $s.rangementAuto = 'hebdomadaire'
        $s.rangementHeure = '18:00'
        $s.dossierSurveille = 'D:\Vrac'
        $script:Guard = Join-Path $script:DataFolder 'rangement-auto.txt'
        # 2024-05-06 is a Monday.
        $script:Monday = [datetime]'2024-05-06 18:00:12'
    }

    It 'does nothing, and touches no file, for <name>' -ForEach @(
        @{ name = 'a tidy set to never'; frequency = 'jamais'; at = '2024-05-06 18:00:12' }
        @{ name = 'another minute'; frequency = 'quotidien'; at = '2024-05-06 18:01:00' }
        @{ name = 'a weekly tidy on a Tuesday'; frequency = 'hebdomadaire'; at = '2024-05-07 18:00:00' }
    ) {
        (Get-Settings).rangementAuto = $frequency
        Invoke-AutoOrganizeTick ([datetime]$at)
        $script:Calls.Count | Should -Be 0
        Test-Path $script:Guard | Should -BeFalse
    }

    It 'tidies once on <name>' -ForEach @(
        @{ name = 'a Monday for a weekly tidy'; frequency = 'hebdomadaire'; at = '2024-05-06 18:00:12' }
        @{ name = 'a Tuesday for a daily tidy, whatever its letter case'; frequency = 'Quotidien'; at = '2024-05-07 18:00:59' }
    ) {
        (Get-Settings).rangementAuto = $frequency
        $now = [datetime]$at
        Invoke-AutoOrganizeTick $now
        Invoke-AutoOrganizeTick $now.AddSeconds(0.5)
        @($script:Calls) | Should -Be @('tray', "balloon:Norvane|Rangement automatique : confirmation dans l'app.", 'organize:D:\Vrac')
        $script:Said | Should -Be @('Rangement automatique programme : je range D:\Vrac (confirmation demandee avant de deplacer).')
        [IO.File]::ReadAllText($script:Guard) | Should -Be $now.ToString('yyyy-MM-dd')
        [IO.File]::ReadAllBytes($script:Guard)[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        (Get-AgentMemory).habitudes['rangement automatique'] | Should -Be 1
    }

    It 'does not tidy twice when the app restarts within the minute' {
        Invoke-AutoOrganizeTick $script:Monday
        $script:SettingsCache = $null
        $script:MemoryCache = $null
        $s = Get-Settings
        $s.rangementAuto = 'hebdomadaire'
        Invoke-AutoOrganizeTick $script:Monday.AddSeconds(30)
        @($script:Calls | Where-Object { $_ -like 'organize:*' }).Count | Should -Be 1
    }

    It 'tidies again the next week, the guard holding last week''s date' {
        [IO.File]::WriteAllText($script:Guard, "2024-04-29`r`n", $script:Bom)
        Invoke-AutoOrganizeTick $script:Monday
        @($script:Calls | Where-Object { $_ -like 'organize:*' }).Count | Should -Be 1
        [IO.File]::ReadAllText($script:Guard) | Should -Be '2024-05-06'
    }

    It 'counts a failing tidy as done for the day and logs it' {
        $script:OrganizeFails = $true
        function Organize-Folder {
            param($folder)
            # The guard must already be on disk when the tidy starts.
            [void]$script:Calls.Add('organize:' + $folder + ' guard=' + [IO.File]::Exists($script:Guard))
            throw 'dossier introuvable'
        }
        Invoke-AutoOrganizeTick $script:Monday
        Invoke-AutoOrganizeTick $script:Monday.AddSeconds(20)
        @($script:Calls | Where-Object { $_ -like 'organize:*' }) | Should -Be @('organize:D:\Vrac guard=True')
        $script:LogLines | Should -Be @('Rangement auto refuse : dossier introuvable')
        [IO.File]::ReadAllText($script:Guard) | Should -Be '2024-05-06'
    }

    It 'checks every minute with the current time once started' {
        function New-UiTimer {
            param($Milliseconds, $Tag, $OnTick)
            $timer = [pscustomobject]@{ Interval = $Milliseconds; OnTick = $OnTick; Started = $false }
            $timer | Add-Member -MemberType ScriptMethod -Name Start -Value { $this.Started = $true }
            return $timer
        }
        function Invoke-AutoOrganizeTick { param($now) [void]$script:Calls.Add($now) }
        Start-AutoOrganizeTimer
        $script:AutoTimer.Interval | Should -Be 60000
        $script:AutoTimer.Started | Should -BeTrue
        $before = Get-Date
        & $script:AutoTimer.OnTick $script:AutoTimer $null
        $after = Get-Date
        $script:Calls.Count | Should -Be 1
        $script:Calls[0] | Should -BeOfType [datetime]
        ($script:Calls[0] -ge $before -and $script:Calls[0] -le $after) | Should -BeTrue
    }
}

Describe 'Settings window' {
    BeforeEach {
        Use-FreshDataDir
        $s = Get-Settings
        $s.voixVitesse = 2
        $s.notifications = $false
        Save-Settings $s
        $script:SettingsWindow = New-FakeWindow
        $script:Form = [ordered]@{
            prenom = ' Léa '; voixReponses = $true; voixVitesse = '3'; demarrageWindows = $false
            rangementAuto = 'quotidien'; rangementHeure = '07:00'; dossierSurveille = ' D:\Vrac '
            notifications = $false; confirmationsAgent = $false; memoireActive = $true; sombre = $true
        }
    }

    Context 'saving' {
        It 'refuses the time <time> and changes nothing' -ForEach @(@{ time = '7:00' }, @{ time = '24:00' }, @{ time = '18h00' }) {
            $before = Get-SettingsSnapshot
            $fileBefore = [IO.File]::ReadAllBytes((Get-SettingsFile))
            $script:Form.rangementHeure = $time
            Invoke-SettingsSave $script:Form | Should -Be 'Heure invalide : écris-la comme 18:00.'
            Get-SettingsSnapshot | Should -Be $before
            [IO.File]::ReadAllBytes((Get-SettingsFile)) | Should -Be $fileBefore
            $script:SettingsWindow.Closed | Should -BeFalse
            $script:Calls.Count | Should -Be 0
        }

        It 'takes every value of the form, then applies, closes, says and notifies' {
            $script:Form.rangementHeure = ' 07:00 '
            $script:Form.notifications = $true
            Invoke-SettingsSave $script:Form | Should -BeNullOrEmpty
            $script:SettingsCache = $null
            $s = Get-Settings
            $s.prenom | Should -Be 'Léa'
            $s.rangementHeure | Should -Be '07:00'
            $s.dossierSurveille | Should -Be 'D:\Vrac'
            $s.rangementAuto | Should -Be 'quotidien'
            $s.voixVitesse | Should -Be 3
            $s.voixReponses | Should -BeTrue
            $s.confirmationsAgent | Should -BeFalse
            $s.sombre | Should -BeTrue
            (Get-AgentMemory).prenom | Should -Be 'Léa'
            @($script:Calls) | Should -Be @('run-remove:Norvane', 'tray', 'balloon:Norvane|Paramètres enregistrés.')
            $script:SettingsWindow.Closed | Should -BeTrue
            $script:Said | Should -Be @('Paramètres enregistrés.')
        }

        It 'saves the speed <typed> as <expected>' -ForEach @(
            @{ typed = 'abc'; expected = 2 }
            @{ typed = '12'; expected = 5 }
            @{ typed = '-9'; expected = -5 }
            @{ typed = '2.5'; expected = 2 }
            @{ typed = ' -1 '; expected = -1 }
        ) {
            $script:Form.voixVitesse = $typed
            Invoke-SettingsSave $script:Form | Should -BeNullOrEmpty
            (Get-Settings).voixVitesse | Should -Be $expected
        }

        It 'clears only the settings name when the name box is empty' {
            $m = Get-AgentMemory
            $m.prenom = 'Zoé'
            Save-AgentMemory $m
            (Get-Settings).prenom = 'Zoé'
            $script:Form.prenom = '  '
            Invoke-SettingsSave $script:Form | Should -BeNullOrEmpty
            (Get-Settings).prenom | Should -Be ''
            $script:MemoryCache = $null
            (Get-AgentMemory).prenom | Should -Be 'Zoé'
            Get-UserFirstName | Should -Be 'Zoé'
        }

        It 'switches the theme only when the box differs from the theme shown' -ForEach @(
            @{ dark = $true; box = $false; calls = @('theme:False') }
            @{ dark = $false; box = $false; calls = @() }
        ) {
            $script:Dark = $dark
            $script:Form.sombre = $box
            Invoke-SettingsSave $script:Form | Should -BeNullOrEmpty
            @($script:Calls | Where-Object { $_ -like 'theme:*' }) | Should -Be $calls
            $script:Dark | Should -Be $box
        }

        It 'shows a failed save in the status line, keeps the window open and the values that were not saved out of effect' {
            $before = Get-SettingsSnapshot
            $script:DataFolder = Get-SettingsFile
            $status = Invoke-SettingsSave $script:Form
            $status | Should -BeLike 'Enregistrement impossible : *'
            $script:SettingsWindow.Closed | Should -BeFalse
            $script:Said.Count | Should -Be 0
            Get-SettingsSnapshot | Should -Be $before
            $script:Calls.Count | Should -Be 0
        }

        It 'reads the form from its controls and puts a refusal in the status line' {
            $script:SettingsFields['SettingsStatus'] = [pscustomobject]@{ Text = '' }
            foreach ($key in 'confirmationsAgent', 'memoireActive', 'voixReponses', 'sombre', 'demarrageWindows', 'notifications') {
                $script:SettingsFields[$key] = [pscustomobject]@{ IsChecked = ($key -eq 'sombre') }
            }
            $script:SettingsFields['memoireActive'].IsChecked = $null
            foreach ($pair in @(@('prenom', 'Léa'), @('voixVitesse', '1'), @('rangementHeure', '25:00'), @('dossierSurveille', 'D:\'))) {
                $script:SettingsFields[$pair[0]] = [pscustomobject]@{ Text = $pair[1] }
            }
            $script:SettingsFields['rangementAuto'] = [pscustomobject]@{ SelectedItem = 'hebdomadaire' }
            $form = Read-SettingsForm
            $form.sombre | Should -BeTrue
            $form.memoireActive | Should -BeFalse
            $form.rangementAuto | Should -Be 'hebdomadaire'
            $form.prenom | Should -Be 'Léa'
            Invoke-SettingsAction 'save'
            $script:SettingsFields['SettingsStatus'].Text | Should -Be 'Heure invalide : écris-la comme 18:00.'
        }
    }

    Context 'the global shortcut' {
        BeforeEach {
            $script:Held = @()
            $script:Taken = @()
            function Unregister-PlatformHotKey { $script:Held = @() }
            function Register-PlatformHotKey {
                param([int]$Modifiers, [int]$Key, [string]$OnPress)
                if ($script:Taken -contains $Key) { return $false }
                $script:Held = @($Key)
                return $true
            }
            $null = Set-GlobalShortcut 'Ctrl+Alt+N'
            $script:SettingsFields = @{ raccourciGlobal = [pscustomobject]@{ Text = 'Ctrl+Alt+N' }; SettingsStatus = [pscustomobject]@{ Text = '' } }
        }

        It 'saves a new shortcut in its tidy form and holds it instead of the old one' {
            $script:Form.raccourciGlobal = ' ctrl + alt + j '
            Invoke-SettingsSave $script:Form | Should -BeNullOrEmpty
            (Get-Settings).raccourciGlobal | Should -BeExactly 'Ctrl+Alt+J'
            @($script:Held) | Should -Be @(0x4A)
        }

        It 'refuses <Why> and keeps the one in force' -TestCases @(
            @{ Why = 'a text that is no shortcut'; Typed = 'Maj+J'; Status = 'Raccourci invalide*' }
            @{ Why = 'a shortcut another app holds'; Typed = 'Ctrl+Alt+K'; Status = 'Raccourci Ctrl+Alt+K déjà pris*' }
        ) {
            $script:Taken = @(0x4B)
            $fileBefore = [IO.File]::ReadAllBytes((Get-SettingsFile))
            $script:Form.raccourciGlobal = $Typed
            Invoke-SettingsSave $script:Form | Should -BeLike $Status
            [IO.File]::ReadAllBytes((Get-SettingsFile)) | Should -Be $fileBefore
            @($script:Held) | Should -Be @(0x4E)
            $script:SettingsWindow.Closed | Should -BeFalse
        }

        It 'turns it off in one click, saved at once' {
            Invoke-SettingsAction 'shortcut-off'
            @($script:Held).Count | Should -Be 0
            $script:SettingsFields['raccourciGlobal'].Text | Should -BeExactly ''
            $script:SettingsFields['SettingsStatus'].Text | Should -BeExactly 'Raccourci global désactivé.'
            $script:SettingsCache = $null
            (Get-Settings).raccourciGlobal | Should -BeExactly ''
        }
    }

    Context 'contents' {
        It 'lists every section and control in order for a guest running portable' {
            $rows = @(Get-SettingsLayout | ForEach-Object { ($_.Kind, $_.Text, $_.Key, $_.Action | Where-Object { $_ }) -join ' | ' })
            $rows | Should -Be @(
                'title | Paramètres'
                'heading | COMPTE'
                'text | Connecté : Invite · App mode portable (pas encore installée).'
                'text | Mode invité. Connecte un compte Google pour que Norvane se souvienne de toi.'
                'text | Aucun compte Google mémorisé pour le moment.'
                'button | Oublier les comptes Google de ce PC | forget-accounts'
                "text | Ton prénom (l'agent s'en souvient, sur ce PC seulement) :"
                'box | prenom'
                'button | Changer de compte Google… | switch-account'
                'heading | INTELLIGENCE ARTIFICIELLE'
                'text | État actuel : IA locale. IA locale gratuite, Ollama gratuit sur ton PC, ou API avec ta clé.'
                'button | Réglages IA… | ai-settings'
                "check | L'agent demande confirmation avant les actions sensibles | confirmationsAgent"
                'check | Mémoire locale (prénom, habitudes, dossiers favoris) | memoireActive'
                'heading | VOIX'
                'check | Lire mes réponses à voix haute | voixReponses'
                'text | Vitesse de la voix (-5 lente à 5 rapide) :'
                'box | voixVitesse'
                'button | Tester la voix | voice-test'
                'heading | APPARENCE'
                'check | Thème sombre | sombre'
                'heading | RACCOURCI CLAVIER'
                'text | Raccourci global qui ramène Norvane devant, prêt à écrire (vide = aucun). Aucun pour le moment.'
                'box | raccourciGlobal'
                'button | Désactiver le raccourci | shortcut-off'
                'heading | DÉMARRAGE'
                'check | Lancer Norvane au démarrage de Windows | demarrageWindows'
                'heading | RANGEMENT AUTOMATIQUE'
                'text | Fréquence : jamais, quotidien ou hebdomadaire (lundi). Marche quand Norvane est ouvert, avec confirmation avant de déplacer.'
                'combo | rangementAuto'
                'text | Heure (HH:mm) :'
                'box | rangementHeure'
                'text | Dossier surveillé :'
                'box | dossierSurveille'
                'button | Choisir le dossier… | pick-folder'
                'heading | NOTIFICATIONS'
                'check | Notifications Windows (minuteur, rangement auto) | notifications'
                'heading | CONFIDENTIALITÉ'
                'text | Tout reste sur ce PC : paramètres, mémoire locale, journal, comptes Google mémorisés (chiffrés). La clé API IA est chiffrée et envoyée uniquement au fournisseur choisi.'
                'button | Effacer ma mémoire locale | erase-memory'
                'button | Effacer la clé API IA | erase-key'
                'heading | À PROPOS'
                ('text | Norvane version ' + $script:AppVersion + ' — ton assistant personnel.')
                'button | Installer Norvane sur ce PC | install'
                'button | Désinstaller Norvane… | uninstall'
                'status'
                'actions'
            )
        }

        It 'fills the controls from the current state' {
            $s = Get-Settings
            $s.rangementAuto = 'Hebdomadaire'
            $s.memoireActive = $false
            $s.sombre = $false
            (Get-AgentMemory).prenom = 'Zoé'
            $script:Dark = $true
            $items = Get-SettingsLayout
            $value = @{}
            foreach ($item in $items) { if ($item.Key) { $value[$item.Key] = $item.Value } }
            $value.prenom | Should -Be 'Zoé'
            $value.voixVitesse | Should -Be '2'
            $value.rangementAuto | Should -Be 'hebdomadaire'
            $value.memoireActive | Should -BeFalse
            $value.sombre | Should -BeTrue
            $value.dossierSurveille | Should -Be $script:Downloads
            Get-AutoFrequencyChoice 'chaque jour' | Should -Be 'jamais'
        }

        It 'lists the remembered accounts, marks the current one and hides the install button when installed' {
            $env:NORVANE_INSTALLED = '1'
            $script:GoogleEmail = 'lea@exemple.fr'
            $script:UserLabel = 'Léa (lea@exemple.fr)'
            $script:Accounts = @(
                [pscustomobject]@{ email = 'Lea@Exemple.fr'; name = 'Léa' }
                [pscustomobject]@{ email = 'zoe@exemple.fr'; name = '' }
            )
            $texts = @(Get-SettingsLayout | Where-Object { $_.Kind -eq 'text' } | ForEach-Object { $_.Text })
            $texts[0] | Should -Be 'Connecté : Léa (lea@exemple.fr) · App installée sur ce PC.'
            $texts[1..3] | Should -Be @(
                'Comptes Google mémorisés sur ce PC (chiffrés, effaçables) :'
                '- Léa · Lea@Exemple.fr (compte actuel)'
                '- zoe@exemple.fr'
            )
            @(Get-SettingsLayout | Where-Object { $_.Action -eq 'install' }).Count | Should -Be 0
        }

        It 'has markup with the style line right after the window tag and the empty stack' {
            $xaml = Get-SettingsXaml
            $xaml | Should -Match '(?m)<Window[^>]*>\r?\n__STYLES__\r?\n'
            $doc = [xml]$xaml.Replace('__STYLES__', '')
            $doc.Window.Title | Should -Be 'Norvane - Paramètres'
            $doc.SelectSingleNode("//*[@*[local-name()='Name']='SettingsRoot']") | Should -Not -BeNullOrEmpty
        }
    }

    Context 'immediate actions' {
        It 'erases the memory after a Yes, clears the name box and keeps the window open' {
            $m = Get-AgentMemory
            $m.prenom = 'Léa'
            Save-AgentMemory $m
            $script:SettingsFields['prenom'] = [pscustomobject]@{ Text = 'Léa' }
            Invoke-SettingsAction 'erase-memory'
            Test-Path (Join-Path $script:DataFolder 'memoire.json') | Should -BeFalse
            Get-UserFirstName | Should -Be ''
            $script:SettingsFields['prenom'].Text | Should -Be ''
            $script:Said | Should -Be @('Mémoire locale effacée.')
            $script:SettingsWindow.Closed | Should -BeFalse
        }

        It 'does nothing after a No to <action>' -ForEach @(@{ action = 'erase-memory' }, @{ action = 'forget-accounts' }) {
            Save-AgentMemory (Get-AgentMemory)
            $env:NORVANE_EXE = Join-Path $script:DataFolder 'parametres.json'
            $script:ConfirmAnswer = $false
            Invoke-SettingsAction $action
            @($script:Calls | Where-Object { $_ -notlike 'confirm:*' }).Count | Should -Be 0
            $script:Said.Count | Should -Be 0
            Test-Path (Join-Path $script:DataFolder 'memoire.json') | Should -BeTrue
        }

        It 'forgets the accounts after a Yes and closes the window' {
            Invoke-SettingsAction 'forget-accounts'
            @($script:Calls) | Should -Be @('confirm:Oublier tous les comptes Google mémorisés sur ce PC ? Tu devras te reconnecter.', 'forget-accounts')
            $script:Said | Should -Be @('Comptes Google oubliés sur ce PC.')
            $script:SettingsWindow.Closed | Should -BeTrue
        }

        It 'erases the API key without asking' {
            Invoke-SettingsAction 'erase-key'
            @($script:Calls) | Should -Be @('ai-save:', 'badge')
            $script:Said | Should -Be @('Clé API effacée de ce PC.')
        }

        # A privacy action that did not happen must not be announced as done.
        It 'reports in the status line, and says nothing, when <action> fails' -ForEach @(
            @{ action = 'erase-memory'; status = 'Effacement impossible : Accès refusé'; log = @('Memoire non effacee : Accès refusé') }
            @{ action = 'erase-key'; status = 'Effacement impossible : disque plein'; log = @('Cle API non effacee : disque plein') }
            @{ action = 'forget-accounts'; status = "Comptes Google pas oubliés : le fichier n'a pas pu être supprimé (détail dans Norvane-log.txt)."; log = @() }
        ) {
            $script:SettingsFields['SettingsStatus'] = [pscustomobject]@{ Text = '' }
            $script:SettingsFields['prenom'] = [pscustomobject]@{ Text = 'Léa' }
            function Clear-AgentMemory { throw 'Accès refusé' }
            function Save-AIConfig { param($cfg) throw 'disque plein' }
            # The real forgetting logs a file it cannot delete and returns.
            $accounts = Join-Path $script:DataFolder 'comptes-google.json'
            [IO.File]::WriteAllText($accounts, '01000000d08c')
            function Forget-AllGoogleAccounts { }
            Invoke-SettingsAction $action
            $script:SettingsFields['SettingsStatus'].Text | Should -Be $status
            $script:Said.Count | Should -Be 0
            $script:LogLines | Should -Be $log
            $script:SettingsWindow.Closed | Should -BeFalse
            $script:SettingsFields['prenom'].Text | Should -Be 'Léa'
            $script:AIConfig.apiKeyEncrypted | Should -Be '01000000d08c'
            @($script:Calls | Where-Object { $_ -eq 'badge' }).Count | Should -Be 0
        }

        It 'tests the voice at the saved speed even with spoken replies off' {
            $script:SettingsFields['voixVitesse'] = [pscustomobject]@{ Text = '-4' }
            Invoke-SettingsAction 'voice-test'
            $script:Calls[-1] | Should -Be 'speak:2:Bonjour, je suis Norvane, ton assistant personnel.'
            (Get-Settings).voixReponses | Should -BeFalse
        }

        It 'starts the launcher for an install only when it exists' {
            Invoke-SettingsAction 'install'
            $script:Said[-1] | Should -Be "Je ne retrouve pas Norvane.exe pour installer. Relance l'app depuis le fichier téléchargé."
            $env:NORVANE_EXE = Join-Path $script:DataFolder 'parametres.json'
            Invoke-SettingsAction 'install'
            @($script:Calls) | Should -Be @("Start $env:NORVANE_EXE --install")
            $script:Said[-1] | Should -Be 'Installation lancée : raccourcis Bureau et Menu Démarrer, puis cherche « Norvane » dans Windows.'
        }

        It 'uninstalls through the installed launcher after a Yes and closes both windows' {
            $exe = [IO.Path]::Combine($env:LOCALAPPDATA, 'Norvane', 'Norvane.exe')
            Invoke-SettingsAction 'uninstall'
            $script:Said | Should -Be @("Norvane n'est pas installé (mode portable) : supprime simplement le fichier Norvane.exe téléchargé.")
            $script:Calls.Count | Should -Be 0
            [void][IO.Directory]::CreateDirectory([IO.Path]::GetDirectoryName($exe))
            [IO.File]::WriteAllText($exe, 'MZ')
            $script:MainWindow = New-FakeWindow
            Invoke-SettingsAction 'uninstall'
            @($script:Calls) | Should -Be @("confirm:Lancer la désinstallation ? L'app va se fermer.", "Start $exe --uninstall")
            $script:SettingsWindow.Closed | Should -BeTrue
            $script:MainWindow.Closed | Should -BeTrue
        }

        It 'puts the chosen folder in the folder box, and keeps it on cancel' {
            $script:SettingsFields['dossierSurveille'] = [pscustomobject]@{ Text = 'D:\Avant' }
            $script:PickedFolder = $null
            Invoke-SettingsAction 'pick-folder'
            $script:SettingsFields['dossierSurveille'].Text | Should -Be 'D:\Avant'
            $script:PickedFolder = 'E:\Nouveau'
            Invoke-SettingsAction 'pick-folder'
            $script:SettingsFields['dossierSurveille'].Text | Should -Be 'E:\Nouveau'
            # The picker opens on the folder already in the box.
            @($script:Calls) | Should -Be @('PickFolder D:\Avant', 'PickFolder D:\Avant')
        }

        It 'closes the window for the AI settings so that they open after it' {
            Invoke-SettingsAction 'ai-settings'
            $script:SettingsWindow.Closed | Should -BeTrue
            $script:SettingsWindow.Tag | Should -Be 'ia'
        }
    }

    It 'opens the AI settings only once the settings window has closed for them' {
        function Show-SettingsDialog { [void]$script:Calls.Add('settings-window'); return 'ia' }
        function Show-AISettings { [void]$script:Calls.Add('ai-window') }
        Show-Settings
        @($script:Calls) | Should -Be @('settings-window', 'ai-window')
    }

    It 'reports a window that cannot open in the log, the chat and a message box' {
        function ConvertFrom-Xaml { param($xaml) throw 'XAML cassé' }
        { Show-Settings } | Should -Not -Throw
        $script:LogLines | Should -Be @('Parametres erreur : XAML cassé')
        $script:Said | Should -Be @("Les Paramètres n'ont pas pu s'ouvrir : XAML cassé (détail dans Norvane-log.txt)")
        @($script:Calls) | Should -Be @("Message Les Paramètres n'ont pas pu s'ouvrir :`nXAML cassé | Norvane")
    }
}
