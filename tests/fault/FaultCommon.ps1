# Shared set-up of the fault tests; dot-source it in BeforeAll right after
# loading the app. Records log lines and chat bubbles, gives each test its own
# home (Downloads, Desktop, Pictures, data folder) under one temporary root.

$script:FaultRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-fault-' + [guid]::NewGuid().ToString('N'))
[void][IO.Directory]::CreateDirectory($script:FaultRoot)

$script:LogLines = New-Object 'System.Collections.Generic.List[string]'
$script:Said = New-Object 'System.Collections.Generic.List[string]'
$script:Confirms = New-Object 'System.Collections.Generic.List[string]'
$script:ConfirmAnswer = $true

function Write-NorvaneLog { param($Message) $script:LogLines.Add([string]$Message) }
function Say { param($msg) $script:Said.Add([string]$msg); return [pscustomobject]@{ Text = [string]$msg; Parent = $null } }
function SayUser { param($msg) return [pscustomobject]@{ Text = [string]$msg } }
function Confirm { param($msg) $script:Confirms.Add([string]$msg); return $script:ConfirmAnswer }
function Ask { param($msg, $defaut) return $null }
function Show-ActionAnimation { param($Kind, $Title) }
function Update-ChatLayout { }

# A fresh home with empty caches; returns its folder.
function New-FaultHome {
    $home_ = Join-Path $script:FaultRoot ([guid]::NewGuid().ToString('N'))
    foreach ($d in 'Downloads', 'Desktop', 'Pictures', 'Documents', 'Ostrelle') {
        [void][IO.Directory]::CreateDirectory((Join-Path $home_ $d))
    }
    Reset-AppState
    $script:Downloads = Join-Path $home_ 'Downloads'
    $script:Desktop = Join-Path $home_ 'Desktop'
    $script:Pictures = Join-Path $home_ 'Pictures'
    $script:DataFolder = Join-Path $home_ 'Ostrelle'
    $script:Journal = Join-Path $script:DataFolder 'journal.json'
    $script:LogLines.Clear()
    $script:Said.Clear()
    $script:Confirms.Clear()
    $script:ConfirmAnswer = $true
    return $home_
}

function Remove-FaultRoot {
    if ($script:FaultRoot -and [IO.Directory]::Exists($script:FaultRoot)) {
        Remove-Item -LiteralPath $script:FaultRoot -Recurse -Force -ErrorAction SilentlyContinue
    }
}

# Relative path -> SHA-256 of every file under a folder (hidden ones too).
function Get-TreeHashes {
    param([string]$Folder)
    $map = [ordered]@{}
    $sha = [Security.Cryptography.SHA256]::Create()
    try {
        foreach ($f in @(Get-ChildItem -LiteralPath $Folder -Recurse -Force -File | Sort-Object FullName)) {
            $rel = $f.FullName.Substring($Folder.Length + 1).Replace('\', '/')
            $map[$rel] = [BitConverter]::ToString($sha.ComputeHash([IO.File]::ReadAllBytes($f.FullName)))
        }
    } finally { $sha.Dispose() }
    return $map
}
