# Keystrokes sent to Windows (volume keys) and the console beep.

function Send-PlatformKeys {
    param([string]$Keys)
    $shell = New-Object -ComObject 'WScript.Shell'
    $shell.SendKeys($Keys)
}

function Invoke-PlatformBeep {
    param([int]$Frequency, [int]$Milliseconds)
    [Console]::Beep($Frequency, $Milliseconds)
}
