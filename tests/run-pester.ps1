# Runs every Pester test of the app script and exits with the number of failures.
# The same suite runs on PowerShell for Linux and, under Wine, on PowerShell for
# Windows (tests/run-pester-windows). A test that only makes sense on one side
# carries the tag "LinuxOnly: <why>" or "WindowsOnly: <why>"; the other side
# lists it with that reason instead of running it.
# The run gets its own temporary folder: whatever a test leaves there is looked
# through for the credentials the tests use, then removed with the folder.
# Arguments, if any, are the test files or folders to run instead of all.
param([Parameter(ValueFromRemainingArguments = $true)][string[]]$Path)
$root = Split-Path -Parent $PSScriptRoot
Import-Module (Join-Path $root '.deps/nuget/pester/5.7.1/tools/Pester.psd1') -Force

if ($IsWindows) { $side = 'Windows'; $otherSide = 'LinuxOnly' } else { $side = 'Linux'; $otherSide = 'WindowsOnly' }
# Linux reads TMPDIR, Windows TEMP and TMP.
$tempVars = @('TMPDIR')
if ($IsWindows) { $tempVars = @('TEMP', 'TMP') }
$savedTemp = @{}
foreach ($name in $tempVars) { $savedTemp[$name] = [Environment]::GetEnvironmentVariable($name) }
$runTemp = Join-Path ([IO.Path]::GetTempPath()) ('norvane-pester-' + [guid]::NewGuid().ToString('N'))
[void][IO.Directory]::CreateDirectory($runTemp)
foreach ($name in $tempVars) { [Environment]::SetEnvironmentVariable($name, $runTemp) }

# Progress bars of web requests only clutter a test log.
$ProgressPreference = 'SilentlyContinue'
$config = New-PesterConfiguration
$config.Run.Path = Join-Path $root 'tests'
if ($Path) { $config.Run.Path = $Path }
$config.Run.PassThru = $true
$config.Filter.ExcludeTag = @($otherSide + '*')
$config.Output.Verbosity = 'Normal'
try {
    $result = Invoke-Pester -Configuration $config
} finally {
    foreach ($name in $tempVars) { [Environment]::SetEnvironmentVariable($name, $savedTemp[$name]) }
}
$failures = $result.FailedCount + $result.FailedBlocksCount + $result.FailedContainersCount

# The side tags of a test, its own and its blocks'.
function Get-SideTags($Test) {
    $tags = @($Test.Tag)
    $block = $Test.Block
    while ($block) { $tags += @($block.Tag); $block = $block.Parent }
    return @($tags | Where-Object { $_ -like 'LinuxOnly*' -or $_ -like 'WindowsOnly*' })
}
# Per test (a table's rows together): its reason and how many were kept.
$notHere = [ordered]@{}
$keptCount = 0
foreach ($test in @($result.Tests)) {
    foreach ($tag in @(Get-SideTags $test)) {
        # A side tag must say why; a bare one would hide a test without a reason.
        if ($tag -notmatch '^(LinuxOnly|WindowsOnly): \S') {
            Write-Host ("Side tag without its reason on '{0}': {1}" -f $test.ExpandedPath, $tag)
            $failures++
        }
    }
    if ($test.Result -eq 'NotRun') {
        $why = @(Get-SideTags $test | Where-Object { $_ -like ($otherSide + '*') }) | Select-Object -First 1
        if ($why) {
            $keptCount++
            $key = $test.Path -join '.'
            if ($notHere.Contains($key)) { $notHere[$key].Count++ } else { $notHere[$key] = [pscustomobject]@{ Why = $why; Count = 1 } }
        }
    }
}
if ($notHere.Count) {
    Write-Host ("Not run on {0}, with the reason of each:" -f $side)
    foreach ($key in $notHere.Keys) {
        $rows = ''
        if ($notHere[$key].Count -gt 1) { $rows = ' (' + $notHere[$key].Count + ' cases)' }
        Write-Host ('  {0}{1}: {2}' -f $key, $rows, $notHere[$key].Why)
    }
}
Write-Host ('Pester on {0}: {1} tests run, {2} passed, {3} failed, {4} skipped; {5} kept for the other side.' -f `
        $side, ($result.PassedCount + $result.FailedCount), $result.PassedCount, $result.FailedCount, $result.SkippedCount, $keptCount)

# The keys, secrets and tokens written in the tests themselves.
$secrets = @{}
$shapes = 'sk-[A-Za-z0-9_-]{4,}', 'GOCSPX-[A-Za-z0-9_-]{4,}', 'rt-[A-Za-z0-9_-]{6,}'
foreach ($source in @(Get-ChildItem -LiteralPath (Join-Path $root 'tests') -Recurse -File -Include '*.ps1', '*.js', '*.mjs')) {
    $text = [IO.File]::ReadAllText($source.FullName)
    foreach ($shape in $shapes) {
        foreach ($m in [regex]::Matches($text, $shape)) {
            if (-not $secrets.ContainsKey($m.Value)) { $secrets[$m.Value] = $source.FullName.Substring($root.Length + 1) }
        }
    }
}
$leaks = 0
# Regular files only: a named pipe left by a build server would block the read for ever.
$leftovers = @(Get-ChildItem -LiteralPath $runTemp -Recurse -Force -File -ErrorAction SilentlyContinue |
        Where-Object { -not $_.UnixMode -or $_.UnixMode.StartsWith('-') })
foreach ($file in $leftovers) {
    $text = ''
    try { $text = [Text.Encoding]::UTF8.GetString([IO.File]::ReadAllBytes($file.FullName)) } catch { continue }
    foreach ($value in $secrets.Keys) {
        if ($text.Contains($value)) {
            # Named by its first characters only.
            Write-Host ("Credential left in {0}: {1}... ({2} characters, from {3})" -f $file.FullName, $value.Substring(0, 4), $value.Length, $secrets[$value])
            $leaks++
        }
    }
}
if ($leaks) { Write-Host "$leaks credentials found in files the tests left behind." }
Remove-Item -LiteralPath $runTemp -Recurse -Force -ErrorAction SilentlyContinue
exit ($failures + $leaks)
