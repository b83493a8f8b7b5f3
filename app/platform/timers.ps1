# The one-second countdown timer of the interface thread.

function Initialize-CountdownTimer {
    if ($null -ne $script:CountdownTimer) { return }
    $script:CountdownTimer = New-UiTimer 1000 $null { param($s, $e) Invoke-TimerTick -Timer $s }
}

function Start-PlatformCountdownTimer {
    Initialize-CountdownTimer
    if (-not $script:CountdownTimer.IsEnabled) { $script:CountdownTimer.Start() }
}

function Stop-PlatformCountdownTimer {
    param($Timer)
    $Timer.Stop()
}
