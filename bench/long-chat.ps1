# A long chat in the real main window with the real WPF: requests for the built-in
# replies through Run-Command (a user bubble and a reply each) up to 10,000 bubbles,
# the dispatcher pumped after each as the window's own loop would. Each request is
# timed (its two bubbles, laid out and drawn); at each mark the fade-ins are let
# finish, the garbage collected and the working set read. At the end the chat is
# scrolled to its top, which brings older bubbles back, and the theme is switched.
# Run by bench/long-chat.py under Wine; writes one JSON record.
param(
    [Parameter(Mandatory)][string]$Out,
    # Bubble counts, comma-separated (an array does not pass through -File).
    [string]$Marks = '100,1000,2000,4000,6000,8000,10000'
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
$script:MainWindow.Show()

$dispatcher = $script:MainWindow.Dispatcher
function Invoke-Pump { $dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::ApplicationIdle) }
function Invoke-Settle {
    $until = [DateTime]::UtcNow.AddMilliseconds(800)
    while ([DateTime]::UtcNow -lt $until) { Invoke-Pump; [Threading.Thread]::Sleep(20) }
}
# Every bubble of the chat; the chat before the long-chat work had them all laid out.
function Get-Bubbles {
    if (Get-Command Get-ChatBubbleCount -ErrorAction SilentlyContinue) { return (Get-ChatBubbleCount) }
    return $script:MainControls.ChatPanel.Children.Count
}

$requests = @('quelle heure est-il', 'raconte une blague', 'combien font 45 x 12', 'bonjour', 'merci beaucoup',
    'ça va ?', 'on est quel jour ?', 'raconte-moi une blague')
$taken = New-Object System.Collections.ArrayList
$clock = New-Object Diagnostics.Stopwatch
$segment = New-Object System.Collections.Generic.List[double]
$started = [Diagnostics.Stopwatch]::StartNew()
$i = 0
$from = 0
foreach ($target in ($Marks.Split(',') | ForEach-Object { [int]$_ } | Sort-Object)) {
    $segment.Clear()
    while ((Get-Bubbles) -lt $target) {
        $before = Get-Bubbles
        $clock.Restart()
        Run-Command $requests[$i % $requests.Count]
        Invoke-Pump
        $clock.Stop()
        $added = [Math]::Max(1, (Get-Bubbles) - $before)
        $segment.Add($clock.Elapsed.TotalMilliseconds / $added)
        $i++
    }
    $sorted = @($segment | Sort-Object)
    Invoke-Settle
    [GC]::Collect(); [GC]::WaitForPendingFinalizers(); [GC]::Collect()
    $p = [Diagnostics.Process]::GetCurrentProcess()
    $p.Refresh()
    $mark = [ordered]@{
        bubbles       = Get-Bubbles
        from          = $from
        laidOut       = $script:MainControls.ChatPanel.Children.Count
        msPerBubble   = [Math]::Round((($segment | Measure-Object -Average).Average), 2)
        medianMs      = [Math]::Round($sorted[[int]($sorted.Count / 2)], 2)
        workingSet    = $p.WorkingSet64
        gcHeapBytes   = [GC]::GetTotalMemory($false)
        seconds       = [Math]::Round($started.Elapsed.TotalSeconds, 1)
    }
    Write-Host ('bubbles {0} (from {1}): {2:0.00} ms a bubble (median {3:0.00}), working set {4:0.0} MB, GC heap {5:0.0} MB, {6} laid out, {7} s' -f $mark.bubbles,
        $from, $mark.msPerBubble, $mark.medianMs, ($mark.workingSet / 1MB), ($mark.gcHeapBytes / 1MB), $mark.laidOut, $mark.seconds)
    [void]$taken.Add($mark)
    $from = $mark.bubbles
}

# Older bubbles come back when the chat is scrolled to its top; the count stays.
$checks = [ordered]@{}
$total = Get-Bubbles
$laid = $script:MainControls.ChatPanel.Children.Count
$script:MainControls.ChatScroll.ScrollToVerticalOffset(200)
Invoke-Settle
$script:MainControls.ChatScroll.ScrollToTop()
Invoke-Settle
$checks.scrolledBack = ($script:MainControls.ChatPanel.Children.Count - $laid)
$checks.countKept = ((Get-Bubbles) -eq $total)
$checks.viewKept = ($script:MainControls.ChatScroll.VerticalOffset -gt 0)
Set-ThemeFlag (-not $script:Dark)
Apply-ThemeColors
$null = Say 'Thème changé. Les anciennes bulles gardent leurs couleurs.'
Invoke-Settle
$checks.afterTheme = Get-Bubbles

$record = [ordered]@{
    requests   = $i
    marks      = $taken.ToArray()
    checks     = $checks
    powershell = $PSVersionTable.PSVersion.ToString()
}
$script:MainWindow.Close()
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json -Depth 5), (New-Object System.Text.UTF8Encoding($false)))
