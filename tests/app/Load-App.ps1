# Loads the app sources (everything but the start-up sequence) into the caller's scope.
# Dot-source it: . "$PSScriptRoot/Load-App.ps1"
$appRoot = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'app'
foreach ($name in Get-Content -LiteralPath (Join-Path $appRoot 'order.txt')) {
    if ($name -and $name -ne 'startup.ps1') { . (Join-Path $appRoot $name) }
}
