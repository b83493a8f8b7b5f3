# Drives, special folders and the recycle bin.

# Free and used bytes of a drive.
function Get-PlatformDriveSpace {
    param([string]$Letter)
    $d = Get-PSDrive -Name $Letter -PSProvider FileSystem -ErrorAction Stop
    [pscustomobject]@{ Free = $d.Free; Used = $d.Used }
}

function Get-DocumentsFolder {
    [Environment]::GetFolderPath('MyDocuments')
}

function Clear-PlatformRecycleBin {
    Clear-RecycleBin -Force -ErrorAction Stop
}
