# The fade every window uses, the splash's among them: an eased opacity change.

function New-EaseOut {
    $ease = New-Object System.Windows.Media.Animation.CubicEase
    $ease.EasingMode = 'EaseOut'
    return $ease
}

function New-EasedAnimation {
    param($From, $To, [int]$Milliseconds, [int]$Delay = 0)
    $animation = New-Object System.Windows.Media.Animation.DoubleAnimation
    if ($null -ne $From) { $animation.From = [double]$From }
    $animation.To = [double]$To
    $animation.Duration = New-Object System.Windows.Duration([TimeSpan]::FromMilliseconds($Milliseconds))
    $animation.BeginTime = [TimeSpan]::FromMilliseconds($Delay)
    $animation.EasingFunction = New-EaseOut
    return $animation
}

function Start-OpacityTo {
    param($Element, [double]$To, [int]$Milliseconds)
    if ($null -eq $Element) { return }
    try {
        $Element.BeginAnimation([System.Windows.UIElement]::OpacityProperty,
            (New-EasedAnimation $null $To $Milliseconds))
    } catch {
        Invoke-Cosmetic { $Element.Opacity = $To }
    }
}
