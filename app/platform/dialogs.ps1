# The Windows folder and file pickers.

# The chosen folder, or nothing for any answer but OK. The picker opens on $Initial
# when that folder exists.
function Select-PlatformFolder {
    param([string]$Initial)
    Add-Type -AssemblyName System.Windows.Forms
    $dialog = New-Object System.Windows.Forms.FolderBrowserDialog
    try {
        if ($Initial -and [IO.Directory]::Exists($Initial)) { $dialog.SelectedPath = $Initial }
        if ($dialog.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { return $dialog.SelectedPath }
        return $null
    } finally {
        $dialog.Dispose()
    }
}

# The chosen file's path, or nothing for any answer but OK.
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
