# The shared transitions: rises, staggered entrances, scales and pulses, built on
# the eased animation of fades.ps1.

function Start-FadeRise {
    param($Element, [double]$Rise, [int]$Milliseconds, [int]$Delay = 0)
    if ($null -eq $Element) { return }
    try {
        $Element.Opacity = 0
        $move = New-Object System.Windows.Media.TranslateTransform(0, $Rise)
        $Element.RenderTransform = $move
        $Element.BeginAnimation([System.Windows.UIElement]::OpacityProperty,
            (New-EasedAnimation 0 1 $Milliseconds $Delay))
        $move.BeginAnimation([System.Windows.Media.TranslateTransform]::YProperty,
            (New-EasedAnimation $Rise 0 $Milliseconds $Delay))
    } catch {
        Invoke-Cosmetic { $Element.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) }
        Invoke-Cosmetic { $Element.Opacity = 1 }
        Invoke-Cosmetic { $Element.RenderTransform = New-Object System.Windows.Media.TranslateTransform(0, 0) }
    }
}

# Delay of each child of a staggered entrance: one step apart, at most 320 ms.
function Get-StaggerDelays {
    param([int]$Count, [int]$Step)
    for ($i = 0; $i -lt $Count; $i++) { [Math]::Min($i * $Step, 320) }
}

function Start-Stagger {
    param($Panel, [int]$Step)
    try {
        $children = @($Panel.Children)
        $delays = @(Get-StaggerDelays $children.Count $Step)
        for ($i = 0; $i -lt $children.Count; $i++) {
            Start-FadeRise $children[$i] 8 240 $delays[$i]
        }
    } catch {
        Write-NorvaneLog ('Stagger refuse : ' + $_.Exception.Message)
    }
}

function Start-ScaleTo {
    param($Element, [double]$To, [int]$Milliseconds)
    Invoke-Cosmetic {
        $scale = $Element.RenderTransform
        if (-not ($scale -is [System.Windows.Media.ScaleTransform])) {
            $scale = New-Object System.Windows.Media.ScaleTransform(1, 1)
            $Element.RenderTransform = $scale
        }
        $Element.RenderTransformOrigin = New-Object System.Windows.Point(0.5, 0.5)
        $from = $scale.ScaleX
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleXProperty,
            (New-EasedAnimation $from $To $Milliseconds))
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleYProperty,
            (New-EasedAnimation $from $To $Milliseconds))
    }
}

function New-PulseAnimation {
    $animation = New-Object System.Windows.Media.Animation.DoubleAnimationUsingKeyFrames
    foreach ($key in @(@(1.0, 0), @(0.94, 80), @(1.0, 220))) {
        [void]$animation.KeyFrames.Add((New-Object System.Windows.Media.Animation.LinearDoubleKeyFrame(
                    $key[0], [System.Windows.Media.Animation.KeyTime]::FromTimeSpan([TimeSpan]::FromMilliseconds($key[1])))))
    }
    return $animation
}

function Start-Pulse {
    param($Element)
    Invoke-Cosmetic {
        $scale = New-Object System.Windows.Media.ScaleTransform(1, 1)
        $Element.RenderTransformOrigin = New-Object System.Windows.Point(0.5, 0.5)
        $Element.RenderTransform = $scale
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleXProperty, (New-PulseAnimation))
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleYProperty, (New-PulseAnimation))
    }
}

function Start-ComposerFocus {
    param([bool]$Focused)
    Invoke-Cosmetic {
        # The shadow alone shows the focus: the composer has it nearly always, and grown
        # it would stand out of the cards' edge.
        $shadow = 0.06
        if ($Focused) { $shadow = 0.12 }
        Start-ScaleTo $script:MainControls.Composer 1.0 200
        $effect = $script:MainControls.Composer.Effect
        if ($effect -is [System.Windows.Media.Effects.DropShadowEffect]) {
            $effect.BeginAnimation([System.Windows.Media.Effects.DropShadowEffect]::OpacityProperty,
                (New-EasedAnimation $null $shadow 200))
        }
    }
}

function Start-WindowEntrance {
    param($Window)
    try {
        $Window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, (New-EasedAnimation 0 1 280))
        if ($null -ne $Window.Content) { Start-FadeRise $Window.Content 14 300 0 }
    } catch {
        Invoke-Cosmetic { $Window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) }
        Invoke-Cosmetic { $Window.Opacity = 1 }
    }
}

function Close-LoginAnimated {
    param([string]$Choice)
    if ($script:LoginClosing) { return }
    $script:LoginClosing = $true
    $window = $script:LoginWindow
    Invoke-BestEffort 'choix de connexion' { $window.Tag = $Choice }
    Invoke-BestEffort 'boutons de connexion' { Set-LoginButtonsEnabled $false }
    try {
        Start-OpacityTo $window 0 180
        if ($null -ne $window.Content) {
            $move = New-Object System.Windows.Media.TranslateTransform(0, 0)
            $window.Content.RenderTransform = $move
            $move.BeginAnimation([System.Windows.Media.TranslateTransform]::YProperty, (New-EasedAnimation 0 -8 180))
        }
        $script:LoginCloseTimer = New-UiTimer 195 $window {
            param($sender, $e)
            Invoke-Cosmetic { $sender.Stop() }
            Complete-LoginClose $sender.Tag
        }
        $script:LoginCloseTimer.Start()
    } catch {
        Invoke-BestEffort 'fermeture de la connexion' { $window.Close() }
    }
}

# The faded login: the start-up that waits for it goes on to the main window, which
# closes it once drawn; without such a wait it closes now.
function Complete-LoginClose {
    param($Window)
    if (Test-WindowWaited $Window) {
        Complete-WindowWait $Window
        return
    }
    Invoke-BestEffort 'fermeture de la connexion' { $Window.Close() }
}
