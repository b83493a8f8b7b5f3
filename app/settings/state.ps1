# Settings and memory state for the whole process.

$script:SettingsCache = $null
$script:MemoryCache = $null
$script:Synth = $null
$script:NotifyIcon = $null
$script:AutoTimer = $null
$script:SettingsWindow = $null
$script:SetControls = @{}
$script:SetStatus = $null
$script:AppVersion = [string]$env:NORVANE_VERSION
if ($script:AppVersion.Length -eq 0) { $script:AppVersion = '1.0.0' }
