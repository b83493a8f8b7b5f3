# One phase of the organizer benchmark in its own process, so that the peak
# memory measured around it belongs to that phase alone.
#   sort: Organize-Folder on -Folder, the confirmation answered yes
#   undo: Undo-Organize on the journal the sort left in -DataDir
#   idle: only loads the app (what a phase costs before it does anything)
# Writes one JSON record of what it measured to -Out.
param(
    [Parameter(Mandatory)][ValidateSet('sort', 'undo', 'idle')][string]$Phase,
    [Parameter(Mandatory)][string]$Folder,
    [Parameter(Mandatory)][string]$DataDir,
    [Parameter(Mandatory)][string]$Out
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
. (Join-Path $root 'tests/app/Load-App.ps1')

# The chat and the log are recorded; the animation would only wait.
$script:Said = New-Object 'System.Collections.Generic.List[string]'
$script:Confirms = New-Object 'System.Collections.Generic.List[string]'
$script:LogLines = New-Object 'System.Collections.Generic.List[string]'
function Say { param($msg) $script:Said.Add([string]$msg); return [pscustomobject]@{ Text = [string]$msg; Parent = $null } }
function SayUser { param($msg) return [pscustomobject]@{ Text = [string]$msg } }
function Confirm { param($msg) $script:Confirms.Add([string]$msg); return $true }
function Ask { param($msg, $defaut) return $null }
function Show-ActionAnimation { param($Kind, $Title) }
function Write-NorvaneLog { param($Message) $script:LogLines.Add([string]$Message) }

$script:Downloads = $Folder
$script:DataFolder = $DataDir
$script:Journal = Join-Path $DataDir 'journal.json'

$watch = [Diagnostics.Stopwatch]::StartNew()
switch ($Phase) {
    'sort' { Organize-Folder $Folder }
    'undo' { Undo-Organize }
    'idle' { }
}
$watch.Stop()

# VmHWM: this process's peak resident set, in kB.
$peakKb = 0
foreach ($line in [IO.File]::ReadAllLines('/proc/self/status')) {
    if ($line -match '^VmHWM:\s+(\d+)\s+kB') { $peakKb = [long]$Matches[1] }
}
$summary = if ($script:Said.Count -gt 0) { $script:Said[$script:Said.Count - 1] } else { '' }
$record = [ordered]@{
    phase    = $Phase
    ms       = $watch.Elapsed.TotalMilliseconds
    bubbles  = $script:Said.Count
    confirms = $script:Confirms.Count
    logLines = $script:LogLines.Count
    summary  = $summary
    peakKb   = $peakKb
}
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
