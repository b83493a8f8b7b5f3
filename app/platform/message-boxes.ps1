# Windows message boxes: the WPF one, and the Windows Forms one for when WPF is not there.

function Show-PlatformMessageBox {
    param([string]$Text, [string]$Caption, [string]$Buttons = $script:BoxButtonsOk, [string]$Icon = $script:BoxIconNone, $Owner)
    Add-Type -AssemblyName PresentationFramework -ErrorAction Stop
    if ($Owner) {
        return [string][System.Windows.MessageBox]::Show($Owner, $Text, $Caption,
            [System.Windows.MessageBoxButton]$Buttons, [System.Windows.MessageBoxImage]$Icon)
    }
    return [string][System.Windows.MessageBox]::Show($Text, $Caption,
        [System.Windows.MessageBoxButton]$Buttons, [System.Windows.MessageBoxImage]$Icon)
}

function Show-PlatformFormsMessageBox {
    param([string]$Text, [string]$Caption)
    Add-Type -AssemblyName System.Windows.Forms -ErrorAction Stop
    return [string][System.Windows.Forms.MessageBox]::Show($Text, $Caption,
        [System.Windows.Forms.MessageBoxButtons]::OK, [System.Windows.Forms.MessageBoxIcon]::Error)
}
