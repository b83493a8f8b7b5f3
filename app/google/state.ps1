# Sign-in state for the whole process: the current account and the login window.

$script:UserLabel = 'Invite'
$script:GoogleEmail = $null
$script:LoginWindow = $null
$script:LoginGoogleBtn = $null
$script:LoginGuestBtn = $null
$script:LoginStatus = $null
