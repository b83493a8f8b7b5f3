# One phase of the organizer benchmark in its own process, so that the peak
# memory measured around it belongs to that phase alone.
#   sort: Organize-Folder on -Folder, the confirmation answered yes
#   undo: Undo-Organize on the journal the sort left in -DataDir
#   idle: only loads the app (what a phase costs before it does anything)
# The phases take the window's road: the moves run on the organizer's thread
# while this one polls, as the window's timer does (here every 2 ms).
# The time is the wait a user has after the fixed steps: from the end of the
# action animation (0.9 s, during which, like the reading of the question
# before a sort, the organizer's thread gets ready) to the last bubble said.
# After the app's phase, in the same process and on the same files, its floor:
# the phase's moves undone untimed, then made again by a bare loop of
# [IO.File]::Move over paths worked out beforehand, so the folder ends as the
# app left it. The app goes first, as it runs for the user.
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

# The chat and the log are recorded; the timers are this script's loop.
$script:Said = New-Object 'System.Collections.Generic.List[string]'
$script:Confirms = New-Object 'System.Collections.Generic.List[string]'
$script:LogLines = New-Object 'System.Collections.Generic.List[string]'
function Say { param($msg) $script:Said.Add([string]$msg); return [pscustomobject]@{ Text = [string]$msg; Parent = $null } }
function SayUser { param($msg) return [pscustomobject]@{ Text = [string]$msg } }
function Ask { param($msg, $defaut) return $null }
function Write-NorvaneLog { param($Message) $script:LogLines.Add([string]$Message) }
function Start-OrganizerTimer { }
function Start-OrganizerWarmupTimer { }
function Show-ActionProgress { param($Total) }
function Set-ActionProgress { param($Done, $Total) }
# The thread's readying goes on for at most that long, as the window's timer would step it.
function Wait-Readying {
    param([int]$Milliseconds)
    $clock = [Diagnostics.Stopwatch]::StartNew()
    while ($clock.ElapsedMilliseconds -lt $Milliseconds -and (Step-OrganizerWarmup)) { Start-Sleep -Milliseconds 1 }
}
# A second to read the question; then the animation's 0.9 s, after which the wait is timed.
function Confirm { param($msg) $script:Confirms.Add([string]$msg); Wait-Readying 1000; return $true }
function Show-ActionAnimation { param($Kind, $Title) Wait-Readying 900; $script:Watch = [Diagnostics.Stopwatch]::StartNew() }

$script:Downloads = $Folder
$script:DataFolder = $DataDir
$script:Journal = Join-Path $DataDir 'journal.json'
$script:MainWindowLive = $true
# The outcome's bubbles in one step: a stand-in bubble costs nothing, and this
# loop's steps are not the window's (which says them one after the other).
$script:OrganizerBubblesPerTick = 1000

# VmHWM: this process's peak resident set, in kB.
function Get-PeakKb {
    foreach ($line in [IO.File]::ReadAllLines('/proc/self/status')) {
        if ($line -match '^VmHWM:\s+(\d+)\s+kB') { return [long]$Matches[1] }
    }
    return 0
}

# The moves of the journal, from -> to as the sort made them.
function Read-JournalPairs {
    $from = New-Object 'System.Collections.Generic.List[string]'
    $to = New-Object 'System.Collections.Generic.List[string]'
    if ([IO.File]::Exists($script:Journal)) {
        foreach ($m in ([IO.File]::ReadAllText($script:Journal) | ConvertFrom-Json).moves) { $from.Add($m.de); $to.Add($m.vers) }
    }
    return @{ From = $from.ToArray(); To = $to.ToArray() }
}

# The undo deletes its journal: a copy keeps the moves for the floor.
$kept = Join-Path $DataDir 'journal-floor.json'
if ($Phase -eq 'undo') { [IO.File]::Copy($script:Journal, $kept, $true) }
$script:Watch = $null
$call = [Diagnostics.Stopwatch]::StartNew()
switch ($Phase) {
    'sort' { Organize-Folder $Folder }
    'undo' { Undo-Organize }
    'idle' { }
}
while (Step-OrganizerWork) { Start-Sleep -Milliseconds 2 }
$ms = 0
if ($null -ne $script:Watch) { $script:Watch.Stop(); $ms = $script:Watch.Elapsed.TotalMilliseconds }
$call.Stop()
# The app's peak, before the floor's own lists.
$peakKb = Get-PeakKb

$floorMs = $null
$floorMoves = 0
if ($Phase -ne 'idle') {
    if ($Phase -eq 'sort') {
        $pairs = Read-JournalPairs
        $src = $pairs.From; $dst = $pairs.To
    } else {
        $script:Journal = $kept
        $pairs = Read-JournalPairs
        [IO.File]::Delete($kept)
        $src = $pairs.To; $dst = $pairs.From
    }
    for ($i = $src.Length - 1; $i -ge 0; $i--) { [IO.File]::Move($dst[$i], $src[$i]) }
    $floor = [Diagnostics.Stopwatch]::StartNew()
    for ($i = 0; $i -lt $src.Length; $i++) { [IO.File]::Move($src[$i], $dst[$i]) }
    $floor.Stop()
    $floorMs = $floor.Elapsed.TotalMilliseconds
    $floorMoves = $src.Length
}

$summary = if ($script:Said.Count -gt 0) { $script:Said[$script:Said.Count - 1] } else { '' }
$record = [ordered]@{
    phase    = $Phase
    ms       = $ms
    callMs   = $call.Elapsed.TotalMilliseconds
    floorMs  = $floorMs
    moves    = $floorMoves
    bubbles  = $script:Said.Count
    confirms = $script:Confirms.Count
    logLines = $script:LogLines.Count
    summary  = $summary
    peakKb   = $peakKb
}
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
