# Prints the benchmark tables from the records bench/run left in -Results:
# the details of each section, then one table of every figure against its
# target. A section that did not run shows as "not measured" with its reason.
# With -Readme, the table of targets also replaces the one between the bench
# markers of README.md (a full run only: a partial one would blank the rest).
param(
    [Parameter(Mandatory)][string]$Results,
    [Parameter(Mandatory)][string]$Root,
    [switch]$Readme
)
$ErrorActionPreference = 'Stop'
$inv = [Globalization.CultureInfo]::InvariantCulture

function Read-Record { param([string]$Name) Get-Content -LiteralPath (Join-Path $Results $Name) -Raw | ConvertFrom-Json }
function Test-Record { param([string]$Name) Test-Path -LiteralPath (Join-Path $Results $Name) }
function Get-Median {
    param([double[]]$Values)
    $s = @($Values | Sort-Object)
    if ($s.Count -eq 0) { return [double]::NaN }
    if ($s.Count % 2) { return $s[($s.Count - 1) / 2] }
    return ($s[$s.Count / 2 - 1] + $s[$s.Count / 2]) / 2
}
function Format-Ms {
    param([double]$Ms)
    if ([Math]::Abs($Ms) -ge 1000) { return ($Ms / 1000).ToString('0.000', $inv) + ' s' }
    if ([Math]::Abs($Ms) -ge 10) { return $Ms.ToString('0.0', $inv) + ' ms' }
    if ([Math]::Abs($Ms) -lt 0.1) { return ($Ms * 1000).ToString('0.0', $inv) + ' us' }
    return $Ms.ToString('0.00', $inv) + ' ms'
}
function Format-Times { param([double]$X) $X.ToString('0.00', $inv) + 'x' }
# A figure over its rounds: the median, then the smallest and largest round.
function Format-Spread {
    param([double[]]$Values, [scriptblock]$Format = { param($v) Format-Ms $v })
    $v = @($Values | Sort-Object)
    if ($v.Count -eq 0) { return 'n/a' }
    return (& $Format (Get-Median $v)) + ' (' + (& $Format $v[0]) + ' - ' + (& $Format $v[$v.Count - 1]) + ', ' + $v.Count + ' rounds)'
}
function Format-Int { param([double]$N) $N.ToString('#,0', $inv) }
function Format-Mb { param([double]$Kb) ($Kb / 1024).ToString('0.0', $inv) + ' MiB' }
function Read-Rss { param([string]$Tag) [double](Get-Content -LiteralPath (Join-Path $Results "$Tag.rss") | Select-Object -Last 1) }

function Write-Table {
    param([string]$Title, [string[]]$Head, $Rows)
    $n = $Head.Count
    $widths = 0..($n - 1) | ForEach-Object { $i = $_; (@($Head[$i]) + @($Rows | ForEach-Object { [string]$_[$i] }) | Measure-Object -Property Length -Maximum).Maximum }
    $line = { param($Cells) ((0..($n - 1) | ForEach-Object { ([string]$Cells[$_]).PadRight($widths[$_]) }) -join '  ').TrimEnd() }
    ''
    $Title
    & $line $Head
    & $line ($widths | ForEach-Object { '-' * $_ })
    foreach ($r in $Rows) { & $line $r }
}

$targets = New-Object System.Collections.ArrayList
function Add-Target {
    param([string]$Figure, [string]$Now, [string]$Target, $Met)
    $word = if ($null -eq $Met) { 'not measured' } elseif ($Met) { 'met' } else { 'NOT met' }
    [void]$targets.Add(@($Figure, $Now, $Target, $word))
}

# ---------------------------------------------------------------- launcher
$rows = New-Object System.Collections.ArrayList
if (Test-Record 'launcher.json') {
    $l = Read-Record 'launcher.json'
    $nv = @($l.norvaneUs | ForEach-Object { $_ / 1000.0 })
    $mn = @($l.minimalUs | ForEach-Object { $_ / 1000.0 })
    $pairs = @(for ($i = 0; $i -lt [Math]::Min($nv.Count, $mn.Count); $i++) { $nv[$i] / $mn[$i] })
    $ratio = Get-Median $pairs
    $sz = Read-Record 'sizes.json'
    [void]$rows.Add(@("Norvane.exe, start to end ($($nv.Count) runs)", (Format-Ms (Get-Median $nv)), ('min ' + (Format-Ms ($nv | Measure-Object -Minimum).Minimum))))
    [void]$rows.Add(@('minimal launcher, same work', (Format-Ms (Get-Median $mn)), ('min ' + (Format-Ms ($mn | Measure-Object -Minimum).Minimum))))
    [void]$rows.Add(@('ratio, median of the runs in turn', (Format-Times $ratio), ''))
    [void]$rows.Add(@('exe size', ((Format-Int $sz.norvaneBytes) + ' B'), ((Format-Int $sz.minimalBytes) + ' B minimal (raw assets, no size flags)')))
    Write-Table 'Launcher under Wine: the child ends at once; both write the same log lines, script and icon and show the quick-exit box' @('Measure', 'Median', 'Note') $rows
    # 400 KB for the launcher, its script and icon; the libraries it carries on top, compressed.
    $libraries = 0
    if ($null -ne $sz.libraryBytes) { $libraries = [long]$sz.libraryBytes }
    $sizeLimit = 409600 + $libraries
    Add-Target 'Norvane.exe size' ((Format-Int $sz.norvaneBytes) + ' B') ('<= 400 KB + the carried libraries compressed (' + (Format-Int $libraries) + ' B) = ' + (Format-Int $sizeLimit) + ' B') ($sz.norvaneBytes -le $sizeLimit)
    Add-Target 'assets written by Norvane.exe, byte for byte' ($(if ($sz.assetsIdentical) { 'identical' } else { 'DIFFERENT' })) 'identical' ([bool]$sz.assetsIdentical)
    Add-Target 'launcher overhead, child that exits at once' (Format-Times $ratio) '<= 1.10x the minimal launcher' ($ratio -le 1.10)
} else {
    Add-Target 'Norvane.exe size' 'not measured: launcher section not run' '<= 400 KB' $null
    Add-Target 'launcher overhead, child that exits at once' 'not measured: launcher section not run' '<= 1.10x' $null
}

# ---------------------------------------------------------------- app script load
$script = Join-Path $Root 'launcher/assets/Ostrelle.ps1'
if (Test-Record 'load.json') {
    $rows = New-Object System.Collections.ArrayList
    $ld = (Read-Record 'load.json').results
    $none = ($ld | Where-Object command -EQ 'none').median * 1000
    $parse = ($ld | Where-Object command -EQ 'parse').median * 1000
    $define = ($ld | Where-Object command -EQ 'define').median * 1000
    $inproc = @(Get-ChildItem -LiteralPath $Results -Filter 'load-inproc-*.json' | ForEach-Object { Get-Content -LiteralPath $_.FullName -Raw | ConvertFrom-Json })
    $parseMs = Get-Median @($inproc | ForEach-Object parseMs)
    $totalMs = Get-Median @($inproc | ForEach-Object totalMs)
    [void]$rows.Add(@("pwsh process: start, then every step below ($(Format-Int $inproc[0].bytes) B, $($inproc[0].functions) functions)", (Format-Ms $define), ((Format-Ms $none) + ' for pwsh alone')))
    [void]$rows.Add(@('  of which parse (process minus pwsh alone)', ('+' + (Format-Ms ($parse - $none))), ''))
    [void]$rows.Add(@("in process, before the splash: parse / parse and define ($($inproc.Count) runs)", ((Format-Ms $parseMs) + ' / ' + (Format-Ms $totalMs)), 'the whole file parsed, the sources outside the later block defined'))
    $warm = Get-Median @($inproc | ForEach-Object warmMs)
    [void]$rows.Add(@('  the same a third time in the process (first-use costs paid)', (Format-Ms $warm), 'what the text itself costs'))
    $laterMs = Get-Median @($inproc | ForEach-Object laterMs)
    [void]$rows.Add(@('later block: read, parsed and defined', (Format-Ms $laterMs), 'parsed while the splash shows, defined after it'))
    Write-Table 'App script load (pwsh 7 on this machine)' @('Measure', 'Median', 'Note') $rows
    Add-Target 'app script parsed and defined, in process, before the splash' ((Format-Ms $totalMs) + ' (third time in the process: ' + (Format-Ms $warm) + '; later block behind the splash: ' + (Format-Ms $laterMs) + ')') '<= 150 ms' ($totalMs -le 150)
} else {
    Add-Target 'app script parsed and defined, in process, before the splash' 'not measured: load section not run' '<= 150 ms' $null
}

# The start-up compiles nothing: no C# handed to Add-Type anywhere in the
# joined script (a compile runs csc.exe on Windows PowerShell).
$compiles = @(Select-String -LiteralPath $script -Pattern 'Add-Type\b.*-(TypeDefinition|MemberDefinition)|Add-Type\s+@[''"]|\[Microsoft\.CSharp' | ForEach-Object { "line $($_.LineNumber)" })
Add-Target 'C# compiler at start-up' ($(if ($compiles.Count) { "compiles at $($compiles -join ', ')" } else { 'none (P/Invoke emitted in memory)' })) 'none' ($compiles.Count -eq 0)
if (Test-Record 'appid-emit-1.json') {
    $emit = Get-Median @(Get-ChildItem -LiteralPath $Results -Filter 'appid-emit-*.json' | ForEach-Object { (Get-Content -LiteralPath $_.FullName -Raw | ConvertFrom-Json).ms })
    $compile = Get-Median @(Get-ChildItem -LiteralPath $Results -Filter 'appid-compile-*.json' | ForEach-Object { (Get-Content -LiteralPath $_.FullName -Raw | ConvertFrom-Json).ms })
    Add-Target 'AppUserModelID method defined, fresh process' ((Format-Ms $emit) + ' emitted (Add-Type compile: ' + (Format-Ms $compile) + ')') 'below the compile' ($emit -lt $compile)
}
$startup = $null
if (Test-Record 'startup.json') { $startup = Read-Record 'startup.json' }
if ($startup -and $startup.splashS -and $startup.floorWindowS) {
    $ms = { param($v) @($v | ForEach-Object { [double]$_ * 1000 }) }
    $splash = & $ms $startup.splashS
    $login = & $ms $startup.loginS
    $main = & $ms $startup.mainS
    $floor = & $ms $startup.floorWindowS
    $close = & $ms $startup.floorCloseS
    $splashGap = & $ms $startup.splashGapS
    $loginGap = & $ms $startup.loginGapS
    # A blank screen between two windows is a close delay, counted apart; a negative gap
    # means the next window was on screen before the last one went.
    $blank = @(for ($i = 0; $i -lt $login.Count; $i++) { [Math]::Max(0, $splashGap[$i]) })
    $loginNet = @(for ($i = 0; $i -lt $login.Count; $i++) { $login[$i] - $blank[$i] })
    # The splash's designed time: its storyboard (2000 ms), its fade and the close timer (235 ms).
    $designedMs = 2235
    $rows = New-Object System.Collections.ArrayList
    [void]$rows.Add(@('Norvane.exe started -> splash window', (Format-Spread $splash), ('floor, bare WPF window: ' + (Format-Spread $floor))))
    [void]$rows.Add(@('Norvane.exe started -> login window', (Format-Spread $login), ("splash's designed time: " + (Format-Ms $designedMs))))
    [void]$rows.Add(@('  splash gone -> login shown (blank screen if > 0)', (Format-Spread $splashGap), 'negative: the login was on screen first'))
    [void]$rows.Add(@('guest chosen -> main window', (Format-Spread $main), ("Wine's close delay of a modal window: " + (Format-Spread $close))))
    [void]$rows.Add(@('  login gone -> main shown (blank screen if > 0)', (Format-Spread $loginGap), 'negative: the main window was on screen first'))
    Write-Table 'Start-up of the real app under Wine (PowerShell 7 and WPF for Windows), each round after a round of its floor: the minimal launcher, same PowerShell, bare WPF windows' @('Measure', 'Median (min - max)', 'Floor, same run') $rows
    $loginTarget = (Get-Median $floor) + $designedMs + 500
    Add-Target 'start -> login, real app under Wine (close delays apart)' ((Format-Spread $loginNet) + '; blank screen ' + (Format-Ms (Get-Median $blank))) ('<= floor ' + (Format-Ms (Get-Median $floor)) + ' + splash ' + (Format-Ms $designedMs) + ' + 0.5 s = ' + (Format-Ms $loginTarget)) ((Get-Median $loginNet) -le $loginTarget)
    $mainTarget = (Get-Median $close) + 500
    Add-Target 'guest -> main window, real app under Wine' (Format-Spread $main) ("<= Wine's close delay " + (Format-Ms (Get-Median $close)) + ' + 0.5 s = ' + (Format-Ms $mainTarget)) ((Get-Median $main) -le $mainTarget)
} else {
    $why = if ($startup -and $startup.skipped) { $startup.skipped } elseif ($startup -and $startup.failed) { 'failed: ' + $startup.failed } elseif (Test-Path -LiteralPath (Join-Path $Root 'tools/wine-app')) { 'start-up section not run or failed' } else { 'needs tools/wine-app, not in this tree' }
    Add-Target 'start -> login, real app under Wine (close delays apart)' "not measured: $why" '<= floor + splash + 0.5 s' $null
    Add-Target 'guest -> main window, real app under Wine' "not measured: $why" "<= Wine's close delay + 0.5 s" $null
}
$memory = $null
if (Test-Record 'conversation-memory.json') { $memory = Read-Record 'conversation-memory.json' }
if ($memory -and $memory.marks) {
    $mb = { param([double]$Bytes) ($Bytes / 1MB).ToString('0.0', $inv) + ' MiB' }
    $marks = @($memory.marks)
    # Wine leaves the private bytes at 0: the working set stands in for them there.
    $hasPrivate = @($marks | Where-Object { $_.privateBytes -gt 0 }).Count -eq $marks.Count
    $rows = New-Object System.Collections.ArrayList
    foreach ($m in $marks) {
        $private = if ($hasPrivate) { & $mb $m.privateBytes } else { 'n/a' }
        [void]$rows.Add(@((Format-Int $m.bubbles), $private, (& $mb $m.workingSet), (& $mb $m.gcHeapBytes), (Format-Ms ($m.seconds * 1000))))
    }
    Write-Table "Memory across a long conversation: the real main window under Wine (PowerShell $($memory.powershell), WPF), $(Format-Int $memory.requests) requests for built-in replies through Run-Command; read after the fade-ins and a full collection" @('Bubbles', 'Private', 'Working set', 'GC heap', 'Elapsed') $rows
    if (-not $hasPrivate) { 'Private bytes: Wine reports 0 for them, so the working set is the figure.' }
    if ($marks.Count -ge 3) {
        # What a bubble costs in time as the chat grows: every bubble stays in the panel.
        $step = { param($A, $B) (Format-Ms (($B.seconds - $A.seconds) * 1000 / ($B.bubbles - $A.bubbles))) + ' per bubble from ' + (Format-Int $A.bubbles) + ' to ' + (Format-Int $B.bubbles) }
        'Time: ' + (& $step $marks[0] $marks[1]) + ', ' + (& $step $marks[$marks.Count - 2] $marks[$marks.Count - 1]) + ' (request, bubbles, layout and drawing).'
    }
    $first = $marks[0]
    $last = $marks[$marks.Count - 1]
    # The slope from the second mark on: the first bubbles also pay first-use costs (code compiled, styles built).
    $from = if ($marks.Count -ge 3) { $marks[1] } else { $first }
    $per = { param([string]$Field) & $mb (([double]$last.$Field - [double]$from.$Field) / ($last.bubbles - $from.bubbles) * 1000) }
    $field = if ($hasPrivate) { 'privateBytes' } else { 'workingSet' }
    $word = if ($hasPrivate) { 'private' } else { 'working set (Wine gives no private bytes)' }
    $now = (& $per $field) + ' ' + $word + ' per 1,000 bubbles past ' + (Format-Int $from.bubbles) + ' (GC heap ' + (& $per 'gcHeapBytes') + '); ' +
        (& $mb $last.$field) + ' at ' + (Format-Int $last.bubbles) + ', ' + (& $mb $first.$field) + ' with none'
    # The app's own growth: above the same process with the window open and no bubble.
    # It may grow with every bubble kept in the chat, but not faster as the chat grows.
    $slope = { param($A, $B) ([double]$B.$field - [double]$A.$field) / ($B.bubbles - $A.bubbles) * 1000 }
    $met = $null
    $target = 'per 1,000 bubbles, late <= 1.25x early (needs 4 marks)'
    if ($marks.Count -ge 4) {
        $early = & $slope $marks[1] $marks[2]
        $late = & $slope $marks[$marks.Count - 2] $marks[$marks.Count - 1]
        # A quarter MiB per 1,000 bubbles is below what one reading varies by.
        $met = ($late -le [Math]::Max(1.25 * $early, $early + 256KB))
        $now = (& $mb ([double]$last.$field - [double]$first.$field)) + ' above the idle window at ' + (Format-Int $last.bubbles) + ' bubbles; per 1,000: ' +
            (& $mb $early) + ' from ' + (Format-Int $marks[1].bubbles) + ', ' + (& $mb $late) + ' from ' + (Format-Int $marks[$marks.Count - 2].bubbles) + ' (' + $word + ')'
        $target = 'per 1,000 bubbles, the last stretch <= 1.25x the first past ' + (Format-Int $marks[1].bubbles)
    }
    Add-Target 'memory across a long conversation, real window under Wine' $now $target $met
} else {
    $why = if ($memory -and $memory.skipped) { $memory.skipped } elseif ($memory -and $memory.failed) { 'failed: ' + $memory.failed } else { 'memory section not run or failed' }
    Add-Target 'memory across a long conversation, real window under Wine' "not measured: $why" 'a figure in this table' $null
}

# ---------------------------------------------------------------- long chat
$chat = $null
if (Test-Record 'long-chat.json') { $chat = Read-Record 'long-chat.json' }
if ($chat -and $chat.marks) {
    $mb = { param([double]$Bytes) ($Bytes / 1MB).ToString('0.0', $inv) + ' MiB' }
    $marks = @($chat.marks)
    $rows = foreach ($m in $marks) {
        , @(((Format-Int $m.from) + ' to ' + (Format-Int $m.bubbles)), ([double]$m.msPerBubble).ToString('0.0', $inv) + ' ms',
            ([double]$m.medianMs).ToString('0.0', $inv) + ' ms', (& $mb $m.workingSet), (Format-Int $m.laidOut))
    }
    Write-Table "A long chat: the real main window under Wine (PowerShell $($chat.powershell), WPF), $(Format-Int $chat.requests) requests for built-in replies, each timed with its layout and drawing" @('Bubbles', 'Mean a bubble', 'Median', 'Working set after', 'Laid out') $rows
    'Scrolled to the top: ' + $chat.checks.scrolledBack + ' older bubbles back, count kept: ' + $chat.checks.countKept + ', view kept: ' + $chat.checks.viewKept + '.'
    $first = $marks[0]
    $last = $marks[$marks.Count - 1]
    $ratio = [double]$last.msPerBubble / [double]$first.msPerBubble
    Add-Target 'time to add a bubble, last marks against the first 100, real window under Wine' (([double]$last.msPerBubble).ToString('0.0', $inv) + ' ms against ' +
        ([double]$first.msPerBubble).ToString('0.0', $inv) + ' ms (x' + $ratio.ToString('0.00', $inv) + ')') 'at most x1.5' ($ratio -le 1.5)
    # The slope from the second mark on: the first bubbles also pay first-use costs.
    $from = if ($marks.Count -ge 3) { $marks[1] } else { $first }
    $slope = ([double]$last.workingSet - [double]$from.workingSet) / ($last.bubbles - $from.bubbles) * 1000
    Add-Target 'working set per 1,000 bubbles of a long chat, real window under Wine' ((& $mb $slope) + ' from ' + (Format-Int $from.bubbles) + ' to ' + (Format-Int $last.bubbles)) 'at most 10 MiB' ($slope -le 10MB)
} else {
    $why = if ($chat -and $chat.skipped) { $chat.skipped } elseif ($chat -and $chat.failed) { 'failed: ' + $chat.failed } else { 'longchat section not run or failed' }
    Add-Target 'time to add a bubble, last marks against the first 100, real window under Wine' "not measured: $why" 'at most x1.5' $null
    Add-Target 'working set per 1,000 bubbles of a long chat, real window under Wine' "not measured: $why" 'at most 10 MiB' $null
}

# ---------------------------------------------------------------- window
$window = $null
if (Test-Record 'organizer-window.json') { $window = Read-Record 'organizer-window.json' }
if ($window -and $window.sortS) {
    $sec = { param([double]$S) $S.ToString('0.0', $inv) + ' s' }
    $rows = New-Object System.Collections.ArrayList
    $sorted = $window.files - $window.leftLoose
    [void]$rows.Add(@('Yes -> summary bubble', (& $sec $window.sortS), ((Format-Int $sorted) + ' files in their folders, ' + (Format-Int $window.leftLoose) + ' left loose')))
    [void]$rows.Add(@('  bubbles of the sort', $(if ($window.countBubbleShown) { '30 + one count' } else { 'count bubble NOT seen' }), 'read on screen'))
    [void]$rows.Add(@('then "quelle heure est-il" -> its reply', (& $sec $window.nextReplyS), ((& $sec $window.replyBeforeS) + ' before the sort')))
    [void]$rows.Add(@('then the theme button -> the other theme', (& $sec $window.themeS), ((& $sec $window.themeBeforeS) + ' before the sort')))
    [void]$rows.Add(@('"annule le rangement" -> its summary', (& $sec $window.undoS), ((Format-Int ($window.files - $window.backLoose)) + ' files not back')))
    Write-Table "10,000 files in the real main window under Wine (windows polled every 0.25 s); the moves run on the organizer's thread, the overlay shows their count" @('Step', 'Time', 'Note') $rows
    $usable = $window.countBubbleShown -and $window.leftLoose -eq 0 -and $window.backLoose -eq $window.files
    $shownText = if ($window.countBubbleShown) { '30 file bubbles and a count' } else { 'no count bubble seen' }
    $now = 'sort ' + (& $sec $window.sortS) + ', ' + $shownText + '; then a reply in ' + (& $sec $window.nextReplyS) + ' (' + (& $sec $window.replyBeforeS) + ' before); undo ' + (& $sec $window.undoS)
    Add-Target '10,000 files sorted in the real window under Wine' $now 'usable after: a few dozen bubbles, replies' ([bool]$usable)
    foreach ($phase in 'sort', 'undo') {
        $stall = $window.($phase + 'StallOpenMs')
        if ($null -ne $stall) {
            $detail = (Format-Int $stall) + ' ms (a 10 ms timer of that thread, from the Yes to the last bubble; while the moves ran after the overlay''s animation: ' +
                (Format-Int $window.($phase + 'StallMovingMs')) + ' ms; the overlay''s close, which Wine without a window manager holds up to 2 s, left out: ' + (Format-Int $window.($phase + 'StallMs')) + ' ms with it)'
            Add-Target "10,000 files, $phase in the real window: longest the interface thread was held" $detail '<= 100 ms' ($stall -le 100)
        } else {
            Add-Target "10,000 files, $phase in the real window: longest the interface thread was held" 'not measured: no probe line in the log' '<= 100 ms' $null
        }
    }
    Add-Target '10,000 files sorted in the real window: progress and stop button on the overlay' ('count ' + $(if ($window.progressShown) { 'seen' } else { 'NOT seen' }) + ', button ' + $(if ($window.stopShown) { 'seen' } else { 'NOT seen' })) 'both read on screen' ([bool]($window.progressShown -and $window.stopShown))
} else {
    $why = if ($window -and $window.skipped) { $window.skipped } elseif ($window -and $window.failed) { 'failed: ' + $window.failed } else { 'window section not run or failed' }
    Add-Target '10,000 files sorted in the real window under Wine' "not measured: $why" 'usable after: a few dozen bubbles, replies' $null
}

# ---------------------------------------------------------------- interpreter
$rounds = @(Get-ChildItem -LiteralPath $Results -Filter 'interpreter-*.json' | Sort-Object Name | ForEach-Object { Get-Content -LiteralPath $_.FullName -Raw | ConvertFrom-Json })
if ($rounds.Count) {
    $it = $rounds[0]
    $all = { param([string]$Field) @($rounds | ForEach-Object { [double]$_.$Field }) }
    $rows = New-Object System.Collections.ArrayList
    [void]$rows.Add(@("all requests ($($it.requests) a round, $($it.distinct) in the mix)", (Format-Spread (& $all 'medianMs')), ('floor, one compiled regex over the same texts: ' + (Format-Spread (& $all 'floorMedianMs')))))
    [void]$rows.Add(@('  99th percentile, every request', (Format-Spread (& $all 'p99AllMs')), ('floor ' + (Format-Spread (& $all 'floorP99Ms')))))
    [void]$rows.Add(@('  99th percentile, all but the requests that write files', (Format-Spread (& $all 'p99Ms')), ''))
    if ($it.kinds) {
        foreach ($k in $it.kinds.PSObject.Properties) {
            $name = $k.Name
            $kindMedians = @($rounds | ForEach-Object { [double]$_.kinds.$name.medianMs })
            [void]$rows.Add(@("  $name ($($k.Value.requests) requests)", (Format-Spread $kindMedians), ''))
        }
    }
    if ($it.slowest) {
        # Which requests make the slowest twenty of each round, and how often.
        $seen = [ordered]@{}
        foreach ($r in $rounds) {
            foreach ($t in @($r.slowest)) {
                if (-not $seen.Contains($t.text)) { $seen[$t.text] = [pscustomobject]@{ Text = $t.text; Kind = $t.kind; Count = 0; Max = 0.0 } }
                $seen[$t.text].Count += [int]$t.count
                $seen[$t.text].Max = [Math]::Max($seen[$t.text].Max, [double]$t.maxMs)
            }
        }
        $top = @($seen.Values | Sort-Object Count -Descending | Select-Object -First 6)
        $words = @($top | ForEach-Object { '"' + $_.Text + '" (' + $_.Kind + ') ' + $_.Count + 'x, up to ' + (Format-Ms $_.Max) })
        [void]$rows.Add(@("  slowest 20 of each round, over $($rounds.Count) rounds", ($words -join '; '), ''))
    }
    [void]$rows.Add(@('tables built and requests run dry at start-up, behind the login', (Format-Spread (& $all 'tablesMs')), 'before the user can type, one piece per tick'))
    [void]$rows.Add(@('first request of all, after that', (Format-Spread (& $all 'firstMs')), ('first run of each request: ' + (Format-Spread (& $all 'coldMedianMs')))))
    if ($it.firstByKind) {
        foreach ($k in $it.firstByKind.PSObject.Properties) {
            $name = $k.Name
            $firsts = @($rounds | ForEach-Object { [double]$_.firstByKind.$name })
            [void]$rows.Add(@("  first $name request", (Format-Spread $firsts), ''))
        }
    }
    [void]$rows.Add(@("one pasted text of $(Format-Int $it.pastedChars) characters", (Format-Spread (& $all 'pastedMs')), ''))
    Write-Table 'Interpreter, per request through Run-Command, in the steady state; each round a fresh process' @('Request', 'Median (min - max)', 'Note') $rows
    $median = Get-Median (& $all 'medianMs')
    $first = Get-Median (& $all 'firstMs')
    $p99 = Get-Median (& $all 'p99AllMs')
    $floorMs = Get-Median (& $all 'floorMedianMs')
    Add-Target 'interpreter, median per request' ((Format-Spread (& $all 'medianMs')) + '; floor ' + (Format-Ms $floorMs)) '<= 1 ms' ($median -le 1)
    Add-Target 'interpreter, 99th percentile, file requests included' (Format-Spread (& $all 'p99AllMs')) '<= 5 ms' ($p99 -le 5)
    Add-Target 'first request after start-up' (Format-Spread (& $all 'firstMs')) '<= 5 ms' ($first -le 5)
} else {
    Add-Target 'interpreter, median per request' 'not measured: interpreter section not run' '<= 1 ms' $null
    Add-Target 'first request after start-up' 'not measured: interpreter section not run' '<= 5 ms' $null
}

# ---------------------------------------------------------------- organizer
if (Test-Record 'org-idle.json') {
    $sizes = @(Get-ChildItem -LiteralPath $Results -Filter 'org-app-sort-*.json' | ForEach-Object { [int]($_.BaseName -split '-')[3] } | Sort-Object -Unique)
    $rows = New-Object System.Collections.ArrayList
    $figures = @{}
    # Median with the spread of the rounds.
    $spread = { param([double[]]$V) (Format-Ms (Get-Median $V)) + ' (' + (Format-Ms ($V | Measure-Object -Minimum).Minimum) + '-' + (Format-Ms ($V | Measure-Object -Maximum).Maximum) + ')' }
    foreach ($n in $sizes) {
        $rounds = @(Get-ChildItem -LiteralPath $Results -Filter "org-app-sort-$n-*.json").Count
        foreach ($phase in 'sort', 'undo') {
            $recs = @(1..$rounds | ForEach-Object { Read-Record "org-app-$phase-$n-$_.json" })
            $appMs = @($recs | ForEach-Object { [double]$_.ms })
            $floorMs = @($recs | ForEach-Object { [double]$_.floorMs })
            $shMs = Get-Median @(1..$rounds | ForEach-Object { (Read-Record "org-shell-$phase-$n-$_.json").ms })
            # The app's peak as its phase read it, before the floor's own lists.
            $appKb = Get-Median @($recs | ForEach-Object { [double]$_.peakKb })
            $shKb = Get-Median @(1..$rounds | ForEach-Object { Read-Rss "org-shell-$phase-$n-$_" })
            $ratio = (Get-Median $appMs) / (Get-Median $floorMs)
            $figures["$phase-$n"] = @{ Ratio = $ratio; Kb = $appKb; Rounds = $rounds; App = (& $spread $appMs); Floor = (& $spread $floorMs) }
            [void]$rows.Add(@("$phase $(Format-Int $n) files ($rounds round(s))", (& $spread $appMs), (& $spread $floorMs), (Format-Times $ratio), (Format-Ms $shMs), (Format-Mb $appKb), (Format-Mb $shKb)))
        }
    }
    $idleKb = Read-Rss 'org-idle'
    [void]$rows.Add(@('pwsh with the app loaded, idle', '', '', '', '', (Format-Mb $idleKb), ''))
    Write-Table 'Organizer: the wait after the action animation, moves on the organizer''s thread, against a bare [IO.File]::Move loop over the same files in the same process (median, min-max)' @('Measure', 'App', 'Bare moves', 'Ratio', 'Shell', 'App peak', 'Shell peak') $rows
    $faults = Join-Path $Results 'organizer-faults.txt'
    if (Test-Path -LiteralPath $faults) { 'Check of every round: FAILED: ' + ((Get-Content -LiteralPath $faults | Select-Object -Unique) -join '; ') }
    else { 'Check of every round: the same places as the shell, undo exact.' }

    foreach ($phase in 'sort', 'undo') {
        foreach ($limit in @(@(1000, 2.0), @(10000, 1.3))) {
            $f = $figures["$phase-$($limit[0])"]
            $target = '<= ' + $limit[1].ToString('0.0', $inv) + 'x the bare moves, 5 rounds or more'
            if ($f) {
                Add-Target "organizer $phase, $(Format-Int $limit[0]) files" ((Format-Times $f.Ratio) + ': ' + $f.App + ' against ' + $f.Floor + ", $($f.Rounds) round(s)") $target ($f.Ratio -le $limit[1] -and $f.Rounds -ge 5)
            } else {
                Add-Target "organizer $phase, $(Format-Int $limit[0]) files" 'not measured at that size' $target $null
            }
        }
        $small = $figures["$phase-1000"]
        $large = $figures["$phase-100000"]
        if ($small -and $large) {
            $growth = $large.Kb / $small.Kb
            Add-Target "organizer $phase, peak memory 1,000 -> 100,000 files" ((Format-Mb $small.Kb) + ' -> ' + (Format-Mb $large.Kb) + ' (' + (Format-Times $growth) + ')') 'flat: <= 1.25x' ($growth -le 1.25)
        }
    }
    $sort10k = @(Get-ChildItem -LiteralPath $Results -Filter 'org-app-sort-10000-*.json' | Select-Object -First 1)
    if ($sort10k.Count) {
        $bubbles = (Get-Content -LiteralPath $sort10k[0].FullName -Raw | ConvertFrom-Json).bubbles
        Add-Target '10,000 files sorted: bubbles added to the chat' ((Format-Int $bubbles) + ' (counted in the organizer run, not in the real window)') 'a few dozen, not one per file' ($bubbles -le 50)
    }
} else {
    Add-Target 'organizer, 10,000 files' 'not measured: organizer section not run' '<= 1.3x the bare moves' $null
}

if (Test-Record 'stream.json') {
    $streamed = @(Read-Record 'stream.json' | Where-Object { $_.run -gt 0 })
    $floor = @($streamed | Where-Object { $_.backend -eq 'floor' })
    $floorFirst = Get-Median @($floor | ForEach-Object { [double]$_.firstMs })
    $floorWhole = Get-Median @($floor | ForEach-Object { [double]$_.wholeMs })
    foreach ($backend in @($streamed | ForEach-Object { $_.backend } | Where-Object { $_ -ne 'floor' } | Sort-Object -Unique)) {
        $mine = @($streamed | Where-Object { $_.backend -eq $backend })
        $first = @($mine | ForEach-Object { [double]$_.firstMs })
        $whole = @($mine | ForEach-Object { [double]$_.wholeMs })
        # The app's own exchange, from the question to the text its bubble is given: 100 ms over the server's own first piece.
        $limit = $floorFirst + 100
        Add-Target ('AI reply, ' + $backend + ': first visible word') ((Format-Spread $first) + '; whole reply ' + (Format-Spread $whole) + '; server alone: first piece ' + (Format-Ms $floorFirst) + ', whole ' + (Format-Ms $floorWhole)) ('<= the server''s first piece + 100 ms = ' + (Format-Ms $limit)) ((Get-Median $first) -le $limit)
    }
} else {
    Add-Target 'AI reply: first visible word' 'not measured: stream section not run' '<= the server''s first piece + 100 ms' $null
}

$heading = "Targets, $((Get-Date).ToString('yyyy-MM-dd HH:mm', $inv)), $([Environment]::ProcessorCount) cores, pwsh $($PSVersionTable.PSVersion)"
Write-Table $heading @('Figure', 'Now', 'Target', 'Met') $targets

if ($Readme) {
    $path = Join-Path $Root 'README.md'
    $text = [IO.File]::ReadAllText($path)
    $begin = '<!-- bench:begin -->'
    $end = '<!-- bench:end -->'
    $from = $text.IndexOf($begin)
    $to = $text.IndexOf($end)
    if ($from -lt 0 -or $to -lt $from) { throw "README.md has no $begin ... $end markers" }
    $cell = { param($v) ([string]$v).Replace('|', '\|') }
    $lines = New-Object System.Collections.ArrayList
    [void]$lines.Add($begin)
    [void]$lines.Add('')
    [void]$lines.Add($heading + ' (written by `bench/run`; median of the rounds, their min - max, and the floor measured in the same run):')
    [void]$lines.Add('')
    [void]$lines.Add('| Figure | Now | Target | Met |')
    [void]$lines.Add('|---|---|---|---|')
    foreach ($t in $targets) { [void]$lines.Add('| ' + ((@($t) | ForEach-Object { & $cell $_ }) -join ' | ') + ' |') }
    [void]$lines.Add('')
    $text = $text.Substring(0, $from) + ($lines -join "`n") + $text.Substring($to)
    [IO.File]::WriteAllText($path, $text, (New-Object System.Text.UTF8Encoding($false)))
    ''
    'README.md: the table of targets written between its bench markers.'
}
