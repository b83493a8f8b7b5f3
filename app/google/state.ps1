# Sign-in state for the whole process: the current account, the login window and
# the sign-in running in the background.

# Constants
# Google's published endpoints; tests point them at a local server.
$script:GoogleAuthEndpoint = 'https://accounts.google.com/o/oauth2/v2/auth'
$script:GoogleTokenEndpoint = 'https://oauth2.googleapis.com/token'
$script:GoogleUserinfoEndpoint = 'https://openidconnect.googleapis.com/v1/userinfo'
# The redirect target is the numeric loopback address; the listener takes every path on the port.
$script:GoogleRedirectUri = 'http://127.0.0.1:8765/callback'
$script:GoogleListenerPrefix = 'http://127.0.0.1:8765/'
# How long the browser sign-in waits for Google's callback.
$script:GoogleLoginTimeoutMs = 180000
# The folder of the running app script: the launcher copies the client files there.
$script:GoogleScriptDir = $PSScriptRoot
$script:GoogleNoClientMessage = "La connexion Google n'est pas encore activee : il manque le Client ID Google Cloud (fichier google-client-id.txt a cote de l'app, voir LISEZ-MOI). Tu peux continuer en invite, tout marche pareil."
$script:GoogleTimeoutMessage = 'Delai depasse : aucune reponse de Google en 3 minutes. Reessaie, ou continue en invite.'
$script:GoogleCancelledMessage = 'Connexion Google annulee. Reessaie, ou continue en invite.'
$script:GoogleBrowserPage = "<html><body style='font-family:sans-serif;text-align:center;padding-top:60px'><h2>Norvane</h2><p>Tu peux fermer cet onglet et revenir a l'app.</p></body></html>"
# What a background sign-in runs, so the login screen stays alive while the browser
# is open. It reports one {kind='result'; result} into its queue. The runspace has the
# sign-in's functions but none of the app's variables: the values they read come over
# by name in Argument.Variables.
$script:GoogleSignInScript = @'
param($Sink, $Control, $Argument)
foreach ($pair in $Argument.Variables.GetEnumerator()) { Set-Variable -Scope Global -Name $pair.Key -Value $pair.Value }
if ($Argument.Kind -eq 'reconnect') {
    $result = Start-GoogleReconnect $Argument.Account $Control
} else {
    $result = Start-GoogleLogin -Control $Control
}
$Sink.Enqueue(@{ kind = 'result'; result = $result })
'@

# The account signed in, or the guest.
$script:UserLabel = 'Invite'
$script:GoogleEmail = $null
# The login window and its controls by name, from Show-Login on.
$script:LoginWindow = $null
$script:LoginControls = @{}
# The sign-in running in the background, from a click until its result is shown.
$script:LoginWork = $null
