# Loads the joined app script the way the app starts, minus its start-up
# sequence: parse, then define every function and value, no window.
#   none:   nothing (what pwsh itself costs to run a script file)
#   parse:  parse the whole joined script
#   define: parse the script up to the start-up sequence and run it: what runs
#           before the splash; then, timed apart, read and define the later
#           sources the way the start-up does once the splash is up
# With -Out, also writes a JSON record of the in-process times.
param(
    [Parameter(Mandatory)][ValidateSet('none', 'parse', 'define')][string]$Mode,
    [string]$Script,
    [string]$Out
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
if (-not $Script) { $Script = Join-Path $root 'launcher/assets/Ostrelle.ps1' }

$watch = [Diagnostics.Stopwatch]::StartNew()
$functions = 0
if ($Mode -ne 'none') {
    $text = [IO.File]::ReadAllText($Script)
    if ($Mode -eq 'define') {
        # The start-up sequence is the last source of the join; everything
        # before it only defines.
        $startup = [IO.File]::ReadAllText((Join-Path $root 'app/startup.ps1')).TrimStart([char]0xFEFF)
        $cut = $text.LastIndexOf($startup, [StringComparison]::Ordinal)
        if ($cut -lt 0) { throw "$Script does not end with app/startup.ps1: run tools/join-app" }
        $text = $text.Substring(0, $cut)
    }
    $tokens = $null
    $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseInput($text, $Script, [ref]$tokens, [ref]$errors)
    if ($errors.Count -gt 0) { throw "parse errors in ${Script}: $($errors[0])" }
    $parsedMs = $watch.Elapsed.TotalMilliseconds
    if ($Mode -eq 'define') { . $ast.GetScriptBlock() }
}
$watch.Stop()
# The later sources, as the splash reads them and the start-up defines them. By
# then the start-up's Add-Type has loaded the module of New-Object and the like.
$laterMs = 0
if ($Mode -eq 'define') {
    Import-Module Microsoft.PowerShell.Utility
    $later = [Diagnostics.Stopwatch]::StartNew()
    . (Read-LaterScript $Script)
    $laterMs = $later.Elapsed.TotalMilliseconds
    if (-not (Get-Command Run-Command -CommandType Function -ErrorAction SilentlyContinue)) { throw 'Run-Command was not defined' }
    $functions = @(Get-ChildItem function: | Where-Object { $_.ScriptBlock.File -eq $Script }).Count
}
# The same text parsed and defined twice more in this process: what is left
# once the engine's first-use costs (JIT, type lookups) are paid.
$warmMs = 0
if ($Mode -eq 'define') {
    for ($round = 0; $round -lt 2; $round++) {
        $again = [Diagnostics.Stopwatch]::StartNew()
        $ast = [System.Management.Automation.Language.Parser]::ParseInput($text, $Script, [ref]$tokens, [ref]$errors)
        . $ast.GetScriptBlock()
        $warmMs = $again.Elapsed.TotalMilliseconds
    }
}
if ($Out) {
    $record = [ordered]@{
        mode      = $Mode
        bytes     = if ($Mode -ne 'none') { (Get-Item -LiteralPath $Script).Length } else { 0 }
        parseMs   = if ($Mode -ne 'none') { $parsedMs } else { 0 }
        totalMs   = $watch.Elapsed.TotalMilliseconds
        functions = $functions
        warmMs    = $warmMs
        laterMs   = $laterMs
    }
    [IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
}
