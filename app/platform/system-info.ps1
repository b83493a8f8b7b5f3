# What the PC says about itself through WMI and CIM.

function Get-PlatformCim {
    param([string]$Namespace, [string]$ClassName)
    @(Get-CimInstance -Namespace $Namespace -ClassName $ClassName -ErrorAction Stop)
}
