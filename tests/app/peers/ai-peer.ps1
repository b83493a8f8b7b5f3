# Starts and drives the loopback AI peer (ai-peer.js) from Pester tests.
. (Join-Path $PSScriptRoot '../fixtures/child-processes.ps1')

function Start-AIPeer {
    param([int]$Port = 0, [string]$HostName = '127.0.0.1')
    $started = Start-NodePeer (Join-Path $PSScriptRoot 'ai-peer.js') @($Port, $HostName)
    $process = $started.Process
    $info = $started.Line | ConvertFrom-Json
    if ($info.PSObject.Properties['error']) {
        $process.WaitForExit(5000) | Out-Null
        return [pscustomobject]@{ Process = $null; Port = 0; BaseUrl = ''; Error = [string]$info.error }
    }
    $url = 'http://127.0.0.1:' + $info.port
    [pscustomobject]@{ Process = $process; Port = [int]$info.port; BaseUrl = $url; Error = '' }
}

function Stop-AIPeer {
    param($Peer)
    if ($Peer -and $Peer.Process -and -not $Peer.Process.HasExited) {
        $Peer.Process.Kill()
        $Peer.Process.WaitForExit(5000) | Out-Null
    }
}

# Forgets recorded requests and overrides; $State may set models, apiKey, reply.
function Reset-AIPeer {
    param($Peer, [hashtable]$State = @{})
    Invoke-RestMethod -Method Post -Uri ($Peer.BaseUrl + '/_reset') -ContentType 'application/json' `
        -Body ([Text.Encoding]::UTF8.GetBytes((ConvertTo-Json -InputObject $State -Depth 4 -Compress))) | Out-Null
}

function Set-AIPeerRoute {
    param($Peer, [string]$Method, [string]$Path, [int]$Status, [string]$Body, [string]$ContentType = 'application/json', [string]$Location = '')
    $route = @{ method = $Method; path = $Path; status = $Status; body = $Body; contentType = $ContentType }
    if ($Location) { $route.location = $Location }
    Invoke-RestMethod -Method Post -Uri ($Peer.BaseUrl + '/_route') -ContentType 'application/json' `
        -Body ([Text.Encoding]::UTF8.GetBytes((ConvertTo-Json -InputObject $route -Compress))) | Out-Null
}

# The chat routes send these chunks as they are (texts as UTF-8, or byte arrays), then
# end the reply or, with -End destroy, drop the connection without its closing chunk.
function Set-AIPeerRaw {
    param($Peer, [object[]]$Chunks, [string]$Type = 'application/x-ndjson', [string]$End = 'end', [int]$Status = 200, [int]$DelayMs = 60)
    $raw = @(foreach ($chunk in $Chunks) {
            if ($chunk -is [byte[]]) { [Convert]::ToBase64String($chunk) } else { [Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes([string]$chunk)) }
        })
    Reset-AIPeer $Peer @{ raw = $raw; rawType = $Type; rawEnd = $End; rawStatus = $Status; delayMs = $DelayMs }
}

function Get-AIPeerRequests {
    param($Peer)
    $resp = Invoke-WebRequest -UseBasicParsing -Uri ($Peer.BaseUrl + '/_requests')
    $text = [Text.Encoding]::UTF8.GetString($resp.RawContentStream.ToArray())
    return @(ConvertFrom-Json -InputObject $text)
}

# A loopback port with nothing listening on it.
function Get-ClosedPort {
    $listener = New-Object System.Net.Sockets.TcpListener([Net.IPAddress]::Loopback, 0)
    $listener.Start()
    $port = $listener.LocalEndpoint.Port
    $listener.Stop()
    return $port
}
