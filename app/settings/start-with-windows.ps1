# Starting the app with Windows.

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
