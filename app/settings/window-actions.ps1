# The settings window's decisions: its layout and what each of its buttons does.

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

# What the settings say of the global shortcut as last registered.
function Get-ShortcutStateText([string]$state, [string]$text) {
    switch ($state) {
        'ok' { return ('Actif : ' + $text + '.') }
        'taken' { return 'Il est déjà pris par une autre app : choisis-en un autre.' }
        'invalid' { return 'Il est invalide : écris-le comme Ctrl+Alt+N.' }
    }
    return 'Aucun pour le moment.'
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

    & $heading 'Raccourci clavier'
    & $add 'text' ("Raccourci global qui ramène Norvane devant, prêt à écrire (vide = aucun). " + (Get-ShortcutStateText $script:ShortcutState $script:ShortcutText))
    & $add 'box' '' 'raccourciGlobal' ([string]$s.raccourciGlobal)
    & $add 'button' 'Désactiver le raccourci' $null $null 'shortcut-off'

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
    $status = $script:SettingsFields['SettingsStatus']
    if ($null -ne $status) { $status.Text = $text }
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
    $shortcut = [string]$s.raccourciGlobal
    $shortcutAsked = $false
    if ($form.Contains('raccourciGlobal')) {
        $shortcut = ([string]$form.raccourciGlobal).Trim()
        if ($shortcut) {
            $parsed = ConvertFrom-ShortcutText $shortcut
            if ($null -eq $parsed) { return 'Raccourci invalide : écris-le comme Ctrl+Alt+N, ou laisse vide pour aucun.' }
            $shortcut = $parsed.Text
        }
        $shortcutAsked = ($shortcut -ne $script:ShortcutText)
    }
    # Windows says here whether another app holds it; the one in force stays if so.
    if ($shortcutAsked -and (Set-GlobalShortcut $shortcut) -eq 'taken') {
        $null = Set-GlobalShortcut ([string]$s.raccourciGlobal)
        return ('Raccourci ' + $shortcut + ' déjà pris par une autre app : choisis-en un autre.')
    }
    $before = [ordered]@{}
    foreach ($key in @((Get-SettingsDefaults).Keys)) { $before[$key] = $s.$key }
    $saved = $false
    try {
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
        $s.raccourciGlobal = $shortcut
        # Saves the settings with the name; an empty name clears only the settings' one.
        Set-UserFirstName (([string]$form.prenom).Trim()) ([ref]$saved)
        [void](Apply-StartupSetting)
        if ([bool]$form.sombre -ne [bool]$script:Dark) {
            Set-ThemeFlag ([bool]$form.sombre)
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
    $c = $script:SettingsFields
    $form = [ordered]@{}
    foreach ($key in @('confirmationsAgent', 'memoireActive', 'voixReponses', 'sombre', 'demarrageWindows', 'notifications')) {
        $form[$key] = ($c[$key].IsChecked -eq $true)
    }
    foreach ($key in @('prenom', 'voixVitesse', 'rangementHeure', 'dossierSurveille', 'raccourciGlobal')) {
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
        Write-NorvaneLog ('Memoire non effacee : ' + (Get-StoreFailureDetail $_))
        Set-SettingsStatus ('Effacement impossible : ' + $_.Exception.Message)
        return
    }
    # Else a later "Enregistrer" would write the forgotten name back.
    $box = $script:SettingsFields['prenom']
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
        Write-NorvaneLog ('Cle API non effacee : ' + (Get-StoreFailureDetail $_))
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

function Invoke-SettingsInstall {
    $exe = [string]$env:NORVANE_EXE
    if ($exe.Trim().Length -gt 0 -and [IO.File]::Exists($exe)) {
        Start-PlatformProcess $exe '--install'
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
    Start-PlatformProcess $exe '--uninstall'
    Close-SettingsWindow
    if ($null -ne $script:MainWindow) { $script:MainWindow.Close() }
}

function Invoke-SettingsPickFolder {
    $box = $script:SettingsFields['dossierSurveille']
    $chosen = Select-PlatformFolder ([string]$box.Text)
    if (-not [string]::IsNullOrEmpty($chosen)) { $box.Text = $chosen }
}

# One click turns the global shortcut off, saved at once.
function Invoke-SettingsShortcutOff {
    $null = Set-GlobalShortcut ''
    $s = Get-Settings
    $s.raccourciGlobal = ''
    try {
        Save-Settings $s
    } catch {
        Set-SettingsStatus ('Enregistrement impossible : ' + $_.Exception.Message)
        return
    }
    $box = $script:SettingsFields['raccourciGlobal']
    if ($null -ne $box) { $box.Text = '' }
    Set-SettingsStatus 'Raccourci global désactivé.'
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
        'shortcut-off' { Invoke-SettingsShortcutOff }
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
