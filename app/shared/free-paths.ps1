# Free names for new files: a path is taken by a file or a folder alike.

function Test-PathTaken {
    param([string]$Path)
    return ([IO.File]::Exists($Path) -or [IO.Directory]::Exists($Path))
}

# First free path for a file name in a folder: name, then "name (1).ext", "name (2).ext"...
function Get-FreeFilePath {
    param([string]$Folder, [string]$FileName)
    # Plain string joins and checks: a folder may already hold many names of the same stem.
    $path = [IO.Path]::Combine($Folder, $FileName)
    $stem = [IO.Path]::GetFileNameWithoutExtension($FileName)
    $ext = [IO.Path]::GetExtension($FileName)
    $i = 1
    while ([IO.File]::Exists($path) -or [IO.Directory]::Exists($path)) {
        $path = [IO.Path]::Combine($Folder, $stem + ' (' + $i + ')' + $ext)
        $i++
    }
    return $path
}
