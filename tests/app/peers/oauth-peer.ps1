# Starts the OAuth test peer (google-oauth-peer.mjs) on loopback and returns
# its process, its control address and the three Google endpoints it serves.
function Start-OAuthPeer {
    $psi = New-Object System.Diagnostics.ProcessStartInfo
    $psi.FileName = 'node'
    $psi.Arguments = '"' + (Join-Path $PSScriptRoot 'google-oauth-peer.mjs') + '"'
    $psi.UseShellExecute = $false
    $psi.RedirectStandardOutput = $true
    $psi.RedirectStandardInput = $true
    $process = [System.Diagnostics.Process]::Start($psi)
    $line = $process.StandardOutput.ReadLine()
    if (-not $line) { throw 'the OAuth peer did not start' }
    $info = $line | ConvertFrom-Json
    return [pscustomobject]@{
        Process          = $process
        Control          = $info.control
        AuthEndpoint     = $info.issuer + '/o/oauth2/v2/auth'
        TokenEndpoint    = $info.issuer + '/token'
        UserinfoEndpoint = $info.issuer + '/v1/userinfo'
    }
}
