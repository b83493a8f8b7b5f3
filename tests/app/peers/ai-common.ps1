# Shared set-up of the AI tests: loads the app, then records log lines and chat
# bubbles instead of writing them. Dot-source it in BeforeAll.
$testsApp = Split-Path -Parent $PSScriptRoot
. (Join-Path $testsApp 'Load-App.ps1')
. (Join-Path $PSScriptRoot 'ai-peer.ps1')

$script:LogLines = New-Object System.Collections.ArrayList
$script:Said = New-Object System.Collections.ArrayList
function Write-NorvaneLog { param($message) [void]$script:LogLines.Add([string]$message) }
function Say { param($text) [void]$script:Said.Add([string]$text) }
function Get-Brush { param($color) "brush:$color" }

$script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-ai-' + [guid]::NewGuid().ToString('N'))
[void][IO.Directory]::CreateDirectory($script:TempRoot)

function Use-FreshDataDir {
    Reset-AppState
    $script:JournalDir = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
    $script:LogLines.Clear()
    $script:Said.Clear()
}

function Remove-AITestData {
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}
