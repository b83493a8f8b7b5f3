# Child of AIReplies.Tests.ps1: one huge or endless AI reply through the app's own
# background request, in a fresh process, and the growth of its peak memory. Without
# the main window each question is answered before Submit-AIExchange returns.
param([string]$BaseUrl, [string]$Kind, [string]$Out)
$ErrorActionPreference = 'Stop'
. (Join-Path (Split-Path -Parent $PSScriptRoot) 'app/Load-App.ps1')
function Write-NorvaneLog { param($Message) }
$script:Said = New-Object System.Collections.ArrayList
function Say { param($msg) [void]$script:Said.Add([string]$msg) }
function New-ReplyBubble { param([string]$Text, $StopTag) [pscustomobject]@{ Text = $Text; Frame = $null } }
function Set-ReplyBubbleText { param($Bubble, [string]$Text) $Bubble.Text = $Text }
function Complete-ReplyBubble { param($Bubble) }
function Remove-ChatBubble { param($Bubble) }
function Speak-Response { param($text) }
$script:DataFolder = Join-Path ([IO.Path]::GetTempPath()) ('norvane-replies-' + [guid]::NewGuid().ToString('N'))

$process = [Diagnostics.Process]::GetCurrentProcess()
$cfg = New-AIConfigRecord -provider 'ollama' -baseUrl $BaseUrl -model 'llama3.1:latest'
if ($Kind -eq 'api') { $cfg = New-AIConfigRecord -provider 'openai' -baseUrl ($BaseUrl + '/v1') -apiKeyEncrypted (Protect-AIKey 'sk-test-key') }
# A small exchange first, so the runspace, the parser and the client are all loaded.
$job = Submit-AIExchange 'Salut' $cfg 'say' ''
$process.Refresh()
$before = $process.PeakWorkingSet64

$job = Submit-AIExchange 'Vas-y' $cfg 'say' ''
$process.Refresh()
$record = @{
    grownMB  = [Math]::Round(($process.PeakWorkingSet64 - $before) / 1MB, 1)
    shown    = $job.ShownText.Length
    said     = @($script:Said)
    history  = @($script:ChatHistory | ForEach-Object { $_.content.Length })
}
[IO.File]::WriteAllText($Out, (ConvertTo-Json -InputObject $record -Depth 3))
