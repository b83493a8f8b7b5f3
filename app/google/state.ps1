# Sign-in state for the whole process: the current account and the login window.

$script:UserLabel = 'Invite'
$script:GoogleEmail = $null
$script:LoginWindow = $null
$script:LoginGoogleBtn = $null
$script:LoginGuestBtn = $null
$script:LoginStatus = $null
$script:LoginCancelBtn = $null
# The sign-in running in the background, and whether sign-ins run there (once the window is up).
$script:LoginWork = $null
$script:LoginInBackground = $false
