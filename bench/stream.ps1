# Time to the first visible word of an AI reply against time to the whole reply,
# through the app's own exchange (Submit-AIExchange, its background request, the
# looks of the window's timer at the app's own pace, the Markdown parse of each text
# the bubble is given), from a loopback peer that streams a reply of 60 words at one
# word every 40 ms (a local model of modest speed). Only the WPF part of the bubble is
# left out: this runs without a window. Not a test.
# Usage: pwsh -NoProfile -File bench/stream.ps1 [-Runs 5] [-Out file.json]
param([int]$Runs = 5, [string]$Out = '')
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
. (Join-Path $root 'tests/app/peers/ai-common.ps1')
$inv = [Globalization.CultureInfo]::InvariantCulture

$words = @(1..60 | ForEach-Object { "mot$_ " })
$peer = Start-AIPeer
$records = New-Object System.Collections.ArrayList
try {
    Use-FreshDataDir
    # A key as long as a provider's project keys (164 characters): the app hides it in
    # what the server sends, and the work that takes grows with its length.
    $key = 'sk-proj-' + ((1..20 | ForEach-Object { 'aB3dE5fG7h' }) -join '').Substring(0, 156)
    $configs = [ordered]@{
        'Ollama (lines)'     = (New-AIConfigRecord -provider 'ollama' -baseUrl $peer.BaseUrl -model 'llama3.1:latest')
        'API (server events)' = (New-AIConfigRecord -provider 'openai' -baseUrl ($peer.BaseUrl + '/v1') -apiKeyEncrypted (Protect-AIKey $key))
    }
    Reset-AIPeer $peer @{ pieces = $words; delayMs = 40; apiKey = $key }
    # The floor: the same stream read by a bare .NET request, line by line, with nothing
    # of the app around it: what the server itself takes to give the first piece and the
    # whole reply. Its rounds run just before the app's, in the same process.
    $floorRead = {
        $clock = [Diagnostics.Stopwatch]::StartNew()
        $request = [System.Net.HttpWebRequest]::Create($peer.BaseUrl + '/api/chat')
        $request.Method = 'POST'
        $request.ContentType = 'application/json'
        $body = [Text.Encoding]::UTF8.GetBytes('{"model":"llama3.1:latest","stream":true,"messages":[{"role":"user","content":"Bench"}]}')
        $stream = $request.GetRequestStream()
        $stream.Write($body, 0, $body.Length)
        $stream.Close()
        $reader = New-Object System.IO.StreamReader($request.GetResponse().GetResponseStream())
        $first = -1.0
        while ($null -ne ($line = $reader.ReadLine())) { if ($first -lt 0 -and $line.Length -gt 0) { $first = $clock.Elapsed.TotalMilliseconds } }
        $reader.Close()
        return [pscustomobject]@{ backend = 'floor'; run = 1; firstMs = $first; wholeMs = $clock.Elapsed.TotalMilliseconds }
    }
    $null = & $floorRead
    for ($run = 1; $run -le $Runs; $run++) { $f = & $floorRead; $f.run = $run; [void]$records.Add($f) }
    # The window's part: its timer looks at the question at the app's pace, and the
    # bubble parses every text it is given as Markdown, as the window's does before
    # drawing it. The first text other than the waiting one is the first visible word.
    $script:MarkdownLibraryDir = Join-Path $root 'launcher/assets'
    $script:MainWindowLive = $true
    function Start-AIExchangeTimer { }
    $script:Shown = $null
    function Set-ReplyBubbleText {
        param($Bubble, [string]$Text)
        $blocks = ConvertFrom-MarkdownText $Text
        $null = Test-MarkdownPlain $blocks
        if ($script:Shown.firstMs -lt 0 -and $Text -cne $script:AIThinkingText) { $script:Shown.firstMs = $script:Shown.clock.Elapsed.TotalMilliseconds }
        $script:Shown.text = $Text
    }
    function Complete-ReplyBubble { param($Bubble) $script:Shown.wholeMs = $script:Shown.clock.Elapsed.TotalMilliseconds }
    foreach ($name in $configs.Keys) {
        for ($run = 0; $run -le $Runs; $run++) {
            $script:ChatHistory.Clear()
            $script:Shown = [pscustomobject]@{ clock = [Diagnostics.Stopwatch]::StartNew(); firstMs = -1.0; wholeMs = -1.0; text = '' }
            $job = Submit-AIExchange 'Bench' $configs[$name] 'say'
            while ($true) {
                Start-Sleep -Milliseconds (Get-AIExchangePollMs)
                if (-not (Step-AIExchanges)) { break }
            }
            if ($null -ne $job.Failure -or $script:Shown.text -cne ($words -join '').Trim()) { throw "bench: $name gave another text: $($script:Shown.text)" }
            # Run 0 opens the background runspace and loads the Markdown library; the
            # others reuse them, as the app does.
            [void]$records.Add([pscustomobject]@{ backend = $name; run = $run; firstMs = $script:Shown.firstMs; wholeMs = $script:Shown.wholeMs })
        }
    }
} finally {
    Stop-AIPeer $peer
    Remove-AITestData
}

function Get-Median([double[]]$v) { $s = @($v | Sort-Object); if ($s.Count % 2) { $s[($s.Count - 1) / 2] } else { ($s[$s.Count / 2 - 1] + $s[$s.Count / 2]) / 2 } }
function Format-Ms([double]$ms) { ($ms / 1000).ToString('0.000', $inv) + ' s' }
'{0,-22} {1,16} {2,16} {3,22}' -f 'AI reply (60 words)', 'first word', 'whole reply', 'first word, cold start'
foreach ($name in $configs.Keys) {
    $mine = @($records | Where-Object { $_.backend -eq $name })
    $warm = @($mine | Where-Object { $_.run -gt 0 })
    '{0,-22} {1,16} {2,16} {3,22}' -f $name, (Format-Ms (Get-Median $warm.firstMs)), (Format-Ms (Get-Median $warm.wholeMs)), (Format-Ms $mine[0].firstMs)
}
$bare = @($records | Where-Object { $_.backend -eq 'floor' })
'{0,-22} {1,16} {2,16}' -f 'server alone (floor)', (Format-Ms (Get-Median $bare.firstMs)), (Format-Ms (Get-Median $bare.wholeMs))
"(medians of $Runs runs; before streaming, nothing showed until the whole reply)"
if ($Out) { [IO.File]::WriteAllText($Out, (ConvertTo-Json -InputObject @($records) -Depth 3), (New-Object System.Text.UTF8Encoding($false))) }
