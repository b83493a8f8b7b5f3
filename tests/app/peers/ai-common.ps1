# Shared set-up of the AI tests: loads the app, then records log lines, chat
# bubbles, reply bubbles and spoken replies instead of showing them. Dot-source it in
# BeforeAll. Without the main window a question is answered before Submit-AIExchange
# returns; a test that sets $script:MainWindowLive steps the questions itself.
$testsApp = Split-Path -Parent $PSScriptRoot
. (Join-Path $testsApp 'Load-App.ps1')
. (Join-Path $PSScriptRoot 'ai-peer.ps1')

$script:LogLines = New-Object System.Collections.ArrayList
$script:Said = New-Object System.Collections.ArrayList
function Write-NorvaneLog { param($message) [void]$script:LogLines.Add([string]$message) }
function Say { param($text) [void]$script:Said.Add([string]$text) }
function Get-Brush { param($color) "brush:$color" }

# The reply bubble is WPF; here it records every text it is given.
$script:Bubbles = New-Object System.Collections.ArrayList
function New-ReplyBubble {
    param([string]$Text, [int]$Id)
    $bubble = [pscustomobject]@{ Id = $Id; Texts = (New-Object System.Collections.ArrayList); Completed = $false; Removed = $false; Frame = $null }
    $bubble.Frame = $bubble
    [void]$bubble.Texts.Add($Text)
    [void]$script:Bubbles.Add($bubble)
    return $bubble
}
function Set-ReplyBubbleText { param($Bubble, [string]$Text) [void]$Bubble.Texts.Add($Text) }
function Complete-ReplyBubble { param($Bubble) $Bubble.Completed = $true }
function Remove-ChatBubble { param($Bubble) $Bubble.Removed = $true }
$script:Spoken = New-Object System.Collections.ArrayList
function Speak-Response { param($text) [void]$script:Spoken.Add([string]$text) }

# What the AI settings window's timer does, until the Tester's test has its status line.
function Wait-AITest {
    param($Test)
    for ($i = 0; $i -lt 2000; $i++) {
        $text = Step-AITest $Test
        if ($text) { return $text }
        Start-Sleep -Milliseconds 15
    }
    throw 'the test did not end'
}

$script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-ai-' + [guid]::NewGuid().ToString('N'))
[void][IO.Directory]::CreateDirectory($script:TempRoot)

function Use-FreshDataDir {
    Reset-AppState
    $script:MainWindowLive = $false
    $script:DataFolder = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
    $script:LogLines.Clear()
    $script:Said.Clear()
    $script:Bubbles.Clear()
    $script:Spoken.Clear()
}

# A text as it reads once JSON escapes and URL encoding are undone: a key echoed in
# any of those forms shows up as typed.
function ConvertFrom-EchoForms {
    param([string]$Text)
    $text = [regex]::Replace([string]$Text, '\\u([0-9a-fA-F]{4})', { param($m) [string][char][Convert]::ToInt32($m.Groups[1].Value, 16) })
    return [Uri]::UnescapeDataString($text.Replace('\/', '/'))
}
# The key in the forms a server may echo it.
function Get-KeyEchoForms {
    param([string]$Key)
    $chars = $Key.ToCharArray()
    [ordered]@{
        'as typed' = $Key
        'JSON-escaped, lower hex' = (@($chars | ForEach-Object { '\u{0:x4}' -f [int]$_ }) -join '')
        'JSON-escaped, upper hex' = (@($chars | ForEach-Object { '\u{0:X4}' -f [int]$_ }) -join '')
        'JSON-escaped dashes only' = $Key.Replace('-', '\u002d')
        'URL-encoded' = (@($chars | ForEach-Object { '%{0:X2}' -f [int]$_ }) -join '')
        'mixed' = (@(for ($i = 0; $i -lt $chars.Count; $i++) { if ($i % 3 -eq 0) { '\u{0:X4}' -f [int]$chars[$i] } elseif ($i % 3 -eq 1) { '%{0:x2}' -f [int]$chars[$i] } else { [string]$chars[$i] } }) -join '')
    }
}

function Remove-AITestData {
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}
