# Frame state for the whole process: window timers, the splash and the login close.
# The log path and the folders are settled by log.ps1 and folders.ps1 as the script loads.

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
