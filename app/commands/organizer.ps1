# The file organizer: sorts a folder into category subfolders. Its journal, and the
# undo from it, are in sort-journal.ps1.

# Extension (lower case, with its point) -> category, from $script:Categories.
function Get-CategoryTable {
    $table = New-Object 'System.Collections.Generic.Dictionary[string,string]'
    foreach ($cat in $script:Categories.Keys) {
        foreach ($ext in $script:Categories[$cat]) { $table[$ext] = $cat }
    }
    return , $table
}

# Names of the regular, non-hidden files lying directly in the folder, in name
# order, as one list. Names only: a sort of many files holds nothing else per file.
function Get-SortableFileNames {
    param([string]$Folder)
    $names = New-Object 'System.Collections.Generic.List[string]'
    $hidden = [IO.FileAttributes]::Hidden
    foreach ($file in ([IO.DirectoryInfo]$Folder).EnumerateFiles()) {
        if (($file.Attributes -band $hidden) -eq 0) { $names.Add($file.Name) }
    }
    $names.Sort([StringComparer]::CurrentCultureIgnoreCase)
    return , $names
}

# The same names, one by one on the pipeline.
function Get-SortableFiles {
    param([string]$Folder)
    return (Get-SortableFileNames $Folder).ToArray()
}

# The names, in the sorted folder, that belong to the running launcher: its exe
# and the files it reads and writes beside itself. Moving them would cost the
# next start its sign-in configuration and its log.
function Get-LauncherFileNames {
    param([string]$Folder)
    $names = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
    $here = [IO.Path]::GetFullPath($Folder).TrimEnd('\', '/')
    $exe = $env:NORVANE_EXE
    if (-not [string]::IsNullOrEmpty($exe)) {
        $exeDir = [IO.Path]::GetDirectoryName([IO.Path]::GetFullPath($exe))
        if ([string]::Equals($exeDir.TrimEnd('\', '/'), $here, [StringComparison]::OrdinalIgnoreCase)) {
            foreach ($name in @([IO.Path]::GetFileName($exe), 'google-client-id.txt', 'google-client-secret.txt', 'Norvane-log.txt')) {
                [void]$names.Add($name)
            }
        }
    }
    if (-not [string]::IsNullOrEmpty($script:NorvaneLog)) {
        $logDir = [IO.Path]::GetDirectoryName([IO.Path]::GetFullPath($script:NorvaneLog))
        if ([string]::Equals($logDir.TrimEnd('\', '/'), $here, [StringComparison]::OrdinalIgnoreCase)) {
            [void]$names.Add([IO.Path]::GetFileName($script:NorvaneLog))
        }
    }
    return , $names
}

# The exception of a failed move: .NET's own, without PowerShell's wrappers around it.
function Get-MoveError {
    param($ErrorRecord)
    $e = $ErrorRecord.Exception
    while ($e -is [Management.Automation.RuntimeException] -and $null -ne $e.InnerException) { $e = $e.InnerException }
    return $e
}

# Why a move failed, for the reply: 'utilise' (another program holds the
# file), 'long' (a path too long) or 'autre'.
function Get-MoveFailureKind {
    param([Exception]$Exception)
    if ($Exception -is [IO.PathTooLongException]) { return 'long' }
    if ($Exception -is [IO.IOException]) {
        $code = $Exception.HResult -band 0xFFFF
        if ($code -eq 32 -or $code -eq 33) { return 'utilise' } # sharing or lock violation
    }
    return 'autre'
}

# A few names for the reply: up to three, then "…".
function Get-NameSample {
    param($Names)
    $shown = @($Names | Select-Object -First 3)
    $text = $shown -join ', '
    if ($Names.Count -gt 3) { $text += '…' }
    return $text
}

# The bubble that accounts for every file the sort left, by reason; nothing
# when it left none.
function Get-LeftFilesText {
    param($Left, $Blocked)
    $count = 0
    foreach ($kind in $Left.Keys) { $count += $Left[$kind].Count }
    foreach ($cat in $Blocked.Keys) { $count += $Blocked[$cat].Count }
    if ($count -eq 0) { return $null }
    $lines = @("$count fichier(s) laissé(s) à leur place :")
    foreach ($cat in $Blocked.Keys) {
        $lines += "• $($Blocked[$cat].Count) pour « $cat » : un fichier porte déjà ce nom, je ne peux pas créer le dossier."
    }
    if ($Left['utilise'].Count -gt 0) {
        $lines += "• $($Left['utilise'].Count) en cours d'utilisation ($(Get-NameSample $Left['utilise'])) : ferme le programme qui s'en sert, puis relance le rangement."
    }
    if ($Left['long'].Count -gt 0) {
        $lines += "• $($Left['long'].Count) au nom trop long pour leur dossier de destination ($(Get-NameSample $Left['long']))."
    }
    if ($Left['autre'].Count -gt 0) {
        $lines += "• $($Left['autre'].Count) que je n'ai pas pu déplacer ($(Get-NameSample $Left['autre'])) : le détail est dans le journal de Norvane."
    }
    return ($lines -join "`n")
}

function Organize-Folder {
    param([string]$Folder)
    if ([string]::IsNullOrEmpty($Folder) -or -not [IO.Directory]::Exists($Folder)) {
        $null = Say "Dossier introuvable : $Folder"
        return
    }
    $root = ([IO.DirectoryInfo]$Folder).FullName
    $launcher = Get-LauncherFileNames $root
    $files = New-Object 'System.Collections.Generic.List[string]'
    $kept = New-Object 'System.Collections.Generic.List[string]'
    foreach ($name in (Get-SortableFileNames $root)) {
        if ($launcher.Contains($name)) { $kept.Add($name) } else { $files.Add($name) }
    }
    $keptText = $null
    if ($kept.Count -gt 0) {
        $keptText = if ($kept.Count -eq 1) { "Je laisse $($kept[0]) à sa place" } else {
            "Je laisse $(@($kept)[0..($kept.Count - 2)] -join ', ') et $($kept[$kept.Count - 1]) à leur place"
        }
        $keptText += " : Norvane s'en sert dans ce dossier."
    }
    if ($files.Count -eq 0) {
        $null = Say "Rien à ranger dans $Folder."
        if ($keptText) { $null = Say $keptText }
        return
    }
    $question = "Ranger $($files.Count) fichier(s) de :`n$Folder`n`nPar type (Images, Vidéos, Documents...). Rien ne sera écrasé, et tu pourras annuler."
    if (-not (Confirm $question)) { return }
    Show-ActionAnimation 'ranger' 'Je range tes fichiers...'

    $table = Get-CategoryTable
    $move = $script:OrganizerMove
    # The longest full path that Windows PowerShell's file calls accept.
    $maxPath = 259
    # Up to 40 files, one bubble each; beyond, the first 30 and a count.
    $shown = if ($files.Count -gt 40) { 30 } else { $files.Count }
    $folders = @{}  # category -> its folder, '' when it cannot be made
    $blocked = [ordered]@{}  # category -> names left because a file holds the folder's name
    $left = @{}
    foreach ($kind in 'utilise', 'long', 'autre') { $left[$kind] = New-Object 'System.Collections.Generic.List[string]' }
    $moves = New-OrganizerMoves $root $files

    for ($i = 0; $i -lt $files.Count; $i++) {
        $name = $files[$i]
        $category = $null
        if (-not $table.TryGetValue([IO.Path]::GetExtension($name).ToLowerInvariant(), [ref]$category)) { $category = 'Autres' }
        $target = $folders[$category]
        if ($null -eq $target) {
            $target = [IO.Path]::Combine($root, $category)
            if ([IO.File]::Exists($target)) {
                $target = ''
                $blocked[$category] = New-Object 'System.Collections.Generic.List[string]'
            } elseif (-not [IO.Directory]::Exists($target)) {
                try {
                    [void][IO.Directory]::CreateDirectory($target)
                } catch {
                    Write-NorvaneLog ("Dossier de rangement non cree : " + $target + " : " + $_.Exception.Message)
                    $target = ''
                }
            }
            $folders[$category] = $target
        }
        if ($target -eq '') {
            if ($blocked.Contains($category)) { $blocked[$category].Add($name) } else { $left['autre'].Add($name) }
            continue
        }
        $from = [IO.Path]::Combine($root, $name)
        $dest = [IO.Path]::Combine($target, $name)
        $renamed = $false
        if ([IO.File]::Exists($dest) -or [IO.Directory]::Exists($dest)) {
            $dest = Get-FreeFilePath $target $name
            $renamed = $true
        }
        if ($dest.Length -gt $maxPath) {
            $left['long'].Add($name)
            continue
        }
        try {
            $move.Invoke($from, $dest)
        } catch {
            # The file stays where it was and is left out of the journal; the sort goes on.
            $e = Get-MoveError $_
            $left[(Get-MoveFailureKind $e)].Add($name)
            Write-NorvaneLog ("Rangement ignore pour " + $name + " : " + $e.Message)
            continue
        }
        $moves.Index.Add($i)
        $moves.Folder.Add($category)
        if ($renamed) { $moves.Renamed[$i] = [IO.Path]::GetFileName($dest) }
        if ($moves.Index.Count -le $shown) { $null = Say ("   " + $name + " → " + $category + "/") }
    }
    $moved = $moves.Index.Count
    if ($moved -gt $shown) {
        $null = Say ("   … et $($moved - $shown) autre(s) fichier(s) rangé(s) de la même façon.")
    }

    try {
        Write-OrganizerJournal $script:Journal $moves
    } catch {
        # Without its journal the sort could never be undone: every file goes back at once.
        Write-NorvaneLog ("Journal de rangement non ecrit : " + $_.Exception.Message)
        $paths = Get-OrganizerMovePaths $moves
        $back = Restore-OrganizedMoves $paths.From $paths.To 'Remise en place ignoree pour '
        $null = Say "Je n'ai pas pu écrire le journal du rangement, donc j'ai remis $back fichier(s) à leur place."
        return
    }
    $leftText = Get-LeftFilesText $left $blocked
    if ($leftText) { $null = Say $leftText }
    if ($keptText) { $null = Say $keptText }
    $null = Say "$moved fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis."
}

# Moves files back, last first, only where the file still exists and its old
# place is free; returns how many went back. $From and $To are the paths of
# the sort: each file goes from $To[i] back to $From[i].
function Restore-OrganizedMoves {
    param($From, $To, [string]$FailurePrefix)
    $count = 0
    $move = $script:OrganizerMove
    for ($i = $From.Count - 1; $i -ge 0; $i--) {
        $now = $To[$i]
        $back = $From[$i]
        # An empty or missing path is no file: Exists says false for it.
        if (-not [IO.File]::Exists($now) -or $back.Length -eq 0 -or [IO.File]::Exists($back) -or [IO.Directory]::Exists($back)) { continue }
        try {
            $move.Invoke($now, $back)
            $count++
        } catch {
            $e = Get-MoveError $_
            Write-NorvaneLog ($FailurePrefix + $now + " : " + $e.Message)
        }
    }
    return $count
}
