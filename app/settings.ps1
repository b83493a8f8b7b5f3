# Settings, agent memory and the settings window.
# Records are ordered dictionaries so callers can use $s.key and change it in place.

$script:SettingsCache = $null
$script:MemoryCache = $null
$script:Synth = $null
$script:NotifyIcon = $null
$script:AutoTimer = $null
$script:SettingsWindow = $null
$script:SetControls = @{}
$script:SetStatus = $null
$script:AppVersion = [string]$env:NORVANE_VERSION
if ($script:AppVersion.Length -eq 0) { $script:AppVersion = '1.0.0' }

# ---------------------------------------------------------------- JSON files

function Read-SettingsJsonObject([string]$path) {
    # $null when there is no file; throws when the file is not one JSON object.
    if (-not [IO.File]::Exists($path)) { return $null }
    $text = [IO.File]::ReadAllText($path, (New-Object System.Text.UTF8Encoding($false)))
    if ([string]::IsNullOrWhiteSpace($text)) { throw 'fichier vide' }
    # Checked on the text: pwsh and Windows PowerShell unroll a top-level array differently.
    if (-not $text.TrimStart().StartsWith('{')) { throw 'pas un objet JSON' }
    try {
        $obj = ConvertFrom-Json -InputObject $text -ErrorAction Stop
    } catch {
        throw (Get-JsonFailureText $_.Exception.Message)
    }
    if (-not ($obj -is [System.Management.Automation.PSCustomObject])) { throw 'pas un objet JSON' }
    return $obj
}

# Windows PowerShell's parser repeats the whole input after "(position): "; the
# memory holds the user's notes, and the log is sent for support, so that part goes.
function Get-JsonFailureText([string]$message) {
    $m = [regex]::Match($message, '\(\d+\):')
    if ($m.Success) { $message = $message.Substring(0, $m.Index + $m.Length - 1) }
    return $message.Trim()
}

function Write-SettingsJsonFile([string]$path, $record) {
    $dir = [IO.Path]::GetDirectoryName($path)
    if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
    $json = ConvertTo-Json -InputObject $record -Depth 6
    [IO.File]::WriteAllText($path, $json, (New-Object System.Text.UTF8Encoding($true)))
}

function Get-SettingsJsonMember($obj, [string]$name) {
    $prop = $obj.PSObject.Properties[$name]
    if ($null -eq $prop) { return $null }
    # The comma keeps a one-item array an array.
    return , $prop.Value
}

function Test-SettingsWholeNumber($value) {
    if ($value -is [int] -or $value -is [long]) { return $true }
    if ($value -is [double] -or $value -is [decimal]) { return ([Math]::Floor($value) -eq $value) }
    return $false
}

# ---------------------------------------------------------------- settings store

function Get-SettingsPath { return (Join-Path $script:JournalDir 'parametres.json') }

function Get-SettingsDefaults {
    return [ordered]@{
        prenom             = ''
        sombre             = $false
        voixReponses       = $false
        voixVitesse        = 0
        demarrageWindows   = $false
        rangementAuto      = 'jamais'
        rangementHeure     = '18:00'
        dossierSurveille   = [string]$script:Downloads
        notifications      = $true
        confirmationsAgent = $true
        memoireActive      = $true
    }
}

function Read-SettingsFile {
    $s = Get-SettingsDefaults
    try {
        $obj = Read-SettingsJsonObject (Get-SettingsPath)
        if ($null -ne $obj) {
            # Taken as written; readers convert where they use a value.
            foreach ($key in @($s.Keys)) {
                $value = Get-SettingsJsonMember $obj $key
                if ($null -ne $value) { $s[$key] = $value }
            }
        }
    } catch {
        Write-NorvaneLog ('Parametres illisibles, defauts : ' + $_.Exception.Message)
        $s = Get-SettingsDefaults
    }
    return $s
}

# A flag read from the record: a file edited by hand may hold "false" or 0,
# which a plain [bool] cast would take as on.
function ConvertTo-SettingFlag($value) {
    if ($value -is [bool]) { return $value }
    if ($null -eq $value) { return $false }
    $text = ([string]$value).Trim().ToLowerInvariant()
    return ($text -eq 'true' -or $text -eq '1' -or $text -eq 'oui' -or $text -eq 'yes')
}

function ConvertTo-SettingInteger($value, [int]$default) {
    if ($null -eq $value -or $value -is [bool]) { return $default }
    try { $n = [double]$value } catch { return $default }
    if ([double]::IsNaN($n) -or $n -gt [int]::MaxValue -or $n -lt [int]::MinValue) { return $default }
    return [int][Math]::Round($n)
}

function Get-Settings {
    if ($null -eq $script:SettingsCache) { $script:SettingsCache = Read-SettingsFile }
    return $script:SettingsCache
}

function Save-Settings($s) {
    # The file always holds the types of the defaults, whatever the record was given.
    $defaults = Get-SettingsDefaults
    $out = [ordered]@{}
    foreach ($key in @($defaults.Keys)) {
        $value = $s.$key
        if ($defaults[$key] -is [bool]) { $value = ConvertTo-SettingFlag $value }
        elseif ($defaults[$key] -is [int]) { $value = ConvertTo-SettingInteger $value $defaults[$key] }
        elseif ($null -eq $value) { $value = $defaults[$key] }
        else { $value = [string]$value }
        $out[$key] = $value
    }
    Write-SettingsJsonFile (Get-SettingsPath) $out
    $script:SettingsCache = $s
}

# ---------------------------------------------------------------- spoken replies

function Get-SpeechText($msg) {
    $text = [regex]::Replace([string]$msg, "[^\p{L}\p{N}\s\.\,\!\?\:\;\'\-]", ' ')
    return [regex]::Replace($text, '\s+', ' ').Trim()
}

function Get-SpeechRate($value) {
    $rate = [double]$value
    if ($rate -gt 5) { return 5 }
    if ($rate -lt -5) { return -5 }
    return [int][Math]::Round($rate)
}

function New-PlatformSynthesizer {
    Add-Type -AssemblyName System.Speech
    $synth = New-Object System.Speech.Synthesis.SpeechSynthesizer
    try {
        $synth.SelectVoiceByHints([System.Speech.Synthesis.VoiceGender]::Female,
            [System.Speech.Synthesis.VoiceAge]::Adult, 0,
            [System.Globalization.CultureInfo]::GetCultureInfo('fr-FR'))
    } catch { }
    return $synth
}

function Stop-PlatformSpeech($synth) {
    $synth.SpeakAsyncCancelAll()
}

function Start-PlatformSpeech($synth, [int]$rate, [string]$text) {
    $synth.Rate = $rate
    [void]$synth.SpeakAsync($text)
}

function Speak-Response($msg) {
    try {
        $s = Get-Settings
        if (-not (ConvertTo-SettingFlag $s.voixReponses)) { return }
        $text = Get-SpeechText $msg
        # Long replies are skipped whole and leave the current speech alone.
        if ($text.Length -eq 0 -or $text.Length -gt 400) { return }
        if ($null -eq $script:Synth) { $script:Synth = New-PlatformSynthesizer }
        $rate = Get-SpeechRate $s.voixVitesse
        # A new reply cuts off the one being spoken and anything queued.
        Stop-PlatformSpeech $script:Synth
        Start-PlatformSpeech $script:Synth $rate $text
    } catch {
        Write-NorvaneLog ('Voix reponse refusee : ' + $_.Exception.Message)
    }
}

# ---------------------------------------------------------------- notifications

function New-PlatformNotifyIcon {
    Add-Type -AssemblyName System.Windows.Forms
    Add-Type -AssemblyName System.Drawing
    $icon = New-Object System.Windows.Forms.NotifyIcon
    $icon.Icon = [System.Drawing.SystemIcons]::Information
    $icon.Text = 'Norvane'
    $icon.Visible = $true
    return $icon
}

function Show-PlatformBalloon($icon, [string]$title, [string]$text) {
    $icon.ShowBalloonTip(4000, $title, $text, [System.Windows.Forms.ToolTipIcon]::Info)
}

function Show-Notification($title, $text) {
    try {
        if (-not (ConvertTo-SettingFlag (Get-Settings).notifications)) { return }
        if ($null -eq $script:NotifyIcon) { $script:NotifyIcon = New-PlatformNotifyIcon }
        Show-PlatformBalloon $script:NotifyIcon ([string]$title) ([string]$text)
    } catch {
        Write-NorvaneLog ('Notification refusee : ' + $_.Exception.Message)
    }
}

# ---------------------------------------------------------------- start with Windows

function Get-InstalledLauncherPath {
    $local = [string]$env:LOCALAPPDATA
    if ($local.Length -eq 0) { $local = [Environment]::GetFolderPath('LocalApplicationData') }
    return [IO.Path]::Combine($local, 'Norvane', 'Norvane.exe')
}

function Get-LauncherPath {
    $exe = [string]$env:NORVANE_EXE
    if ($exe.Trim().Length -gt 0) { return $exe }
    return (Get-InstalledLauncherPath)
}

function Set-PlatformRunValue([string]$name, [string]$data) {
    $key = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Software\Microsoft\Windows\CurrentVersion\Run')
    try { $key.SetValue($name, $data, [Microsoft.Win32.RegistryValueKind]::String) } finally { $key.Close() }
}

function Remove-PlatformRunValue([string]$name) {
    $key = [Microsoft.Win32.Registry]::CurrentUser.OpenSubKey('Software\Microsoft\Windows\CurrentVersion\Run', $true)
    if ($null -eq $key) { return }
    try { $key.DeleteValue($name, $false) } finally { $key.Close() }
}

function Apply-StartupSetting {
    try {
        if ((ConvertTo-SettingFlag (Get-Settings).demarrageWindows)) {
            Set-PlatformRunValue 'Norvane' ('"' + (Get-LauncherPath) + '"')
            Write-NorvaneLog 'Demarrage Windows active.'
        } else {
            Remove-PlatformRunValue 'Norvane'
            Write-NorvaneLog 'Demarrage Windows desactive.'
        }
        return $true
    } catch {
        Write-NorvaneLog ('Demarrage Windows refuse : ' + $_.Exception.Message)
        return $false
    }
}

# ---------------------------------------------------------------- automatic tidy

function Test-AutoOrganizeSlot($settings, [datetime]$now) {
    $frequency = [string]$settings.rangementAuto
    if ($frequency -eq 'jamais') { return $false }
    $hhmm = $now.ToString('HH:mm', [Globalization.CultureInfo]::InvariantCulture)
    if ($hhmm -cne [string]$settings.rangementHeure) { return $false }
    if ($frequency -eq 'hebdomadaire' -and $now.DayOfWeek -ne [DayOfWeek]::Monday) { return $false }
    return $true
}

function Invoke-AutoOrganizeTick([datetime]$now) {
    try {
        $s = Get-Settings
        # No file access unless frequency, time and day all match.
        if (-not (Test-AutoOrganizeSlot $s $now)) { return }
        $today = $now.ToString('yyyy-MM-dd', [Globalization.CultureInfo]::InvariantCulture)
        $guard = Join-Path $script:JournalDir 'rangement-auto.txt'
        if ([IO.File]::Exists($guard)) {
            $done = [IO.File]::ReadAllText($guard, (New-Object System.Text.UTF8Encoding($false)))
            if ($done.Trim() -eq $today) { return }
        }
        if (-not [IO.Directory]::Exists($script:JournalDir)) { [void][IO.Directory]::CreateDirectory($script:JournalDir) }
        # Written before the tidy: a failed tidy still counts for the day.
        [IO.File]::WriteAllText($guard, $today, (New-Object System.Text.UTF8Encoding($true)))
        $folder = [string]$s.dossierSurveille
        [void](Say ('Rangement automatique programme : je range ' + $folder + ' (confirmation demandee avant de deplacer).'))
        Show-Notification 'Norvane' "Rangement automatique : confirmation dans l'app."
        [void](Organize-Folder $folder)
        Record-AgentAction 'rangement automatique'
    } catch {
        Write-NorvaneLog ('Rangement auto refuse : ' + $_.Exception.Message)
    }
}

function Start-AutoOrganizeTimer {
    $timer = New-UiTimer 60000 $null { param($sender, $e) Invoke-AutoOrganizeTick (Get-Date) }
    $script:AutoTimer = $timer
    $timer.Start()
}

# ---------------------------------------------------------------- agent memory

function Get-MemoryPath { return (Join-Path $script:JournalDir 'memoire.json') }

function New-AgentMemory {
    $habits = New-Object System.Collections.Specialized.OrderedDictionary ([StringComparer]::OrdinalIgnoreCase)
    return [ordered]@{
        prenom           = ''
        dossiersFavoris  = @()
        habitudes        = $habits
        dernieresActions = @()
        notes            = @()
    }
}

function ConvertTo-MemoryStringList($items) {
    # Drops nulls: @($null) would otherwise be a list of one.
    return @($items | Where-Object { $null -ne $_ } | ForEach-Object { [string]$_ })
}

function ConvertFrom-MemoryJsonList($value, [string]$name) {
    if (-not ($value -is [array])) { throw ($name + " n'est pas une liste") }
    foreach ($item in $value) {
        if ($null -eq $item -or $item -is [array] -or $item -is [System.Management.Automation.PSCustomObject]) {
            throw ($name + ' contient autre chose que du texte')
        }
    }
    return (ConvertTo-MemoryStringList $value)
}

function Find-HabitKey($habits, [string]$name) {
    foreach ($key in @($habits.Keys)) {
        if ([string]::Equals([string]$key, $name, [StringComparison]::OrdinalIgnoreCase)) { return $key }
    }
    return $null
}

function Read-AgentMemoryFile {
    $m = New-AgentMemory
    try {
        $obj = Read-SettingsJsonObject (Get-MemoryPath)
        if ($null -ne $obj) {
            $name = Get-SettingsJsonMember $obj 'prenom'
            if ($null -ne $name) {
                if (-not ($name -is [string])) { throw "prenom n'est pas un texte" }
                if ($name.Length -gt 0) { $m.prenom = $name }
            }
            foreach ($key in @('dossiersFavoris', 'notes', 'dernieresActions')) {
                $value = Get-SettingsJsonMember $obj $key
                if ($null -eq $value) { continue }
                $list = @(ConvertFrom-MemoryJsonList $value $key)
                if ($list.Count -gt 0) { $m[$key] = $list }
            }
            $habits = Get-SettingsJsonMember $obj 'habitudes'
            if ($null -ne $habits) {
                if (-not ($habits -is [System.Management.Automation.PSCustomObject])) { throw "habitudes n'est pas un objet" }
                foreach ($prop in $habits.PSObject.Properties) {
                    $v = $prop.Value
                    if (-not ((Test-SettingsWholeNumber $v) -or $v -is [string])) { throw ('habitude ' + $prop.Name + " n'est pas un nombre") }
                    $count = [int]$v
                    $key = Find-HabitKey $m.habitudes $prop.Name
                    if ($null -eq $key) { $m.habitudes[$prop.Name] = $count } else { $m.habitudes[$key] = [int]$m.habitudes[$key] + $count }
                }
            }
        }
    } catch {
        Write-NorvaneLog ('Memoire illisible : ' + $_.Exception.Message)
    }
    return $m
}

function Get-AgentMemory {
    if ($null -eq $script:MemoryCache) { $script:MemoryCache = Read-AgentMemoryFile }
    return $script:MemoryCache
}

function Save-AgentMemory($m) {
    if (-not (ConvertTo-SettingFlag (Get-Settings).memoireActive)) { return }
    $habits = New-Object System.Collections.Specialized.OrderedDictionary
    if ($null -ne $m.habitudes) {
        foreach ($key in @($m.habitudes.Keys)) { $habits[[string]$key] = [int]$m.habitudes[$key] }
    }
    $out = [ordered]@{
        prenom           = [string]$m.prenom
        dossiersFavoris  = @(ConvertTo-MemoryStringList $m.dossiersFavoris)
        habitudes        = $habits
        dernieresActions = @(ConvertTo-MemoryStringList $m.dernieresActions)
        notes            = @(ConvertTo-MemoryStringList $m.notes)
    }
    Write-SettingsJsonFile (Get-MemoryPath) $out
    $script:MemoryCache = $m
}

function Get-UserFirstName {
    $name = [string](Get-Settings).prenom
    if ($name.Length -gt 0) { return $name }
    $name = [string](Get-AgentMemory).prenom
    if ($name.Length -gt 0) { return $name }
    return ''
}

function Record-AgentAction($action) {
    try {
        if (-not (ConvertTo-SettingFlag (Get-Settings).memoireActive)) { return }
        $name = [string]$action
        $m = Get-AgentMemory
        if ($null -eq $m.habitudes) { $m.habitudes = (New-AgentMemory).habitudes }
        $key = Find-HabitKey $m.habitudes $name
        if ($null -eq $key) { $key = $name; $m.habitudes[$key] = 0 }
        $m.habitudes[$key] = [int]$m.habitudes[$key] + 1
        $line = (Get-Date).ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture) + ' - ' + $name
        $m.dernieresActions = @(@(ConvertTo-MemoryStringList $m.dernieresActions) + $line | Select-Object -Last 12)
        Save-AgentMemory $m
    } catch {
        Write-NorvaneLog ('Memoire action refusee : ' + $_.Exception.Message)
    }
}

# Keeps the ten latest notes; raises a failed save.
function Add-AgentNote([string]$note) {
    $m = Get-AgentMemory
    $m.notes = @(@(ConvertTo-MemoryStringList $m.notes) + $note | Select-Object -Last 10)
    Save-AgentMemory $m
}

# A folder already listed (in any letter case) is not added again; saved either way.
function Add-AgentFavoriteFolder([string]$folder) {
    $m = Get-AgentMemory
    $list = @(ConvertTo-MemoryStringList $m.dossiersFavoris)
    $known = $false
    foreach ($item in $list) {
        if ([string]::Equals($item, $folder, [StringComparison]::OrdinalIgnoreCase)) { $known = $true }
    }
    if (-not $known) { $list += $folder }
    $m.dossiersFavoris = $list
    Save-AgentMemory $m
}

# Forgets everything, even with the memory switch off, and the settings' first name too.
# A file that cannot be deleted is raised after the rest is done.
function Clear-AgentMemory {
    $failure = $null
    try {
        $path = Get-MemoryPath
        if ([IO.File]::Exists($path)) { [IO.File]::Delete($path) }
    } catch { $failure = $_ }
    $script:MemoryCache = $null
    $s = Get-Settings
    $s.prenom = ''
    Save-Settings $s
    if ($null -ne $failure) { throw $failure }
}

# ---------------------------------------------------------------- settings window: decisions

function Test-SettingsTime($text) {
    return (([string]$text).Trim() -match '^([01]\d|2[0-3]):[0-5]\d$')
}

function Get-SettingsSpeed($text, $previous) {
    $n = [long]0
    $ok = [long]::TryParse(([string]$text).Trim(), [Globalization.NumberStyles]::Integer,
        [Globalization.CultureInfo]::InvariantCulture, [ref]$n)
    if (-not $ok) { return $previous }
    if ($n -gt 5) { return 5 }
    if ($n -lt -5) { return -5 }
    return [int]$n
}

function Get-AutoFrequencyChoice($value) {
    $v = [string]$value
    if ($v -eq 'quotidien') { return 'quotidien' }
    if ($v -eq 'hebdomadaire') { return 'hebdomadaire' }
    return 'jamais'
}

function New-SettingsItem([string]$kind, [string]$text, [string]$key, $value, [string]$action) {
    return [pscustomobject]@{ Kind = $kind; Text = $text; Key = $key; Value = $value; Action = $action }
}

function Get-SettingsAccountLine($account, [string]$currentEmail) {
    $line = '- '
    if (-not [string]::IsNullOrEmpty([string]$account.name)) { $line += [string]$account.name + ' · ' }
    $line += [string]$account.email
    if ($currentEmail.Length -gt 0 -and [string]::Equals([string]$account.email, $currentEmail, [StringComparison]::OrdinalIgnoreCase)) {
        $line += ' (compte actuel)'
    }
    return $line
}

# Everything the window shows, in order, as plain items; Build-SettingsContent turns them into controls.
function Get-SettingsLayout {
    $s = Get-Settings
    $installed = ([string]$env:NORVANE_INSTALLED -eq '1')
    $current = [string]$script:GoogleEmail
    $items = New-Object System.Collections.ArrayList
    $add = { param($kind, $text, $key, $value, $action) [void]$items.Add((New-SettingsItem $kind $text $key $value $action)) }
    $heading = { param($name) & $add 'heading' $name.ToUpperInvariant() }

    & $add 'title' 'Paramètres'
    & $heading 'Compte'
    $app = 'mode portable (pas encore installée)'
    if ($installed) { $app = 'installée sur ce PC' }
    & $add 'text' ('Connecté : ' + [string]$script:UserLabel + ' · App ' + $app + '.')
    if ($current.Length -eq 0) {
        & $add 'text' 'Mode invité. Connecte un compte Google pour que Norvane se souvienne de toi.'
    }
    $accounts = @(Get-RememberedAccounts | Where-Object { $null -ne $_ })
    if ($accounts.Count -gt 0) {
        & $add 'text' 'Comptes Google mémorisés sur ce PC (chiffrés, effaçables) :'
        foreach ($account in $accounts) { & $add 'text' (Get-SettingsAccountLine $account $current) }
    } else {
        & $add 'text' 'Aucun compte Google mémorisé pour le moment.'
    }
    & $add 'button' 'Oublier les comptes Google de ce PC' $null $null 'forget-accounts'
    & $add 'text' "Ton prénom (l'agent s'en souvient, sur ce PC seulement) :"
    & $add 'box' '' 'prenom' (Get-UserFirstName)
    & $add 'button' 'Changer de compte Google…' $null $null 'switch-account'

    & $heading 'Intelligence artificielle'
    & $add 'text' ('État actuel : ' + (Get-AIStatusText) + '. IA locale gratuite, Ollama gratuit sur ton PC, ou API avec ta clé.')
    & $add 'button' 'Réglages IA…' $null $null 'ai-settings'
    & $add 'check' "L'agent demande confirmation avant les actions sensibles" 'confirmationsAgent' (ConvertTo-SettingFlag $s.confirmationsAgent)
    & $add 'check' 'Mémoire locale (prénom, habitudes, dossiers favoris)' 'memoireActive' (ConvertTo-SettingFlag $s.memoireActive)

    & $heading 'Voix'
    & $add 'check' 'Lire mes réponses à voix haute' 'voixReponses' (ConvertTo-SettingFlag $s.voixReponses)
    & $add 'text' 'Vitesse de la voix (-5 lente à 5 rapide) :'
    & $add 'box' '' 'voixVitesse' ([string]$s.voixVitesse)
    & $add 'button' 'Tester la voix' $null $null 'voice-test'

    & $heading 'Apparence'
    & $add 'check' 'Thème sombre' 'sombre' ([bool]$script:Dark)

    & $heading 'Démarrage'
    & $add 'check' 'Lancer Norvane au démarrage de Windows' 'demarrageWindows' (ConvertTo-SettingFlag $s.demarrageWindows)

    & $heading 'Rangement automatique'
    & $add 'text' 'Fréquence : jamais, quotidien ou hebdomadaire (lundi). Marche quand Norvane est ouvert, avec confirmation avant de déplacer.'
    & $add 'combo' '' 'rangementAuto' (Get-AutoFrequencyChoice $s.rangementAuto)
    & $add 'text' 'Heure (HH:mm) :'
    & $add 'box' '' 'rangementHeure' ([string]$s.rangementHeure)
    & $add 'text' 'Dossier surveillé :'
    & $add 'box' '' 'dossierSurveille' ([string]$s.dossierSurveille)
    & $add 'button' 'Choisir le dossier…' $null $null 'pick-folder'

    & $heading 'Notifications'
    & $add 'check' 'Notifications Windows (minuteur, rangement auto)' 'notifications' (ConvertTo-SettingFlag $s.notifications)

    & $heading 'Confidentialité'
    & $add 'text' 'Tout reste sur ce PC : paramètres, mémoire locale, journal, comptes Google mémorisés (chiffrés). La clé API IA est chiffrée et envoyée uniquement au fournisseur choisi.'
    & $add 'button' 'Effacer ma mémoire locale' $null $null 'erase-memory'
    & $add 'button' 'Effacer la clé API IA' $null $null 'erase-key'

    & $heading 'À propos'
    & $add 'text' ('Norvane version ' + [string]$script:AppVersion + ' — ton assistant personnel.')
    if (-not $installed) { & $add 'button' 'Installer Norvane sur ce PC' $null $null 'install' }
    & $add 'button' 'Désinstaller Norvane…' $null $null 'uninstall'
    & $add 'status' ''
    & $add 'actions' ''
    return $items.ToArray()
}

function Set-SettingsStatus([string]$text) {
    if ($null -ne $script:SetStatus) { $script:SetStatus.Text = $text }
}

function Close-SettingsWindow([string]$tag) {
    $win = $script:SettingsWindow
    if ($null -eq $win) { return }
    if ($tag) { $win.Tag = $tag }
    $win.Close()
}

# Saves the form's values; returns nothing on success, else the status line text.
function Invoke-SettingsSave($form) {
    if (-not (Test-SettingsTime $form.rangementHeure)) { return 'Heure invalide : écris-la comme 18:00.' }
    $s = Get-Settings
    $before = [ordered]@{}
    foreach ($key in @((Get-SettingsDefaults).Keys)) { $before[$key] = $s.$key }
    $saved = $false
    try {
        $name = ([string]$form.prenom).Trim()
        $s.prenom = $name
        $s.voixReponses = [bool]$form.voixReponses
        $s.voixVitesse = Get-SettingsSpeed $form.voixVitesse $s.voixVitesse
        $s.demarrageWindows = [bool]$form.demarrageWindows
        $s.rangementAuto = Get-AutoFrequencyChoice $form.rangementAuto
        $s.rangementHeure = ([string]$form.rangementHeure).Trim()
        $s.dossierSurveille = ([string]$form.dossierSurveille).Trim()
        $s.notifications = [bool]$form.notifications
        $s.confirmationsAgent = [bool]$form.confirmationsAgent
        $s.memoireActive = [bool]$form.memoireActive
        $s.sombre = [bool]$form.sombre
        Save-Settings $s
        $saved = $true
        # An empty name clears only the settings' name; the memory keeps its own.
        if ($name.Length -gt 0) {
            $m = Get-AgentMemory
            $m.prenom = $name
            Save-AgentMemory $m
        }
        [void](Apply-StartupSetting)
        if ([bool]$form.sombre -ne [bool]$script:Dark) {
            $script:Dark = [bool]$form.sombre
            Apply-ThemeColors
        }
        Close-SettingsWindow
        [void](Say 'Paramètres enregistrés.')
        Show-Notification 'Norvane' 'Paramètres enregistrés.'
        return $null
    } catch {
        $msg = $_.Exception.Message
        # Values that never reached the file must not take effect either.
        if (-not $saved) { foreach ($key in @($before.Keys)) { $s.$key = $before[$key] } }
        return ('Enregistrement impossible : ' + $msg)
    }
}

function Read-SettingsForm {
    $c = $script:SetControls
    $form = [ordered]@{}
    foreach ($key in @('confirmationsAgent', 'memoireActive', 'voixReponses', 'sombre', 'demarrageWindows', 'notifications')) {
        $form[$key] = ($c[$key].IsChecked -eq $true)
    }
    foreach ($key in @('prenom', 'voixVitesse', 'rangementHeure', 'dossierSurveille')) {
        $form[$key] = [string]$c[$key].Text
    }
    $form['rangementAuto'] = [string]$c['rangementAuto'].SelectedItem
    return $form
}

function Invoke-SettingsVoiceTest {
    $s = Get-Settings
    $previous = $s.voixReponses
    $s.voixReponses = $true
    try { Speak-Response 'Bonjour, je suis Norvane, ton assistant personnel.' } finally { $s.voixReponses = $previous }
}

function Invoke-SettingsEraseMemory {
    if (-not (Confirm "Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?")) { return }
    try {
        Clear-AgentMemory
    } catch {
        # The file is still there and would come back at the next start: no "effacée".
        Write-NorvaneLog ('Memoire non effacee : ' + $_.Exception.Message)
        Set-SettingsStatus ('Effacement impossible : ' + $_.Exception.Message)
        return
    }
    # Else a later "Enregistrer" would write the forgotten name back.
    $box = $script:SetControls['prenom']
    if ($null -ne $box) { $box.Text = '' }
    [void](Say 'Mémoire locale effacée.')
}

function Invoke-SettingsEraseKey {
    $cfg = Get-AIConfig
    $previous = $cfg.apiKeyEncrypted
    $cfg.apiKeyEncrypted = ''
    try {
        Save-AIConfig $cfg
    } catch {
        # The key is still in the file: the live record keeps it too, and nothing says it is gone.
        $cfg.apiKeyEncrypted = $previous
        Write-NorvaneLog ('Cle API non effacee : ' + $_.Exception.Message)
        Set-SettingsStatus ('Effacement impossible : ' + $_.Exception.Message)
        return
    }
    Update-AIBadge
    [void](Say 'Clé API effacée de ce PC.')
}

function Invoke-SettingsForgetAccounts {
    if (-not (Confirm 'Oublier tous les comptes Google mémorisés sur ce PC ? Tu devras te reconnecter.')) { return }
    Forget-AllGoogleAccounts
    # The forgetting logs its own failure and returns; a file still there is not "oubliés".
    if ([IO.File]::Exists((Get-AccountsFile))) {
        Set-SettingsStatus "Comptes Google pas oubliés : le fichier n'a pas pu être supprimé (détail dans Norvane-log.txt)."
        return
    }
    [void](Say 'Comptes Google oubliés sur ce PC.')
    Close-SettingsWindow
}

# Starts the launcher with one of its switches (--install, --uninstall), no wait.
function Start-PlatformLauncher([string]$path, [string]$argument) {
    Start-Process -FilePath $path -ArgumentList $argument | Out-Null
}

function Invoke-SettingsInstall {
    $exe = [string]$env:NORVANE_EXE
    if ($exe.Trim().Length -gt 0 -and [IO.File]::Exists($exe)) {
        Start-PlatformLauncher $exe '--install'
        [void](Say 'Installation lancée : raccourcis Bureau et Menu Démarrer, puis cherche « Norvane » dans Windows.')
    } else {
        [void](Say "Je ne retrouve pas Norvane.exe pour installer. Relance l'app depuis le fichier téléchargé.")
    }
}

function Invoke-SettingsUninstall {
    $exe = Get-LauncherPath
    if (-not [IO.File]::Exists($exe)) {
        [void](Say "Norvane n'est pas installé (mode portable) : supprime simplement le fichier Norvane.exe téléchargé.")
        return
    }
    if (-not (Confirm "Lancer la désinstallation ? L'app va se fermer.")) { return }
    Start-PlatformLauncher $exe '--uninstall'
    Close-SettingsWindow
    if ($null -ne $script:MainWindow) { $script:MainWindow.Close() }
}

function Select-PlatformWatchedFolder([string]$initial) {
    Add-Type -AssemblyName System.Windows.Forms
    $dialog = New-Object System.Windows.Forms.FolderBrowserDialog
    try {
        if ($initial -and [IO.Directory]::Exists($initial)) { $dialog.SelectedPath = $initial }
        if ($dialog.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { return $dialog.SelectedPath }
        return $null
    } finally {
        $dialog.Dispose()
    }
}

function Invoke-SettingsPickFolder {
    $box = $script:SetControls['dossierSurveille']
    $chosen = Select-PlatformWatchedFolder ([string]$box.Text)
    if (-not [string]::IsNullOrEmpty($chosen)) { $box.Text = $chosen }
}

function Invoke-SettingsAction([string]$action) {
    switch ($action) {
        'forget-accounts' { Invoke-SettingsForgetAccounts }
        'switch-account' {
            [void](Say "Ferme et rouvre Norvane : tes comptes Google mémorisés s'affichent à l'accueil, reconnexion en 1 clic. Jamais de mot de passe dans l'app.")
            Close-SettingsWindow
        }
        'ai-settings' { Close-SettingsWindow 'ia' }
        'voice-test' { Invoke-SettingsVoiceTest }
        'pick-folder' { Invoke-SettingsPickFolder }
        'erase-memory' { Invoke-SettingsEraseMemory }
        'erase-key' { Invoke-SettingsEraseKey }
        'install' { Invoke-SettingsInstall }
        'uninstall' { Invoke-SettingsUninstall }
        'cancel' { Close-SettingsWindow }
        'save' {
            $status = Invoke-SettingsSave (Read-SettingsForm)
            if ($status) { Set-SettingsStatus $status }
        }
    }
}

# ---------------------------------------------------------------- settings window: WPF

function Get-SettingsXaml {
    return @'
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Paramètres" Width="620" Height="820" ResizeMode="CanResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="#EEF3FB">
__STYLES__
    <ScrollViewer VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled">
        <Border Margin="24" CornerRadius="20" Background="#FFFFFF" BorderBrush="#DDE6F2"
                BorderThickness="1" Padding="32,28,32,28">
            <Border.Effect>
                <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#000000"/>
            </Border.Effect>
            <StackPanel x:Name="SettingsRoot"/>
        </Border>
    </ScrollViewer>
</Window>
'@
}

function New-SettingsButton($style, [string]$text, [string]$action) {
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $style
    $button.Tag = $action
    $button.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Left
    $button.add_Click({ param($sender, $e) Invoke-SettingsAction ([string]$sender.Tag) })
    return $button
}

function New-SettingsTextBlock([string]$text, [double]$size, [string]$color) {
    $block = New-Object System.Windows.Controls.TextBlock
    $block.Text = $text
    $block.FontSize = $size
    $block.Foreground = Get-Brush $color
    return $block
}

function Build-SettingsContent($win, $root, $items) {
    $chip = $win.FindResource('ChipBtn')
    foreach ($item in $items) {
        $el = $null
        switch ($item.Kind) {
            'title' {
                $el = New-SettingsTextBlock $item.Text 24 '#171A21'
                $el.FontWeight = [System.Windows.FontWeights]::SemiBold
            }
            'heading' {
                $el = New-SettingsTextBlock $item.Text 11 '#7C8DB0'
                $el.FontWeight = [System.Windows.FontWeights]::SemiBold
                $el.Margin = New-Object System.Windows.Thickness(0, 26, 0, 10)
            }
            'text' {
                $el = New-SettingsTextBlock $item.Text 13.5 '#374151'
                $el.TextWrapping = [System.Windows.TextWrapping]::Wrap
                $el.LineHeight = 19
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
            }
            'check' {
                $el = New-Object System.Windows.Controls.CheckBox
                $el.Content = $item.Text
                $el.FontSize = 14.5
                $el.Foreground = Get-Brush '#171A21'
                $el.Margin = New-Object System.Windows.Thickness(0, 6, 0, 6)
                $el.IsChecked = [bool]$item.Value
                $script:SetControls[$item.Key] = $el
            }
            'box' {
                $box = New-Object System.Windows.Controls.TextBox
                $box.BorderThickness = New-Object System.Windows.Thickness(0)
                $box.Background = [System.Windows.Media.Brushes]::Transparent
                $box.Foreground = Get-Brush '#171A21'
                $box.FontSize = 14.5
                $box.Padding = New-Object System.Windows.Thickness(13, 10, 13, 10)
                $box.Text = [string]$item.Value
                $el = New-Object System.Windows.Controls.Border
                $el.CornerRadius = New-Object System.Windows.CornerRadius(10)
                $el.Background = Get-Brush '#FFFFFF'
                $el.BorderBrush = Get-Brush '#E5E7EB'
                $el.BorderThickness = New-Object System.Windows.Thickness(1)
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
                $el.Child = $box
                $script:SetControls[$item.Key] = $box
            }
            'combo' {
                $el = New-Object System.Windows.Controls.ComboBox
                foreach ($entry in @('jamais', 'quotidien', 'hebdomadaire')) { [void]$el.Items.Add($entry) }
                $el.SelectedItem = [string]$item.Value
                $el.FontSize = 14.5
                $el.Height = 44
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
                $script:SetControls[$item.Key] = $el
            }
            'button' { $el = New-SettingsButton $chip $item.Text $item.Action }
            'status' {
                $el = New-SettingsTextBlock '' 13 '#374151'
                $el.TextWrapping = [System.Windows.TextWrapping]::Wrap
                $script:SetStatus = $el
            }
            'actions' {
                $el = New-Object System.Windows.Controls.StackPanel
                $el.Orientation = [System.Windows.Controls.Orientation]::Horizontal
                $el.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Right
                $el.Margin = New-Object System.Windows.Thickness(0, 18, 0, 0)
                [void]$el.Children.Add((New-SettingsButton $chip 'Annuler' 'cancel'))
                $save = New-SettingsButton $chip 'Enregistrer' 'save'
                $save.Background = Get-Brush '#2563EB'
                $save.Foreground = Get-Brush '#FFFFFF'
                [void]$el.Children.Add($save)
            }
        }
        if ($null -ne $el) { [void]$root.Children.Add($el) }
    }
}

function Show-Settings-Inner {
    $xaml = (Get-SettingsXaml).Replace('__STYLES__', [string]$script:XamlStyles)
    $win = ConvertFrom-Xaml $xaml
    $null = Set-WindowIcon $win
    try { $win.Owner = $script:MainWindow } catch { }
    $script:SetControls = @{}
    $script:SetStatus = $null
    $script:SettingsWindow = $win
    try {
        $root = $win.FindName('SettingsRoot')
        $null = Build-SettingsContent $win $root (Get-SettingsLayout)
        $null = Start-Stagger $root 18
        $null = Prepare-VisibleWindow $win 'parametres'
        $null = $win.ShowDialog()
    } finally {
        $script:SettingsWindow = $null
    }
    # 'ia' when "Réglages IA…" closed the window.
    return [string]$win.Tag
}

function Show-Settings {
    $next = ''
    try {
        $next = Show-Settings-Inner
    } catch {
        $msg = $_.Exception.Message
        Write-NorvaneLog ('Parametres erreur : ' + $msg)
        try { [void](Say ("Les Paramètres n'ont pas pu s'ouvrir : " + $msg + ' (détail dans Norvane-log.txt)')) } catch { }
        try { $null = Show-PlatformMessageBox -Text ("Les Paramètres n'ont pas pu s'ouvrir :" + "`n" + $msg) -Caption 'Norvane' } catch { }
    }
    # Opened after the settings window is gone, so its own failures are not reported as ours.
    if ($next -eq 'ia') { $null = Show-AISettings }
}
