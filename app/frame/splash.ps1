# The animated, skippable splash screen.

function Get-SplashXaml {
    $tiles = @(
        @{ Name = 'File1'; X = -190; Y = -150; Data = 'M3,19 L9,11 L13,15 L16,12 L21,19 Z M17,4 a2.2,2.2 0 1 1 -0.01,0 Z'
            Paint = 'Fill="#38BDF8"'; Label = 'Images'; LabelColor = '#E0F2FE'; Margin = '0,0,12,0' },
        @{ Name = 'File2'; X = -70; Y = -190; Data = 'M8,4 L20,12 L8,20 Z'
            Paint = 'Fill="#A78BFA"'; Label = 'Vidéos'; LabelColor = '#EDE9FE'; Margin = '0,0,12,0' },
        @{ Name = 'File3'; X = 80; Y = -180; Data = 'M9,18 V6 L20,4 V16 M9,18 a3,3 0 1 1 -0.01,0 M20,16 a3,3 0 1 1 -0.01,0'
            Paint = 'Stroke="#34D399" StrokeThickness="2" StrokeStartLineCap="Round" StrokeEndLineCap="Round"'
            Label = 'Musique'; LabelColor = '#D1FAE5'; Margin = '0,0,12,0' },
        @{ Name = 'File4'; X = 200; Y = -140; Data = 'M7,3 H15 L19,7 V21 H7 Z M15,3 V7 H19 M10,12 H16 M10,16 H16'
            Paint = 'Stroke="#FBBF24" StrokeThickness="2" StrokeStartLineCap="Round" StrokeEndLineCap="Round"'
            Label = 'Documents'; LabelColor = '#FEF3C7'; Margin = '0' }
    )
    # Loops, not pipelines: this runs before the first window, where each cmdlet's first use shows.
    $tileXaml = (@(foreach ($tile in $tiles) {
                @"
            <Border Name="$($tile.Name)" Width="118" CornerRadius="14" Padding="0,12" Background="#172A52"
                    BorderBrush="#2B4A8F" BorderThickness="1" Margin="$($tile.Margin)" Opacity="0">
              <Border.RenderTransform><TranslateTransform X="$($tile.X)" Y="$($tile.Y)"/></Border.RenderTransform>
              <StackPanel HorizontalAlignment="Center">
                <Path Width="26" Height="26" Stretch="Uniform" HorizontalAlignment="Center" $($tile.Paint)
                      Data="$($tile.Data)"/>
                <TextBlock Text="$($tile.Label)" FontSize="13" Foreground="$($tile.LabelColor)" Margin="0,7,0,0"
                           HorizontalAlignment="Center"/>
              </StackPanel>
            </Border>
"@ }) -join "`n")

    # One row per animated value: target, property path, from, to, begin, length, easing.
    $steps = @(
        @('SplashCard', 'Opacity', 0, 1, 0, 450, 'cubic'),
        @('SplashCard', '(UIElement.RenderTransform).(ScaleTransform.ScaleX)', 0.94, 1, 0, 650, 'cubic'),
        @('SplashCard', '(UIElement.RenderTransform).(ScaleTransform.ScaleY)', 0.94, 1, 0, 650, 'cubic'),
        @('LogoBadge', '(UIElement.RenderTransform).(TransformGroup.Children)[0].(ScaleTransform.ScaleX)', 0.45, 1, 0, 850, 'back'),
        @('LogoBadge', '(UIElement.RenderTransform).(TransformGroup.Children)[0].(ScaleTransform.ScaleY)', 0.45, 1, 0, 850, 'back'),
        @('LogoBadge', '(UIElement.RenderTransform).(TransformGroup.Children)[1].(RotateTransform.Angle)', -14, 0, 0, 850, 'cubic'),
        @('LogoRing', '(UIElement.RenderTransform).(RotateTransform.Angle)', 0, 300, 0, 2000, 'cubic'),
        @('SplashTitle', 'Opacity', 0, 1, 350, 550, 'linear'),
        @('SplashTitle', '(UIElement.RenderTransform).(TranslateTransform.Y)', 18, 0, 350, 550, 'cubic'),
        @('SplashSub', 'Opacity', 0, 1, 550, 550, 'linear'),
        @('File1', 'Opacity', 0, 1, 450, 400, 'linear'),
        @('File1', '(UIElement.RenderTransform).(TranslateTransform.X)', -190, 0, 450, 950, 'cubic'),
        @('File1', '(UIElement.RenderTransform).(TranslateTransform.Y)', -150, 0, 450, 950, 'cubic'),
        @('File2', 'Opacity', 0, 1, 580, 400, 'linear'),
        @('File2', '(UIElement.RenderTransform).(TranslateTransform.X)', -70, 0, 580, 900, 'cubic'),
        @('File2', '(UIElement.RenderTransform).(TranslateTransform.Y)', -190, 0, 580, 900, 'cubic'),
        @('File3', 'Opacity', 0, 1, 710, 400, 'linear'),
        @('File3', '(UIElement.RenderTransform).(TranslateTransform.X)', 80, 0, 710, 850, 'cubic'),
        @('File3', '(UIElement.RenderTransform).(TranslateTransform.Y)', -180, 0, 710, 850, 'cubic'),
        @('File4', 'Opacity', 0, 1, 840, 400, 'linear'),
        @('File4', '(UIElement.RenderTransform).(TranslateTransform.X)', 200, 0, 840, 800, 'cubic'),
        @('File4', '(UIElement.RenderTransform).(TranslateTransform.Y)', -140, 0, 840, 800, 'cubic'),
        @('ProgressFill', '(UIElement.RenderTransform).(ScaleTransform.ScaleX)', 0, 1, 250, 1650, 'inout')
    )
    $easing = @{
        cubic  = '<DoubleAnimation.EasingFunction><CubicEase EasingMode="EaseOut"/></DoubleAnimation.EasingFunction>'
        back   = '<DoubleAnimation.EasingFunction><BackEase EasingMode="EaseOut" Amplitude="0.55"/></DoubleAnimation.EasingFunction>'
        inout  = '<DoubleAnimation.EasingFunction><CubicEase EasingMode="EaseInOut"/></DoubleAnimation.EasingFunction>'
        linear = ''
    }
    $inv = [Globalization.CultureInfo]::InvariantCulture
    $animXaml = (@(foreach ($step in $steps) {
                $begin = [TimeSpan]::FromMilliseconds($step[4]).ToString('c', $inv)
                $length = [TimeSpan]::FromMilliseconds($step[5]).ToString('c', $inv)
                ('        <DoubleAnimation Storyboard.TargetName="{0}" Storyboard.TargetProperty="{1}" From="{2}" To="{3}" BeginTime="{4}" Duration="{5}">{6}</DoubleAnimation>' -f
                    $step[0], $step[1], ([double]$step[2]).ToString($inv), ([double]$step[3]).ToString($inv), $begin, $length, $easing[$step[6]])
            }) -join "`n")

    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane" Width="880" Height="540" WindowStyle="None" AllowsTransparency="True"
        Background="Transparent" ResizeMode="NoResize" ShowInTaskbar="False" Topmost="True" Cursor="Hand"
        WindowStartupLocation="CenterScreen" FontFamily="Segoe UI Variable Text, Segoe UI"
        TextOptions.TextFormattingMode="Display" SnapsToDevicePixels="True">
  <Window.Resources>
    <Storyboard x:Key="SplashAnim">
$animXaml
    </Storyboard>
  </Window.Resources>
  <Grid Margin="26">
    <Border Name="SplashCard" CornerRadius="30" Background="#0F1E3D" BorderBrush="#2B4A8F" BorderThickness="1"
            Opacity="0" RenderTransformOrigin="0.5,0.5">
      <Border.RenderTransform><ScaleTransform ScaleX="0.94" ScaleY="0.94"/></Border.RenderTransform>
      <Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#0A1B45"/></Border.Effect>
      <StackPanel HorizontalAlignment="Center" VerticalAlignment="Center" Margin="0,-8,0,0">
        <Grid Width="150" Height="150" HorizontalAlignment="Center">
          <Ellipse Name="LogoRing" Width="146" Height="146" HorizontalAlignment="Center" VerticalAlignment="Center"
                   Stroke="#67E8F9" StrokeThickness="2" StrokeDashArray="4 7" Opacity="0.75" RenderTransformOrigin="0.5,0.5">
            <Ellipse.RenderTransform><RotateTransform Angle="0"/></Ellipse.RenderTransform>
          </Ellipse>
          <Border Name="LogoBadge" Width="104" Height="104" CornerRadius="30" HorizontalAlignment="Center"
                  VerticalAlignment="Center" RenderTransformOrigin="0.5,0.5">
            <Border.Background>
              <LinearGradientBrush StartPoint="0,0" EndPoint="1,1">
                <GradientStop Color="$(Get-ThemeColor 'BrandFrom' $true)" Offset="0"/>
                <GradientStop Color="$(Get-AccentBlue)" Offset="0.6"/>
                <GradientStop Color="$(Get-ThemeColor 'BrandTo' $true)" Offset="1"/>
              </LinearGradientBrush>
            </Border.Background>
            <Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-AccentBlue)"/></Border.Effect>
            <Border.RenderTransform>
              <TransformGroup>
                <ScaleTransform ScaleX="0.45" ScaleY="0.45"/>
                <RotateTransform Angle="-14"/>
              </TransformGroup>
            </Border.RenderTransform>
            <Path Width="56" Height="56" Stretch="Uniform" Fill="#FFFFFF" HorizontalAlignment="Center"
                  VerticalAlignment="Center"
                  Data="M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z"/>
          </Border>
        </Grid>
        <TextBlock Name="SplashTitle" Text="Norvane" FontFamily="Segoe UI Variable Display, Segoe UI" FontSize="46"
                   FontWeight="SemiBold" Foreground="#FFFFFF" HorizontalAlignment="Center" Margin="0,22,0,0" Opacity="0">
          <TextBlock.RenderTransform><TranslateTransform Y="18"/></TextBlock.RenderTransform>
        </TextBlock>
        <TextBlock Name="SplashSub" Text="Ton PC se range, s'ouvre et t'obéit." FontSize="16.5" Foreground="#BFDBFE"
                   HorizontalAlignment="Center" Margin="0,8,0,0" Opacity="0"/>
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Center" Margin="0,30,0,0">
$tileXaml
        </StackPanel>
        <Border Width="420" Height="5" CornerRadius="3" Background="#1E3A6E" HorizontalAlignment="Center" Margin="0,34,0,0">
          <Border Name="ProgressFill" CornerRadius="3" RenderTransformOrigin="0,0.5">
            <Border.Background>
              <LinearGradientBrush StartPoint="0,0.5" EndPoint="1,0.5">
                <GradientStop Color="#38BDF8" Offset="0"/>
                <GradientStop Color="#818CF8" Offset="1"/>
              </LinearGradientBrush>
            </Border.Background>
            <Border.RenderTransform><ScaleTransform ScaleX="0" ScaleY="1"/></Border.RenderTransform>
          </Border>
        </Border>
        <TextBlock Text="Chargement de ton assistant…  ·  clique pour passer" FontSize="12.5" Foreground="#93C5FD"
                   HorizontalAlignment="Center" Margin="0,14,0,0"/>
      </StackPanel>
    </Border>
  </Grid>
</Window>
"@
}

function Start-SplashAnimation {
    param($Window)
    Invoke-Cosmetic { [void]$Window.Activate(); [void]$Window.Focus() }
    try {
        $Window.FindResource('SplashAnim').Begin($Window)
        # From 1.7 s the tiles have landed, the ring has a degree left to turn and the bar
        # a few pixels to fill: the picture is still, and the start-up may build the login.
        $script:SplashStillTimer = New-UiTimer 1700 $Window {
            param($sender, $e)
            Invoke-Cosmetic { $sender.Stop() }
            $script:SplashStill = $true
        }
        $script:SplashStillTimer.Start()
    } catch {
        Write-NorvaneLog ('Animation lancement refusee : ' + $_.Exception.Message)
        Close-Splash
    }
}

# The end of the animation, a click or a key: the splash goes as soon as the window
# that follows it is ready (Invoke-SplashHandOver), or at once when it already is.
function Request-SplashEnd {
    $script:SplashEndWanted = $true
    if ($null -ne $script:SplashNextWindow) { Close-Splash }
}

function Close-Splash {
    if ($script:SplashDone) { return }
    $script:SplashDone = $true
    $script:SplashEndWanted = $true
    $window = $script:SplashWindow
    try {
        Start-OpacityTo $window 0 220
        $script:SplashCloseTimer = New-UiTimer 235 $window {
            param($sender, $e)
            Invoke-Cosmetic { $sender.Stop() }
            Complete-SplashClose $sender.Tag
        }
        $script:SplashCloseTimer.Start()
    } catch {
        Complete-SplashClose $window
    }
}

# The window that follows the splash is shown first, and the splash closes once that
# window has drawn itself: the screen is never empty between them, and Wine's long
# close of a window falls behind a window already on screen.
function Complete-SplashClose {
    param($Window)
    $next = $script:SplashNextWindow
    $script:SplashNextWindow = $null
    if ($null -ne $next) {
        try {
            # Wine holds the thread some two seconds while it closes a window: after the
            # next window's entrance, so that its first picture is not the one held.
            $next.Add_ContentRendered({
                    $closer = New-UiTimer 700 $null { param($sender, $e) Invoke-Cosmetic { $sender.Stop() }; Close-SplashWindow }
                    $closer.Start()
                })
            $next.Show()
            return
        } catch {
            Write-NorvaneLog ('Echec sans gravite (fenetre apres le lancement) : ' + $_.Exception.Message)
        }
    }
    Close-SplashWindow
}

function Close-SplashWindow {
    if ($null -eq $script:SplashWindow -or $script:SplashClosed) { return }
    $window = $script:SplashWindow
    Invoke-BestEffort 'fermeture du splash' { $window.Close() }
}

# Whether the start-up still has to wait behind the splash: the later sources are
# being parsed, or the splash moves and nobody asked it to end.
function Test-SplashWaiting {
    if (-not (Test-LaterScriptReady)) { return $true }
    if ($null -eq $script:SplashWindow -or $script:SplashClosed) { return $false }
    return (-not $script:SplashEndWanted -and -not $script:SplashStill)
}

# Runs the interface until the start-up may go on behind the splash: the rest of the
# app is parsed and the picture is still (or the splash was skipped). The splash
# stays on screen until the next window is ready and its animation has ended.
function Wait-SplashReady {
    if (-not (Test-SplashWaiting)) { return }
    $frame = New-Object System.Windows.Threading.DispatcherFrame
    $timer = New-PollingTimer 15 'attente du lancement' {
        if (Test-SplashWaiting) { return $true }
        $script:SplashWaitFrame.Continue = $false
        return $false
    } { $script:SplashWaitFrame.Continue = $false; return $false }
    $script:SplashWaitFrame = $frame
    $timer.Start()
    [System.Windows.Threading.Dispatcher]::PushFrame($frame)
    $script:SplashWaitFrame = $null
}

# Shows Window in the splash's place once the splash's animation has ended (now when
# it has, or was skipped); without a splash, shows Window now.
function Invoke-SplashHandOver {
    param($Window)
    if ($null -eq $script:SplashWindow -or $script:SplashClosed) {
        $Window.Show()
        return
    }
    $script:SplashNextWindow = $Window
    if ($script:SplashEndWanted) { Close-Splash }
}

# Shows the splash and returns at once: the start-up goes on behind it, and the later
# sources are parsed on a thread of their own meanwhile.
function Show-Splash {
    try {
        $window = (Read-XamlWindow (Get-SplashXaml) 'le lancement').Window
        $script:SplashWindow = $window
        $script:SplashDone = $false
        $script:SplashClosed = $false
        $script:SplashEndWanted = $false
        $script:SplashStill = $false
        Set-WindowIcon $window
        Invoke-Cosmetic { $window.WindowStartupLocation = 'CenterScreen' }
        $window.Add_MouseLeftButtonDown({ Request-SplashEnd })
        $window.Add_KeyDown({ Request-SplashEnd })
        $window.Add_Closed({ $script:SplashClosed = $true; Invoke-Cosmetic { $script:SplashSafetyTimer.Stop() } })
        # Without its completion the safety timer still ends the splash.
        Invoke-BestEffort 'fin de l''animation du lancement' { $window.FindResource('SplashAnim').Add_Completed({ Request-SplashEnd }) }
        $window.Add_Loaded({ param($sender, $e) Start-SplashAnimation $sender })
        # Once the first picture is up, so that the parse does not compete with it.
        $window.Add_ContentRendered({ Invoke-BestEffort 'lecture de la suite du script' { Request-LaterScriptParse $script:AppScript } })
        $script:SplashSafetyTimer = New-UiTimer 2600 $window {
            param($sender, $e)
            Invoke-Cosmetic { $sender.Stop() }
            Request-SplashEnd
        }
        $script:SplashSafetyTimer.Start()
        Write-NorvaneLog 'Ecran de lancement anime affiche (skippable au clic).'
        $window.Show()
    } catch {
        Write-NorvaneLog ('Ecran de lancement ignore (app continue) : ' + $_.Exception.Message)
        Invoke-Cosmetic { if ($null -ne $script:SplashWindow) { $script:SplashWindow.Close() } }
        $script:SplashWindow = $null
    }
}
