# The file organizer: sorts a folder into category subfolders, with undo.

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
        Write-StoreRecord $script:Journal $journal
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
