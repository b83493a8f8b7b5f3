# Google sign-in (authorization code with PKCE, loopback listener), the
# accounts remembered on this PC, and the login screen.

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

$script:UserLabel = 'Invite'
$script:GoogleEmail = $null

$script:GoogleNoClientMessage = "La connexion Google n'est pas encore activee : il manque le Client ID Google Cloud (fichier google-client-id.txt a cote de l'app, voir LISEZ-MOI). Tu peux continuer en invite, tout marche pareil."
$script:GoogleTimeoutMessage = 'Delai depasse : aucune reponse de Google en 3 minutes. Reessaie, ou continue en invite.'
$script:GoogleBrowserPage = "<html><body style='font-family:sans-serif;text-align:center;padding-top:60px'><h2>Norvane</h2><p>Tu peux fermer cet onglet et revenir a l'app.</p></body></html>"

function Open-PlatformBrowser {
    param([string]$Uri)
    # The shell hands a web address to the default browser.
    Start-Process -FilePath $Uri -ErrorAction Stop
}

function Get-GoogleConfig {
    param([string]$FileName, [string]$EnvName)
    $value = [Environment]::GetEnvironmentVariable($EnvName)
    if ($value -and $value.Trim()) { return $value.Trim() }
    foreach ($dir in @($script:GoogleScriptDir, $script:JournalDir)) {
        if (-not $dir) { continue }
        $path = Join-Path $dir $FileName
        if (-not (Test-Path -LiteralPath $path -PathType Leaf)) { continue }
        $text = ''
        try { $text = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8).Trim() } catch { $text = '' }
        if ($text) { return $text }
    }
    return $null
}

function ConvertTo-Base64Url {
    param([byte[]]$Bytes)
    return [Convert]::ToBase64String($Bytes).TrimEnd([char[]]'=').Replace('+', '-').Replace('/', '_')
}

# Percent-encodes every character but the unreserved ones, in UTF-8, the same on
# every .NET version (Uri.EscapeDataString leaves !*'() alone on older runtimes).
function ConvertTo-GoogleUriData {
    param([string]$Text)
    if (-not $Text) { return '' }
    $sb = New-Object System.Text.StringBuilder
    foreach ($b in [Text.Encoding]::UTF8.GetBytes($Text)) {
        $c = [char]$b
        if (($b -ge 0x41 -and $b -le 0x5A) -or ($b -ge 0x61 -and $b -le 0x7A) -or ($b -ge 0x30 -and $b -le 0x39) -or $c -eq '-' -or $c -eq '.' -or $c -eq '_' -or $c -eq '~') {
            [void]$sb.Append($c)
        } else {
            [void]$sb.Append('%').Append(([int]$b).ToString('X2'))
        }
    }
    return $sb.ToString()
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
    $parts.Add('client_id=' + (ConvertTo-GoogleUriData $ClientId))
    $parts.Add('redirect_uri=' + (ConvertTo-GoogleUriData $script:GoogleRedirectUri))
    $parts.Add('response_type=code')
    $parts.Add('scope=' + (ConvertTo-GoogleUriData 'openid email profile'))
    $parts.Add('state=' + $State)
    $parts.Add('code_challenge=' + $Challenge)
    $parts.Add('code_challenge_method=S256')
    $parts.Add('access_type=offline')
    $parts.Add('prompt=select_account')
    if ($LoginHint) { $parts.Add('login_hint=' + (ConvertTo-GoogleUriData $LoginHint)) }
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
    try { [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12 } catch { }
}

function Invoke-GoogleTokenRequest {
    param($Fields)
    $pairs = New-Object System.Collections.Generic.List[string]
    foreach ($key in $Fields.Keys) { $pairs.Add($key + '=' + (ConvertTo-GoogleUriData ([string]$Fields[$key]))) }
    $reply = Invoke-RestMethod -Uri $script:GoogleTokenEndpoint -Method Post -Body ($pairs.ToArray() -join '&') -ContentType 'application/x-www-form-urlencoded' -UseBasicParsing -ErrorAction Stop
    if ($null -eq $reply -or $reply -is [string] -or -not [string]$reply.access_token) {
        throw "la reponse du jeton ne contient pas de access_token."
    }
    return $reply
}

function Get-GoogleUserinfo {
    param([string]$AccessToken)
    $user = Invoke-RestMethod -Uri $script:GoogleUserinfoEndpoint -Method Get -Headers @{ Authorization = 'Bearer ' + $AccessToken } -UseBasicParsing -ErrorAction Stop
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

function Start-GoogleLogin {
    param([string]$LoginHint)
    $secrets = @()
    $listener = $null
    try {
        $clientId = Get-GoogleConfig 'google-client-id.txt' 'NORVANE_GOOGLE_CLIENT_ID'
        if (-not $clientId) { return (New-GoogleFailure $script:GoogleNoClientMessage) }
        $clientSecret = Get-GoogleConfig 'google-client-secret.txt' 'NORVANE_GOOGLE_CLIENT_SECRET'
        $verifier = ConvertTo-Base64Url (New-GoogleRandomBytes 32)
        $challenge = Get-PkceChallenge $verifier
        $state = ConvertTo-Base64Url (New-GoogleRandomBytes 16)
        $secrets = @($clientSecret, $verifier)
        $url = Get-GoogleAuthUrl -ClientId $clientId -State $state -Challenge $challenge -LoginHint $LoginHint

        $listener = New-Object System.Net.HttpListener
        $listener.Prefixes.Add($script:GoogleListenerPrefix)
        $listener.Start()
        Open-PlatformBrowser $url
        $pending = $listener.GetContextAsync()
        if (-not $pending.Wait([int]$script:GoogleLoginTimeoutMs)) {
            return (New-GoogleFailure $script:GoogleTimeoutMessage)
        }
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
        $message = Hide-GoogleSecrets (Get-GoogleErrorMessage $_) $secrets
        return (New-GoogleFailure ('Connexion Google impossible : ' + $message + ' Verifie le Client ID (et le secret du client Bureau si Google le demande, fichier google-client-secret.txt), ou continue en invite.'))
    } finally {
        if ($listener) {
            try { $listener.Stop() } catch { }
            try { $listener.Close() } catch { }
        }
    }
}

function Start-GoogleReconnect {
    param($Account)
    $email = ''
    $stored = ''
    if ($Account) {
        $email = [string]$Account.email
        $stored = [string]$Account.refreshToken
    }
    $secrets = @($stored)
    try {
        $clientId = Get-GoogleConfig 'google-client-id.txt' 'NORVANE_GOOGLE_CLIENT_ID'
        if ($clientId -and $stored) {
            $clientSecret = Get-GoogleConfig 'google-client-secret.txt' 'NORVANE_GOOGLE_CLIENT_SECRET'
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
    return (Start-GoogleLogin -LoginHint $email)
}

# ---------------------------------------------------------------------------
# Remembered accounts

function Get-AccountsFile {
    return (Join-Path ([string]$script:JournalDir) 'comptes-google.json')
}

function Protect-AccountText {
    param([string]$Plain)
    if (-not $Plain) { return '' }
    try { return [string](Protect-AIKey $Plain) } catch { return '' }
}

function Unprotect-AccountText {
    param([string]$Text)
    if (-not $Text) { return '' }
    try { return [string](Unprotect-AIKey $Text) } catch { return '' }
}

function New-AccountsStore {
    return [pscustomobject]@{ accounts = @(); lastEmail = '' }
}

function Test-SameEmail {
    param([string]$A, [string]$B)
    return [string]::Equals($A, $B, [StringComparison]::OrdinalIgnoreCase)
}

# Stored records may lack a member (older or hand-edited files).
function Set-AccountMember {
    param($Record, [string]$Name, $Value)
    if ($Record.PSObject.Properties[$Name]) { $Record.$Name = $Value }
    else { $Record | Add-Member -MemberType NoteProperty -Name $Name -Value $Value }
}

function Get-AccountsStore {
    $store = New-AccountsStore
    try {
        $path = Get-AccountsFile
        if (Test-Path -LiteralPath $path -PathType Leaf) {
            $content = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8).Trim()
            $json = Unprotect-AccountText $content
            if (-not $json -and $content.StartsWith('{', [StringComparison]::Ordinal)) { $json = $content }
            if ($json) {
                # Windows PowerShell's JSON errors quote the whole text, refresh tokens included.
                try { $data = ConvertFrom-Json -InputObject $json -ErrorAction Stop }
                catch { throw "le contenu n'est pas du JSON valide." }
                $accounts = @($data.accounts | Where-Object { $null -ne $_ })
                if ($accounts.Count -gt 0) { $store.accounts = $accounts }
                if ([string]$data.lastEmail) { $store.lastEmail = [string]$data.lastEmail }
            }
        }
    } catch {
        Write-NorvaneLog ('Comptes Google illisibles : ' + $_.Exception.Message)
        return (New-AccountsStore)
    }
    return $store
}

function Save-AccountsStore {
    param($Store)
    try {
        $dir = [string]$script:JournalDir
        if (-not (Test-Path -LiteralPath $dir -PathType Container)) { [void][IO.Directory]::CreateDirectory($dir) }
        $data = [ordered]@{ accounts = @($Store.accounts); lastEmail = [string]$Store.lastEmail }
        $json = ConvertTo-Json -InputObject $data -Depth 10
        $protected = Protect-AccountText $json
        # Never replace the file with an empty one when protection fails.
        if (-not $protected) { throw 'protection du fichier impossible.' }
        [IO.File]::WriteAllText((Get-AccountsFile), $protected, (New-Object System.Text.UTF8Encoding($true)))
    } catch {
        Write-NorvaneLog ('Comptes Google non enregistres : ' + $_.Exception.Message)
    }
}

function Get-RememberedAccounts {
    $store = Get-AccountsStore
    $first = @()
    $others = @()
    foreach ($account in $store.accounts) {
        if ($store.lastEmail -and $first.Count -eq 0 -and (Test-SameEmail ([string]$account.email) $store.lastEmail)) { $first += $account }
        else { $others += $account }
    }
    $sorted = @($others | Sort-Object -Property @{ Expression = { [string]$_.lastUsed }; Descending = $true })
    return @($first + $sorted)
}

function Remember-GoogleAccount {
    param([string]$Email, [string]$Name, [string]$Picture, [string]$RefreshToken)
    if (-not $Email) { return $null }
    $store = Get-AccountsStore
    $record = $null
    foreach ($account in $store.accounts) {
        if (Test-SameEmail ([string]$account.email) $Email) { $record = $account }
    }
    if (-not $record) {
        $record = [pscustomobject]@{ email = $Email; name = ''; picture = ''; lastUsed = ''; refreshToken = '' }
        $store.accounts = @($store.accounts) + @($record)
    }
    # An empty value never erases a stored one (a sign-in may bring no refresh token).
    if ($Name) { Set-AccountMember $record 'name' $Name }
    if ($Picture) { Set-AccountMember $record 'picture' $Picture }
    if ($RefreshToken) { Set-AccountMember $record 'refreshToken' $RefreshToken }
    # Invariant: a culture's own time separator would break the chronological text order.
    Set-AccountMember $record 'lastUsed' ((Get-Date).ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture))
    $store.lastEmail = $Email
    Save-AccountsStore $store
    Write-NorvaneLog ('Compte Google memorise : ' + $Email)
    return $record
}

function Forget-GoogleAccount {
    param([string]$Email)
    $store = Get-AccountsStore
    $store.accounts = @($store.accounts | Where-Object { -not (Test-SameEmail ([string]$_.email) $Email) })
    if (Test-SameEmail $store.lastEmail $Email) {
        if ($store.accounts.Count -gt 0) { $store.lastEmail = [string]$store.accounts[0].email } else { $store.lastEmail = '' }
    }
    Save-AccountsStore $store
    Write-NorvaneLog ('Compte Google oublie : ' + $Email)
}

function Forget-AllGoogleAccounts {
    $path = Get-AccountsFile
    try {
        if (Test-Path -LiteralPath $path -PathType Leaf) { [IO.File]::Delete($path) }
    } catch {
        Write-NorvaneLog ('Comptes Google non oublies : ' + $_.Exception.Message)
        return
    }
    Write-NorvaneLog 'Tous les comptes Google memorises oublies.'
}

function Get-GoogleUserLabel {
    param([string]$Email, [string]$Name)
    if ($Name) { return $Name + ' (' + $Email + ')' }
    return $Email
}

function Set-CurrentGoogleAccount {
    param([string]$Email, [string]$Name, [string]$Picture, [string]$RefreshToken)
    $record = Remember-GoogleAccount $Email $Name $Picture $RefreshToken
    $script:GoogleEmail = $Email
    $script:UserLabel = Get-GoogleUserLabel $Email $Name
    return $record
}

# ---------------------------------------------------------------------------
# Login screen

$script:LoginXaml = @'
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Connexion" Width="520" Height="780" ResizeMode="NoResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="#050A18">
__STYLES__
  <Grid>
    <Border Width="404" HorizontalAlignment="Center" VerticalAlignment="Center" CornerRadius="24"
            Background="#0B1730" BorderBrush="#1E2F52" BorderThickness="1" Padding="42,42,42,36">
      <Border.Effect>
        <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#1E3A6E"/>
      </Border.Effect>
      <StackPanel x:Name="LoginStack">
        <Border Width="58" Height="58" CornerRadius="17" HorizontalAlignment="Left">
          <Border.Background>
            <LinearGradientBrush StartPoint="0,0" EndPoint="1,1">
              <GradientStop Color="#38BDF8" Offset="0"/>
              <GradientStop Color="#2563EB" Offset="0.6"/>
              <GradientStop Color="#7C3AED" Offset="1"/>
            </LinearGradientBrush>
          </Border.Background>
          <Border.Effect>
            <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#2563EB"/>
          </Border.Effect>
          <Path Width="30" Height="30" Stretch="Uniform" Fill="#FFFFFF" HorizontalAlignment="Center" VerticalAlignment="Center"
                Data="M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z"/>
        </Border>
        <TextBlock Text="Norvane" FontFamily="Segoe UI Variable Display, Segoe UI" FontSize="33" FontWeight="SemiBold"
                   Foreground="#FFFFFF" Margin="0,26,0,0"/>
        <TextBlock Text="Ton PC, piloté pour toi." FontSize="16" Foreground="#C7D2E8" Margin="0,6,0,0"/>
        <TextBlock Text="Range, ouvre, nettoie et commande ton PC en parlant simplement." FontSize="14" Foreground="#A9BAD6"
                   TextWrapping="Wrap" LineHeight="20" Margin="0,8,0,0"/>
        <StackPanel x:Name="AccountsPanel" Margin="0,24,0,0"/>
        <Button x:Name="GoogleBtn" Style="{StaticResource PillBtn}" Margin="0,14,0,0" Height="52" Background="#101E38"
                Foreground="#FFFFFF" FontWeight="SemiBold" BorderBrush="#E5E7EB" BorderThickness="1">
          <StackPanel Orientation="Horizontal">
            <TextBlock Text="G" FontSize="20" FontWeight="Bold" Foreground="#4285F4" Margin="0,0,12,0" VerticalAlignment="Center"/>
            <TextBlock Text="Se connecter avec Google" VerticalAlignment="Center"/>
          </StackPanel>
        </Button>
        <Button x:Name="GuestBtn" Style="{StaticResource PillBtn}" Margin="0,12,0,0" Height="52" Foreground="#FFFFFF"
                FontWeight="SemiBold" BorderThickness="0" Content="Continuer en invité">
          <Button.Background>
            <LinearGradientBrush StartPoint="0,0" EndPoint="1,1">
              <GradientStop Color="#2F7CF6" Offset="0"/>
              <GradientStop Color="#1D4ED8" Offset="1"/>
            </LinearGradientBrush>
          </Button.Background>
        </Button>
        <TextBlock x:Name="StatusText" Text="" FontSize="13" Foreground="#B45309" TextWrapping="Wrap" LineHeight="18"
                   Margin="0,18,0,0" MinHeight="36"/>
        <TextBlock FontSize="12" Foreground="#7C8DB0" TextWrapping="Wrap" LineHeight="17" Margin="0,4,0,0"
                   Text="Ton mot de passe Google n'est jamais demandé dans l'app : la connexion se fait sur la page officielle de Google, dans ton navigateur."/>
      </StackPanel>
    </Border>
  </Grid>
</Window>
'@

function Get-LoginXaml {
    # A plain replace: the style text may hold "$" and must not be read as a pattern.
    return $script:LoginXaml.Replace('__STYLES__', [string]$script:XamlStyles)
}

function Get-AccountCardLabel {
    param($Account)
    $email = [string]$Account.email
    $name = ([string]$Account.name).Trim()
    if ($name) { return $name + '  ' + [char]0x00B7 + '  ' + $email }
    return $email
}

# One entry per card, in display order: the card's text, its account and the address "Oublier" forgets.
function Get-LoginCardItems {
    foreach ($account in @(Get-RememberedAccounts)) {
        [pscustomobject]@{
            Text    = 'Continuer avec ' + (Get-AccountCardLabel $account)
            Account = $account
            Email   = [string]$account.email
        }
    }
}

function Update-LoginLayout {
    try { $script:LoginWindow.UpdateLayout() } catch { }
    # Let the status text render before the sign-in blocks the window.
    try { $script:LoginWindow.Dispatcher.Invoke([Action] { }, [System.Windows.Threading.DispatcherPriority]::Render) } catch { }
}

function Set-LoginButtonsEnabled {
    param([bool]$Enabled)
    if ($script:LoginGoogleBtn) { $script:LoginGoogleBtn.IsEnabled = $Enabled }
    if ($script:LoginGuestBtn) { $script:LoginGuestBtn.IsEnabled = $Enabled }
}

function Set-LoginStatus {
    param([string]$Text)
    if ($script:LoginStatus) { $script:LoginStatus.Text = $Text }
}

function Invoke-LoginCardClick {
    param($Account)
    # The cards stay enabled: a second click queued while the first signed in must not start another.
    if ($script:LoginClosing) { return }
    Set-LoginButtonsEnabled $false
    Set-LoginStatus 'Reconnexion à ton compte Google...'
    Update-LoginLayout
    & $script:FinishGoogleLogin (Start-GoogleReconnect $Account)
}

function Invoke-LoginForgetClick {
    param([string]$Email)
    Forget-GoogleAccount $Email
    Set-LoginStatus 'Compte oublié sur ce PC.'
    & $script:RefreshAccountsPanel
}

function Invoke-LoginGoogleClick {
    if ($script:LoginClosing) { return }
    Set-LoginButtonsEnabled $false
    Set-LoginStatus 'Ouverture de Google dans ton navigateur...'
    Update-LoginLayout
    & $script:FinishGoogleLogin (Start-GoogleLogin)
}

function Invoke-LoginGuestClick {
    $script:UserLabel = 'Invite'
    Close-LoginAnimated 'invite'
}

$script:FinishGoogleLogin = {
    param($Result)
    if ($Result -and $Result.ok) {
        [void](Set-CurrentGoogleAccount ([string]$Result.email) ([string]$Result.name) ([string]$Result.picture) ([string]$Result.refreshToken))
        Close-LoginAnimated 'google'
        return
    }
    $message = ''
    if ($Result) { $message = [string]$Result.msg }
    Set-LoginStatus $message
    Set-LoginButtonsEnabled $true
}

$script:RefreshAccountsPanel = {
    $panel = $script:LoginWindow.FindName('AccountsPanel')
    $panel.Children.Clear()
    $items = @(Get-LoginCardItems)
    if ($items.Count -eq 0) { return }

    $heading = New-Object System.Windows.Controls.TextBlock
    $heading.Text = 'Comptes Google déjà connectés sur ce PC'
    $heading.FontSize = 12
    $heading.FontWeight = [System.Windows.FontWeights]::SemiBold
    $heading.Foreground = Get-Brush '#7C8DB0'
    $heading.Margin = New-Object System.Windows.Thickness(0, 0, 0, 8)
    [void]$panel.Children.Add($heading)

    $pillStyle = $script:LoginWindow.FindResource('PillBtn')
    $chipStyle = $script:LoginWindow.FindResource('ChipBtn')
    foreach ($item in $items) {
        $row = New-Object System.Windows.Controls.Grid
        $row.Margin = New-Object System.Windows.Thickness(0, 0, 0, 8)
        $wide = New-Object System.Windows.Controls.ColumnDefinition
        $wide.Width = New-Object System.Windows.GridLength(1, [System.Windows.GridUnitType]::Star)
        $fit = New-Object System.Windows.Controls.ColumnDefinition
        $fit.Width = [System.Windows.GridLength]::Auto
        [void]$row.ColumnDefinitions.Add($wide)
        [void]$row.ColumnDefinitions.Add($fit)

        $text = New-Object System.Windows.Controls.TextBlock
        $text.Text = $item.Text
        $text.TextTrimming = [System.Windows.TextTrimming]::CharacterEllipsis
        $card = New-Object System.Windows.Controls.Button
        $card.Style = $pillStyle
        $card.Height = 56
        $card.Background = Get-Brush '#101E38'
        $card.Foreground = Get-Brush '#FFFFFF'
        $card.BorderBrush = Get-Brush '#24365C'
        $card.BorderThickness = New-Object System.Windows.Thickness(1)
        $card.Content = $text
        $card.Tag = $item.Account
        $card.Add_Click({ param($src, $e) Invoke-LoginCardClick $src.Tag })
        [System.Windows.Controls.Grid]::SetColumn($card, 0)
        [void]$row.Children.Add($card)

        $forget = New-Object System.Windows.Controls.Button
        $forget.Style = $chipStyle
        $forget.Content = 'Oublier'
        $forget.Margin = New-Object System.Windows.Thickness(8, 0, 0, 0)
        $forget.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
        $forget.Tag = $item.Email
        $forget.Add_Click({ param($src, $e) Invoke-LoginForgetClick ([string]$src.Tag) })
        [System.Windows.Controls.Grid]::SetColumn($forget, 1)
        [void]$row.Children.Add($forget)

        [void]$panel.Children.Add($row)
    }
}

function Show-Login {
    $window = ConvertFrom-Xaml (Get-LoginXaml)
    $script:LoginWindow = $window
    $script:LoginClosing = $false
    $script:LoginGoogleBtn = $window.FindName('GoogleBtn')
    $script:LoginGuestBtn = $window.FindName('GuestBtn')
    $script:LoginStatus = $window.FindName('StatusText')

    & $script:RefreshAccountsPanel
    $script:LoginGoogleBtn.Add_Click({ Invoke-LoginGoogleClick })
    $script:LoginGuestBtn.Add_Click({ Invoke-LoginGuestClick })

    Start-Stagger ($window.FindName('LoginStack')) 45
    Prepare-VisibleWindow $window 'de connexion'
    [void]$window.ShowDialog()
    if ($window.Tag) { return [string]$window.Tag }
}
