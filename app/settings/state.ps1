# Settings and memory state for the whole process.

# Constants
# The version the launcher passes on, shown under "À propos".
$script:AppVersion = [string]$env:NORVANE_VERSION
if ($script:AppVersion.Length -eq 0) { $script:AppVersion = '1.0.0' }

# The two stores as read (or last saved), each read once.
$script:SettingsCache = $null
$script:MemoryCache = $null
# Per store file (full path), what this run knows of it: "held" when it could not be
# opened (nothing is saved over it), "damaged" when it was read with losses (a copy is
# kept aside before the first save over it).
$script:StoreStates = @{}
# The stores' news for the chat that came before the chat existed, and the news said once.
$script:StoreNotices = New-Object System.Collections.Generic.List[string]
$script:StoreNoticesSaid = @{}
# Made at their first use: the speech synthesizer, the tray icon.
$script:Synth = $null
$script:NotifyIcon = $null
# The timer that checks every minute for an automatic tidy.
$script:AutoTimer = $null
# The folder of the automatic tidy waiting for the user to stop typing.
$script:AutoTidyFolder = $null
# The settings window while it is open, its markup's controls by name, and the fields
# its code builds: each setting's box by the setting's key, the status line as SettingsStatus.
$script:SettingsWindow = $null
$script:SettingsControls = @{}
$script:SettingsFields = @{}
