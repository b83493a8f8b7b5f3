# Every flow that handles a credential, run for real: the real log, the real
# stores, loopback AI and OAuth servers. Afterwards no API key, client secret,
# code, verifier or token may be found in any file the app wrote, in what it
# showed, nor in what it printed (in the launcher's hidden mode that output
# goes into the log too).

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/../app/fixtures/google/login-timer.ps1"
    . "$PSScriptRoot/../app/peers/ai-peer.ps1"

    $script:Root = Join-Path ([IO.Path]::GetTempPath()) ('norvane-secrets-' + [guid]::NewGuid().ToString('N'))
    $script:DataFolder = Join-Path $script:Root 'Ostrelle'
    $script:Journal = Join-Path $script:DataFolder 'journal.json'
    $script:GoogleScriptDir = Join-Path $script:Root 'work'
    $script:NorvaneLog = Join-Path $script:Root 'Norvane-log.txt'
    foreach ($d in $script:DataFolder, $script:GoogleScriptDir) { [void][IO.Directory]::CreateDirectory($d) }
    foreach ($d in 'Downloads', 'Desktop', 'Pictures') {
        Set-Variable -Scope Script -Name $d -Value (Join-Path $script:Root $d)
        [void][IO.Directory]::CreateDirectory((Join-Path $script:Root $d))
    }
    $script:Saved = @{ id = $env:NORVANE_GOOGLE_CLIENT_ID; secret = $env:NORVANE_GOOGLE_CLIENT_SECRET }

    # Name -> value of every credential the flows handled.
    $script:Secrets = [ordered]@{}
    function Add-Secret([string]$Name, [string]$Value) {
        if ($Value -and -not $script:Secrets.Contains($Name)) { $script:Secrets[$Name] = $Value }
    }
    function New-Secret([string]$Prefix) { $Prefix + [guid]::NewGuid().ToString('N') }

    # What the user saw and what PowerShell printed.
    $script:Shown = New-Object System.Collections.Generic.List[string]
    $script:Printed = New-Object System.Collections.Generic.List[string]
    function Invoke-Flow([scriptblock]$Flow) {
        foreach ($item in @(& $Flow *>&1)) { $script:Printed.Add([string]$item) }
    }

    function Say { param($msg) $script:Shown.Add([string]$msg); return [pscustomobject]@{ Text = [string]$msg; Parent = $null } }
    function SayUser { param($msg) return [pscustomobject]@{ Text = [string]$msg } }
    function Confirm { param($msg) return $false }
    function Ask { param($msg, $defaut) return $null }
    function Show-ActionAnimation { param($Kind, $Title) }
    function Update-ChatLayout { }
    function Get-Brush { param($Color) return $Color }
    function Set-LoginStatus { param([string]$Text) $script:Shown.Add($Text) }
    function Update-LoginLayout { }
    function Set-LoginButtonsEnabled { param([bool]$Enabled) }
    function Close-LoginAnimated { param([string]$Choice) $script:LoginChoice = $Choice }

    $script:AIPeer = Start-AIPeer
    # The AI's reply bubbles: the text each ends with is shown. Without the main window
    # a question is answered before the request that asked it returns.
    function New-ReplyBubble { param([string]$Text, $StopTag) return [pscustomobject]@{ Text = $Text; Frame = $null } }
    function Set-ReplyBubbleText { param($Bubble, [string]$Text) $Bubble.Text = $Text }
    function Complete-ReplyBubble { param($Bubble) $script:Shown.Add($Bubble.Text) }
    # The status line of the AI settings window's Tester, once its test has ended.
    function Get-TesterLine($cand) {
        $test = Start-AITest $cand
        for ($i = 0; $i -lt 2000 -and -not (Step-AITest $test); $i++) { Start-Sleep -Milliseconds 15 }
        return (Step-AITest $test)
    }

    . "$PSScriptRoot/../app/peers/oauth-peer.ps1"
    $peer = Start-OAuthPeer
    $script:OAuthPeer = $peer.Process
    $script:PeerControl = $peer.Control
    $script:GoogleAuthEndpoint = $peer.AuthEndpoint
    $script:GoogleTokenEndpoint = $peer.TokenEndpoint
    $script:GoogleUserinfoEndpoint = $peer.UserinfoEndpoint
    $script:GoogleLoginTimeoutMs = 20000

    # The stand-in browser: the peer follows the address while the sign-in waits. The
    # login screen's sign-in calls it on a thread without this file's variables, so it
    # carries the peer's address in its own text.
    Set-Item -Path function:Start-PlatformProcess -Value ([scriptblock]::Create(
            "param([string]`$FilePath) Invoke-RestMethod -Method Post -Uri '" + $script:PeerControl + "/browse' -ContentType 'application/json' -Body (@{ url = `$FilePath } | ConvertTo-Json) | Out-Null"))
    function Set-OAuthPeer([hashtable]$Config) {
        Invoke-RestMethod -Method Post -Uri ($script:PeerControl + '/reset') | Out-Null
        Invoke-RestMethod -Method Post -Uri ($script:PeerControl + '/config') -ContentType 'application/json' `
            -Body ($Config | ConvertTo-Json -Depth 5) | Out-Null
    }
    # Everything that went over the wire to and from the OAuth peer.
    function Add-OAuthSecrets([string]$Flow) {
        $records = Invoke-RestMethod -Uri ($script:PeerControl + '/records')
        $i = 0
        foreach ($t in @($records.token)) {
            $i++
            foreach ($k in 'code', 'code_verifier', 'client_secret', 'refresh_token') { Add-Secret "$Flow $k (request $i)" ([string]$t.body.$k) }
        }
        $i = 0
        foreach ($r in @($records.tokenReplies)) {
            $i++
            foreach ($k in 'access_token', 'refresh_token', 'id_token') { Add-Secret "$Flow $k (reply $i)" ([string]$r.body.$k) }
        }
        return $records
    }

    # The forms in which a secret could be written: as is, and the ends that a cut
    # text would keep (UTF-16 is looked for apart). Every value here is made of
    # characters that percent-encoding leaves alone.
    function Get-SecretForms([string]$Value) {
        $forms = [ordered]@{ 'as is' = $Value }
        if ($Value.Length -ge 32) {
            $forms['its first 16 characters'] = $Value.Substring(0, 16)
            $forms['its last 16 characters'] = $Value.Substring($Value.Length - 16)
        }
        return $forms
    }
    # A text with its JSON escapes and URL encoding undone, where an echoed secret reads as is.
    function ConvertFrom-Escapes([string]$Text) {
        $text = [regex]::Replace($Text, '\\u([0-9a-fA-F]{4})', { param($m) [string][char][Convert]::ToInt32($m.Groups[1].Value, 16) })
        return [Uri]::UnescapeDataString($text)
    }
    # Where a secret was found: "<place>: <name> (<form>)", never the value itself.
    function Find-Secrets([string]$Place, [string]$Text, [string]$Utf16) {
        $decoded = ConvertFrom-Escapes $Text
        foreach ($name in $script:Secrets.Keys) {
            $forms = Get-SecretForms $script:Secrets[$name]
            $form = @($forms.Keys | Where-Object { $Text.Contains($forms[$_]) }) | Select-Object -First 1
            if (-not $form) { $form = @($forms.Keys | Where-Object { $decoded.Contains($forms[$_]) } | ForEach-Object { "$_, escaped or encoded" }) | Select-Object -First 1 }
            if (-not $form -and $Utf16 -and $Utf16.Contains($script:Secrets[$name])) { $form = 'UTF-16' }
            if ($form) { "${Place}: $name ($form)" }
        }
    }
}

AfterAll {
    Stop-AIPeer $script:AIPeer
    if ($script:OAuthPeer -and -not $script:OAuthPeer.HasExited) { $script:OAuthPeer.Kill(); $script:OAuthPeer.WaitForExit(5000) | Out-Null }
    $env:NORVANE_GOOGLE_CLIENT_ID = $script:Saved.id
    $env:NORVANE_GOOGLE_CLIENT_SECRET = $script:Saved.secret
    if ($script:Root -and [IO.Directory]::Exists($script:Root)) { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }
}

Describe 'Credentials handled by the app' {
    It 'runs the AI key through the settings window, the tester, the chat and every kind of refusal' {
        $good = New-Secret 'sk-proj-'
        $refused = New-Secret 'sk-old-'
        Add-Secret 'API key' $good
        Add-Secret 'refused API key' $refused
        $base = $script:AIPeer.BaseUrl + '/v1'
        Reset-AIPeer $script:AIPeer @{ apiKey = $good }
        $script:AIConfigCache = $null

        Invoke-Flow {
            # Pasted with blanks around it, tested, then saved.
            $cand = New-AICandidateConfig 2 $base 'gpt-test' ("  $good `n") $false $null
            $script:Shown.Add((Get-TesterLine $cand))
            $saved = Invoke-AISettingsSave $cand
            $script:Shown.Add($saved.Status)
            $script:Shown.Add($saved.ChatText)
            $script:AIConfigCache = $null
            Run-Command "demande a l'ia dis bonjour"
            Run-Command 'explique-moi les trous noirs'
        }
        @(Get-AIPeerRequests $script:AIPeer | Where-Object { $_.headers.authorization -eq "Bearer $good" }).Count | Should -Be 3
        $script:Shown | Should -Contain 'Bonjour ! Je suis là.'

        # A refused key that the server quotes back, whole, in its answer: as typed,
        # JSON-escaped character by character and URL-encoded.
        $escaped = @($refused.ToCharArray() | ForEach-Object { '\u{0:X4}' -f [int]$_ }) -join ''
        $encoded = @($refused.ToCharArray() | ForEach-Object { '%{0:x2}' -f [int]$_ }) -join ''
        Reset-AIPeer $script:AIPeer @{ apiKey = $good }
        Set-AIPeerRoute $script:AIPeer -Method POST -Path '/v1/chat/completions' -Status 401 -ContentType 'text/plain' `
            -Body ('{"error":{"message":"Incorrect API key provided: ' + $escaped + ' ' + $encoded + ' ' + $refused + '","code":"invalid_api_key"}}')
        Invoke-Flow {
            $cand = New-AICandidateConfig 2 $base '' $refused $false $null
            $script:Shown.Add((Get-TesterLine $cand))
            [void](Invoke-AISettingsSave $cand)
            $script:AIConfigCache = $null
            Run-Command "demande a l'ia tu es là ?"
        }
        @(Get-AIPeerRequests $script:AIPeer | Where-Object { $_.headers.authorization -eq "Bearer $refused" }).Count | Should -Be 2
        ($script:Shown -join "`n") | Should -Match 'Incorrect API key provided'

        # Nothing listens at the saved address any more.
        Invoke-Flow {
            $listener = New-Object System.Net.Sockets.TcpListener([Net.IPAddress]::Loopback, 0)
            $listener.Start(); $port = $listener.LocalEndpoint.Port; $listener.Stop()
            Save-AIConfig (New-AIConfigRecord -provider 'openai' -baseUrl "http://127.0.0.1:$port/v1" -apiKeyEncrypted (Protect-AIKey $good))
            $script:AIConfigCache = $null
            Run-Command "demande a l'ia encore là ?"
        }
        ($script:Shown -join "`n") | Should -Match 'IA connectée injoignable'
        Unprotect-AIKey (Get-AIConfig).apiKeyEncrypted | Should -BeExactly $good
    }

    It 'runs a Google account through sign-in, remembering, refused reconnection and forgetting' -Tag "LinuxOnly: Wine 8's http.sys lacks HttpSendResponseEntityBody, so the page sent to the browser ends the process" {
        $clientSecret = New-Secret 'GOCSPX-'
        $stored = New-Secret 'rt-stored-'
        Add-Secret 'client secret' $clientSecret
        Add-Secret 'stored refresh token' $stored
        $env:NORVANE_GOOGLE_CLIENT_ID = 'norvane-secrets-1.apps.googleusercontent.com'
        $env:NORVANE_GOOGLE_CLIENT_SECRET = $clientSecret
        $accounts = Join-Path $script:DataFolder 'comptes-google.json'

        # A damaged accounts file that still shows a token in the clear.
        [IO.File]::WriteAllText($accounts, '{"accounts":[{"email":"marie.curie@example.com","refreshToken":"' + $stored + '"', (New-Object Text.UTF8Encoding($true)))
        Invoke-Flow { [void](Get-RememberedAccounts) }
        (Get-Content -LiteralPath $script:NorvaneLog -Raw) | Should -Match 'Comptes Google illisibles'

        # Sign-in through the browser; the account is remembered with its token.
        Set-OAuthPeer @{}
        $script:LoginClosing = $false
        $script:LoginChoice = $null
        Invoke-Flow { Invoke-LoginGoogleClick; Wait-LoginSignIn }
        $script:LoginChoice | Should -Be 'google'
        $records = Add-OAuthSecrets 'sign-in'
        $records.token[0].body.client_secret | Should -BeExactly $clientSecret
        $first = @(Get-RememberedAccounts)[0]
        $first.refreshToken | Should -BeExactly $records.tokenReplies[0].body.refresh_token

        # The remembered token is refused with an answer that quotes the request back;
        # the app logs the refusal and goes on in the browser.
        $account = [pscustomobject]@{ email = 'marie.curie@example.com'; name = 'Marie'; picture = ''; lastUsed = ''; refreshToken = $stored }
        Set-OAuthPeer @{ tokenError = @{ grant = 'refresh_token'; status = 400
                body = @{ error = 'invalid_grant'; error_description = "refresh_token=$stored client_secret=$clientSecret" } } }
        $script:LoginClosing = $false
        Invoke-Flow { Invoke-LoginCardClick $account; Wait-LoginSignIn }
        $records = Add-OAuthSecrets 'reconnection'
        @($records.token | ForEach-Object { $_.body.grant_type }) -join ',' | Should -Be 'refresh_token,authorization_code'
        (Get-Content -LiteralPath $script:NorvaneLog -Raw) | Should -Match 'Reconnexion rapide refusee'

        # Google refuses the code, quoting the secret back; the login screen says so.
        Set-OAuthPeer @{ tokenError = @{ grant = 'authorization_code'; status = 401
                body = @{ error = 'invalid_client'; error_description = "client_secret=$clientSecret" } } }
        $script:LoginClosing = $false
        Invoke-Flow { Invoke-LoginGoogleClick; Wait-LoginSignIn }
        [void](Add-OAuthSecrets 'refused sign-in')
        $script:Shown[-1] | Should -BeLike 'Connexion Google impossible : *'

        # A second account, then the first one forgotten: the file is written again with the other token.
        Set-OAuthPeer @{ claims = @{ email = 'pierre@example.com'; name = 'Pierre'; picture = '' } }
        $script:LoginClosing = $false
        Invoke-Flow { Invoke-LoginGoogleClick; Wait-LoginSignIn }
        [void](Add-OAuthSecrets 'second sign-in')
        Invoke-Flow { Forget-GoogleAccount 'marie.curie@example.com' }
        @(Get-RememberedAccounts | ForEach-Object { $_.email }) | Should -Be @('pierre@example.com')
    }

    It 'leaves none of them in the log, the data files, what the user saw or what was printed' -Tag 'LinuxOnly: needs the files of the Google flow, whose browser sign-in does not run under Wine 8' {
        $script:Secrets.Count | Should -BeGreaterThan 10
        $found = New-Object System.Collections.Generic.List[string]
        $files = @(Get-ChildItem -LiteralPath $script:Root -Recurse -Force -File)
        $names = @($files | ForEach-Object { $_.Name })
        foreach ($name in 'Norvane-log.txt', 'ia-config.json', 'comptes-google.json') { $names | Should -Contain $name }
        foreach ($file in $files) {
            $bytes = [IO.File]::ReadAllBytes($file.FullName)
            $place = $file.FullName.Substring($script:Root.Length + 1)
            # The secure-string cmdlets write hex; on Windows it is DPAPI's, here it is not, so hex is not looked for.
            foreach ($hit in Find-Secrets $place ([Text.Encoding]::UTF8.GetString($bytes)) ([Text.Encoding]::Unicode.GetString($bytes))) { $found.Add($hit) }
        }
        foreach ($hit in Find-Secrets 'shown to the user' ($script:Shown -join "`n") '') { $found.Add($hit) }
        foreach ($hit in Find-Secrets 'printed' ($script:Printed -join "`n") '') { $found.Add($hit) }
        $found -join "`n" | Should -BeNullOrEmpty
    }
}
