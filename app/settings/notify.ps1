# Notifications in the notification area.

function Show-Notification($title, $text) {
    try {
        if (-not (ConvertTo-SettingFlag (Get-Settings).notifications)) { return }
        if ($null -eq $script:NotifyIcon) { $script:NotifyIcon = New-PlatformNotifyIcon }
        Show-PlatformBalloon $script:NotifyIcon ([string]$title) ([string]$text)
    } catch {
        Write-NorvaneLog ('Notification refusee : ' + $_.Exception.Message)
    }
}
