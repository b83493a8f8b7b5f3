# Pill-shaped borders. WPF shrinks a corner radius larger than its element by the
# width and the height separately, so CornerRadius="999" draws an ellipse, not a
# pill. A border marked with 999, or already made a pill, takes half its height as
# its radius instead, each time its size changes.

# The radius a border should take when its height changes, or nothing to leave it.
function Get-PillCornerRadius {
    param([double]$Radius, [double]$OldHeight, [double]$NewHeight)
    $wasPill = $OldHeight -gt 0 -and [Math]::Abs($Radius - $OldHeight / 2) -lt 0.01
    if ($Radius -ge 999 -or $wasPill) { return ($NewHeight / 2) }
    return $null
}

# One class handler for every border of every window.
function Register-PillCorners {
    try {
        $handler = [System.Windows.SizeChangedEventHandler]{
            param($sender, $e)
            # Runs on every resize of every border: a failure leaves the corner as drawn.
            try {
                $radius = Get-PillCornerRadius $sender.CornerRadius.TopLeft $e.PreviousSize.Height $e.NewSize.Height
                if ($null -ne $radius) { $sender.CornerRadius = New-Object System.Windows.CornerRadius($radius) }
            } catch { }
        }
        [System.Windows.EventManager]::RegisterClassHandler([System.Windows.Controls.Border],
            [System.Windows.FrameworkElement]::SizeChangedEvent, $handler)
    } catch {
        Write-NorvaneLog ('Coins en pilule refuses : ' + $_.Exception.Message)
    }
}
