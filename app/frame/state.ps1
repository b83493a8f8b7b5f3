# Frame state for the whole process: the log path, the folders, window timers, the
# splash and the login close.

# Constants
# The launcher's single-instance claim, a named section in the session's namespace.
$script:InstanceClaimName = 'Local\Norvane.App'

# The log every part of the app writes to (log.ps1 says where).
$script:NorvaneLog = Get-NorvaneLogPath
# The user's folders and the app's data folder with its journal, settled from the
# environment by Set-NorvaneFolders (folders.ps1).
$script:Downloads = $null
$script:Desktop = $null
$script:Pictures = $null
$script:DataFolder = $null
$script:Journal = $null
Set-NorvaneFolders
# The single-instance claim as this app holds it for its whole life (nothing where none could be made).
$script:InstanceClaim = $null
# Window name -> topmost timer, window name + "-safety" -> safety timer.
$script:NorvaneTimers = @{}
$script:SplashWindow = $null
$script:SplashDone = $false
$script:SplashCloseTimer = $null
$script:SplashSafetyTimer = $null
# The joined script this process runs, and its later sources once parsed.
$script:AppScript = $PSCommandPath
$script:LaterScript = $null
$script:LaterReadTimer = $null
# Set by the first animated close of the login window, so that a second click does nothing.
$script:LoginClosing = $false
$script:LoginCloseTimer = $null
