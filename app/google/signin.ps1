# Google sign-in: the authorization code with PKCE through a one-shot loopback
# listener, and reconnection with a stored refresh token.

function Get-GoogleConfig {
    param([string]$FileName, [string]$EnvName)
    $value = [Environment]::GetEnvironmentVariable($EnvName)
    if ($value -and $value.Trim()) { return $value.Trim() }
    foreach ($dir in @($script:GoogleScriptDir, $script:DataFolder)) {
        if (-not $dir) { continue }
        $path = Join-Path $dir $FileName
        if (-not (Test-Path -LiteralPath $path -PathType Leaf)) { continue }
        $text = ''
        try { $text = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8).Trim() } catch { $text = '' }
        if ($text) { return $text }
    }
    return $null
}

# The client's two items, each from its environment variable or its file
# (beside the launcher, copied into the work folder, or in the data folder).
function Get-GoogleClientId { return (Get-GoogleConfig 'google-client-id.txt' 'NORVANE_GOOGLE_CLIENT_ID') }
function Get-GoogleClientSecret { return (Get-GoogleConfig 'google-client-secret.txt' 'NORVANE_GOOGLE_CLIENT_SECRET') }

function ConvertTo-Base64Url {
    param([byte[]]$Bytes)
    return [Convert]::ToBase64String($Bytes).TrimEnd([char[]]'=').Replace('+', '-').Replace('/', '_')
}

function New-GoogleRandomBytes {
    param([int]$Count)
    $bytes = New-Object byte[] $Count
    $rng = [Security.Cryptography.RandomNumberGenerator]::Create()
    try { $rng.GetBytes($bytes) } finally { $rng.Dispose() }
    return , $bytes
}

function Get-PkceChallenge {
    param([string]$Verifier)
    $sha = [Security.Cryptography.SHA256]::Create()
    try { $digest = $sha.ComputeHash([Text.Encoding]::ASCII.GetBytes($Verifier)) } finally { $sha.Dispose() }
    return (ConvertTo-Base64Url $digest)
}

function Get-GoogleAuthUrl {
    param([string]$ClientId, [string]$State, [string]$Challenge, [string]$LoginHint)
    # One element per line: a comma would bind tighter than the "+" of the next one.
    $parts = New-Object System.Collections.Generic.List[string]
    $parts.Add('client_id=' + (ConvertTo-UriData $ClientId))
    $parts.Add('redirect_uri=' + (ConvertTo-UriData $script:GoogleRedirectUri))
    $parts.Add('response_type=code')
    $parts.Add('scope=' + (ConvertTo-UriData 'openid email profile'))
    $parts.Add('state=' + $State)
    $parts.Add('code_challenge=' + $Challenge)
    $parts.Add('code_challenge_method=S256')
    $parts.Add('access_type=offline')
    $parts.Add('prompt=select_account')
    if ($LoginHint) { $parts.Add('login_hint=' + (ConvertTo-UriData $LoginHint)) }
    return $script:GoogleAuthEndpoint + '?' + ($parts.ToArray() -join '&')
}

function New-GoogleFailure {
    param([string]$Message)
    return [pscustomobject]@{ ok = $false; msg = $Message }
}

function New-GoogleSuccess {
    param($User, [string]$RefreshToken)
    return [pscustomobject]@{
        ok           = $true
        email        = [string]$User.email
        name         = [string]$User.name
        picture      = [string]$User.picture
        refreshToken = [string]$RefreshToken
    }
}

# The message of the innermost exception that says what went wrong, without
# PowerShell's "Exception calling ..." and the task wrappers around it.
function Get-GoogleErrorMessage {
    param($ErrorObject)
    $ex = $ErrorObject
    if ($ex -is [System.Management.Automation.ErrorRecord]) { $ex = $ex.Exception }
    while ($ex -and $ex.InnerException -and (($ex -is [System.Management.Automation.MethodInvocationException]) -or ($ex -is [AggregateException]) -or ($ex -is [System.Management.Automation.RuntimeException] -and $ex.GetType() -eq [System.Management.Automation.RuntimeException]))) {
        $ex = $ex.InnerException
    }
    if (-not $ex) { return '' }
    return [string]$ex.Message
}

# Keeps credentials out of every text that is logged or shown.
function Hide-GoogleSecrets {
    param([string]$Text, [string[]]$Secrets)
    if (-not $Text) { return $Text }
    foreach ($s in $Secrets) {
        if ($s -and $s.Length -ge 4) { $Text = $Text.Replace($s, '***') }
    }
    return $Text
}

function Enable-GoogleTls12 {
    # Windows PowerShell may still default to TLS 1.0, which Google refuses.
    Invoke-BestEffort 'TLS 1.2 pour Google' { [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12 }
}

function Invoke-GoogleTokenRequest {
    param($Fields)
    $pairs = New-Object System.Collections.Generic.List[string]
    foreach ($key in $Fields.Keys) { $pairs.Add($key + '=' + (ConvertTo-UriData ([string]$Fields[$key]))) }
    # A redirect would post the code, the verifier and the secret again to wherever it points.
    $reply = Invoke-RestMethod -Uri $script:GoogleTokenEndpoint -Method Post -Body ($pairs.ToArray() -join '&') -ContentType 'application/x-www-form-urlencoded' -UseBasicParsing -MaximumRedirection 0 -ErrorAction Stop
    if ($null -eq $reply -or $reply -is [string] -or -not [string]$reply.access_token) {
        throw "la reponse du jeton ne contient pas de access_token."
    }
    return $reply
}

function Get-GoogleUserinfo {
    param([string]$AccessToken)
    # Nor may the access token follow a redirect.
    $user = Invoke-RestMethod -Uri $script:GoogleUserinfoEndpoint -Method Get -Headers @{ Authorization = 'Bearer ' + $AccessToken } -UseBasicParsing -MaximumRedirection 0 -ErrorAction Stop
    if ($null -eq $user -or $user -is [string]) { throw 'la reponse userinfo est illisible.' }
    return $user
}

function Send-GoogleBrowserPage {
    param($Response)
    $bytes = [Text.Encoding]::UTF8.GetBytes($script:GoogleBrowserPage)
    $Response.StatusCode = 200
    $Response.ContentType = 'text/html; charset=utf-8'
    $Response.ContentLength64 = $bytes.Length
    $Response.OutputStream.Write($bytes, 0, $bytes.Length)
    $Response.OutputStream.Close()
    $Response.Close()
}

# $Control (from a background run) lets the login screen cancel the wait: its Stop
# flag ends it and the listener is aborted at once.
function Start-GoogleLogin {
    param([string]$LoginHint, $Control = $null)
    $secrets = @()
    $listener = $null
    try {
        $clientId = Get-GoogleClientId
        if (-not $clientId) { return (New-GoogleFailure $script:GoogleNoClientMessage) }
        $clientSecret = Get-GoogleClientSecret
        $verifier = ConvertTo-Base64Url (New-GoogleRandomBytes 32)
        $challenge = Get-PkceChallenge $verifier
        $state = ConvertTo-Base64Url (New-GoogleRandomBytes 16)
        $secrets = @($clientSecret, $verifier)
        $url = Get-GoogleAuthUrl -ClientId $clientId -State $state -Challenge $challenge -LoginHint $LoginHint

        $listener = New-Object System.Net.HttpListener
        $listener.Prefixes.Add($script:GoogleListenerPrefix)
        $listener.Start()
        if ($Control) { $Control.Request = $listener }
        Start-PlatformProcess $url
        $pending = $listener.GetContextAsync()
        $outcome = Wait-AITask $pending ([int]$script:GoogleLoginTimeoutMs) $Control
        if ($outcome -eq 'stop') { return (New-GoogleFailure $script:GoogleCancelledMessage) }
        if ($outcome -eq 'timeout') { return (New-GoogleFailure $script:GoogleTimeoutMessage) }
        $context = $pending.Result
        $query = $context.Request.QueryString
        $errorText = [string]$query['error']
        $gotState = [string]$query['state']
        $code = [string]$query['code']
        $secrets += $code
        # The browser gets its page whatever the callback says.
        Send-GoogleBrowserPage $context.Response

        if ($errorText) { return (New-GoogleFailure ('Google a refuse la connexion : ' + $errorText)) }
        if (-not [string]::Equals($gotState, $state, [StringComparison]::Ordinal)) {
            return (New-GoogleFailure 'Reponse Google invalide (state). Reessaie.')
        }
        if (-not $code) { return (New-GoogleFailure "Google n'a pas renvoye de code. Reessaie.") }

        Enable-GoogleTls12
        $fields = [ordered]@{
            code          = $code
            client_id     = $clientId
            redirect_uri  = $script:GoogleRedirectUri
            grant_type    = 'authorization_code'
            code_verifier = $verifier
        }
        if ($clientSecret) { $fields['client_secret'] = $clientSecret }
        $tokens = Invoke-GoogleTokenRequest $fields
        $accessToken = [string]$tokens.access_token
        $refreshToken = [string]$tokens.refresh_token
        $secrets += @($accessToken, $refreshToken)
        $user = Get-GoogleUserinfo $accessToken
        return (New-GoogleSuccess $user $refreshToken)
    } catch {
        if ($Control -and $Control.Stop) { return (New-GoogleFailure $script:GoogleCancelledMessage) }
        $message = Hide-GoogleSecrets (Get-GoogleErrorMessage $_) $secrets
        return (New-GoogleFailure ('Connexion Google impossible : ' + $message + ' Verifie le Client ID (et le secret du client Bureau si Google le demande, fichier google-client-secret.txt), ou continue en invite.'))
    } finally {
        if ($listener) {
            # A cancelled wait has aborted the listener already: nothing left to release.
            try { $listener.Stop() } catch { }
            try { $listener.Close() } catch { }
        }
    }
}

function Start-GoogleReconnect {
    param($Account, $Control = $null)
    $email = ''
    $stored = ''
    if ($Account) {
        $email = [string]$Account.email
        $stored = [string]$Account.refreshToken
    }
    $secrets = @($stored)
    try {
        $clientId = Get-GoogleClientId
        if ($clientId -and $stored) {
            $clientSecret = Get-GoogleClientSecret
            $secrets += $clientSecret
            Enable-GoogleTls12
            $fields = [ordered]@{
                client_id     = $clientId
                grant_type    = 'refresh_token'
                refresh_token = $stored
            }
            if ($clientSecret) { $fields['client_secret'] = $clientSecret }
            $tokens = Invoke-GoogleTokenRequest $fields
            $accessToken = [string]$tokens.access_token
            $secrets += @($accessToken, [string]$tokens.refresh_token)
            $user = Get-GoogleUserinfo $accessToken
            if ($email -and [string]::Equals([string]$user.email, $email, [StringComparison]::OrdinalIgnoreCase)) {
                return (New-GoogleSuccess $user $stored)
            }
        }
    } catch {
        Write-NorvaneLog ('Reconnexion rapide refusee, retour page Google : ' + (Hide-GoogleSecrets (Get-GoogleErrorMessage $_) $secrets))
    }
    if ($Control -and $Control.Stop) { return (New-GoogleFailure $script:GoogleCancelledMessage) }
    return (Start-GoogleLogin -LoginHint $email -Control $Control)
}

# $Kind 'login' (the browser) or 'reconnect' (a remembered account).
function Start-GoogleSignInWork {
    param([string]$Kind, $Account)
    # Every variable the sign-in's functions read, under its own name.
    $variables = @{
        GoogleAuthEndpoint     = $script:GoogleAuthEndpoint
        GoogleTokenEndpoint    = $script:GoogleTokenEndpoint
        GoogleUserinfoEndpoint = $script:GoogleUserinfoEndpoint
        GoogleRedirectUri      = $script:GoogleRedirectUri
        GoogleListenerPrefix   = $script:GoogleListenerPrefix
        GoogleLoginTimeoutMs   = $script:GoogleLoginTimeoutMs
        GoogleScriptDir        = $script:GoogleScriptDir
        DataFolder             = $script:DataFolder
        NorvaneLog             = $script:NorvaneLog
        GoogleNoClientMessage  = $script:GoogleNoClientMessage
        GoogleTimeoutMessage   = $script:GoogleTimeoutMessage
        GoogleCancelledMessage = $script:GoogleCancelledMessage
        GoogleBrowserPage      = $script:GoogleBrowserPage
    }
    # The shell opens the browser from a single-threaded apartment on Windows.
    $apartment = 'MTA'
    if ([Environment]::OSVersion.Platform -eq [PlatformID]::Win32NT) { $apartment = 'STA' }
    $functions = Get-BackgroundFunctions @('Start-GoogleReconnect', 'Start-GoogleLogin')
    return (Start-BackgroundWork $functions $script:GoogleSignInScript @{ Kind = $Kind; Account = $Account; Variables = $variables } $apartment)
}
