# The overlay animation shown before an action.

# The drawing and all its timings are markup built by Get-ActionAnimationXaml; the WPF
# part only reads it, shows it, closes it after 2050 ms and waits 900 ms.

function Format-XamlNumber {
    param([double]$Value)
    return $Value.ToString([Globalization.CultureInfo]::InvariantCulture)
}

function Format-XamlTime {
    param([int]$Milliseconds)
    return '0:0:' + ([double]$Milliseconds / 1000).ToString('0.000', [Globalization.CultureInfo]::InvariantCulture)
}

# One single-value animation of the overlay storyboard; no target means the window itself.
function Add-OverlayAnimation {
    param([Text.StringBuilder]$Builder, [string]$Target, [string]$Property, [double]$From, [double]$To, [int]$Duration, [int]$Begin)
    $name = ''
    if ($Target) { $name = ' Storyboard.TargetName="' + $Target + '"' }
    [void]$Builder.Append('<DoubleAnimation' + $name + ' Storyboard.TargetProperty="' + $Property + '" From="' + (Format-XamlNumber $From) +
        '" To="' + (Format-XamlNumber $To) + '" Duration="' + (Format-XamlTime $Duration) + '" BeginTime="' + (Format-XamlTime $Begin) +
        '" EasingFunction="{StaticResource OverlayEase}"/>')
}

function New-OverlayTile {
    param([string]$Name, [double]$X, [double]$Y, [string]$Color, [string]$Label)
    return '<Border x:Name="' + $Name + '" Canvas.Left="' + (Format-XamlNumber $X) + '" Canvas.Top="' + (Format-XamlNumber $Y) +
        '" Width="34" Height="42" CornerRadius="7" Background="' + $Color + '"><Border.RenderTransform><TranslateTransform/></Border.RenderTransform>' +
        '<TextBlock Text="' + $Label + '" FontSize="9" FontWeight="Bold" Foreground="#FFFFFF" HorizontalAlignment="Center" VerticalAlignment="Center"/></Border>'
}

# A folder: its box spans y 138 to 182 of the canvas, its label 187 and below.
# It is drawn above the tiles, which land on its box and go into it: nothing
# covers its label or its check mark.
function New-OverlayFolder {
    param([string]$CheckName, [double]$X, [string]$Label, [string]$Color)
    return '<StackPanel Canvas.Left="' + (Format-XamlNumber $X) + '" Canvas.Top="138" Width="92" Panel.ZIndex="1">' +
        '<Border Width="62" Height="44" CornerRadius="9" Background="' + $Color + '" HorizontalAlignment="Center">' +
        '<TextBlock x:Name="' + $CheckName + '" Text="&#x2713;" FontSize="22" FontWeight="Bold" Foreground="#FFFFFF" Opacity="0" HorizontalAlignment="Center" VerticalAlignment="Center"/></Border>' +
        '<TextBlock Text="' + [Security.SecurityElement]::Escape($Label) + '" FontSize="13" Foreground="#C7D2E8" HorizontalAlignment="Center" Margin="0,5,0,0"/></StackPanel>'
}

# The big sign, with its growth and fade-in.
function Add-OverlaySign {
    param([Text.StringBuilder]$Shapes, [Text.StringBuilder]$Anims, [string]$Glyph, [int]$Size, [string]$Color)
    [void]$Shapes.Append('<TextBlock x:Name="Sign" Text="' + $Glyph + '" Canvas.Left="175" Canvas.Top="45" Width="110" TextAlignment="Center" FontWeight="Bold" FontSize="' + $Size +
        '" Foreground="' + $Color + '" Opacity="0.25" RenderTransformOrigin="0.5,0.5"><TextBlock.RenderTransform><ScaleTransform ScaleX="0.6" ScaleY="0.6"/></TextBlock.RenderTransform></TextBlock>')
    Add-OverlayAnimation $Anims 'Sign' '(UIElement.RenderTransform).(ScaleTransform.ScaleX)' 0.6 1.15 650 80
    Add-OverlayAnimation $Anims 'Sign' '(UIElement.RenderTransform).(ScaleTransform.ScaleY)' 0.6 1.15 650 80
    Add-OverlayAnimation $Anims 'Sign' 'Opacity' 0.25 1 500 80
}

# Seven rising bars; each grows downward from a fixed top edge to the common bottom line.
function Add-OverlayBars {
    param([Text.StringBuilder]$Shapes, [Text.StringBuilder]$Anims, [string[]]$Palette)
    for ($i = 0; $i -lt 7; $i++) {
        $h = 38 + 22 * $i
        [void]$Shapes.Append('<Border x:Name="Bar' + $i + '" Canvas.Left="' + (58 + 52 * $i) + '" Canvas.Top="' + (196 - $h) +
            '" Width="38" Height="14" CornerRadius="9" Background="' + $Palette[$i % 6] + '"/>')
        Add-OverlayAnimation $Anims "Bar$i" 'Height' 14 $h 750 (80 + 110 * $i)
    }
}

# The whole overlay window as XAML for one kind. Random supplies r(a..b); tests pass a seeded one.
function Get-ActionAnimationXaml {
    param([string]$Kind, [string]$Title, [Random]$Random)
    if ($null -eq $Random) { $Random = New-Object System.Random }
    $palette = @('#38BDF8', '#34D399', '#FBBF24', '#C084FC', '#F472B6', '#60A5FA')
    $tx = '(UIElement.RenderTransform).(TranslateTransform.X)'
    $ty = '(UIElement.RenderTransform).(TranslateTransform.Y)'
    # Where a tile flying into a folder ends: centred on the folder's box.
    $landY = 139
    $shapes = New-Object System.Text.StringBuilder
    $anims = New-Object System.Text.StringBuilder

    switch ($Kind) {
        'ranger' {
            $folders = @(@('Images', (Get-AccentBlue), 'IMG'), @('Vidéos', '#7C3AED', 'VID'), @('Musique', '#DB2777', 'MP3'), @('Documents', '#059669', 'DOC'))
            for ($i = 0; $i -lt 4; $i++) {
                [void]$shapes.Append((New-OverlayFolder "Check$i" (18 + 112 * $i) $folders[$i][0] $folders[$i][1]))
            }
            for ($i = 0; $i -lt 16; $i++) {
                $f = $i % 4
                $x = 25 + $Random.Next(0, 390)
                $y = $Random.Next(0, 55)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] $folders[$f][2]))
                Add-OverlayAnimation $anims "Tile$i" $tx 0 (18 + 112 * $f + 29 - $x) 950 (90 + 55 * $i)
                Add-OverlayAnimation $anims "Tile$i" $ty 0 ($landY - $y) 950 (90 + 55 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0.15 350 (950 + 55 * $i)
            }
            for ($i = 0; $i -lt 4; $i++) { Add-OverlayAnimation $anims "Check$i" 'Opacity' 0 1 300 1450 }
        }
        'nettoyer' {
            [void]$shapes.Append((New-OverlayFolder 'Check0' 184 'Corbeille' '#475569'))
            for ($i = 0; $i -lt 14; $i++) {
                $x = 20 + $Random.Next(0, 400)
                $y = $Random.Next(0, 70)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] 'TMP'))
                Add-OverlayAnimation $anims "Tile$i" $tx 0 (213 - $x) 850 (70 + 60 * $i)
                Add-OverlayAnimation $anims "Tile$i" $ty 0 ($landY - $y) 850 (70 + 60 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 300 (850 + 60 * $i)
            }
            Add-OverlayAnimation $anims 'Check0' 'Opacity' 0 1 300 1400
        }
        'jeu' {
            Add-OverlaySign $shapes $anims '&#x2605;' 92 '#C084FC'
            for ($i = 0; $i -lt 12; $i++) {
                $x = 20 + 37 * $i
                $y = 150 + $Random.Next(0, 35)
                $rise = 95 + $Random.Next(0, 40)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x $y $palette[$i % 6] '&#x2605;'))
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (-$rise) 1050 (60 + 70 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 350 (1050 + 70 * $i)
            }
        }
        'ouvrir' {
            for ($i = 0; $i -lt 6; $i++) {
                $x = 28 + 142 * ($i % 3)
                $y = 28 + 102 * [Math]::Floor($i / 3)
                [void]$shapes.Append('<Border x:Name="Frame' + $i + '" Canvas.Left="' + (Format-XamlNumber $x) + '" Canvas.Top="' + (Format-XamlNumber $y) +
                    '" Width="118" Height="80" CornerRadius="14" Background="#101E38" BorderBrush="' + $palette[$i % 6] +
                    '" BorderThickness="2" Opacity="0" RenderTransformOrigin="0.5,0.5"><Border.RenderTransform><ScaleTransform ScaleX="0.55" ScaleY="0.55"/></Border.RenderTransform></Border>')
                Add-OverlayAnimation $anims "Frame$i" '(UIElement.RenderTransform).(ScaleTransform.ScaleX)' 0.55 1 520 (80 + 130 * $i)
                Add-OverlayAnimation $anims "Frame$i" '(UIElement.RenderTransform).(ScaleTransform.ScaleY)' 0.55 1 520 (80 + 130 * $i)
                Add-OverlayAnimation $anims "Frame$i" 'Opacity' 0 1 420 (80 + 130 * $i)
            }
        }
        'veille' {
            Add-OverlaySign $shapes $anims '&#x263E;' 92 '#FBBF24'
            Add-OverlayAnimation $anims 'AnimCanvas' 'Opacity' 1 0.45 1300 350
        }
        'extinction' {
            Add-OverlaySign $shapes $anims '&#x23FB;' 88 '#F472B6'
            Add-OverlayAnimation $anims 'AnimCanvas' 'Opacity' 1 0.4 1300 350
        }
        'capture' {
            [void]$shapes.Append('<Border x:Name="Photo" Canvas.Left="65" Canvas.Top="16" Width="330" Height="180" CornerRadius="16" Background="#FFFFFF" BorderBrush="#38BDF8" BorderThickness="3" Opacity="0"/>')
            Add-OverlayAnimation $anims 'Photo' 'Opacity' 0 0.92 180 420
            Add-OverlayAnimation $anims 'Photo' 'Opacity' 0.92 0.12 650 760
            Add-OverlaySign $shapes $anims '&#x25CE;' 84 '#38BDF8'
        }
        'volume' { Add-OverlayBars $shapes $anims $palette }
        'luminosite' { Add-OverlayBars $shapes $anims $palette }
        default {
            Add-OverlaySign $shapes $anims '&#x2713;' 92 '#34D399'
            for ($i = 0; $i -lt 10; $i++) {
                $x = 35 + 42 * $i
                $rise = 70 + $Random.Next(0, 35)
                [void]$shapes.Append((New-OverlayTile "Tile$i" $x 165 $palette[$i % 6] 'OK'))
                Add-OverlayAnimation $anims "Tile$i" $ty 0 (-$rise) 950 (60 + 75 * $i)
                Add-OverlayAnimation $anims "Tile$i" 'Opacity' 1 0 320 (950 + 75 * $i)
            }
        }
    }

    Add-OverlayAnimation $anims 'ProgressFill' 'Width' 0 460 1650 40
    Add-OverlayAnimation $anims '' 'Opacity' 0 1 220 0

    return '<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"' +
        ' Title="Norvane" Width="560" Height="400" ResizeMode="NoResize" WindowStartupLocation="CenterOwner" Background="' + (Get-ThemeColor 'MainBg' $true) + '"' +
        ' FontFamily="Segoe UI Variable Text, Segoe UI" Opacity="0" TextOptions.TextFormattingMode="Display" UseLayoutRounding="True">' +
        '<Window.Resources><CubicEase x:Key="OverlayEase" EasingMode="EaseInOut"/></Window.Resources>' +
        '<Window.Triggers><EventTrigger RoutedEvent="FrameworkElement.Loaded"><BeginStoryboard><Storyboard>' + $anims.ToString() +
        '</Storyboard></BeginStoryboard></EventTrigger></Window.Triggers>' +
        '<Border Margin="18" CornerRadius="22" Background="' + (Get-ThemeColor 'CardBg' $true) + '" BorderBrush="' + (Get-ThemeColor 'CardBorder' $true) + '" BorderThickness="1" Padding="26,20,26,20"><StackPanel>' +
        '<TextBlock Text="' + [Security.SecurityElement]::Escape([string]$Title) + '" FontSize="20" FontWeight="SemiBold" Foreground="' + (Get-ThemeColor 'TitleText' $true) + '"/>' +
        '<TextBlock x:Name="HintText" Text="Clique pour passer" FontSize="12" Foreground="' + (Get-ThemeColor 'HintText' $true) + '" Margin="0,3,0,6"/>' +
        '<Canvas x:Name="AnimCanvas" Width="460" Height="215" HorizontalAlignment="Center">' + $shapes.ToString() + '</Canvas>' +
        '<Border Height="7" CornerRadius="4" Background="' + (Get-ThemeColor 'ProgressTrack') + '" Margin="0,10,0,0">' +
        '<Border x:Name="ProgressFill" Height="7" Width="0" CornerRadius="4" HorizontalAlignment="Left"/></Border>' +
        '<DockPanel x:Name="ProgressRow" Visibility="Collapsed" Margin="0,8,0,0" LastChildFill="False">' +
        '<TextBlock x:Name="ProgressText" DockPanel.Dock="Left" FontSize="14" VerticalAlignment="Center" Foreground="' + (Get-ThemeColor 'SubtitleText' $true) + '"/>' +
        '<Button x:Name="StopBtn" DockPanel.Dock="Right" Content="Arrêter" FontSize="13" Padding="14,4,14,4" Cursor="Hand" Background="' + (Get-ThemeColor 'RaisedBg' $true) +
        '" BorderBrush="' + (Get-ThemeColor 'RaisedBorder' $true) + '" Foreground="' + (Get-ThemeColor 'TitleText' $true) + '"/></DockPanel>' +
        '</StackPanel></Border></Window>'
}

function Close-ActionAnimWindow {
    if ($null -ne $script:ActionAnimWindow) { Invoke-BestEffort 'fermeture de l''animation' { $script:ActionAnimWindow.Close() } }
}

# The overlay of a kind, built and wired but not shown.
function New-ActionAnimationOverlay {
    param([string]$Kind, [string]$Title)
    $overlay = Read-XamlWindow (Get-ActionAnimationXaml $Kind $Title (New-Object System.Random)) 'animation'
    $overlay.Controls.ProgressFill.Background = Get-GradientBrush '#38BDF8' (Get-AccentBlue)
    # Showing a sort's progress, it stays until the sort ends.
    $overlay.Window.Add_MouseLeftButtonDown({ param($s, $e) if ($s.Tag -ne 'progres') { Invoke-Cosmetic { $s.Close() } } })
    $overlay.Controls.StopBtn.Add_Click({ param($s, $e) Stop-OrganizerWork })
    # The stop button's look, made now rather than when the progress shows.
    [void]$overlay.Controls.StopBtn.ApplyTemplate()
    return $overlay
}

# Builds the overlay of the action the user is asked about, in a step of the
# window's thread of its own while the question is up: after the Yes, only
# showing it is left.
function Request-ActionAnimationAhead {
    param([string]$Kind, [string]$Title)
    if ($null -eq $script:MainWindow -or -not $script:MainWindowLive) { return }
    Invoke-BestEffort 'animation preparee' {
        $build = [Action[object]] {
            param($what)
            Invoke-BestEffort 'animation preparee' {
                $overlay = New-ActionAnimationOverlay $what[0] $what[1]
                # Its icon and a first layout of its card too: the show after the Yes
                # finds the texts measured and the templates made.
                Set-WindowIcon $overlay.Window
                $card = $overlay.Window.Content
                $card.Measure((New-Object System.Windows.Size(560, 400)))
                $card.Arrange((New-Object System.Windows.Rect(0, 0, 560, 400)))
                $script:ActionAnimAhead = @{ Kind = $what[0]; Title = $what[1]; Overlay = $overlay }
                # PowerShell compiles a function at its first call: this one, now.
                Show-ActionAnimation -CompileOnly
            }
        }
        # Its window's handle in a step of its own: the show finds it made.
        $handle = [Action] { Invoke-BestEffort 'animation preparee' { if ($null -ne $script:ActionAnimAhead) { Initialize-ActionAnimationHandle $script:ActionAnimAhead.Overlay.Window } } }
        $dispatcher = $script:MainWindow.Dispatcher
        [void]$dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::Background, $build, [object[]]@($Kind, $Title))
        [void]$dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::Background, $handle)
    }
}

# The overlay's owner, then its window handle, made before it is shown: the
# show is left only its layout and its first frame.
function Initialize-ActionAnimationHandle {
    param($Window)
    # Without the main window (or once it is gone) the overlay simply has no owner.
    Invoke-Cosmetic { $Window.Owner = $script:MainWindow }
    [void](New-Object System.Windows.Interop.WindowInteropHelper($Window)).EnsureHandle()
}

# The overlay about to show: the one that Close-ActionAnimWindow closes and
# whose controls the progress reads.
function Use-ActionAnimationOverlay {
    param($Overlay)
    $script:ActionAnimWindow = $Overlay.Window
    $script:ActionAnimControls = $Overlay.Controls
    $Overlay.Window.Opacity = 0
}

# Shows the overlay, waits 900 ms from then in the nested loop of Frame, and
# ends that loop on any failure: the action never waits for an overlay that
# could not show.
function Show-ActionAnimationWindow {
    param($Window, $Frame)
    try {
        $Window.Show()
        $closer = New-CloseTimer 2050 $Window
        $closer.Start()
        $script:ActionAnimCloser = $closer
        $wait = New-UiTimer 900 $Frame { param($s, $e) $s.Stop(); $s.Tag.Continue = $false }
        $wait.Start()
    } catch {
        Write-NorvaneLog ('Animation action refusee : ' + $_.Exception.Message)
        $Frame.Continue = $false
    }
}

# Shows the overlay, lets it play 900 ms while the interface stays live, then returns so the
# action runs while the overlay finishes. Never stops the action: a failure is logged.
function Show-ActionAnimation {
    param([string]$Kind, [string]$Title, [switch]$CompileOnly)
    if ($CompileOnly) { return }
    Close-ActionAnimWindow
    try {
        $ahead = $script:ActionAnimAhead
        $script:ActionAnimAhead = $null
        if ($null -ne $ahead -and $ahead.Kind -eq $Kind -and $ahead.Title -eq $Title) {
            $frame = New-Object System.Windows.Threading.DispatcherFrame
            Use-ActionAnimationOverlay $ahead.Overlay
            Initialize-ActionAnimationHandle $ahead.Overlay.Window
            Show-ActionAnimationWindow $ahead.Overlay.Window $frame
        } else {
            $overlay = New-ActionAnimationOverlay $Kind $Title
            Set-WindowIcon $overlay.Window
            Use-ActionAnimationOverlay $overlay
            $frame = New-Object System.Windows.Threading.DispatcherFrame
            # Built just now: its window's handle and its show each come in a
            # step of their own, so the window answers between them.
            $steps = New-UiTimer 15 @{ Window = $overlay.Window; Frame = $frame; Made = $false } {
                param($s, $e)
                $t = $s.Tag
                try {
                    if (-not $t.Made) {
                        $t.Made = $true
                        Initialize-ActionAnimationHandle $t.Window
                        return
                    }
                    $s.Stop()
                    Show-ActionAnimationWindow $t.Window $t.Frame
                } catch {
                    $s.Stop()
                    Write-NorvaneLog ('Animation action refusee : ' + $_.Exception.Message)
                    $t.Frame.Continue = $false
                }
            }
            $steps.Start()
        }
        [System.Windows.Threading.Dispatcher]::PushFrame($frame)
    } catch {
        Write-NorvaneLog ('Animation action refusee : ' + $_.Exception.Message)
    }
}

# A count as French writes it: groups of three digits apart by a no-break space.
function Format-FrenchCount {
    param([long]$Value)
    $format = New-Object Globalization.NumberFormatInfo
    $format.NumberGroupSeparator = [string][char]0x00A0
    return $Value.ToString('#,0', $format)
}

# Turns the overlay just shown into the progress of a long sort or undo: it
# stays up, its bar and count follow the files done, and "Arrêter" stops the
# work after the current file. Without an overlay, nothing is shown.
function Show-ActionProgress {
    param([int]$Total)
    $win = $script:ActionAnimWindow
    if ($null -eq $win) { return }
    Invoke-BestEffort 'progression du rangement' {
        if ($null -ne $script:ActionAnimCloser) { $script:ActionAnimCloser.Stop() }
        $win.Tag = 'progres'
        $map = $script:ActionAnimControls
        $map.HintText.Visibility = [System.Windows.Visibility]::Collapsed
        $map.ProgressRow.Visibility = [System.Windows.Visibility]::Visible
        # The bar's own animation would hide the real progress.
        $map.ProgressFill.BeginAnimation([System.Windows.FrameworkElement]::WidthProperty, $null)
        $win.Opacity = 1
        Set-ActionProgress 0 $Total
    }
}

function Set-ActionProgress {
    param([int]$Done, [int]$Total)
    $win = $script:ActionAnimWindow
    if ($null -eq $win -or $win.Tag -ne 'progres') { return }
    Invoke-Cosmetic {
        $map = $script:ActionAnimControls
        $map.ProgressText.Text = (Format-FrenchCount $Done) + ' / ' + (Format-FrenchCount $Total)
        $part = 0
        if ($Total -gt 0) { $part = [Math]::Min(1.0, $Done / [double]$Total) }
        $map.ProgressFill.Width = 460 * $part
    }
}
