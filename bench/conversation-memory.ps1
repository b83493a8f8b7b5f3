# Memory of the app across a long conversation, in the real main window with the
# real WPF: the app's definitions loaded as the tests load them, the main window
# built and shown as the start-up does, then requests for the built-in replies
# through Run-Command (each one a user bubble and a reply bubble), the
# dispatcher pumped after each, as the window's own loop would. At each mark the
# animations are let finish, the garbage collected, and the process's memory
# read. Run by bench/conversation-memory.py under Wine; writes one JSON record.
param(
    [Parameter(Mandatory)][string]$Out,
    [int[]]$Marks = @(0, 500, 1000, 2000, 4000)
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
$appRoot = Join-Path $root 'app'
foreach ($name in Get-Content -LiteralPath (Join-Path $appRoot 'order.txt')) {
    if ($name -like '*.ps1' -and $name -ne 'startup.ps1') { . (Join-Path $appRoot $name) }
}

Add-Type -AssemblyName PresentationFramework
Add-Type -AssemblyName PresentationCore
Add-Type -AssemblyName WindowsBase
Add-Type -AssemblyName System.Windows.Forms
Add-Type -AssemblyName System.Drawing

Set-NorvaneFolders
if (-not [IO.Directory]::Exists($script:DataFolder)) { [void][IO.Directory]::CreateDirectory($script:DataFolder) }
New-MainWindow
Initialize-MainWindowActions
Apply-SavedTheme
Set-Greeting 'Camille'
$script:MainWindow.Show()

$dispatcher = $script:MainWindow.Dispatcher
# Runs what is queued down to the idle priority: layout, render, animation ticks.
function Invoke-Pump {
    $dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::ApplicationIdle)
}
# Long enough for every bubble's fade-in (240 ms) to end and free its clock.
function Invoke-Settle {
    $until = [DateTime]::UtcNow.AddMilliseconds(800)
    while ([DateTime]::UtcNow -lt $until) { Invoke-Pump; [Threading.Thread]::Sleep(20) }
}

$started = [Diagnostics.Stopwatch]::StartNew()
function Get-Mark {
    Invoke-Settle
    [GC]::Collect()
    [GC]::WaitForPendingFinalizers()
    [GC]::Collect()
    $p = [Diagnostics.Process]::GetCurrentProcess()
    $p.Refresh()
    $mark = [ordered]@{
        bubbles      = Get-ChatBubbleCount
        # Wine reports 0 here; Windows gives the private bytes.
        privateBytes = $p.PrivateMemorySize64
        workingSet   = $p.WorkingSet64
        gcHeapBytes  = [GC]::GetTotalMemory($false)
        seconds      = [Math]::Round($started.Elapsed.TotalSeconds, 1)
    }
    Write-Host ('bubbles {0}: private {1:0.0} MB, working set {2:0.0} MB, GC heap {3:0.0} MB, {4} s' -f $mark.bubbles,
        ($mark.privateBytes / 1MB), ($mark.workingSet / 1MB), ($mark.gcHeapBytes / 1MB), $mark.seconds)
    return $mark
}

# Built-in replies only: nothing here acts on the PC, opens a window or asks.
$requests = @('quelle heure est-il', 'raconte une blague', 'combien font 45 x 12', 'bonjour', 'merci beaucoup',
    'ça va ?', 'on est quel jour ?', 'raconte-moi une blague')
$taken = New-Object System.Collections.ArrayList
$replies = [ordered]@{}
$i = 0
foreach ($target in ($Marks | Sort-Object)) {
    while ((Get-ChatBubbleCount) -lt $target) {
        $text = $requests[$i % $requests.Count]
        $before = Get-ChatBubbleCount
        Run-Command $text
        Invoke-Pump
        if (-not $replies.Contains($text)) {
            # The bubbles just added are the last ones laid out (older ones are let go).
            $added = @($script:MainControls.ChatPanel.Children) | Select-Object -Last ((Get-ChatBubbleCount) - $before)
            $replies[$text] = @($added | ForEach-Object { [string]$_.Child.Children[$_.Child.Children.Count - 1].Text })
        }
        $i++
    }
    [void]$taken.Add((Get-Mark))
}

$record = [ordered]@{
    requests   = $i
    replies    = $replies
    marks      = $taken.ToArray()
    powershell = $PSVersionTable.PSVersion.ToString()
    os         = [Environment]::OSVersion.VersionString
}
$script:MainWindow.Close()
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json -Depth 5), (New-Object System.Text.UTF8Encoding($false)))
