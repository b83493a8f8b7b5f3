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
# Window -> whether it has closed and the dispatcher frame that waits for it.
$script:WindowWaits = @{}
$script:SplashWindow = $null
$script:SplashDone = $false
$script:SplashCloseTimer = $null
$script:SplashSafetyTimer = $null
# Set by the end of the animation, a click or a key; the splash then goes once the app is ready.
$script:SplashEndWanted = $false
# Set once the splash's picture has nearly stopped moving (1.7 s into its animation).
$script:SplashStill = $false
$script:SplashStillTimer = $null
$script:SplashClosed = $false
$script:SplashWaitFrame = $null
# The window shown in the splash's place as it closes.
$script:SplashNextWindow = $null
# The joined script this process runs, and its later sources once parsed.
$script:AppScript = $PSCommandPath
$script:LaterScript = $null
# The parse of the later sources running in the background while the splash shows.
$script:LaterRead = $null
# Set by the first animated close of the login window, so that a second click does nothing.
$script:LoginClosing = $false
$script:LoginCloseTimer = $null
