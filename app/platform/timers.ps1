# The one-second countdown timer of the interface thread.

function Initialize-CountdownTimer {
    if ($null -ne $script:CountdownTimer) { return }
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromSeconds(1)
    $timer.Add_Tick({ param($s, $e) Invoke-TimerTick -Timer $s })
    $script:CountdownTimer = $timer
}

function Start-PlatformCountdownTimer {
    Initialize-CountdownTimer
    if (-not $script:CountdownTimer.IsEnabled) { $script:CountdownTimer.Start() }
}

function Stop-PlatformCountdownTimer {
    param($Timer)
    $Timer.Stop()
}
