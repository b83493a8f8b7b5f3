# The notification-area icon and its balloons.

function New-PlatformNotifyIcon {
    Add-Type -AssemblyName System.Windows.Forms
    Add-Type -AssemblyName System.Drawing
    $icon = New-Object System.Windows.Forms.NotifyIcon
    $icon.Icon = [System.Drawing.SystemIcons]::Information
    $icon.Text = 'Norvane'
    $icon.Visible = $true
    return $icon
}

function Show-PlatformBalloon($icon, [string]$title, [string]$text) {
    $icon.ShowBalloonTip(4000, $title, $text, [System.Windows.Forms.ToolTipIcon]::Info)
}
