# The PC actions: power, temporary files, recycle bin, screenshots, volume,
# brightness, PC summary and web search.

function Power-Action {
    param([string]$Action)
    $questions = @{
        'eteindre'    = 'Éteindre le PC dans 30 secondes ?'
        'redemarrer'  = 'Redémarrer le PC dans 30 secondes ?'
        'veille'      = 'Mettre le PC en veille ?'
        'verrouiller' = 'Verrouiller le PC ?'
    }
    if (-not $questions.ContainsKey($Action)) { return }
    if (-not (Confirm ($questions[$Action] + "`nPense à enregistrer ton travail."))) { return }
    switch ($Action) {
        'eteindre' {
            Show-ActionAnimation 'extinction' 'Extinction programmée...'
            Start-PlatformProcess 'shutdown.exe' '/s /t 30'
            Set-PowerPending 30
            $null = Say "⏻ Extinction dans 30 s. Bouton « Annuler l'extinction » pour arrêter."
        }
        'redemarrer' {
            Show-ActionAnimation 'extinction' 'Extinction programmée...'
            Start-PlatformProcess 'shutdown.exe' '/r /t 30'
            Set-PowerPending 30
            $null = Say "Redémarrage dans 30 s. Bouton « Annuler l'extinction » pour arrêter."
        }
        'veille' {
            Show-ActionAnimation 'veille' 'Mode veille...'
            Start-PlatformProcess 'rundll32.exe' 'powrprof.dll,SetSuspendState 0,1,0'
        }
        'verrouiller' {
            Show-ActionAnimation 'veille' 'Je verrouille...'
            Start-PlatformProcess 'rundll32.exe' 'user32.dll,LockWorkStation'
        }
    }
}

function Power-Shutdown30 {
    if (-not (Confirm "Éteindre le PC dans 30 minutes ?`nAvec avertissement, annulable avec « Annuler l'extinction ». Pense à enregistrer ton travail.")) { return }
    Show-ActionAnimation 'extinction' 'Extinction dans 30 minutes...'
    Start-PlatformProcess 'shutdown.exe' '/s /t 1800'
    Set-PowerPending 1800
    $null = Say "Extinction dans 30 minutes. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter."
}

# A shutdown or restart planned in that many seconds; none for 0.
function Set-PowerPending {
    param([double]$Seconds)
    if ($Seconds -gt 0) { $script:PowerPendingUntil = (Get-Date).AddSeconds($Seconds) } else { $script:PowerPendingUntil = $null }
}

# True while a shutdown or restart this app planned has not come.
function Test-PowerPending {
    return ($null -ne $script:PowerPendingUntil -and $script:PowerPendingUntil -gt (Get-Date))
}

# Shutdown or restart after the stated delay, said in the question and in the reply;
# 30 minutes of shutdown is the sidebar's own action.
function Power-Delayed {
    param([string]$Action, [double]$Seconds)
    # What shutdown.exe accepts: up to ten years.
    if (-not ($Seconds -ge 1 -and $Seconds -le 315360000)) {
        $null = Say 'Ce délai ne va pas : donne-moi un délai entre quelques secondes et quelques jours.'
        return
    }
    $s = [long][Math]::Round($Seconds)
    if ($Action -eq 'eteindre' -and $s -eq 1800) { Power-Shutdown30; return }
    $when = Format-Delay $s
    if ($Action -eq 'redemarrer') {
        $question = "Redémarrer le PC dans $when ?"; $title = "Redémarrage dans $when..."; $switch = '/r'
        $reply = "Redémarrage dans $when. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter."
    } else {
        $question = "Éteindre le PC dans $when ?"; $title = "Extinction dans $when..."; $switch = '/s'
        $reply = "Extinction dans $when. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter."
    }
    if (-not (Confirm ($question + "`nAvec avertissement, annulable avec « Annuler l'extinction ». Pense à enregistrer ton travail."))) { return }
    Show-ActionAnimation 'extinction' $title
    Start-PlatformProcess 'shutdown.exe' ("$switch /t $s")
    Set-PowerPending $s
    $null = Say $reply
}

# Deletes one file or one empty folder (a link is removed itself, never what it points to).
function Remove-FileSystemEntry {
    param([string]$Path, [bool]$IsDirectory)
    if ($IsDirectory) { [IO.Directory]::Delete($Path, $false) } else { [IO.File]::Delete($Path) }
}

# Deletes an entry with all its content, forcing read-only and hidden items. Links are
# never followed. True only when the entry is entirely gone; what could go stays gone.
function Remove-TempTree {
    param([IO.FileSystemInfo]$Item)
    try {
        $attrs = $Item.Attributes
        $isDir = ($attrs -band [IO.FileAttributes]::Directory) -ne 0
        $isLink = ($attrs -band [IO.FileAttributes]::ReparsePoint) -ne 0
        $ok = $true
        if ($isDir -and -not $isLink) {
            foreach ($child in ([IO.DirectoryInfo]$Item.FullName).GetFileSystemInfos()) {
                if (-not (Remove-TempTree $child)) { $ok = $false }
            }
        }
        if (-not $ok) { return $false }
        $strip = [IO.FileAttributes]::ReadOnly -bor [IO.FileAttributes]::Hidden -bor [IO.FileAttributes]::System
        if (-not $isLink -and ($attrs -band $strip) -ne 0) {
            # Inline, once per item of the tree: if the attributes stay, the delete below fails and says so.
            try { $Item.Attributes = $attrs -band (-bnot $strip) } catch { }
        }
        Remove-FileSystemEntry $Item.FullName $isDir
        return $true
    } catch {
        return $false
    }
}

function Get-TempEntries {
    $temp = $env:TEMP
    # Without a real TEMP folder there is nothing to list (never the current folder).
    if ([string]::IsNullOrWhiteSpace($temp) -or -not [IO.Directory]::Exists($temp)) { return @() }
    # Listed as Remove-TempTree lists a folder's content, hidden items included: the
    # provider's listing costs more than the cleaning of a tidy TEMP folder.
    try {
        return ([IO.DirectoryInfo]$temp).GetFileSystemInfos()
    } catch {
        return @()
    }
}

function Clean-Temp {
    $items = @(Get-TempEntries)
    if (-not (Confirm "Nettoyer les fichiers temporaires ($($items.Count) élément(s)) ?`nLes fichiers en cours d'utilisation seront ignorés.")) { return }
    Show-ActionAnimation 'nettoyer' 'Je nettoie ton PC...'
    $deleted = 0
    foreach ($item in $items) {
        if (Remove-TempTree $item) { $deleted++ }
    }
    $null = Say "Nettoyage fini : $deleted élément(s) supprimé(s)."
}

function Empty-Recycle {
    if (-not (Confirm 'Vider la corbeille définitivement ?')) { return }
    Show-ActionAnimation 'nettoyer' 'Je vide la corbeille...'
    try {
        Clear-PlatformRecycleBin
        $null = Say 'Corbeille vidée.'
    } catch {
        $null = Say ('Impossible de vider la corbeille : ' + $_.Exception.Message)
    }
}

function Take-Screenshot {
    Show-ActionAnimation 'capture' "Capture d'écran..."
    try {
        # Two captures in one second (a double click) keep both.
        $path = Get-FreeFilePath $script:Pictures ('capture-' + (Get-Date).ToString('yyyyMMdd-HHmmss') + '.png')
        Save-PlatformScreenshot $path
        $null = Say "Capture enregistrée : $path"
        Start-PlatformProcess 'explorer.exe' ('/select,"' + $path + '"')
    } catch {
        $null = Say ('Capture impossible : ' + $_.Exception.Message)
    }
}

function Set-VolumeKey {
    param([int]$KeyCode, [string]$Label, [int]$Presses = 5)
    Show-ActionAnimation 'volume' $Label
    Send-PlatformKeys (([string][char]$KeyCode) * $Presses)
    $null = Say $Label
}

# The three volume actions, each with its media key and its reply, for every place that offers them.
function Invoke-Volume {
    param([ValidateSet('Up', 'Down', 'Mute')][string]$Kind, [int]$Presses = 5)
    switch ($Kind) {
        'Up' { Set-VolumeKey 175 'Volume monté' $Presses }
        'Down' { Set-VolumeKey 174 'Volume baissé' $Presses }
        'Mute' { Set-VolumeKey 173 'Son coupé / remis' 1 }
    }
}

function Get-ClampedPercent {
    param([int]$Value)
    if ($Value -lt 0) { return 0 }
    if ($Value -gt 100) { return 100 }
    return $Value
}

# On the query thread: reads the first display's brightness, moves it by $Step within
# 0..100 and sets it. The new value.
function Update-Brightness {
    param([int]$Step)
    $monitors = @(Get-PlatformCim 'root/WMI' 'WmiMonitorBrightness')
    if ($monitors.Count -eq 0 -or $null -eq $monitors[0].CurrentBrightness) { throw 'WmiMonitorBrightness absent' }
    $new = Get-ClampedPercent ([int]$monitors[0].CurrentBrightness + $Step)
    Set-PlatformBrightness $new
    return $new
}

# The reply comes when the query has answered (Complete-Brightness).
function Change-Brightness {
    param([int]$Step)
    Show-ActionAnimation 'luminosite' 'Luminosité...'
    Start-SystemQuery 'Update-Brightness' $Step 'Complete-Brightness'
}

# On the query thread: sets the first display's brightness to a level. The level.
function Set-BrightnessTo {
    param([int]$Percent)
    $p = Get-ClampedPercent $Percent
    Set-PlatformBrightness $p
    return $p
}

# A brightness level ("à 30 %", "à fond"); the reply comes as for a step.
function Set-BrightnessLevel {
    param([int]$Percent)
    Show-ActionAnimation 'luminosite' 'Luminosité...'
    Start-SystemQuery 'Set-BrightnessTo' (Get-ClampedPercent $Percent) 'Complete-Brightness'
}

function Complete-Brightness {
    param($Outcome)
    if ($Outcome.Kind -eq 'done' -and $null -ne $Outcome.Value) {
        $null = Say "Luminosité : $([int]$Outcome.Value) %"
    } elseif ($Outcome.Kind -eq 'late') {
        $null = Say "Je n'ai pas pu régler la luminosité (Windows n'a pas répondu à temps)."
    } else {
        $null = Say 'Luminosité non réglable sur ce PC (souvent les portables seulement).'
    }
}

# Bytes in units of 2^30, one decimal, exact ties to even, French comma, no needless decimal.
function Format-GiB {
    param($Bytes)
    $value = [Math]::Round([decimal]$Bytes / [decimal]1073741824, 1, [MidpointRounding]::ToEven)
    return (Format-FrenchNumber $value)
}

# On the query thread: what the PC summary says, as plain values (no system object
# crosses back to the window's thread; the numbers are written there, in French).
function Read-PCInfo {
    $cs = @(Get-PlatformCim 'root/cimv2' 'Win32_ComputerSystem')[0]
    $os = @(Get-PlatformCim 'root/cimv2' 'Win32_OperatingSystem')[0]
    $cpu = @(Get-PlatformCim 'root/cimv2' 'Win32_Processor')[0]
    $drive = Get-PlatformDriveSpace 'C'
    if ($null -eq $cs -or $null -eq $os -or $null -eq $drive) { throw 'informations systeme absentes' }
    $cpuName = ''
    if ($null -ne $cpu) { $cpuName = [string]$cpu.Name }
    return [pscustomobject]@{
        Name = [string]$cs.Name; Caption = [string]$os.Caption; Cpu = $cpuName; Ram = [decimal]$cs.TotalPhysicalMemory
        Free = [decimal]$drive.Free; Total = ([decimal]$drive.Free + [decimal]$drive.Used)
    }
}

# The reply comes when the query has answered (Complete-PCInfo).
function Show-PCInfo {
    Start-SystemQuery 'Read-PCInfo' $null 'Complete-PCInfo'
}

# The system's own error text goes to the log only (often English, and meaningless to the user).
function Complete-PCInfo {
    param($Outcome)
    if ($Outcome.Kind -eq 'done' -and $null -ne $Outcome.Value) {
        $info = $Outcome.Value
        $null = Say ($info.Name + ' — ' + $info.Caption)
        $null = Say ('   Processeur : ' + $info.Cpu)
        $null = Say ('   RAM : ' + (Format-GiB $info.Ram) + ' Go')
        $null = Say ('   Disque C: : ' + (Format-GiB $info.Free) + ' Go libres sur ' + (Format-GiB $info.Total) + ' Go')
    } elseif ($Outcome.Kind -eq 'late') {
        $null = Say "Je n'ai pas pu lire les informations du PC (Windows n'a pas répondu à temps)."
    } else {
        $null = Say "Je n'ai pas pu lire les informations du PC (Windows ne me les a pas données)."
    }
}

function Search-Web {
    param([string]$Query)
    if ([string]::IsNullOrWhiteSpace($Query)) {
        $Query = Ask 'Tu cherches quoi sur Google ?' ''
        if ([string]::IsNullOrWhiteSpace($Query)) { return }
    }
    Start-PlatformProcess ('https://www.google.com/search?q=' + (ConvertTo-UriData $Query))
    $null = Say "Recherche : $Query"
}
