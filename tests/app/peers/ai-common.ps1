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

function Remove-AITestData {
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}
