# The sign-in's token and userinfo requests against a real loopback peer that
# answers with a redirect: nothing may reach the address the redirect points
# to, neither the code, the verifier and the client secret, nor the token.

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/FaultCommon.ps1"
    . "$PSScriptRoot/../app/fixtures/child-processes.ps1"
    $started = Start-NodePeer (Join-Path $PSScriptRoot '../app/peers/redirect-peer.mjs')
    $script:Peer = $started.Process
    $script:Redirector = ($started.Line | ConvertFrom-Json).redirector
    function Get-Caught { @(Invoke-RestMethod -Uri ($script:Redirector + '/records') -UseBasicParsing) }
}

AfterAll {
    if ($script:Peer -and -not $script:Peer.HasExited) { $script:Peer.Kill(); [void]$script:Peer.WaitForExit(5000) }
    Remove-FaultRoot
}

Describe 'Sign-in requests and redirects' {
    BeforeEach { $null = New-FaultHome }

    It 'the token request answered with <Status> fails and re-posts nothing' -ForEach @(
        @{ Status = 301 }, @{ Status = 302 }, @{ Status = 303 }, @{ Status = 307 }, @{ Status = 308 }
    ) {
        $before = (Get-Caught).Count
        $script:GoogleTokenEndpoint = $script:Redirector + "/$Status/token"
        $fields = [ordered]@{ code = 'code-4471'; client_id = 'id-1'; grant_type = 'authorization_code'; code_verifier = 'verifier-8812'; client_secret = 'GOCSPX-redirect-5150' }
        { Invoke-GoogleTokenRequest $fields } | Should -Throw
        (Get-Caught).Count | Should -Be $before -Because 'the redirect target must never get the form'
    }

    It 'the userinfo request answered with <Status> fails and sends the token nowhere else' -ForEach @(
        @{ Status = 302 }, @{ Status = 307 }
    ) {
        $before = (Get-Caught).Count
        $script:GoogleUserinfoEndpoint = $script:Redirector + "/$Status/v1/userinfo"
        { Get-GoogleUserinfo 'access-9931' } | Should -Throw
        (Get-Caught).Count | Should -Be $before
    }

    It 'a refresh answered with a redirect falls back to the browser without leaking the refresh token' {
        $before = (Get-Caught).Count
        $script:GoogleTokenEndpoint = $script:Redirector + '/307/token'
        $env:NORVANE_GOOGLE_CLIENT_ID = 'id-redirect'
        $script:HintSeen = $null
        function Start-GoogleLogin { param([string]$LoginHint) $script:HintSeen = $LoginHint; [pscustomobject]@{ ok = $false; msg = 'navigateur' } }
        try {
            $result = Start-GoogleReconnect ([pscustomobject]@{ email = 'zoe@example.com'; refreshToken = 'rt-redirect-6262' })
        } finally { $env:NORVANE_GOOGLE_CLIENT_ID = $null }
        $result.msg | Should -Be 'navigateur'
        $script:HintSeen | Should -Be 'zoe@example.com'
        (Get-Caught).Count | Should -Be $before
        $script:LogLines | Should -HaveCount 1
        $script:LogLines[0] | Should -BeLike 'Reconnexion rapide refusee, retour page Google : *'
        $script:LogLines[0] | Should -Not -Match 'rt-redirect-6262'
    }
}
