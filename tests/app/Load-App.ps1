# Loads the app sources (everything but the start-up sequence) into the caller's scope.
# Dot-source it: . "$PSScriptRoot/Load-App.ps1"
$appRoot = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'app'
foreach ($name in Get-Content -LiteralPath (Join-Path $appRoot 'order.txt')) {
    if ($name -like '*.ps1' -and $name -ne 'startup.ps1') { . (Join-Path $appRoot $name) }
}

# Back to the state of a fresh start: every subsystem's state file runs again, which
# empties the store caches, the chat history, the open windows, the control maps and
# the timers, and settles the folders and the log path from the environment again. A
# test that works in a home of its own points the folders there after the reset.
function Reset-AppState {
    $root = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'app'
    foreach ($name in Get-Content -LiteralPath (Join-Path $root 'order.txt')) {
        if ($name -like '*/state.ps1') { . (Join-Path $root $name) }
    }
}
