# What defining the AppUserModelID's shell32 method costs in a fresh process:
#   emit:    the app's way, a P/Invoke method emitted in memory
#   compile: the same method compiled from C# by Add-Type (what it replaced)
# Writes one JSON record to -Out.
param(
    [Parameter(Mandatory)][ValidateSet('emit', 'compile')][string]$Mode,
    [Parameter(Mandatory)][string]$Out
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
if ($Mode -eq 'emit') { . (Join-Path $root 'app/frame/app-id.ps1') }
$watch = [Diagnostics.Stopwatch]::StartNew()
if ($Mode -eq 'emit') {
    $type = Get-AppIdType
} else {
    Add-Type -TypeDefinition @'
public static class NorvaneAppIdBench {
    [System.Runtime.InteropServices.DllImport("shell32.dll", CharSet = System.Runtime.InteropServices.CharSet.Unicode)]
    public static extern int SetCurrentProcessExplicitAppUserModelID(string appID);
}
'@
    $type = [NorvaneAppIdBench]
}
$null = $type.GetMethod('SetCurrentProcessExplicitAppUserModelID')
$watch.Stop()
$record = [ordered]@{ mode = $Mode; ms = $watch.Elapsed.TotalMilliseconds }
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
