# The screen's brightness.

function Set-PlatformBrightness {
    param([int]$Value)
    $methods = @(Get-CimInstance -Namespace 'root/WMI' -ClassName 'WmiMonitorBrightnessMethods' -ErrorAction Stop)
    if ($methods.Count -eq 0) { throw 'WmiMonitorBrightnessMethods absent' }
    Invoke-CimMethod -InputObject $methods[0] -MethodName 'WmiSetBrightness' -Arguments @{ Timeout = [uint32]1; Brightness = [byte]$Value } -ErrorAction Stop | Out-Null
}
