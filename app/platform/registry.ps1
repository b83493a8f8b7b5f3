# Values under the current user's Run key.

function Set-PlatformRunValue([string]$name, [string]$data) {
    $key = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Software\Microsoft\Windows\CurrentVersion\Run')
    try { $key.SetValue($name, $data, [Microsoft.Win32.RegistryValueKind]::String) } finally { $key.Close() }
}

function Remove-PlatformRunValue([string]$name) {
    $key = [Microsoft.Win32.Registry]::CurrentUser.OpenSubKey('Software\Microsoft\Windows\CurrentVersion\Run', $true)
    if ($null -eq $key) { return }
    try { $key.DeleteValue($name, $false) } finally { $key.Close() }
}
