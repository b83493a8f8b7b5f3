# Runs every Pester test of the app script and exits with the number of failures.
# The run gets its own temporary folder: whatever a test leaves there is looked
# through for the credentials the tests use, then removed with the folder.
$root = Split-Path -Parent $PSScriptRoot
Import-Module (Join-Path $root '.deps/nuget/pester/5.7.1/tools/Pester.psd1') -Force

$savedTemp = $env:TMPDIR
$runTemp = Join-Path ([IO.Path]::GetTempPath()) ('norvane-pester-' + [guid]::NewGuid().ToString('N'))
[void][IO.Directory]::CreateDirectory($runTemp)
$env:TMPDIR = $runTemp

$config = New-PesterConfiguration
$config.Run.Path = Join-Path $root 'tests'
$config.Run.PassThru = $true
$config.Output.Verbosity = 'Normal'
try {
    $result = Invoke-Pester -Configuration $config
} finally {
    $env:TMPDIR = $savedTemp
}
$failures = $result.FailedCount + $result.FailedBlocksCount + $result.FailedContainersCount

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
