# Browser sign-in and one-click reconnection against a real OAuth server on
# loopback. The sign-in listens on port 8765, so its tests run one after the
# other (Pester runs test files one at a time, too).
BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/google/test-folders.ps1"

    . "$PSScriptRoot/../peers/oauth-peer.ps1"
    $peer = Start-OAuthPeer
    $script:Peer = $peer.Process
    $script:PeerControl = $peer.Control
    $script:GoogleAuthEndpoint = $peer.AuthEndpoint
    $script:GoogleTokenEndpoint = $peer.TokenEndpoint
    $script:GoogleUserinfoEndpoint = $peer.UserinfoEndpoint

    $script:ClientId = 'norvane-test-123.apps.googleusercontent.com'
    $script:Saved = @{ id = $env:NORVANE_GOOGLE_CLIENT_ID; secret = $env:NORVANE_GOOGLE_CLIENT_SECRET }
    # Every credential that went over the wire, for the final look at the log.
    $script:UsedSecrets = New-Object System.Collections.Generic.List[string]

    # The browser stand-in: records the address and, unless told otherwise,
    # has the peer follow it in the background while the sign-in waits.
    $script:BrowserOpened = New-Object System.Collections.Generic.List[string]
    $script:BrowserFollows = $true
    function Start-PlatformProcess {
        param([string]$FilePath)
        $Uri = $FilePath
        $script:BrowserOpened.Add($Uri)
        if ($script:BrowserFollows) {
            Invoke-RestMethod -Method Post -Uri ($script:PeerControl + '/browse') -ContentType 'application/json' `
                -Body (@{ url = $Uri } | ConvertTo-Json) | Out-Null
        }
    }

    function Set-Peer([hashtable]$Config) {
        Invoke-RestMethod -Method Post -Uri ($script:PeerControl + '/config') -ContentType 'application/json' `
            -Body ($Config | ConvertTo-Json -Depth 5) | Out-Null
    }
    function Get-PeerRecords { Invoke-RestMethod -Uri ($script:PeerControl + '/records') }
    function Get-QueryPairs([string]$Url) {
        $query = $Url.Substring($Url.IndexOf('?') + 1)
        foreach ($pair in $query.Split('&')) {
            $at = $pair.IndexOf('=')
            [pscustomobject]@{ Key = $pair.Substring(0, $at); Raw = $pair.Substring($at + 1) }
        }
    }
    function Get-QueryValue([string]$Url, [string]$Key) {
        $pair = Get-QueryPairs $Url | Where-Object Key -EQ $Key | Select-Object -First 1
        if ($pair) { [Uri]::UnescapeDataString($pair.Raw) }
    }
    function Test-PortFree {
        $probe = New-Object System.Net.Sockets.TcpListener([Net.IPAddress]::Loopback, 8765)
        try { $probe.Start(); return $true } catch { return $false } finally { $probe.Stop() }
    }
    function Get-S256([string]$Verifier) {
        $sha = [Security.Cryptography.SHA256]::Create()
        [Convert]::ToBase64String($sha.ComputeHash([Text.Encoding]::ASCII.GetBytes($Verifier))).TrimEnd('=').Replace('+', '-').Replace('/', '_')
    }
    # Waits for the stand-in browser to have shown the callback's page (it reads the answer after the sign-in returned).
    function Get-BrowserVisit {
        for ($i = 0; $i -lt 50; $i++) {
            $visit = @((Get-PeerRecords).browser) | Where-Object { $_.status -or $_.error } | Select-Object -First 1
            if ($visit) { return $visit }
            Start-Sleep -Milliseconds 100
        }
    }

    $script:Advice = ' Verifie le Client ID (et le secret du client Bureau si Google le demande, fichier google-client-secret.txt), ou continue en invite.'
}

AfterAll {
    if ($script:Peer -and -not $script:Peer.HasExited) { $script:Peer.Kill(); $script:Peer.WaitForExit(5000) | Out-Null }
    $env:NORVANE_GOOGLE_CLIENT_ID = $script:Saved.id
    $env:NORVANE_GOOGLE_CLIENT_SECRET = $script:Saved.secret
    Remove-GoogleTestRoot
}

Describe 'Google sign-in against a loopback OAuth server' {
    BeforeEach {
        Invoke-RestMethod -Method Post -Uri ($script:PeerControl + '/reset') | Out-Null
        $script:BrowserOpened.Clear()
        $script:BrowserFollows = $true
        $script:GoogleLoginTimeoutMs = 20000
        $env:NORVANE_GOOGLE_CLIENT_ID = $script:ClientId
        Remove-Item Env:NORVANE_GOOGLE_CLIENT_SECRET -ErrorAction SilentlyContinue
        foreach ($dir in $script:GoogleScriptDir, $script:DataFolder) {
            Get-ChildItem -LiteralPath $dir -Filter 'google-client-*.txt' | Remove-Item
        }
    }

    AfterEach {
        $records = Get-PeerRecords
        foreach ($t in @($records.token)) {
            foreach ($k in 'code', 'code_verifier', 'client_secret', 'refresh_token') { if ($t.body.$k) { $script:UsedSecrets.Add([string]$t.body.$k) } }
        }
        foreach ($r in @($records.tokenReplies)) {
            foreach ($k in 'access_token', 'refresh_token', 'id_token') { if ($r.body.$k) { $script:UsedSecrets.Add([string]$r.body.$k) } }
        }
        foreach ($c in @($records.callbacks)) { if ($c.code) { $script:UsedSecrets.Add([string]$c.code) } }
    }

    Describe 'Browser sign-in' -Tag "LinuxOnly: Wine 8's http.sys lacks HttpSendResponseEntityBody, so the page sent to the browser ends the process" {
        It 'returns the claims and the refresh token, with a PKCE verifier that matches the challenge' {
            $result = Start-GoogleLogin

            $result.ok | Should -BeTrue
            $result.email | Should -Be 'marie.curie@example.com'
            $result.name | Should -Be 'Marie Curie'
            $result.picture | Should -Be 'https://example.com/marie.png'
            $records = Get-PeerRecords
            $records.tokenReplies.Count | Should -Be 1
            $result.refreshToken | Should -Not -BeNullOrEmpty
            $result.refreshToken | Should -BeExactly $records.tokenReplies[0].body.refresh_token

            $authUrl = $records.authorize[0].url
            $challenge = Get-QueryValue $authUrl 'code_challenge'
            $state = Get-QueryValue $authUrl 'state'
            $challenge.Length | Should -Be 43
            $state.Length | Should -Be 22
            $token = $records.token[0]
            $token.contentType | Should -BeLike 'application/x-www-form-urlencoded*'
            $token.body.grant_type | Should -Be 'authorization_code'
            $token.body.client_id | Should -Be $script:ClientId
            $token.body.redirect_uri | Should -Be 'http://127.0.0.1:8765/callback'
            $token.body.code | Should -Be $records.callbacks[0].code
            $token.body.code_verifier.Length | Should -Be 43
            Get-S256 $token.body.code_verifier | Should -BeExactly $challenge
            @($token.keys) | Should -Not -Contain 'client_secret'
            $records.userinfo[0].authorization | Should -BeExactly ('Bearer ' + $records.tokenReplies[0].body.access_token)

            $visit = Get-BrowserVisit
            $visit.final | Should -BeLike 'http://127.0.0.1:8765/callback?*'
            $visit.status | Should -Be 200
            $visit.contentType | Should -Be 'text/html; charset=utf-8'
            $visit.body | Should -BeExactly "<html><body style='font-family:sans-serif;text-align:center;padding-top:60px'><h2>Norvane</h2><p>Tu peux fermer cet onglet et revenir a l'app.</p></body></html>"
            Test-PortFree | Should -BeTrue
        }

        It 'sends the parameters in order, login_hint only when given, fresh values each time' {
            $first = Start-GoogleLogin
            $second = Start-GoogleLogin -LoginHint 'Marie.Curie+test@example.com'
            $first.ok | Should -BeTrue
            $second.ok | Should -BeTrue

            $urls = @((Get-PeerRecords).authorize | ForEach-Object url)
            $expectedKeys = 'client_id', 'redirect_uri', 'response_type', 'scope', 'state', 'code_challenge', 'code_challenge_method', 'access_type', 'prompt'
            (@(Get-QueryPairs $urls[0]).Key -join ',') | Should -BeExactly ($expectedKeys -join ',')
            (@(Get-QueryPairs $urls[1]).Key -join ',') | Should -BeExactly (($expectedKeys + 'login_hint') -join ',')
            $raw = @{}
            foreach ($p in Get-QueryPairs $urls[1]) { $raw[$p.Key] = $p.Raw }
            $raw.client_id | Should -BeExactly 'norvane-test-123.apps.googleusercontent.com'
            $raw.redirect_uri | Should -BeExactly 'http%3A%2F%2F127.0.0.1%3A8765%2Fcallback'
            $raw.response_type | Should -BeExactly 'code'
            $raw.scope | Should -BeExactly 'openid%20email%20profile'
            $raw.code_challenge_method | Should -BeExactly 'S256'
            $raw.access_type | Should -BeExactly 'offline'
            $raw.prompt | Should -BeExactly 'select_account'
            $raw.login_hint | Should -BeExactly 'Marie.Curie%2Btest%40example.com'
            $urls[0] | Should -BeLike '/o/oauth2/v2/auth?*'
            (Get-QueryValue $urls[0] 'state') | Should -Not -Be (Get-QueryValue $urls[1] 'state')
            (Get-QueryValue $urls[0] 'code_challenge') | Should -Not -Be (Get-QueryValue $urls[1] 'code_challenge')
        }

        It 'sends the client secret only when one is configured' {
            [IO.File]::WriteAllText((Join-Path $script:DataFolder 'google-client-secret.txt'), " GOCSPX-test-secret-4711`r`n")
            $result = Start-GoogleLogin
            $result.ok | Should -BeTrue
            (Get-PeerRecords).token[0].body.client_secret | Should -BeExactly 'GOCSPX-test-secret-4711'
        }

        It 'fails when <Case>' -ForEach @(
            @{ Case = 'no client id is configured'; NoClient = $true
               Exact = "La connexion Google n'est pas encore activee : il manque le Client ID Google Cloud (fichier google-client-id.txt a cote de l'app, voir LISEZ-MOI). Tu peux continuer en invite, tout marche pareil." }
            @{ Case = 'the user refuses'; Callback = 'access_denied'; Exact = 'Google a refuse la connexion : access_denied'; Page = $true }
            @{ Case = 'the state differs only in letter case'; Callback = 'state-case'; Exact = 'Reponse Google invalide (state). Reessaie.'; Page = $true }
            @{ Case = 'the callback has no code'; Callback = 'no-code'; Exact = "Google n'a pas renvoye de code. Reessaie." }
            @{ Case = 'the token endpoint answers 400'; TokenError = $true; Like = 'Connexion Google impossible : *400*' }
            @{ Case = 'nobody answers before the wait ends'; Silent = $true; Exact = 'Delai depasse : aucune reponse de Google en 3 minutes. Reessaie, ou continue en invite.' }
            @{ Case = 'port 8765 is already taken'; Occupy = $true; Like = 'Connexion Google impossible : ?*' }
        ) {
            if ($NoClient) { Remove-Item Env:NORVANE_GOOGLE_CLIENT_ID }
            if ($Callback) { Set-Peer @{ callback = $Callback } }
            if ($TokenError) { Set-Peer @{ tokenError = @{ grant = 'authorization_code'; status = 400; body = @{ error = 'invalid_grant' } } } }
            if ($Silent) { $script:BrowserFollows = $false; $script:GoogleLoginTimeoutMs = 300 }
            $blocker = $null
            if ($Occupy) {
                $blocker = New-Object System.Net.Sockets.TcpListener([Net.IPAddress]::Loopback, 8765)
                $blocker.Start()
            }
            try { $result = Start-GoogleLogin } finally { if ($blocker) { $blocker.Stop() } }

            $result.ok | Should -BeFalse
            if ($Exact) { $result.msg | Should -BeExactly $Exact }
            if ($Like) {
                $result.msg | Should -BeLike ($Like + $script:Advice)
                $result.msg.EndsWith($script:Advice) | Should -BeTrue
            }
            $records = Get-PeerRecords
            if ($NoClient -or $Occupy) { $script:BrowserOpened.Count | Should -Be 0 }
            if ($NoClient) { @($records.authorize).Count | Should -Be 0 }
            if ($Callback) { @($records.token).Count | Should -Be 0 }
            if ($Page) {
                $visit = Get-BrowserVisit
                $visit.status | Should -Be 200
                $visit.body | Should -BeLike '*Tu peux fermer cet onglet*'
            }
            Test-PortFree | Should -BeTrue
        }
    }

    Describe 'One-click reconnection' {

        It '<Case>' -Tag "LinuxOnly: Wine 8's http.sys lacks HttpSendResponseEntityBody, so the page sent to the browser ends the process" -ForEach @(
            @{ Case = 'a good refresh token signs in without the browser, keeping the stored token'
               Stored = 'rt-stored-good-0001'; Browser = 0; LogLines = 0; Grants = 'refresh_token'; Email = 'marie.curie@example.com' }
            @{ Case = 'a refused refresh token logs one line and falls back to the browser with the address'
               Stored = 'rt-stored-revoked-0002'; Revoked = $true; Browser = 1; LogLines = 1; Grants = 'refresh_token,authorization_code'; Email = 'marie.curie@example.com' }
            @{ Case = 'another address falls back to the browser without a word'
               Stored = 'rt-stored-other-0003'; Other = $true; Browser = 1; LogLines = 0; Grants = 'refresh_token,authorization_code'; Email = 'pierre@example.com' }
            @{ Case = 'no stored token goes straight to the browser'
               Stored = ''; Browser = 1; LogLines = 0; Grants = 'authorization_code'; Email = 'marie.curie@example.com' }
        ) {
            if ($Revoked) { Set-Peer @{ tokenError = @{ grant = 'refresh_token'; status = 400; body = @{ error = 'invalid_grant' } } } }
            if ($Other) { Set-Peer @{ claims = @{ email = 'pierre@example.com'; name = 'Pierre'; picture = '' } } }
            $account = [pscustomobject]@{ email = 'Marie.Curie@Example.com'; name = 'Marie'; picture = ''; lastUsed = ''; refreshToken = $Stored }
            $logStart = (Get-GoogleTestLog).Length

            $result = Start-GoogleReconnect $account

            $result.ok | Should -BeTrue
            $result.email | Should -Be $Email
            $records = Get-PeerRecords
            (@($records.token | ForEach-Object { $_.body.grant_type }) -join ',') | Should -Be $Grants
            $refresh = @($records.token) | Where-Object { $_.body.grant_type -eq 'refresh_token' }
            if ($refresh) {
                $refresh.body.refresh_token | Should -BeExactly $Stored
                $refresh.body.client_id | Should -Be $script:ClientId
            }
            $script:BrowserOpened.Count | Should -Be $Browser
            if ($Browser) {
                Get-QueryValue $script:BrowserOpened[0] 'login_hint' | Should -BeExactly 'Marie.Curie@Example.com'
                $result.refreshToken | Should -BeExactly ($records.tokenReplies | Where-Object { $_.status -eq 200 } | Select-Object -Last 1).body.refresh_token
            } else {
                $result.refreshToken | Should -BeExactly $Stored
            }
            $lines = @((Get-GoogleTestLog).Substring($logStart) -split "`r`n" | Where-Object { $_ -like '*Reconnexion rapide refusee, retour page Google : *' })
            $lines.Count | Should -Be $LogLines
            Test-PortFree | Should -BeTrue
        }

        It 'sends the configured secret with the refresh grant' {
            $env:NORVANE_GOOGLE_CLIENT_SECRET = 'GOCSPX-env-secret-0815'
            $result = Start-GoogleReconnect ([pscustomobject]@{ email = 'marie.curie@example.com'; refreshToken = 'rt-stored-0004' })
            $result.ok | Should -BeTrue
            (Get-PeerRecords).token[0].body.client_secret | Should -BeExactly 'GOCSPX-env-secret-0815'
        }
    }

    Describe 'On a background thread' -Tag "LinuxOnly: Wine 8's http.sys lacks HttpSendResponseEntityBody, so the page sent to the browser ends the process" {
        BeforeAll {
            # The background thread has none of this file's variables: its browser
            # stand-in, defined in each test, carries the peer's address in its own text.
            function New-BackgroundBrowser([bool]$Follows) {
                $body = 'param([string]$FilePath) '
                if ($Follows) {
                    $body += "Invoke-RestMethod -Method Post -Uri '" + $script:PeerControl + "/browse' -ContentType 'application/json' -Body (@{ url = `$FilePath } | ConvertTo-Json) | Out-Null"
                }
                return [scriptblock]::Create($body)
            }
            function Wait-SignInResult($Work, [int]$TimeoutMs = 20000) {
                $clock = [Diagnostics.Stopwatch]::StartNew()
                while ($clock.ElapsedMilliseconds -lt $TimeoutMs) {
                    foreach ($item in (Receive-BackgroundWork $Work)) { if ($item.kind -eq 'result') { [void](Close-BackgroundWork $Work); return $item.result } }
                    Start-Sleep -Milliseconds 50
                }
                throw 'no sign-in result'
            }
        }

        It 'signs in with the browser and reconnects a remembered account as on the window thread' {
            Set-Item -Path function:Start-PlatformProcess -Value (New-BackgroundBrowser $true)
            $result = Wait-SignInResult (Start-GoogleSignInWork 'login' $null)
            $result.msg | Should -BeNullOrEmpty
            $result.ok | Should -BeTrue
            $result.email | Should -Be 'marie.curie@example.com'
            $result.refreshToken | Should -BeExactly (Get-PeerRecords).tokenReplies[0].body.refresh_token

            $again = Wait-SignInResult (Start-GoogleSignInWork 'reconnect' ([pscustomobject]@{ email = 'Marie.Curie@example.com'; refreshToken = $result.refreshToken }))
            $again.ok | Should -BeTrue
            $again.refreshToken | Should -BeExactly $result.refreshToken
            @((Get-PeerRecords).authorize).Count | Should -Be 1
            Test-PortFree | Should -BeTrue
        }

        It 'is cancelled while it waits for the browser, and the port is free again' {
            Set-Item -Path function:Start-PlatformProcess -Value (New-BackgroundBrowser $false)
            $work = Start-GoogleSignInWork 'login' $null
            for ($i = 0; $i -lt 100 -and (Test-PortFree); $i++) { Start-Sleep -Milliseconds 50 }
            Test-PortFree | Should -BeFalse -Because 'the listener waits for the callback'
            Stop-BackgroundWork $work
            $result = Wait-SignInResult $work 5000
            $result.ok | Should -BeFalse
            $result.msg | Should -BeExactly 'Connexion Google annulee. Reessaie, ou continue en invite.'
            Test-PortFree | Should -BeTrue
            @((Get-PeerRecords).token).Count | Should -Be 0
        }
    }

    Describe 'Secrets' -Tag "LinuxOnly: gathers the secrets of the browser sign-ins, which do not run under Wine 8" {
        It 'leaves no token, code, verifier or secret in the log' {
            $script:UsedSecrets.Count | Should -BeGreaterThan 10
            $log = Get-GoogleTestLog
            $log | Should -Match 'Reconnexion rapide refusee'
            foreach ($secret in $script:UsedSecrets | Sort-Object -Unique) {
                $log.Contains($secret) | Should -BeFalse -Because "the log must not hold $($secret.Substring(0, 4))..."
            }
        }
    }
}
