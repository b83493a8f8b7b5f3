# Commands and PC actions: tables, the system layer, the organizer, the PC actions,
# the action overlay and the command interpreter. Only definitions at load time.

# ---------------------------------------------------------------- Tables

# Category (also the subfolder name) -> extensions, lower case with the leading point.
$Categories = [ordered]@{
    'Images'     = @('.jpg', '.jpeg', '.png', '.gif', '.webp', '.bmp', '.svg', '.ico')
    'Vidéos'     = @('.mp4', '.mkv', '.avi', '.mov', '.webm', '.wmv')
    'Musique'    = @('.mp3', '.wav', '.flac', '.ogg', '.m4a')
    'Documents'  = @('.pdf', '.doc', '.docx', '.txt', '.odt', '.xls', '.xlsx', '.ppt', '.pptx', '.csv', '.md')
    'Archives'   = @('.zip', '.rar', '.7z', '.tar', '.gz')
    'Programmes' = @('.exe', '.msi', '.bat', '.ps1', '.apk')
}

# Sites opened in the default browser; the keys are what the user types.
$Sites = [ordered]@{
    'youtube'  = 'https://www.youtube.com/'
    'google'   = 'https://www.google.com/'
    'gmail'    = 'https://mail.google.com/'
    'twitch'   = 'https://www.twitch.tv/'
    'discord'  = 'https://discord.com/app'
    'spotify'  = 'https://open.spotify.com/'
    'netflix'  = 'https://www.netflix.com/'
    'amazon'   = 'https://www.amazon.fr/'
    'vinted'   = 'https://www.vinted.fr/'
    'fortnite' = 'https://www.fortnite.com/'
}

# Programs and URIs handed to the shell as they are.
$Apps = [ordered]@{
    'bloc-notes'                = 'notepad.exe'
    'calculatrice'              = 'calc.exe'
    'paint'                     = 'mspaint.exe'
    'explorateur'               = 'explorer.exe'
    'paramètres'                = 'ms-settings:'
    'parametres'                = 'ms-settings:'
    'gestionnaire des tâches'   = 'taskmgr.exe'
    'panneau de configuration'  = 'control.exe'
}

# Interpreter and action state; memory only, empty at each start.
$script:LastQuestion = $null
$script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
$script:TimerEnd = $null
$script:CountdownTimer = $null
$script:ActionAnimWindow = $null

# ---------------------------------------------------------------- System layer
# Every call that reaches Windows goes through these thin functions, so that the
# decisions above them can be checked anywhere and the terminal host can stand in.

# Hands an address, program name or URI to the shell (like a double click), no wait.
function Open-PlatformItem {
    param([string]$Target)
    Start-Process -FilePath $Target | Out-Null
}

# Starts a program with one argument text, exactly as it goes on the command line.
function Start-PlatformProcess {
    param([string]$FilePath, [string]$Arguments)
    if ([string]::IsNullOrEmpty($Arguments)) {
        Start-Process -FilePath $FilePath | Out-Null
    } else {
        Start-Process -FilePath $FilePath -ArgumentList $Arguments | Out-Null
    }
}

# Every running process; the caller picks by exact name (no wildcards reach Windows).
function Get-PlatformProcess {
    @(Get-Process -ErrorAction SilentlyContinue)
}

function Stop-PlatformProcess {
    param($Process)
    Stop-Process -InputObject $Process -Force -ErrorAction Stop
}

function Get-PlatformCim {
    param([string]$Namespace, [string]$ClassName)
    @(Get-CimInstance -Namespace $Namespace -ClassName $ClassName -ErrorAction Stop)
}

function Set-PlatformBrightness {
    param([int]$Value)
    $methods = @(Get-CimInstance -Namespace 'root/WMI' -ClassName 'WmiMonitorBrightnessMethods' -ErrorAction Stop)
    if ($methods.Count -eq 0) { throw 'WmiMonitorBrightnessMethods absent' }
    Invoke-CimMethod -InputObject $methods[0] -MethodName 'WmiSetBrightness' -Arguments @{ Timeout = [uint32]1; Brightness = [byte]$Value } -ErrorAction Stop | Out-Null
}

# Free and used bytes of a drive.
function Get-PlatformDriveSpace {
    param([string]$Letter)
    $d = Get-PSDrive -Name $Letter -PSProvider FileSystem -ErrorAction Stop
    [pscustomobject]@{ Free = $d.Free; Used = $d.Used }
}

function Send-PlatformKeys {
    param([string]$Keys)
    $shell = New-Object -ComObject 'WScript.Shell'
    $shell.SendKeys($Keys)
}

function Clear-PlatformRecycleBin {
    Clear-RecycleBin -Force -ErrorAction Stop
}

# Copies the whole virtual screen (all monitors) into a PNG file.
function Save-PlatformScreenshot {
    param([string]$Path)
    $bounds = [System.Windows.Forms.SystemInformation]::VirtualScreen
    $bitmap = New-Object System.Drawing.Bitmap($bounds.Width, $bounds.Height)
    try {
        $graphics = [System.Drawing.Graphics]::FromImage($bitmap)
        try {
            $graphics.CopyFromScreen($bounds.Left, $bounds.Top, 0, 0, $bitmap.Size)
        } finally {
            $graphics.Dispose()
        }
        $bitmap.Save($Path, [System.Drawing.Imaging.ImageFormat]::Png)
    } finally {
        $bitmap.Dispose()
    }
}

function Invoke-PlatformBeep {
    param([int]$Frequency, [int]$Milliseconds)
    [Console]::Beep($Frequency, $Milliseconds)
}

# The one-second countdown timer of the interface thread.
function Initialize-CountdownTimer {
    if ($null -ne $script:CountdownTimer) { return }
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromSeconds(1)
    $timer.Add_Tick({ param($s, $e) Invoke-TimerTick -Timer $s })
    $script:CountdownTimer = $timer
}

function Start-PlatformCountdownTimer {
    Initialize-CountdownTimer
    if (-not $script:CountdownTimer.IsEnabled) { $script:CountdownTimer.Start() }
}

function Stop-PlatformCountdownTimer {
    param($Timer)
    $Timer.Stop()
}

# Lets WPF lay out and draw what is pending, before a blocking call.
function Update-ChatLayout {
    try {
        $script:MainWindow.UpdateLayout()
        $script:MainWindow.Dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::Render)
    } catch { }
}

# Withdraws a bubble returned by Say from the chat panel that holds it.
function Remove-ChatBubble {
    param($Bubble)
    try {
        if ($null -ne $Bubble -and $null -ne $Bubble.Parent) { [void]$Bubble.Parent.Children.Remove($Bubble) }
    } catch { }
}

function Get-DocumentsFolder {
    [Environment]::GetFolderPath('MyDocuments')
}

# ---------------------------------------------------------------- Names typed by the user
# A name that becomes a path must stay a plain child of its target folder. The checks are
# explicit because other file systems accept what Windows refuses.

# Returns why the name is refused (a French sentence for the chat), or nothing when it is safe.
function Test-SafeChildName {
    param([string]$Name)
    if ([string]::IsNullOrWhiteSpace($Name)) {
        return "Il me faut un nom : rien n'a été créé."
    }
    if ($Name -match '[\\/]' -or $Name -eq '.' -or $Name -eq '..' -or $Name -match '^[A-Za-z]:') {
        return "Donne juste un nom, sans chemin (pas de \, de /, de .. ni de lecteur comme C:) : rien n'a été créé."
    }
    foreach ($c in $Name.ToCharArray()) {
        if ([int]$c -lt 32 -or '<>:"|?*'.IndexOf($c) -ge 0) {
            return 'Ce nom contient un caractère refusé par Windows (< > : " / \ | ? * ou un caractère invisible) : rien n''a été créé.'
        }
    }
    $stem = $Name.Split('.')[0].TrimEnd(' ')
    if ($stem -match '^(?i)(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$') {
        return "« $stem » est un nom réservé par Windows : choisis-en un autre. Rien n'a été créé."
    }
    if ($Name.EndsWith('.') -or $Name.EndsWith(' ')) {
        return "Un nom ne peut pas finir par un point ou un espace : rien n'a été créé."
    }
    return $null
}

# ---------------------------------------------------------------- File organizer with undo

# Category of a file (FileInfo or name) by its last extension, in any case.
function Get-Category {
    param($File)
    $name = if ($File -is [IO.FileSystemInfo]) { $File.Name } else { [string]$File }
    $ext = [IO.Path]::GetExtension($name).ToLowerInvariant()
    foreach ($cat in $Categories.Keys) {
        if ($Categories[$cat] -contains $ext) { return $cat }
    }
    return 'Autres'
}

function Test-HiddenItem {
    param([IO.FileSystemInfo]$Item)
    return (($Item.Attributes -band [IO.FileAttributes]::Hidden) -ne 0)
}

# The regular, non-hidden files lying directly in the folder, in name order.
function Get-SortableFiles {
    param([string]$Folder)
    $files = ([IO.DirectoryInfo]$Folder).GetFiles() | Where-Object { -not (Test-HiddenItem $_) }
    @($files | Sort-Object -Property Name)
}

function Test-PathTaken {
    param([string]$Path)
    return ([IO.File]::Exists($Path) -or [IO.Directory]::Exists($Path))
}

# First free path for a file name in a folder: name, then "name (1).ext", "name (2).ext"...
function Get-FreeFilePath {
    param([string]$Folder, [string]$FileName)
    $path = Join-Path $Folder $FileName
    $stem = [IO.Path]::GetFileNameWithoutExtension($FileName)
    $ext = [IO.Path]::GetExtension($FileName)
    $i = 1
    while (Test-PathTaken $path) {
        $path = Join-Path $Folder ('{0} ({1}){2}' -f $stem, $i, $ext)
        $i++
    }
    return $path
}

function Move-OrganizedFile {
    param([string]$From, [string]$To)
    [IO.File]::Move($From, $To)
}

function Write-JsonFile {
    param([string]$Path, $Value)
    $dir = Split-Path -Parent $Path
    if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
    $json = $Value | ConvertTo-Json -Depth 6
    [IO.File]::WriteAllText($Path, $json, (New-Object System.Text.UTF8Encoding($true)))
}

function Organize-Folder {
    param([string]$Folder)
    if ([string]::IsNullOrEmpty($Folder) -or -not [IO.Directory]::Exists($Folder)) {
        $null = Say "Dossier introuvable : $Folder"
        return
    }
    $files = @(Get-SortableFiles $Folder)
    if ($files.Count -eq 0) {
        $null = Say "Rien à ranger dans $Folder."
        return
    }
    $question = "Ranger $($files.Count) fichier(s) de :`n$Folder`n`nPar type (Images, Vidéos, Documents...). Rien ne sera écrasé, et tu pourras annuler."
    if (-not (Confirm $question)) { return }
    Show-ActionAnimation 'ranger' 'Je range tes fichiers...'

    $moves = New-Object System.Collections.ArrayList
    foreach ($file in $files) {
        $category = Get-Category $file
        try {
            $target = Join-Path $Folder $category
            if (-not [IO.Directory]::Exists($target)) { [void][IO.Directory]::CreateDirectory($target) }
            $dest = Get-FreeFilePath $target $file.Name
            Move-OrganizedFile $file.FullName $dest
        } catch {
            # The file stays where it was and is left out of the journal; the sort goes on.
            Write-NorvaneLog ("Rangement ignore pour " + $file.Name + " : " + $_.Exception.Message)
            continue
        }
        [void]$moves.Add([ordered]@{ de = $file.FullName; vers = $dest })
        $null = Say ("   " + $file.Name + " → " + $category + "/")
    }

    $journal = [ordered]@{
        date  = (Get-Date).ToString('yyyy-MM-ddTHH:mm:ss')
        moves = @($moves.ToArray())
    }
    try {
        Write-JsonFile $script:Journal $journal
    } catch {
        # Without its journal the sort could never be undone: every file goes back at once.
        Write-NorvaneLog ("Journal de rangement non ecrit : " + $_.Exception.Message)
        $back = Restore-OrganizedMoves $moves 'Remise en place ignoree pour '
        $null = Say "Je n'ai pas pu écrire le journal du rangement, donc j'ai remis $back fichier(s) à leur place."
        return
    }
    $null = Say "$($moves.Count) fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis."
}

# Moves files back, last first, only where the file still exists and its old
# place is free; returns how many went back.
function Restore-OrganizedMoves {
    param($Moves, [string]$FailurePrefix)
    $count = 0
    for ($i = $Moves.Count - 1; $i -ge 0; $i--) {
        $from = [string]$Moves[$i].vers
        $to = [string]$Moves[$i].de
        if ([string]::IsNullOrEmpty($from) -or [string]::IsNullOrEmpty($to)) { continue }
        if (-not [IO.File]::Exists($from) -or (Test-PathTaken $to)) { continue }
        try {
            Move-OrganizedFile $from $to
            $count++
        } catch {
            Write-NorvaneLog ($FailurePrefix + $from + " : " + $_.Exception.Message)
        }
    }
    return $count
}

function Undo-Organize {
    if ([string]::IsNullOrEmpty($script:Journal) -or -not [IO.File]::Exists($script:Journal)) {
        $null = Say 'Aucun rangement à annuler.'
        return
    }
    try {
        $text = [IO.File]::ReadAllText($script:Journal, [Text.Encoding]::UTF8)
        $data = $text | ConvertFrom-Json -ErrorAction Stop
        if ($null -eq $data) { throw 'journal vide' }
        $moves = @($data.moves | Where-Object { $null -ne $_ })
    } catch {
        # Kept as it is: nothing can be put back from it, and nothing is moved.
        Write-NorvaneLog ("Journal de rangement illisible : " + $_.Exception.Message)
        $null = Say "Je n'arrive pas à lire le journal du dernier rangement : rien n'a été remis en place."
        return
    }

    $count = Restore-OrganizedMoves $moves 'Annulation ignoree pour '
    try { [IO.File]::Delete($script:Journal) } catch { Write-NorvaneLog ("Journal non supprime : " + $_.Exception.Message) }
    Show-ActionAnimation 'generique' 'Je remets tout en place...'
    $null = Say "↩ $count fichier(s) remis à leur place."
}

# ---------------------------------------------------------------- PC actions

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
            $null = Say "⏻ Extinction dans 30 s. Bouton « Annuler l'extinction » pour arrêter."
        }
        'redemarrer' {
            Show-ActionAnimation 'extinction' 'Extinction programmée...'
            Start-PlatformProcess 'shutdown.exe' '/r /t 30'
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
    $null = Say "Extinction dans 30 minutes. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter."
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
    @(Get-ChildItem -LiteralPath $temp -Force -ErrorAction SilentlyContinue)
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
        $path = Join-Path $script:Pictures ('capture-' + (Get-Date).ToString('yyyyMMdd-HHmmss') + '.png')
        Save-PlatformScreenshot $path
        $null = Say "Capture enregistrée : $path"
        Start-PlatformProcess 'explorer.exe' ('/select,"' + $path + '"')
    } catch {
        $null = Say ('Capture impossible : ' + $_.Exception.Message)
    }
}

function Set-VolumeKey {
    param([int]$KeyCode, [string]$Label)
    Show-ActionAnimation 'volume' $Label
    Send-PlatformKeys (([string][char]$KeyCode) * 5)
    $null = Say $Label
}

function Get-ClampedPercent {
    param([int]$Value)
    if ($Value -lt 0) { return 0 }
    if ($Value -gt 100) { return 100 }
    return $Value
}

function Change-Brightness {
    param([int]$Step)
    Show-ActionAnimation 'luminosite' 'Luminosité...'
    try {
        $monitors = @(Get-PlatformCim 'root/WMI' 'WmiMonitorBrightness')
        if ($monitors.Count -eq 0 -or $null -eq $monitors[0].CurrentBrightness) { throw 'WmiMonitorBrightness absent' }
        $new = Get-ClampedPercent ([int]$monitors[0].CurrentBrightness + $Step)
        Set-PlatformBrightness $new
        $null = Say "Luminosité : $new %"
    } catch {
        $null = Say 'Luminosité non réglable sur ce PC (souvent les portables seulement).'
    }
}

# Bytes in units of 2^30, one decimal, exact ties to even, point, no needless decimal.
function Format-GiB {
    param($Bytes)
    $value = [Math]::Round([decimal]$Bytes / [decimal]1073741824, 1, [MidpointRounding]::ToEven)
    return $value.ToString('0.#', [Globalization.CultureInfo]::InvariantCulture)
}

function Show-PCInfo {
    try {
        $cs = @(Get-PlatformCim 'root/cimv2' 'Win32_ComputerSystem')[0]
        $os = @(Get-PlatformCim 'root/cimv2' 'Win32_OperatingSystem')[0]
        $cpu = @(Get-PlatformCim 'root/cimv2' 'Win32_Processor')[0]
        $drive = Get-PlatformDriveSpace 'C'
        if ($null -eq $cs -or $null -eq $os -or $null -eq $drive) { throw 'informations systeme absentes' }
        $ram = Format-GiB $cs.TotalPhysicalMemory
        $free = Format-GiB $drive.Free
        $total = Format-GiB ([decimal]$drive.Free + [decimal]$drive.Used)
        $cpuName = if ($null -ne $cpu) { [string]$cpu.Name } else { '' }
        $lines = @(
            ([string]$cs.Name + ' — ' + [string]$os.Caption),
            ('   Processeur : ' + $cpuName),
            ('   RAM : ' + $ram + ' Go'),
            ('   Disque C: : ' + $free + ' Go libres sur ' + $total + ' Go')
        )
    } catch {
        $null = Say ('Infos PC impossibles : ' + $_.Exception.Message)
        return
    }
    foreach ($line in $lines) { $null = Say $line }
}

function Start-TimerMinutes {
    param([long]$Minutes)
    if ($Minutes -le 0) { $Minutes = 5 }
    try {
        $end = (Get-Date).AddMinutes([double]$Minutes)
    } catch {
        $null = Say 'Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
        return
    }
    $script:TimerEnd = $end
    Start-PlatformCountdownTimer
    $null = Say ("Minuteur : $Minutes minute(s). Fin à " + $end.ToString('HH:mm') + '.')
}

# One tick of the countdown timer; Now is given by tests.
function Invoke-TimerTick {
    param($Timer, $Now)
    if ($null -eq $Now) { $Now = Get-Date }
    if ($null -eq $script:TimerEnd -or $Now -lt $script:TimerEnd) { return }
    Stop-PlatformCountdownTimer $Timer
    Invoke-PlatformBeep 880 600
    $null = Show-PlatformMessageBox -Text 'Minuteur fini !' -Caption 'Norvane'
    $null = Say 'Minuteur fini !'
    $null = Show-Notification 'Norvane' 'Minuteur fini !'
}

function Close-AppByName {
    param([string]$Name)
    if ([string]::IsNullOrWhiteSpace($Name)) {
        $Name = Ask "Nom de l'app à fermer (ex : chrome, discord, spotify) :" ''
        if ([string]::IsNullOrWhiteSpace($Name)) { return }
    }
    $Name = $Name.Trim()
    $procs = @()
    try {
        $procs = @(Get-PlatformProcess | Where-Object { [string]::Equals([string]$_.ProcessName, $Name, [StringComparison]::OrdinalIgnoreCase) })
    } catch {
        $procs = @()
    }
    if ($procs.Count -eq 0) {
        $null = Say "App introuvable ou déjà fermée : $Name"
        return
    }
    if (-not (Confirm "Fermer $Name ($($procs.Count) processus) ?`nLe travail non enregistré peut être perdu.")) { return }
    $failure = $null
    foreach ($p in $procs) {
        try { Stop-PlatformProcess $p } catch { if ($null -eq $failure) { $failure = $_.Exception.Message } }
    }
    if ($null -eq $failure) {
        $null = Say "$Name fermé."
    } else {
        $null = Say "Je n'ai pas pu fermer complètement $Name : $failure"
    }
}

# RFC 3986 data escaping (UTF-8 bytes; only A-Z a-z 0-9 - . _ ~ stay), the same on every .NET.
function ConvertTo-UriData {
    param([string]$Text)
    $sb = New-Object System.Text.StringBuilder
    foreach ($b in [Text.Encoding]::UTF8.GetBytes([string]$Text)) {
        $c = [char]$b
        if (($b -ge 0x41 -and $b -le 0x5A) -or ($b -ge 0x61 -and $b -le 0x7A) -or ($b -ge 0x30 -and $b -le 0x39) -or $c -eq '-' -or $c -eq '.' -or $c -eq '_' -or $c -eq '~') {
            [void]$sb.Append($c)
        } else {
            [void]$sb.Append('%').Append($b.ToString('X2'))
        }
    }
    return $sb.ToString()
}

function Search-Web {
    param([string]$Query)
    if ([string]::IsNullOrWhiteSpace($Query)) {
        $Query = Ask 'Tu cherches quoi sur Google ?' ''
        if ([string]::IsNullOrWhiteSpace($Query)) { return }
    }
    Open-PlatformItem ('https://www.google.com/search?q=' + (ConvertTo-UriData $Query))
    $null = Say "Recherche : $Query"
}

# Opens one entry of $Sites with its animation and reply.
function Open-Site {
    param([string]$Key)
    Show-ActionAnimation 'ouvrir' ("J'ouvre " + $Key + '...')
    Open-PlatformItem $Sites[$Key]
    $null = Say "$Key ouvert."
}

# ---------------------------------------------------------------- Action overlay
# The drawing and all its timings are markup built by Get-ActionAnimationXaml; the WPF
# part only parses it, shows it, closes it after 2050 ms and waits 900 ms.

function Format-XamlNumber {
    param([double]$Value)
    return $Value.ToString([Globalization.CultureInfo]::InvariantCulture)
}

function Format-XamlTime {
    param([int]$Milliseconds)
    return '0:0:' + ([double]$Milliseconds / 1000).ToString('0.000', [Globalization.CultureInfo]::InvariantCulture)
}

# One single-value animation of the overlay storyboard; no target means the window itself.
function Add-OverlayAnimation {
    param([Text.StringBuilder]$Builder, [string]$Target, [string]$Property, [double]$From, [double]$To, [int]$Duration, [int]$Begin)
    $name = ''
    if ($Target) { $name = ' Storyboard.TargetName="' + $Target + '"' }
    [void]$Builder.Append('<DoubleAnimation' + $name + ' Storyboard.TargetProperty="' + $Property + '" From="' + (Format-XamlNumber $From) +
        '" To="' + (Format-XamlNumber $To) + '" Duration="' + (Format-XamlTime $Duration) + '" BeginTime="' + (Format-XamlTime $Begin) +
        '" EasingFunction="{StaticResource OverlayEase}"/>')
}

function New-OverlayTile {
    param([string]$Name, [double]$X, [double]$Y, [string]$Color, [string]$Label)
    return '<Border x:Name="' + $Name + '" Canvas.Left="' + (Format-XamlNumber $X) + '" Canvas.Top="' + (Format-XamlNumber $Y) +
        '" Width="34" Height="42" CornerRadius="7" Background="' + $Color + '"><Border.RenderTransform><TranslateTransform/></Border.RenderTransform>' +
        '<TextBlock Text="' + $Label + '" FontSize="9" FontWeight="Bold" Foreground="#FFFFFF" HorizontalAlignment="Center" VerticalAlignment="Center"/></Border>'
}

function New-OverlayFolder {
    param([string]$CheckName, [double]$X, [string]$Label, [string]$Color)
    return '<StackPanel Canvas.Left="' + (Format-XamlNumber $X) + '" Canvas.Top="138" Width="92">' +
        '<Border Width="62" Height="44" CornerRadius="9" Background="' + $Color + '" HorizontalAlignment="Center">' +
        '<TextBlock x:Name="' + $CheckName + '" Text="&#x2713;" FontSize="22" FontWeight="Bold" Foreground="#FFFFFF" Opacity="0" HorizontalAlignment="Center" VerticalAlignment="Center"/></Border>' +
        '<TextBlock Text="' + [Security.SecurityElement]::Escape($Label) + '" FontSize="13" Foreground="#C7D2E8" HorizontalAlignment="Center" Margin="0,5,0,0"/></StackPanel>'
}

# The big sign, with its growth and fade-in.
function Add-OverlaySign {
    param([Text.StringBuilder]$Shapes, [Text.StringBuilder]$Anims, [string]$Glyph, [int]$Size, [string]$Color)
    [void]$Shapes.Append('<TextBlock x:Name="Sign" Text="' + $Glyph + '" Canvas.Left="175" Canvas.Top="45" Width="110" TextAlignment="Center" FontWeight="Bold" FontSize="' + $Size +
        '" Foreground="' + $Color + '" Opacity="0.25" RenderTransformOrigin="0.5,0.5"><TextBlock.RenderTransform><ScaleTransform ScaleX="0.6" ScaleY="0.6"/></TextBlock.RenderTransform></TextBlock>')
    Add-OverlayAnimation $Anims 'Sign' '(UIElement.RenderTransform).(ScaleTransform.ScaleX)' 0.6 1.15 650 80
    Add-OverlayAnimation $Anims 'Sign' '(UIElement.RenderTransform).(ScaleTransform.ScaleY)' 0.6 1.15 650 80
    Add-OverlayAnimation $Anims 'Sign' 'Opacity' 0.25 1 500 80
}

# Seven rising bars; each grows downward from a fixed top edge to the common bottom line.
function Add-OverlayBars {
    param([Text.StringBuilder]$Shapes, [Text.StringBuilder]$Anims, [string[]]$Palette)
    for ($i = 0; $i -lt 7; $i++) {
        $h = 38 + 22 * $i
        [void]$Shapes.Append('<Border x:Name="Bar' + $i + '" Canvas.Left="' + (58 + 52 * $i) + '" Canvas.Top="' + (196 - $h) +
            '" Width="38" Height="14" CornerRadius="9" Background="' + $Palette[$i % 6] + '"/>')
        Add-OverlayAnimation $Anims "Bar$i" 'Height' 14 $h 750 (80 + 110 * $i)
    }
}

# The whole overlay window as XAML for one kind. Random supplies r(a..b); tests pass a seeded one.
function Get-ActionAnimationXaml {
    param([string]$Kind, [string]$Title, [Random]$Random)
    if ($null -eq $Random) { $Random = New-Object System.Random }
    $palette = @('#38BDF8', '#34D399', '#FBBF24', '#C084FC', '#F472B6', '#60A5FA')
    $tx = '(UIElement.RenderTransform).(TranslateTransform.X)'
    $ty = '(UIElement.RenderTransform).(TranslateTransform.Y)'
    $shapes = New-Object System.Text.StringBuilder
    $anims = New-Object System.Text.StringBuilder

    switch ($Kind) {
        'ranger' {
            $folders = @(@('Images', '#2563EB', 'IMG'), @('Vidéos', '#7C3AED', 'VID'), @('Musique', '#DB2777', 'MP3'), @('Documents', '#059669', 'DOC'))
            for ($i = 0; $i -lt 4; $i++) {
                [void]$shapes.Append((New-OverlayFolder "Check$i" (18 + 112 * $i) $folders[$i][0] $folders[$i][1]))
            }
            for ($i = 0; $i -lt 16; $i++) {
                $f = $i % 4
                $x = 25 + $Random.Next(0, 390)
                $y = $Random.Next(0, 55)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] $folders[$f][2]))
                Add-OverlayAnimation $anims "Tile$i" $tx 0 (18 + 112 * $f + 29 - $x) 950 (90 + 55 * $i)
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (150 - $y) 950 (90 + 55 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0.15 350 (950 + 55 * $i)
            }
            for ($i = 0; $i -lt 4; $i++) { Add-OverlayAnimation $anims "Check$i" 'Opacity' 0 1 300 1450 }
        }
        'nettoyer' {
            [void]$shapes.Append((New-OverlayFolder 'Check0' 184 'Corbeille' '#475569'))
            for ($i = 0; $i -lt 14; $i++) {
                $x = 20 + $Random.Next(0, 400)
                $y = $Random.Next(0, 70)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] 'TMP'))
                Add-OverlayAnimation $anims "Tile$i" $tx 0 (213 - $x) 850 (70 + 60 * $i)
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (150 - $y) 850 (70 + 60 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 300 (850 + 60 * $i)
            }
            Add-OverlayAnimation $anims 'Check0' 'Opacity' 0 1 300 1400
        }
        'jeu' {
            Add-OverlaySign $shapes $anims '&#x2605;' 92 '#C084FC'
            for ($i = 0; $i -lt 12; $i++) {
                $x = 20 + 37 * $i
                $y = 150 + $Random.Next(0, 35)
                $rise = 95 + $Random.Next(0, 40)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] '&#x2605;'))
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (-$rise) 1050 (60 + 70 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 350 (1050 + 70 * $i)
            }
        }
        'ouvrir' {
            for ($i = 0; $i -lt 6; $i++) {
                $x = 28 + 142 * ($i % 3)
                $y = 28 + 102 * [Math]::Floor($i / 3)
                [void]$shapes.Append('<Border x:Name="Frame' + $i + '" Canvas.Left="' + (Format-XamlNumber $x) + '" Canvas.Top="' + (Format-XamlNumber $y) +
                    '" Width="118" Height="80" CornerRadius="14" Background="#101E38" BorderBrush="' + $palette[$i % 6] +
                    '" BorderThickness="2" Opacity="0" RenderTransformOrigin="0.5,0.5"><Border.RenderTransform><ScaleTransform ScaleX="0.55" ScaleY="0.55"/></Border.RenderTransform></Border>')
                Add-OverlayAnimation $anims "Frame$i" '(UIElement.RenderTransform).(ScaleTransform.ScaleX)' 0.55 1 520 (80 + 130 * $i)
                Add-OverlayAnimation $anims "Frame$i" '(UIElement.RenderTransform).(ScaleTransform.ScaleY)' 0.55 1 520 (80 + 130 * $i)
                Add-OverlayAnimation $anims "Frame$i" 'Opacity' 0 1 420 (80 + 130 * $i)
            }
        }
        'veille' {
            Add-OverlaySign $shapes $anims '&#x263E;' 92 '#FBBF24'
            Add-OverlayAnimation $anims 'AnimCanvas' 'Opacity' 1 0.45 1300 350
        }
        'extinction' {
            Add-OverlaySign $shapes $anims '&#x23FB;' 88 '#F472B6'
            Add-OverlayAnimation $anims 'AnimCanvas' 'Opacity' 1 0.4 1300 350
        }
        'capture' {
            [void]$shapes.Append('<Border x:Name="Photo" Canvas.Left="65" Canvas.Top="16" Width="330" Height="180" CornerRadius="16" Background="#FFFFFF" BorderBrush="#38BDF8" BorderThickness="3" Opacity="0"/>')
            Add-OverlayAnimation $anims 'Photo' 'Opacity' 0 0.92 180 420
            Add-OverlayAnimation $anims 'Photo' 'Opacity' 0.92 0.12 650 760
            Add-OverlaySign $shapes $anims '&#x25CE;' 84 '#38BDF8'
        }
        'volume' { Add-OverlayBars $shapes $anims $palette }
        'luminosite' { Add-OverlayBars $shapes $anims $palette }
        default {
            Add-OverlaySign $shapes $anims '&#x2713;' 92 '#34D399'
            for ($i = 0; $i -lt 10; $i++) {
                $x = 35 + 42 * $i
                $rise = 70 + $Random.Next(0, 35)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x 165 $palette[$i % 6] 'OK'))
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (-$rise) 950 (60 + 75 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 320 (950 + 75 * $i)
            }
        }
    }

    Add-OverlayAnimation $anims 'ProgressFill' 'Width' 0 460 1650 40
    Add-OverlayAnimation $anims '' 'Opacity' 0 1 220 0

    return '<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"' +
        ' Title="Norvane" Width="560" Height="400" ResizeMode="NoResize" WindowStartupLocation="CenterOwner" Background="#050A18"' +
        ' FontFamily="Segoe UI Variable Text, Segoe UI" Opacity="0" TextOptions.TextFormattingMode="Display" UseLayoutRounding="True">' +
        '<Window.Resources><CubicEase x:Key="OverlayEase" EasingMode="EaseInOut"/></Window.Resources>' +
        '<Window.Triggers><EventTrigger RoutedEvent="FrameworkElement.Loaded"><BeginStoryboard><Storyboard>' + $anims.ToString() +
        '</Storyboard></BeginStoryboard></EventTrigger></Window.Triggers>' +
        '<Border Margin="18" CornerRadius="22" Background="#0B1730" BorderBrush="#1E2F52" BorderThickness="1" Padding="26,20,26,20"><StackPanel>' +
        '<TextBlock Text="' + [Security.SecurityElement]::Escape([string]$Title) + '" FontSize="20" FontWeight="SemiBold" Foreground="#FFFFFF"/>' +
        '<TextBlock Text="Clique pour passer" FontSize="12" Foreground="#7C8DB0" Margin="0,3,0,6"/>' +
        '<Canvas x:Name="AnimCanvas" Width="460" Height="215" HorizontalAlignment="Center">' + $shapes.ToString() + '</Canvas>' +
        '<Border Height="7" CornerRadius="4" Background="#16264A" Margin="0,10,0,0">' +
        '<Border x:Name="ProgressFill" Height="7" Width="0" CornerRadius="4" HorizontalAlignment="Left"/></Border>' +
        '</StackPanel></Border></Window>'
}

function Close-ActionAnimWindow {
    try { if ($null -ne $script:ActionAnimWindow) { $script:ActionAnimWindow.Close() } } catch { }
}

# Shows the overlay, lets it play 900 ms while the interface stays live, then returns so the
# action runs while the overlay finishes. Never stops the action: a failure is logged.
function Show-ActionAnimation {
    param([string]$Kind, [string]$Title)
    Close-ActionAnimWindow
    try {
        $win = ConvertFrom-Xaml (Get-ActionAnimationXaml $Kind $Title (New-Object System.Random))
        try { $win.Owner = $script:MainWindow } catch { }
        Set-WindowIcon $win
        $win.FindName('ProgressFill').Background = Get-GradientBrush '#38BDF8' '#2563EB'
        $win.Add_MouseLeftButtonDown({ param($s, $e) try { $s.Close() } catch { } })
        $script:ActionAnimWindow = $win
        $win.Opacity = 0
        $win.Show()

        $closer = New-Object System.Windows.Threading.DispatcherTimer
        $closer.Interval = [TimeSpan]::FromMilliseconds(2050)
        $closer.Tag = $win
        $closer.Add_Tick({ param($s, $e) $s.Stop(); try { $s.Tag.Close() } catch { } })
        $closer.Start()

        $frame = New-Object System.Windows.Threading.DispatcherFrame
        $wait = New-Object System.Windows.Threading.DispatcherTimer
        $wait.Interval = [TimeSpan]::FromMilliseconds(900)
        $wait.Tag = $frame
        $wait.Add_Tick({ param($s, $e) $s.Stop(); $s.Tag.Continue = $false })
        $wait.Start()
        [System.Windows.Threading.Dispatcher]::PushFrame($frame)
    } catch {
        Write-NorvaneLog ('Animation action refusee : ' + $_.Exception.Message)
    }
}

# ---------------------------------------------------------------- Command interpreter

# True when the pattern matches anywhere in the text, ignoring case.
function Test-Pattern {
    param([string]$Text, [string]$Pattern)
    return [regex]::IsMatch([string]$Text, $Pattern, [Text.RegularExpressions.RegexOptions]::IgnoreCase)
}

# Appends one exchange record and keeps only the last 16 entries.
function Add-ChatHistory {
    param([string]$Role, [string]$Content)
    if ($script:ChatHistory -isnot [System.Collections.Generic.List[object]]) {
        $list = New-Object 'System.Collections.Generic.List[object]'
        foreach ($entry in @($script:ChatHistory)) { if ($null -ne $entry) { $list.Add($entry) } }
        $script:ChatHistory = $list
    }
    $script:ChatHistory.Add([pscustomobject]@{ role = $Role; content = $Content })
    while ($script:ChatHistory.Count -gt 16) { $script:ChatHistory.RemoveAt(0) }
}

# Asks the connected AI with the thinking bubble shown. Says the answer and records the
# exchange on success (returns nothing); returns the error record on failure.
function Invoke-AIExchange {
    param([string]$Question, $Config)
    $thinking = Say 'Je réfléchis…'
    Update-ChatLayout
    $answer = $null
    $failure = $null
    try {
        $answer = Invoke-AIChat $Question $Config $false
    } catch {
        $failure = $_
    }
    Remove-ChatBubble $thinking
    if ($null -ne $failure) { return $failure }
    Add-ChatHistory 'user' $Question
    Add-ChatHistory 'assistant' ([string]$answer)
    $null = Say ([string]$answer)
    return $null
}

# Reply to a calculation request, or nothing when it holds no digit or no operator.
function Get-CalculationReply {
    param([string]$n)
    $expr = [regex]::Replace($n, 'combien font|combien fait|combien|calcule|calcul|font|fait|egal|=', ' ', [Text.RegularExpressions.RegexOptions]::IgnoreCase)
    $expr = $expr.Replace('x', '*').Replace('X', '*').Replace(',', '.')
    $expr = [regex]::Replace($expr, '[^0-9+\-*/.() ]', '').Trim()
    if ($expr -notmatch '[0-9]' -or $expr -notmatch '[+\-*/]') { return $null }
    $failed = "Je n'ai pas réussi ce calcul. Essaie comme ça : « combien font 45 x 12 »."
    try {
        $value = (New-Object System.Data.DataTable).Compute($expr, $null)
    } catch {
        return $failed
    }
    $inv = [Globalization.CultureInfo]::InvariantCulture
    if ($null -eq $value -or $value -is [DBNull]) { return $failed }
    if ($value -is [double] -or $value -is [single]) {
        $d = [double]$value
        if ([double]::IsNaN($d) -or [double]::IsInfinity($d)) { return $failed }
        $shown = $d.ToString('G15', $inv)
    } else {
        $shown = [Convert]::ToString($value, $inv)
    }
    return $expr + ' = ' + $shown
}

# Minutes named by the digits of a timer request (all digits joined), 5 without any digit,
# or nothing when they do not fit a 32-bit count.
function Get-TimerMinutes {
    param([string]$Text)
    $digits = [regex]::Replace([string]$Text, '[^0-9]', '')
    if ($digits.Length -eq 0) { return 5 }
    $minutes = 0
    if ([int]::TryParse($digits, [Globalization.NumberStyles]::None, [Globalization.CultureInfo]::InvariantCulture, [ref]$minutes)) { return $minutes }
    return $null
}

# Writes a note on the Desktop; two notes in the same second never share a file.
function Save-DesktopNote {
    param([string]$Content)
    $path = Get-FreeFilePath $script:Desktop ('note-' + (Get-Date).ToString('yyyyMMdd-HHmmss') + '.txt')
    [IO.File]::WriteAllText($path, $Content + "`r`n", (New-Object System.Text.UTF8Encoding($true)))
    return $path
}

function Get-RandomReply {
    param([string[]]$Replies)
    return $Replies[(Get-Random -Minimum 0 -Maximum $Replies.Count)]
}

# One request in French, one reaction: the rules are tried in order and the first that
# holds decides (rules 19 and 32 go on when they find nothing to do).
function Run-Command {
    param([string]$text)
    if ([string]::IsNullOrEmpty($text)) { return }
    $lower = $text.ToLower().Trim()
    $t = ' ' + $lower + ' '
    $n = [string](Remove-Accents $lower)
    $null = SayUser $text
    if (Try-AgentCommand $text $n) { return }

    # 1. Pending question confirmed.
    if ($script:LastQuestion -and (Test-Pattern $n "^(oui|vas-y|vasy|ok|d'accord|cherche)$")) {
        $question = $script:LastQuestion
        $script:LastQuestion = $null
        Search-Web $question
        return
    }
    # 2. Undo a sort.
    if ((Test-Pattern $t 'annule') -and (Test-Pattern $t 'rang')) { Undo-Organize; return }
    # 3. Sort a folder.
    if ((Test-Pattern $t 'range|ranger|trie') -or (Test-Pattern $n 'organise|organiser')) {
        if (Test-Pattern $n 'bureau') { Organize-Folder $script:Desktop } else { Organize-Folder $script:Downloads }
        return
    }
    # 4-7. Power.
    if (Test-Pattern $t 'éteins|eteins|éteindre|eteindre') { Power-Action 'eteindre'; return }
    if (Test-Pattern $t 'redémarre|redemarre|redémarrer') { Power-Action 'redemarrer'; return }
    if (Test-Pattern $t 'veille|dors|dormir') { Power-Action 'veille'; return }
    if (Test-Pattern $t 'verrouille') { Power-Action 'verrouiller'; return }
    # 8. Screenshot.
    if (Test-Pattern $t 'capture|screenshot') {
        $null = Record-AgentAction "capture d'ecran"
        Take-Screenshot
        return
    }
    # 9-10. Recycle bin, temporary files.
    if (Test-Pattern $t 'corbeille') { Empty-Recycle; return }
    if (Test-Pattern $t 'nettoie|nettoyer|temporaire') { Clean-Temp; return }
    # 11-13. Volume.
    if ((Test-Pattern $t 'volume') -and (Test-Pattern $t 'monte|plus|fort')) { Set-VolumeKey 175 'Volume monté'; return }
    if ((Test-Pattern $t 'volume') -and (Test-Pattern $t 'baisse|moins|bas')) { Set-VolumeKey 174 'Volume baissé'; return }
    if (Test-Pattern $t 'muet|silence|coupe le son') { Set-VolumeKey 173 'Son coupé / remis'; return }
    # 14. Brightness: without "monte" or "plus" it goes down.
    if (Test-Pattern $t 'luminosité|luminosite') {
        if (Test-Pattern $t 'monte|plus') { Change-Brightness 20 } else { Change-Brightness -20 }
        return
    }
    # 15. PC information.
    if ((Test-Pattern $t 'info') -and (Test-Pattern $t 'pc|ordi')) { Show-PCInfo; return }
    # 16. Web search: the request without its search words.
    if (Test-Pattern $t 'cherche|recherche') {
        $query = [regex]::Replace($text, '(?i)cherche|recherche|sur google|google', ' ')
        $query = [regex]::Replace($query.Trim(), '\s+', ' ')
        Search-Web $query
        return
    }
    # 17. Timer.
    if (Test-Pattern $t 'minuteur|rappelle|rappel') {
        $minutes = Get-TimerMinutes $text
        if ($null -eq $minutes) {
            $null = Say 'Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
        } else {
            Start-TimerMinutes $minutes
        }
        return
    }
    # 18. Close an app.
    if (Test-Pattern $t 'ferme|fermer') {
        Close-AppByName ([regex]::Replace($text.ToLower(), 'fermer|ferme', '').Trim())
        return
    }
    # 19. Visit a site; goes on when no site is named.
    if (Test-Pattern $n 'regarder|va sur|aller sur|mets-moi|met-moi') {
        foreach ($key in $Sites.Keys) {
            if (Test-Pattern $n $key) { Open-Site $key; return }
        }
    }
    # 20. Open something; always ends the request.
    if ((Test-Pattern $t 'ouvre|ouvrir|lance') -or (Test-Pattern $n 'demarre|demarrer')) {
        foreach ($key in $Sites.Keys) {
            if (Test-Pattern $t $key) { Open-Site $key; return }
        }
        foreach ($key in $Apps.Keys) {
            if (Test-Pattern $t ([regex]::Escape($key))) {
                Show-ActionAnimation 'ouvrir' ("J'ouvre " + $key + '...')
                Open-PlatformItem $Apps[$key]
                $null = Say "$key ouvert."
                return
            }
        }
        $folder = $null
        if (Test-Pattern $t 'téléchargements|telechargements') { $folder = $script:Downloads }
        elseif (Test-Pattern $t 'bureau') { $folder = $script:Desktop }
        elseif (Test-Pattern $t 'documents') { $folder = Get-DocumentsFolder }
        elseif (Test-Pattern $t 'images') { $folder = $script:Pictures }
        if ($null -ne $folder) {
            Start-PlatformProcess 'explorer.exe' ('"' + $folder + '"')
        } else {
            $null = Say 'Je ne sais pas ouvrir ça. Essaie : youtube, google, bloc-notes, calculatrice, paramètres...'
        }
        return
    }
    # 21-22. Time and date.
    if (Test-Pattern $n 'heure') { $null = Say ('Il est ' + (Get-Date).ToString('HH:mm')); return }
    if (Test-Pattern $n 'date|quel jour|on est quel') {
        $null = Say ((Get-Date).ToString('dddd dd MMMM yyyy', [Globalization.CultureInfo]::CurrentCulture))
        return
    }
    # 23-24. AI settings and status.
    if (Test-Pattern $n 'reglages ia|reglage ia|active.*ia|vraie ia|cle api|ollama|connecte.*ia') { $null = Show-AISettings; return }
    if (Test-Pattern $n 'quel modele|ia connectee|ia locale|tu es une ia|es-tu une ia') { $null = Say-AIStatus; return }
    # 25. Direct question to the AI, with no local fallback.
    $direct = [regex]::Match($n, "^demande a l'?ia\s+(.+)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
    if ($direct.Success) {
        $cfg = Get-AIConfig
        if (Test-AIConfigured $cfg) {
            $failure = Invoke-AIExchange $direct.Groups[1].Value $cfg
            if ($null -ne $failure) { $null = Say ('IA connectée injoignable : ' + (Get-AIErrorText $failure)) }
        } else {
            $null = Say "Aucune IA connectée n'est encore activée. Je t'ouvre les Réglages IA : Ollama gratuit sur ton PC, ou clé API d'un fournisseur."
            $null = Show-AISettings
        }
        return
    }
    # 26-31. Conversation.
    if (Test-Pattern $n '^(bonjour|salut|coucou|hello|yo|bonsoir)\b') {
        $null = Say (Get-RandomReply @(
            "Salut ! Qu'est-ce que je peux faire pour toi ? Ranger, ouvrir, chercher, ou répondre à une question.",
            'Bonjour ! Dis-moi ce que tu veux : une action sur ton PC, ou une question.',
            "Coucou ! Je t'écoute : commande PC ou question, comme tu veux."))
        return
    }
    if ((Test-Pattern $n 'ca va|comment vas-tu|comment tu vas|la forme') -and -not $n.Contains('ca va pas')) {
        $null = Say 'Ça va très bien, merci ! Prêt à piloter ton PC. Et toi, on fait quoi ?'
        return
    }
    if (Test-Pattern $n "qui es-tu|tu t'appelles|ton nom|tu fais quoi|que sais-tu faire|que peux-tu faire|^aide$|aide-moi") {
        $null = Say "Je suis Norvane, ton assistant personnel. Je sais ranger tes fichiers, ouvrir tes applis et sites, nettoyer, régler volume et luminosité, minuteur, capture d'écran, éteindre ou redémarrer (avec confirmation), et répondre à tes questions."
        $null = Say-AIStatus
        $null = Say 'Essaie : « range mes téléchargements », « ouvre youtube », « combien font 45 x 12 », « raconte une blague ».'
        return
    }
    if (Test-Pattern $n '^merci|merci beaucoup|super merci') {
        $null = Say (Get-RandomReply @('Avec plaisir !', "De rien, c'est mon travail.", 'Merci à toi ! Autre chose ?'))
        return
    }
    if (Test-Pattern $n 'au revoir|a plus|bonne nuit|bonne journee') {
        $null = Say 'À plus ! Je reste là quand tu auras besoin de moi.'
        return
    }
    if (Test-Pattern $n 'blague|fais-moi rire|raconte.*drole') {
        $null = Say (Get-RandomReply @(
            'Pourquoi les plongeurs plongent-ils toujours en arrière ? Parce que sinon, ils tombent dans le bateau !',
            "Que dit un bit à l'autre ? On se retrouve dans le bus.",
            "Pourquoi l'ordinateur a-t-il attrapé froid ? Parce qu'il avait laissé ses fenêtres ouvertes !",
            'Quel est le comble pour un électricien ? De ne pas être au courant.',
            "Que dit une imprimante dans l'eau ? J'ai papier !"))
        return
    }
    # 32. Calculation; goes on without a digit or an operator.
    if ((Test-Pattern $n 'combien|calcule|calcul') -or (Test-Pattern $n '^[\d\s\+\-\*/x\.\,\(\)]+$')) {
        $reply = Get-CalculationReply $n
        if ($null -ne $reply) { $null = Say $reply; return }
    }
    # 33. Weather: the place is taken only when "météo" is written with its accents.
    if (Test-Pattern $n 'meteo') {
        $place = ''
        $m = [regex]::Match($text, '(?i)météo\s+(?:à|a|sur|pour)\s+(.+)$')
        if ($m.Success) { $place = $m.Groups[1].Value.Trim() }
        if ($place) { $script:LastQuestion = 'météo ' + $place } else { $script:LastQuestion = 'météo' }
        $null = Say ("Je n'ai pas la météo en direct en IA locale. Tu veux que je cherche « " + $script:LastQuestion + " » sur Google ? Réponds oui, ou active l'IA connectée dans Réglages IA.")
        return
    }
    # 34. Slow PC, disk full: the state of the PC, nothing is cleaned.
    if (Test-Pattern $n 'pc rame|ordi rame|trop lent|pc lent|liberer de la place|plus de place|disque plein') {
        $null = Say "On regarde ça : d'abord l'état de ton PC, puis je te proposerai de nettoyer les temporaires (avec confirmation). Pense aussi à fermer les applis que tu n'utilises pas."
        Show-PCInfo
        return
    }
    # 35. Quick note on the Desktop.
    $m = [regex]::Match($text, '(?i)^note\s*(?:que|:)?\s+(.+)$')
    if ($m.Success) {
        $notePath = Save-DesktopNote $m.Groups[1].Value.Trim()
        $null = Say "Noté sur ton Bureau : $notePath"
        return
    }
    # 36. Create a folder on the Desktop; the name must stay a plain child of it.
    $m = [regex]::Match($text, '(?i)cr[ée]e\s+(?:un\s+)?dossier\s+(.+)$')
    if ($m.Success) {
        $folderName = $m.Groups[1].Value.Trim().TrimEnd('.')
        $refusal = Test-SafeChildName $folderName
        if ($refusal) { $null = Say $refusal; return }
        $path = Join-Path $script:Desktop $folderName
        if (Test-PathTaken $path) {
            $null = Say 'Ce dossier existe déjà sur ton Bureau.'
        } else {
            [void][IO.Directory]::CreateDirectory($path)
            $null = Say "Dossier créé sur ton Bureau : $folderName"
        }
        return
    }
    # 37-39. Google sign-in, low mood, compliment.
    if (Test-Pattern $n 'connexion google|compte google|se connecter') {
        $null = Say "La connexion Google se fait à l'écran d'accueil, sur la page officielle de Google dans ton navigateur — jamais de mot de passe dans l'app. Elle s'active quand le Client ID Google Cloud est branché (voir LISEZ-MOI) ; en attendant, le mode invité fait tout pareil."
        return
    }
    if (Test-Pattern $n 'je suis fatigue|je suis triste|je suis enerve|ca va pas|je vais mal') {
        $null = Say "Oh, désolé d'entendre ça. Prends une pause si tu peux, bois un verre d'eau. Je peux mettre de la musique (dis « ouvre spotify ») ou juste discuter un peu."
        return
    }
    if (Test-Pattern $n "tu es genial|tu es intelligent|t'es fort|tu es le meilleur|bravo") {
        $null = Say "Merci, ça me fait plaisir ! Je fais de mon mieux — et avec l'IA connectée (Réglages IA), je réponds encore mieux."
        return
    }

    # F1. Connected AI; on failure the local steps still answer.
    $cfg = Get-AIConfig
    if (Test-AIConfigured $cfg) {
        $failure = Invoke-AIExchange $text $cfg
        if ($null -eq $failure) { return }
        $null = Say ('IA connectée injoignable : ' + (Get-AIErrorText $failure) + "`n" + 'Je te réponds en IA locale en attendant.')
    }
    # F2. Open question, kept pending for a "oui".
    if (Test-Pattern $n "^(pourquoi|comment|quand|qui|quoi|quel|quelle|quels|quelles|est-ce|peux-tu|sais-tu|c'est quoi|dis-moi)") {
        $script:LastQuestion = $text
        $null = Say "Bonne question ! En IA locale je suis limité sur les questions ouvertes. Deux options : réponds « oui » et je cherche sur Google, ou active la vraie IA dans « Réglages IA » (Ollama gratuit sur ton PC, ou clé API) et je te répondrai directement ici."
        return
    }
    # F3. Not understood.
    $null = Say "Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche."
}

# ---------------------------------------------------------------- Agent commands, ideas and plans

# The rules tried before the interpreter's own, the plans that chain several actions
# and the suggestions drawn from the PC and the memory.

# One step of a plan: the label shown to the user and the action it runs.
function New-AgentStep {
    param([string]$Label, [scriptblock]$Action)
    return [pscustomobject]@{ label = $Label; action = $Action }
}

# The four plans in the order their rules are tried; Kind and Title name the animation
# shown before the plan is announced, when there is one.
function Get-AgentPlans {
    $sort = { Organize-Folder $script:Downloads }
    $clean = { Clean-Temp }
    $info = { Show-PCInfo }
    return @(
        [pscustomobject]@{
            title = 'ménage complet'
            trigger = 'menage complet|tout nettoyer|nettoyage complet|fais le menage'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements par type' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'préparer ton PC pour jouer'
            trigger = 'prepare.*(jouer|jeu|gaming)|mode jeu|routine jeu'
            animKind = 'jeu'; animTitle = 'Mode jeu...'
            steps = @(
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep 'Monter le volume' { Set-VolumeKey 175 'Volume monté' }),
                (New-AgentStep 'Ouvrir Discord' { Open-PlatformItem $Sites['discord']; $null = Say 'Discord ouvert.' }),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'routine du soir'
            trigger = 'routine du soir|prepare.*dormir|bonne nuit.*pc|eteins tout'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Éteindre le PC (30 s, annulable)' { Power-Action 'eteindre' }))
        },
        [pscustomobject]@{
            title = 'ranger + nettoyer'
            # The same words in the same order on one line, found in one pass: the plain
            # form with two .* takes minutes on a long pasted text full of "et".
            trigger = '(?m)^(?>.*?range)(?>.*?et)(?>.*?nettoie)|^(?>.*?nettoie)(?>.*?et)(?>.*?range)'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean))
        }
    )
}

# Announces the plan, asks once when the settings say so, runs every step (a failing
# step is reported and left out of the summary), then counts the habit and notifies.
function Invoke-AgentPlan {
    param([string]$Title, $Steps)
    $list = @($Steps | Where-Object { $null -ne $_ })
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) {
        $null = Say ("$name, voici mon plan" + " — $Title :")
    } else {
        $null = Say ('Voici mon plan' + " — $Title :")
    }
    for ($i = 0; $i -lt $list.Count; $i++) {
        $null = Say ('   ' + ($i + 1) + '. ' + $list[$i].label)
    }
    # Taken as meant, as every flag of the settings file: "false" written by hand is off.
    if (ConvertTo-SettingFlag (Get-Settings).confirmationsAgent) {
        $lines = @('Je lance ce plan ?', '')
        foreach ($step in $list) { $lines += ('- ' + $step.label) }
        $lines += @('', 'Les actions sensibles te redemanderont confirmation une par une.')
        if (-not (Confirm ($lines -join "`n"))) {
            $null = Say 'D''accord, je ne fais rien. Dis-moi quand tu veux.'
            return
        }
    }
    $done = @()
    foreach ($step in $list) {
        $null = Say ($step.label + '…')
        try {
            $null = & $step.action
            $done += $step.label
        } catch {
            $null = Say ('Étape refusée : ' + $_.Exception.Message)
        }
    }
    $null = Record-AgentAction $Title
    $null = Say ("Terminé. Ce que j'ai fait : " + ($done -join ' · ') + '.')
    $null = Show-Notification 'Norvane' ('Plan terminé : ' + $Title)
}

# The habits as label and count, highest count first; equal counts keep the order in
# which the habits were first recorded.
function Get-AgentTopHabits {
    param([int]$Count)
    $habits = (Get-AgentMemory).habitudes
    if ($null -eq $habits -or -not ($habits -is [System.Collections.IDictionary])) { return @() }
    $entries = @()
    $index = 0
    foreach ($key in @($habits.Keys)) {
        $entries += [pscustomobject]@{ Key = [string]$key; Value = [int]$habits[$key]; Index = $index }
        $index++
    }
    $sorted = @($entries | Sort-Object -Property @{ Expression = 'Value'; Descending = $true }, @{ Expression = 'Index'; Ascending = $true })
    return @($sorted | Select-Object -First $Count)
}

# The suggestion texts, never empty; a check that cannot run adds nothing.
function Get-AgentIdeas {
    $ideas = @()
    try {
        if (-not [string]::IsNullOrEmpty($script:Downloads) -and [IO.Directory]::Exists($script:Downloads)) {
            $dl = @(Get-SortableFiles $script:Downloads)
            if ($dl.Count -ge 10) {
                $ideas += "Tu as $($dl.Count) fichiers en vrac dans Téléchargements : dis « range mes téléchargements » et je trie tout."
            }
        }
    } catch { }
    try {
        $drive = Get-PlatformDriveSpace 'C'
        if ($null -ne $drive -and $null -ne $drive.Free) {
            $freeGo = Format-GiB $drive.Free
            if ([decimal]::Parse($freeGo, [Globalization.CultureInfo]::InvariantCulture) -lt 20) {
                $ideas += "Il ne reste que $freeGo Go libres sur C: : dis « nettoie les temporaires » pour libérer de la place."
            }
        }
    } catch { }
    try {
        $top = @(Get-AgentTopHabits 1)
        if ($top.Count -gt 0) {
            $ideas += "Tu me demandes souvent : $($top[0].Key). Je peux le refaire quand tu veux, ou le programmer dans Paramètres."
        }
    } catch { }
    try {
        if (-not (Test-AIConfigured (Get-AIConfig))) {
            $ideas += 'Active la vraie IA dans Réglages IA (Ollama gratuit sur ton PC) et je répondrai à toutes tes questions.'
        }
    } catch { }
    if ([string]$env:NORVANE_INSTALLED -ne '1') {
        $ideas += 'Installe-moi depuis Paramètres : tu me trouveras ensuite en tapant « Norvane » dans la recherche Windows.'
    }
    if ($ideas.Count -eq 0) {
        $ideas += 'Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.'
    }
    return $ideas
}

function Say-AgentIdeas {
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) { $null = Say "Mes idées pour toi, $name :" } else { $null = Say 'Mes idées pour toi :' }
    foreach ($idea in @(Get-AgentIdeas)) { $null = Say ('   • ' + $idea) }
}

function Say-AgentMemoryReport {
    $null = Say 'Ma mémoire locale (sur ce PC seulement) :'
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) {
        $null = Say ('   • Prénom : ' + $name)
    } else {
        $null = Say '   • Prénom : pas encore donné — dis « je m''appelle … »'
    }
    $top = @(Get-AgentTopHabits 3)
    if ($top.Count -gt 0) {
        $null = Say ('   • Tes demandes fréquentes : ' + (($top | ForEach-Object { $_.Key + ' (' + $_.Value + 'x)' }) -join ', '))
    }
    $notes = @((Get-AgentMemory).notes | Where-Object { $null -ne $_ })
    if ($notes.Count -gt 0) {
        $null = Say ('   • Notes : ' + ($notes -join ' ; '))
    }
    $null = Say 'Dis « oublie tout » pour tout effacer, ou gère ça dans Paramètres → Confidentialité.'
}

# The launcher installs itself when started with --install; without a usable path the
# user is told what to do instead.
function Invoke-AgentInstall {
    if ([string]$env:NORVANE_INSTALLED -eq '1') {
        $null = Say 'Je suis déjà installé : tape « Norvane » dans la recherche Windows, ou regarde ton Bureau et le Menu Démarrer.'
        return
    }
    $exe = [string]$env:NORVANE_EXE
    if ($exe.Trim().Length -gt 0 -and [IO.File]::Exists($exe)) {
        $null = Say 'Je lance l''installation : raccourcis Bureau + Menu Démarrer, trouvable dans la recherche Windows.'
        $null = Start-PlatformLauncher $exe '--install'
        return
    }
    $null = Say 'Relance Norvane.exe téléchargé et clique Oui à l''installation.'
}

# True when one of the agent's rules handled the request; tried in order, first wins.
function Try-AgentCommand {
    param([string]$text, [string]$n)
    $text = [string]$text
    $n = [string]$n

    # 1. Name, as typed; only the plain apostrophe.
    $m = [regex]::Match($text, "(?i)je m'appelle\s+([A-Za-zÀ-ÿ\-]+)")
    if ($m.Success) {
        $name = $m.Groups[1].Value
        $mem = Get-AgentMemory
        $mem.prenom = $name
        $null = Save-AgentMemory $mem
        $s = Get-Settings
        $s.prenom = $name
        $null = Save-Settings $s
        $null = Say "Enchanté, $name ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux."
        return $true
    }
    # 2. Forget: every form erases the whole memory and the settings' name.
    if (Test-Pattern $n 'oublie mon prenom|oublie tout|efface ta memoire|efface la memoire') {
        # Nothing brings the memory back: asked first, as the settings window's button does.
        if (-not (Confirm "Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?")) { return $true }
        try {
            $null = Clear-AgentMemory
        } catch {
            # The file is still there and would come back at the next start: no "forgotten".
            Write-NorvaneLog ('Memoire non effacee : ' + $_.Exception.Message)
            $null = Say ("Je n'ai pas pu effacer ma mémoire de ce PC : " + $_.Exception.Message + '. Réessaie, ou efface-la dans Paramètres → Confidentialité.')
            return $true
        }
        $null = Say "C'est oublié : prénom, habitudes et notes effacés de ce PC."
        return $true
    }
    # 3. What the agent knows.
    if (Test-Pattern $n 'que sais-tu de moi|ta memoire|tu te souviens de quoi|mes habitudes') {
        $null = Say-AgentMemoryReport
        return $true
    }
    # 4. A note to remember.
    $m = [regex]::Match($text, '(?i)souviens-toi que\s+(.+)$')
    if ($m.Success) {
        $note = $m.Groups[1].Value.Trim()
        $null = Add-AgentNote $note
        $null = Say ('Noté dans ma mémoire locale : ' + $note)
        return $true
    }
    # 5. The app's own settings, asked for by name alone.
    if (Test-Pattern $n '^(parametres|reglages|options|parametres norv.*|reglages norv.*)$') {
        $null = Show-Settings
        return $true
    }
    # 6. Favourite folder; whether it exists is not checked.
    $m = [regex]::Match($text, '(?i)dossier favori\s*(?:est|:)?\s*(.+)$')
    if ($m.Success) {
        $fav = $m.Groups[1].Value.Trim().TrimEnd('.')
        $null = Add-AgentFavoriteFolder $fav
        $null = Say "Dossier favori retenu : $fav"
        return $true
    }
    # 7. Ideas.
    if (Test-Pattern $n 'idee|que peux-tu faire pour moi|propose|conseille|suggestion') {
        $null = Say-AgentIdeas
        return $true
    }
    # 8-11. Plans.
    foreach ($plan in @(Get-AgentPlans)) {
        if (Test-Pattern $n $plan.trigger) {
            if ($plan.animKind) { $null = Show-ActionAnimation $plan.animKind $plan.animTitle }
            $null = Invoke-AgentPlan $plan.title $plan.steps
            return $true
        }
    }
    # 12. Installation.
    if (Test-Pattern $n "installe-toi|installe norv|installer l'app|ajoute.*demarrer|recherche windows") {
        $null = Invoke-AgentInstall
        return $true
    }
    return $false
}

# ---------------------------------------------------------------- Sidebar, quick actions and voice
# Every button is wired once at start-up. Handlers are plain script blocks that call
# functions by name and read what they act on from the sender (a site button's key is
# its Tag): WPF runs them long after the function that made them has returned.

# The Windows folder picker; the chosen path, or nothing for any answer but OK.
function Select-PlatformFolder {
    Add-Type -AssemblyName System.Windows.Forms
    $dialog = New-Object System.Windows.Forms.FolderBrowserDialog
    try {
        if ($dialog.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { return $dialog.SelectedPath }
        return $null
    } finally {
        $dialog.Dispose()
    }
}

# The Windows file picker; the chosen file's path, or nothing for any answer but OK.
function Select-PlatformFile {
    Add-Type -AssemblyName System.Windows.Forms
    $dialog = New-Object System.Windows.Forms.OpenFileDialog
    try {
        if ($dialog.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { return $dialog.FileName }
        return $null
    } finally {
        $dialog.Dispose()
    }
}

# An in-process fr-FR recognition engine with a dictation grammar on the default audio
# device. Throws when no French recogniser is installed or no microphone is there.
function New-PlatformRecognizer {
    Add-Type -AssemblyName System.Speech
    $culture = New-Object System.Globalization.CultureInfo('fr-FR')
    $engine = New-Object System.Speech.Recognition.SpeechRecognitionEngine($culture)
    try {
        $engine.LoadGrammar((New-Object System.Speech.Recognition.DictationGrammar))
        $engine.SetInputToDefaultAudioDevice()
    } catch {
        $engine.Dispose()
        throw
    }
    return $engine
}

# One phrase, synchronously with the engine's own time-outs; its text, or nothing.
function Receive-PlatformPhrase {
    param($Engine)
    $result = $Engine.Recognize()
    if ($null -eq $result) { return $null }
    return [string]$result.Text
}

function Close-PlatformRecognizer {
    param($Engine)
    $Engine.Dispose()
}

# A name typed in a dialog, without the white space around it (Windows drops trailing
# spaces itself); nothing when nothing is left.
function Get-TypedName {
    param($Answer)
    if ($null -eq $Answer) { return $null }
    $name = ([string]$Answer).Trim()
    if ($name) { return $name }
    return $null
}

function Invoke-SortOtherFolder {
    $folder = Select-PlatformFolder
    if ([string]::IsNullOrEmpty($folder)) { return }
    Organize-Folder $folder
}

function Invoke-CreateDesktopFolder {
    $name = Get-TypedName (Ask 'Nom du nouveau dossier :' 'Nouveau dossier')
    if ($null -eq $name) { return }
    # Only a plain child of the Desktop, as for the chat request.
    $refusal = Test-SafeChildName $name
    if ($refusal) { $null = Say $refusal; return }
    $path = Join-Path $script:Desktop $name
    if (Test-PathTaken $path) {
        $null = Say 'Ce dossier existe déjà.'
        return
    }
    [void][IO.Directory]::CreateDirectory($path)
    $null = Say "Dossier créé : $path"
}

function Invoke-CreateDesktopTextFile {
    $name = Get-TypedName (Ask 'Nom du fichier (sans .txt) :' 'note')
    if ($null -eq $name) { return }
    $refusal = Test-SafeChildName $name
    if ($refusal) { $null = Say $refusal; return }
    $fileName = $name + '.txt'
    $path = Join-Path $script:Desktop $fileName
    if (Test-PathTaken $path) {
        $null = Say 'Ce fichier existe déjà.'
        return
    }
    [IO.File]::WriteAllText($path, "`r`n", (New-Object System.Text.UTF8Encoding($true)))
    $null = Say "Fichier créé : $path"
    Start-PlatformProcess 'notepad.exe' ('"' + $path + '"')
}

# Renames a picked file inside its own folder; the extension stays.
function Invoke-RenameFile {
    $picked = Select-PlatformFile
    if ([string]::IsNullOrEmpty($picked)) { return }
    $file = New-Object System.IO.FileInfo($picked)
    $answer = Ask "Nouveau nom (sans l'extension $($file.Extension)) :" ([IO.Path]::GetFileNameWithoutExtension($file.Name))
    $name = Get-TypedName $answer
    if ($null -eq $name) { return }
    $refusal = Test-SafeChildName $name
    if ($refusal) { $null = Say $refusal; return }
    $newName = $name + $file.Extension
    $target = Join-Path $file.DirectoryName $newName
    if (Test-PathTaken $target) {
        $null = Say 'Un fichier avec ce nom existe déjà.'
        return
    }
    [IO.File]::Move($file.FullName, $target)
    $null = Say "Renommé en $newName"
}

# Only plain digits start a timer (0 becomes 5 there); anything else says nothing.
function Invoke-TimerDialog {
    $answer = Ask 'Minuteur de combien de minutes ?' '10'
    if ($null -eq $answer -or ([string]$answer) -notmatch '\A[0-9]+\z') { return }
    $minutes = Get-TimerMinutes ([string]$answer)
    if ($null -eq $minutes) {
        $null = Say 'Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
        return
    }
    Start-TimerMinutes $minutes
}

function Invoke-CancelShutdown {
    Start-PlatformProcess 'shutdown.exe' '/a'
    $null = Say 'Extinction / redémarrage annulé.'
}

function Open-SideProgram {
    param([string]$Program, [string]$Title)
    Show-ActionAnimation 'ouvrir' $Title
    Start-PlatformProcess $Program ''
}

function Open-BrowserChip {
    Show-ActionAnimation 'ouvrir' "J'ouvre le navigateur..."
    Open-PlatformItem $Sites['google']
    $null = Say 'Navigateur ouvert.'
}

function Invoke-GamePlanButton {
    Hide-Welcome
    $null = Try-AgentCommand 'mode jeu' 'mode jeu'
}

function Invoke-QuickApp {
    Hide-Welcome
    $null = Say 'Dis-moi quelle appli ouvrir, par exemple : « ouvre discord », « ouvre spotify », « ouvre youtube ».'
    try { [void]$script:CmdBox.Focus() } catch { }
}

# Empty chat and welcome cards again; the AI history and a pending question stay.
function Invoke-NewRequest {
    try { $script:ChatPanel.Children.Clear() } catch { }
    try { $script:WelcomePanel.Visibility = 'Visible' } catch { }
    try {
        $script:CmdBox.Text = ''
        [void]$script:CmdBox.Focus()
    } catch { }
}

# One request dictated in French, handed to the interpreter like a typed one.
function Start-Voice {
    $engine = $null
    try {
        $engine = New-PlatformRecognizer
        $null = Say 'Parle maintenant... (ex : ouvre youtube)'
        # The interface waits during recognition: the bubble must be drawn first.
        Update-ChatLayout
        $phrase = Receive-PlatformPhrase $engine
        if ([string]::IsNullOrWhiteSpace($phrase)) {
            $null = Say "Je n'ai rien entendu. Vérifie ton micro."
        } else {
            Run-Command $phrase
        }
        $done = $engine
        $engine = $null
        Close-PlatformRecognizer $done
    } catch {
        if ($null -ne $engine) { try { Close-PlatformRecognizer $engine } catch { } }
        Write-NorvaneLog ('Dictee impossible : ' + $_.Exception.Message)
        $null = Say 'Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.'
    }
}

# The chips of the chip row, in order.
function Get-ChipTable {
    @(
        [pscustomobject]@{ Label = 'Range mes fichiers'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Label = 'Nettoie mon PC'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Label = 'Ouvre le navigateur'; Action = { Open-BrowserChip } }
        [pscustomobject]@{ Label = 'Mode jeu'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Label = 'Éteins le PC'; Action = { Hide-Welcome; Power-Action 'eteindre' } }
    )
}

# Named buttons of the main window and their actions.
function Get-MainButtonTable {
    @(
        [pscustomobject]@{ Name = 'CardRangeBtn'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Name = 'CardCleanBtn'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Name = 'CardGameBtn'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Name = 'CardShutdownBtn'; Action = { Hide-Welcome; Power-Shutdown30 } }
        [pscustomobject]@{ Name = 'QuickRangeBtn'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Name = 'QuickCleanBtn'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Name = 'QuickGameBtn'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Name = 'QuickAppBtn'; Action = { Invoke-QuickApp } }
        [pscustomobject]@{ Name = 'QuickPowerBtn'; Action = { Hide-Welcome; Power-Action 'veille' } }
        [pscustomobject]@{ Name = 'NewRequestBtn'; Action = { Invoke-NewRequest } }
    )
}

# The sidebar from top to bottom: section headings and buttons.
function Get-SidebarTable {
    $rows = New-Object System.Collections.ArrayList
    $section = { param($text) [void]$rows.Add([pscustomobject]@{ Kind = 'section'; Text = $text; Action = $null; Danger = $false; Tag = $null }) }
    $button = {
        param($text, $action, $danger, $tag)
        [void]$rows.Add([pscustomobject]@{ Kind = 'button'; Text = $text; Action = $action; Danger = [bool]$danger; Tag = $tag })
    }

    & $section 'Norvane'
    & $button '⚙ Paramètres' { Show-Settings }
    & $button 'Réglages IA…' { $null = Show-AISettings }
    & $section 'Fichiers'
    & $button 'Ranger mes Téléchargements' { Organize-Folder $script:Downloads }
    & $button 'Ranger un autre dossier…' { Invoke-SortOtherFolder }
    & $button 'Annuler le rangement' { Undo-Organize }
    & $button 'Créer un dossier (Bureau)' { Invoke-CreateDesktopFolder }
    & $button 'Créer un fichier texte' { Invoke-CreateDesktopTextFile }
    & $button 'Renommer un fichier…' { Invoke-RenameFile }
    & $button "Capture d'écran" { Take-Screenshot }
    & $button 'Vider la corbeille' { Empty-Recycle }
    & $section 'Apps et sites'
    foreach ($key in 'youtube', 'google', 'gmail', 'twitch', 'discord', 'spotify', 'netflix', 'vinted') {
        & $button $key { param($sender, $e) Open-Site ([string]$sender.Tag) } $false $key
    }
    & $button 'Bloc-notes' { Open-SideProgram 'notepad.exe' "J'ouvre le Bloc-notes..." }
    & $button 'Calculatrice' { Open-SideProgram 'calc.exe' "J'ouvre la Calculatrice..." }
    & $button 'Explorateur' { Open-SideProgram 'explorer.exe' "J'ouvre l'Explorateur..." }
    & $button 'Paramètres Windows' { Open-PlatformItem 'ms-settings:' }
    & $button 'Paint' { Open-SideProgram 'mspaint.exe' "J'ouvre Paint..." }
    & $button 'Gestionnaire des tâches' { Open-SideProgram 'taskmgr.exe' "J'ouvre le Gestionnaire des tâches..." }
    & $button 'Rechercher sur Google…' { Search-Web '' }
    & $button 'Fermer une app…' { Close-AppByName '' }
    & $section 'Intelligence artificielle'
    & $button 'Réglages IA…' { $null = Show-AISettings }
    & $button "État de l'IA" { $null = Say-AIStatus }
    & $section 'Agent'
    & $button 'Idées pour moi' { Say-AgentIdeas }
    & $button 'Ma mémoire' { $null = Try-AgentCommand 'que sais-tu de moi' 'que sais-tu de moi' }
    & $section 'Mon PC'
    & $button 'Infos de mon PC' { Show-PCInfo }
    & $button 'Minuteur…' { Invoke-TimerDialog }
    & $button 'Volume +' { Set-VolumeKey 175 'Volume monté' }
    & $button 'Volume -' { Set-VolumeKey 174 'Volume baissé' }
    & $button 'Muet' { Set-VolumeKey 173 'Son coupé / remis' }
    & $button 'Luminosité +' { Change-Brightness 20 }
    & $button 'Luminosité -' { Change-Brightness -20 }
    & $button 'Nettoyer les temporaires' { Clean-Temp }
    & $button 'Verrouiller' { Power-Action 'verrouiller' }
    & $button 'Veille' { Power-Action 'veille' }
    & $button 'Redémarrer' { Power-Action 'redemarrer' }
    & $button 'Éteindre' { Power-Action 'eteindre' } $true
    & $button "Annuler l'extinction" { Invoke-CancelShutdown }
    return @($rows.ToArray())
}

# Fills the chip row and the sidebar and wires the named buttons; once, after the main
# window is built and before it is shown.
function Initialize-MainWindowActions {
    foreach ($chip in Get-ChipTable) { $null = New-Chip $chip.Label $chip.Action }
    foreach ($row in Get-MainButtonTable) {
        $element = Get-Variable -Name $row.Name -Scope Script -ValueOnly
        $element.Add_Click($row.Action)
    }
    foreach ($row in Get-SidebarTable) {
        if ($row.Kind -eq 'section') {
            Add-Section $row.Text
            continue
        }
        $sideButton = New-SideBtn $row.Text $row.Action $row.Danger
        if ($null -ne $row.Tag) { $sideButton.Tag = $row.Tag }
    }
}
