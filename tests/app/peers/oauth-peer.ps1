# Starts the OAuth test peer (google-oauth-peer.mjs) on loopback and returns
# its process, its control address and the three Google endpoints it serves.
. (Join-Path $PSScriptRoot '../fixtures/child-processes.ps1')
function Start-OAuthPeer {
    $started = Start-NodePeer (Join-Path $PSScriptRoot 'google-oauth-peer.mjs')
    $process = $started.Process
    $info = $started.Line | ConvertFrom-Json
    return [pscustomobject]@{
        Process          = $process
        Control          = $info.control
        AuthEndpoint     = $info.issuer + '/o/oauth2/v2/auth'
        TokenEndpoint    = $info.issuer + '/token'
        UserinfoEndpoint = $info.issuer + '/v1/userinfo'
    }
}
