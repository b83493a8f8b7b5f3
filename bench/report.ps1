# Prints the benchmark table from the records bench/run left in -Results.
# Ratios are Norvane's figure over the baseline's (above 1: Norvane is slower
# or larger).
param(
    [Parameter(Mandatory)][string]$Results,
    [int]$Files = 10000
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
    return $Ms.ToString('0.00', $inv) + ' ms'
}
function Format-Ratio { param([double]$A, [double]$B) if ($B -le 0) { return '-' }; ($A / $B).ToString('0.00', $inv) + 'x' }
function Format-Int { param([double]$N) $N.ToString('#,0', $inv) }
function Format-Mb { param([double]$Kb) ($Kb / 1024).ToString('0.0', $inv) + ' MiB' }

$rows = New-Object System.Collections.ArrayList
function Add-Row { param($Measure, $Norvane, $Baseline, $Ratio) [void]$rows.Add(@($Measure, $Norvane, $Baseline, $Ratio)) }

# Launcher under Wine.
if (Test-Record 'launcher.json') {
    $l = (Read-Record 'launcher.json').results
    $nv = ($l | Where-Object command -EQ 'norvane')
    $mn = ($l | Where-Object command -EQ 'minimal')
    $nvMs = $nv.median * 1000
    $mnMs = $mn.median * 1000
    Add-Row "Launcher under Wine, start to end ($($nv.times.Count) runs)" (Format-Ms $nvMs) ((Format-Ms $mnMs) + ' minimal') (Format-Ratio $nvMs $mnMs)
    Add-Row '  overhead over the minimal launcher' ('+' + (Format-Ms ($nvMs - $mnMs))) '' ''
    $sz = Read-Record 'sizes.json'
    Add-Row '  exe size' ((Format-Int $sz.norvaneBytes) + ' B') ((Format-Int $sz.minimalBytes) + ' B minimal') (Format-Ratio $sz.norvaneBytes $sz.minimalBytes)
} else {
    Add-Row 'Launcher under Wine' 'skipped' '' ''
}

# App script load.
$ld = (Read-Record 'load.json').results
$none = ($ld | Where-Object command -EQ 'none').median * 1000
$parse = ($ld | Where-Object command -EQ 'parse').median * 1000
$define = ($ld | Where-Object command -EQ 'define').median * 1000
$inproc = @(Get-ChildItem -LiteralPath $Results -Filter 'load-inproc-*.json' | ForEach-Object { Get-Content -LiteralPath $_.FullName -Raw | ConvertFrom-Json })
$bytes = $inproc[0].bytes
Add-Row "App script load, pwsh process ($(Format-Int $bytes) B, $($inproc[0].functions) functions)" (Format-Ms $define) ((Format-Ms $none) + ' pwsh alone') (Format-Ratio $define $none)
Add-Row '  load cost (process minus pwsh alone)' ('+' + (Format-Ms ($define - $none))) '' ''
Add-Row '  parse of the whole script (process minus pwsh alone)' ('+' + (Format-Ms ($parse - $none))) '' ''
Add-Row "  in process: parse / parse and define ($($inproc.Count) runs)" ((Format-Ms (Get-Median @($inproc | ForEach-Object parseMs))) + ' / ' + (Format-Ms (Get-Median @($inproc | ForEach-Object totalMs)))) '' ''

# Interpreter.
$it = Read-Record 'interpreter.json'
Add-Row "Interpreter, per request ($($it.requests) requests, $($it.distinct) kinds)" ((Format-Ms $it.medianMs) + ' median') ((Format-Ms $it.p90Ms) + ' p90, ' + (Format-Ms $it.maxMs) + ' max') ''
if ($it.kinds) {
    foreach ($k in $it.kinds.PSObject.Properties) {
        Add-Row "  $($k.Name) ($($k.Value.requests))" ((Format-Ms $k.Value.medianMs) + ' median') ((Format-Ms $k.Value.p99Ms) + ' p99') ''
    }
    Add-Row '  all but file writers' ((Format-Ms $it.p99Ms) + ' p99') '' ''
    Add-Row '  first request / first run of each kind' ((Format-Ms $it.firstMs) + ' / ' + (Format-Ms $it.coldMedianMs) + ' median') '' ''
    Add-Row "  one pasted text of $(Format-Int $it.pastedChars) characters" (Format-Ms $it.pastedMs) '' ''
}
Add-Row '  errors escaping Run-Command' ([string]$it.escaped) '' ''

# Organizer.
$rounds = @(Get-ChildItem -LiteralPath $Results -Filter 'org-app-sort-*.json').Count
$rss = { param($tag) [double](Get-Content -LiteralPath (Join-Path $Results "$tag.rss") | Select-Object -Last 1) }
foreach ($phase in 'sort', 'undo') {
    $appMs = Get-Median @(1..$rounds | ForEach-Object { (Read-Record "org-app-$phase-$_.json").ms })
    $shMs = Get-Median @(1..$rounds | ForEach-Object { (Read-Record "org-shell-$phase-$_.json").ms })
    $appKb = Get-Median @(1..$rounds | ForEach-Object { & $rss "org-app-$phase-$_" })
    $shKb = Get-Median @(1..$rounds | ForEach-Object { & $rss "org-shell-$phase-$_" })
    $word = if ($phase -eq 'sort') { 'sort' } else { 'undo' }
    Add-Row "Organizer $word, $(Format-Int $Files) files ($rounds rounds)" (Format-Ms $appMs) ((Format-Ms $shMs) + ' shell') (Format-Ratio $appMs $shMs)
    Add-Row '  files per second' (Format-Int ($Files / ($appMs / 1000))) ((Format-Int ($Files / ($shMs / 1000))) + ' shell') (Format-Ratio ($Files / ($shMs / 1000)) ($Files / ($appMs / 1000)))
    Add-Row '  peak memory of the process' (Format-Mb $appKb) ((Format-Mb $shKb) + ' shell') (Format-Ratio $appKb $shKb)
}
Add-Row '  pwsh with the app loaded, idle' (Format-Mb (& $rss 'org-idle')) '' ''
$faults = Join-Path $Results 'organizer-faults.txt'
$check = if (Test-Path -LiteralPath $faults) { 'FAILED: ' + ((Get-Content -LiteralPath $faults | Select-Object -Unique) -join '; ') } else { 'same places as the shell, undo exact' }
Add-Row '  check of every round' $check '' ''

# Aligned plain-text table.
$head = @('Measure', 'Norvane', 'Baseline', 'Ratio')
$widths = 0..3 | ForEach-Object { $i = $_; (@($head[$i]) + @($rows | ForEach-Object { [string]$_[$i] }) | Measure-Object -Property Length -Maximum).Maximum }
function Format-Line { param($Cells) ((0..3 | ForEach-Object { ([string]$Cells[$_]).PadRight($widths[$_]) }) -join '  ').TrimEnd() }
$machine = "$([Environment]::ProcessorCount) cores, pwsh $($PSVersionTable.PSVersion)"
''
"Norvane benchmarks, $((Get-Date).ToString('yyyy-MM-dd HH:mm', $inv)), $machine"
Format-Line $head
Format-Line ($widths | ForEach-Object { '-' * $_ })
foreach ($r in $rows) { Format-Line $r }
'Medians throughout; ratio = Norvane / baseline (for files per second: baseline / Norvane).'
'Organizer times are taken inside the pwsh process, after its start and the app load (see the load rows).'
