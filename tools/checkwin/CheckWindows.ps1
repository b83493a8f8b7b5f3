# Checks PowerShell scripts against what Windows PowerShell 5.1 on .NET
# Framework 4.8 can run: syntax, file encoding, cmdlets and parameters, .NET
# types and members, XAML and inline C#. Prints one line per finding,
# "file:line: rule: message", and exits 1 when there is any.
# Started by tools/check-windows, which builds the .NET helper first. Each
# rule family has its own file here; this one only runs them in order.
param(
    [Parameter(Mandatory)][string]$Tool,
    [Parameter(ValueFromRemainingArguments)][string[]]$Paths
)
$ErrorActionPreference = 'Stop'
$StartTime = [DateTime]::Now
function Write-Timing([string]$what) {
    if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("${what}: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
}

$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$refDir = Join-Path $root '.deps/nuget/microsoft.netframework.referenceassemblies.net48/1.0.3/build/.NETFramework/v4.8'
. (Join-Path $PSScriptRoot 'Helper.ps1')
# The libraries the launcher carries (Markdig's .NET Framework build and what it
# needs, put there by tools/setup): the app's calls into them are checked too.
$libraries = @(Get-ChildItem -LiteralPath (Join-Path $root 'launcher/assets') -Filter '*.dll' -File | ForEach-Object FullName)
$Helper = Start-Helper $Tool $refDir $libraries

. (Join-Path $PSScriptRoot 'Surface51.ps1')
foreach ($part in 'Scripts', 'Commands', 'Encoding', 'Syntax', 'Cmdlets', 'Types', 'Members', 'CSharp', 'Sandbox', 'Xaml', 'FindName') {
    . (Join-Path $PSScriptRoot "$part.ps1")
}
Write-Timing 'rule files loaded'

$Scripts = @(Read-Scripts $Paths)
Write-Timing 'parsed'
Register-Definitions $Scripts
Register-CmdletCalls $Scripts
Register-AddedMembers $Scripts

foreach ($s in $Scripts) {
    foreach ($rule in 'Test-Encoding', 'Test-Syntax', 'Test-Cmdlets', 'Test-Types', 'Test-StringOverloads', 'Test-InstanceMembers', 'Test-InlineCSharp') {
        $t0 = [DateTime]::Now
        & $rule $s
        if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("$rule $($s.Name): " + ([DateTime]::Now - $t0).TotalMilliseconds) }
    }
}
Register-LoadedAssemblies $Scripts
Write-Timing 'per-file rules'
Add-XamlQueries
Write-Timing 'xaml sources'

$answer = Invoke-Helper $Helper @{ types = $TypeQueries; members = $MemberQueries; instance = $InstanceQueries; xaml = $XamlQueries; csharp = $CSharpQueries }
Write-Timing 'helper done'
# Inline C# first: its findings explain missing types below.
Add-CSharpFindings $answer
Add-TypeFindings $answer
Add-InstanceFindings $answer
Add-XamlFindings $answer
Write-Timing 'xaml findings'
Test-FindNames
Test-ControlMapNames
Write-Timing 'findnames'

if ($env:CHECKWIN_DEBUG) {
    [Console]::Error.WriteLine("types=$($TypeQueries.Count) members=$($MemberQueries.Count) instance=$($InstanceQueries.Count) csharp=$($CSharpQueries.Count) xaml=$($XamlQueries.Count) styles=$([bool]$StyleSet)")
    foreach ($m in $Markups) { [Console]::Error.WriteLine("markup $($m.Script.Name):$($m.StartLine) builder=$($m.Builder.Name) variants=$($m.Texts.Count) names=$($m.Names.Count) failed=$($m.Failed)") }
    Write-Timing 'elapsed'
}
$unique = $Findings | Sort-Object File, Line, Rule, Message -Unique
foreach ($f in $unique) { [Console]::Out.WriteLine("$($f.File):$($f.Line): $($f.Rule): $($f.Message)") }
if ($Sandbox) { $Sandbox.Dispose() }
exit $(if (@($unique).Count -gt 0) { 1 } else { 0 })
