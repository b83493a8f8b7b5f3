# Frame of the app script: its log, the fatal start-up box, the interface
# exception net, the folders, the functions that present every window, the
# shared transitions and the splash screen. Only definitions and values here.

# ---------------------------------------------------------------------------
# Log and folders
# ---------------------------------------------------------------------------

# A folder named by an environment variable; when the variable is missing the
# matching .NET lookup stands in, so nothing here fails at load time.
function Get-EnvFolder {
    param([string]$Name, [string]$Special)
    $value = [Environment]::GetEnvironmentVariable($Name)
    if ($value) { return $value }
    if ($Special) {
        try { return [Environment]::GetFolderPath($Special) } catch { }
    }
    return [IO.Path]::GetTempPath()
}

# The launcher log given by the launcher, else the log of the work folder.
function Get-NorvaneLogPath {
    $fromLauncher = [Environment]::GetEnvironmentVariable('NORVANE_LOG')
    if ($fromLauncher) { return $fromLauncher }
    $appData = Get-EnvFolder 'APPDATA' 'ApplicationData'
    return [IO.Path]::Combine([IO.Path]::Combine($appData, 'Norvane'), 'Norvane-log.txt')
}

$script:NorvaneLog = Get-NorvaneLogPath

# Opens the log for appending. On the .NET Framework the append-only right
# makes every write land at the end of the file even while the launcher
# writes to it too.
function Open-NorvaneLogStream {
    param([string]$Path)
    $ctor = $null
    try {
        $ctor = [IO.FileStream].GetConstructor([type[]]@([string], [IO.FileMode],
                [Security.AccessControl.FileSystemRights], [IO.FileShare], [int], [IO.FileOptions]))
    } catch { $ctor = $null }
    if ($ctor) {
        return $ctor.Invoke(@($Path, [IO.FileMode]::Append,
                [Security.AccessControl.FileSystemRights]::AppendData,
                [IO.FileShare]'ReadWrite, Delete', 4096, [IO.FileOptions]::None))
    }
    return New-Object IO.FileStream($Path, [IO.FileMode]::Append, [IO.FileAccess]::Write,
        [IO.FileShare]'ReadWrite, Delete')
}

function Write-NorvaneLog {
    param($Message)
    try {
        $path = $script:NorvaneLog
        if (-not $path) { return }
        $dir = [IO.Path]::GetDirectoryName($path)
        if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
        $line = '[' + (Get-Date).ToString('yyyy-MM-dd HH:mm:ss', [Globalization.CultureInfo]::InvariantCulture) + '] ' + [string]$Message + "`r`n"
        $encoding = New-Object System.Text.UTF8Encoding($true)
        $stream = Open-NorvaneLogStream $path
        try {
            $body = $encoding.GetBytes($line)
            # Only a file created here gets the byte-order mark; one write per line.
            if ($stream.Position -eq 0) {
                $mark = $encoding.GetPreamble()
                $bytes = New-Object byte[] ($mark.Length + $body.Length)
                [Array]::Copy($mark, 0, $bytes, 0, $mark.Length)
                [Array]::Copy($body, 0, $bytes, $mark.Length, $body.Length)
            } else {
                $bytes = $body
            }
            $stream.Write($bytes, 0, $bytes.Length)
        } finally {
            $stream.Dispose()
        }
    } catch { }
}

# The folders the rest of the app works in.
function Set-NorvaneFolders {
    $profileDir = Get-EnvFolder 'USERPROFILE' 'UserProfile'
    $appData = Get-EnvFolder 'APPDATA' 'ApplicationData'
    $script:Downloads = [IO.Path]::Combine($profileDir, 'Downloads')
    $script:Desktop = [Environment]::GetFolderPath('Desktop')
    if (-not $script:Desktop) { $script:Desktop = [IO.Path]::Combine($profileDir, 'Desktop') }
    $script:Pictures = [Environment]::GetFolderPath('MyPictures')
    if (-not $script:Pictures) { $script:Pictures = [IO.Path]::Combine($profileDir, 'Pictures') }
    $script:JournalDir = [IO.Path]::Combine($appData, 'Ostrelle')
    $script:Journal = [IO.Path]::Combine($script:JournalDir, 'journal.json')
}

Set-NorvaneFolders

# ---------------------------------------------------------------------------
# Start-up failure box and interface exception net
# ---------------------------------------------------------------------------

function Show-PlatformMessageBox {
    param([string]$Text, [string]$Caption, [string]$Buttons = 'OK', [string]$Icon = 'None', $Owner)
    Add-Type -AssemblyName PresentationFramework -ErrorAction Stop
    if ($Owner) {
        return [string][System.Windows.MessageBox]::Show($Owner, $Text, $Caption,
            [System.Windows.MessageBoxButton]$Buttons, [System.Windows.MessageBoxImage]$Icon)
    }
    return [string][System.Windows.MessageBox]::Show($Text, $Caption,
        [System.Windows.MessageBoxButton]$Buttons, [System.Windows.MessageBoxImage]$Icon)
}

function Show-PlatformFormsMessageBox {
    param([string]$Text, [string]$Caption)
    Add-Type -AssemblyName System.Windows.Forms -ErrorAction Stop
    return [string][System.Windows.Forms.MessageBox]::Show($Text, $Caption,
        [System.Windows.Forms.MessageBoxButtons]::OK, [System.Windows.Forms.MessageBoxIcon]::Error)
}

function Get-FatalErrorText {
    param([string]$Message, [string]$LogPath)
    return (@("Norvane n'a pas pu s'ouvrir.", '', ('Erreur : ' + $Message), '',
            'Envoie ce fichier journal a Tolbec :', $LogPath) -join "`n")
}

# What the start-up trap does before the script exits with code 1: log the
# error, then the WPF box, else the Windows Forms box, else nothing.
function Show-FatalError {
    param($ErrorRecord)
    $message = ''
    $position = ''
    try { $message = $ErrorRecord.Exception.Message } catch { }
    try { $position = $ErrorRecord.InvocationInfo.PositionMessage } catch { }
    Write-NorvaneLog ('ERREUR FATALE : ' + $message + ' | ' + $position)
    $text = Get-FatalErrorText $message $script:NorvaneLog
    try {
        [void](Show-PlatformMessageBox -Text $text -Caption 'Norvane - erreur' -Buttons 'OK' -Icon 'Error')
    } catch {
        try { [void](Show-PlatformFormsMessageBox -Text $text -Caption 'Norvane - erreur') } catch { }
    }
}

# Handler body of the dispatcher's unhandled-exception event.
function Invoke-UiExceptionNet {
    param($Failure)
    try {
        Write-NorvaneLog ('Exception interface attrapee (app continue) : ' + $Failure.Exception.Message)
    } catch { }
    $Failure.Handled = $true
}

# ---------------------------------------------------------------------------
# Window presentation
# ---------------------------------------------------------------------------

$script:NorvaneTimers = @{}

function ConvertFrom-Xaml {
    param([string]$Xaml)
    $reader = [System.Xml.XmlReader]::Create((New-Object System.IO.StringReader($Xaml)))
    try {
        return [System.Windows.Markup.XamlReader]::Load($reader)
    } finally {
        $reader.Close()
    }
}

function Get-Brush {
    param([string]$Color)
    return (New-Object System.Windows.Media.BrushConverter).ConvertFromString($Color)
}

function Get-GradientBrush {
    param([string]$From, [string]$To)
    try {
        $brush = New-Object System.Windows.Media.LinearGradientBrush
        $brush.StartPoint = New-Object System.Windows.Point(0, 0)
        $brush.EndPoint = New-Object System.Windows.Point(1, 1)
        $brush.GradientStops.Add((New-Object System.Windows.Media.GradientStop(
                    [System.Windows.Media.ColorConverter]::ConvertFromString($From), 0)))
        $brush.GradientStops.Add((New-Object System.Windows.Media.GradientStop(
                    [System.Windows.Media.ColorConverter]::ConvertFromString($To), 1)))
        return $brush
    } catch {
        return (Get-Brush $From)
    }
}

# The icon file every window shows, or nothing when the launcher gave none.
function Get-WindowIconPath {
    $path = [Environment]::GetEnvironmentVariable('NORVANE_ICON')
    if ($path -and [IO.File]::Exists($path)) { return $path }
    return $null
}

function Set-WindowIcon {
    param($Window)
    $path = Get-WindowIconPath
    if (-not $path) { return }
    try {
        $Window.Icon = [System.Windows.Media.Imaging.BitmapFrame]::Create((New-Object System.Uri($path)))
    } catch {
        Write-NorvaneLog ('Icone fenetre refusee : ' + $_.Exception.Message)
    }
}

function Test-WpfWindow {
    param($Object)
    if ($null -eq $Object) { return $false }
    $type = 'System.Windows.Window' -as [type]
    if (-not $type) { return $false }
    return ($Object -is $type)
}

# A dispatcher timer; every timer of the app is made here.
function New-UiTimer {
    param([int]$Milliseconds, $Tag, [scriptblock]$OnTick)
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromMilliseconds($Milliseconds)
    $timer.Tag = $Tag
    $timer.Add_Tick($OnTick)
    return $timer
}

function Format-WindowShownLine {
    param($Visible, $Topmost, $Left, $Top, $Width, $Height)
    $parts = foreach ($n in @($Left, $Top, $Width, $Height)) {
        try { [string][Math]::Round([double]$n) } catch { [string]$n }
    }
    return ('Fenetre affichee : Visible=' + [string][bool]$Visible + ', Topmost=' + [string][bool]$Topmost +
        ', position=' + $parts[0] + ',' + $parts[1] + ', taille=' + $parts[2] + 'x' + $parts[3])
}

# The timers of $script:NorvaneTimers that a window starts when it has loaded:
# those whose Tag is a table holding that window.
function Get-WindowTimers {
    param($Timers, $Window)
    foreach ($timer in @($Timers.Values)) {
        $tag = $timer.Tag
        if ($tag -is [System.Collections.IDictionary] -and [object]::ReferenceEquals($tag['Window'], $Window)) {
            $timer
        }
    }
}

function Invoke-SafetyTick {
    param($Timer)
    try {
        $Timer.Stop()
        $window = $Timer.Tag
        if ($window.Opacity -lt 0.99) {
            # Its own guard: the window is made opaque even if the animation cannot be removed.
            try { $window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) } catch { }
            $window.Opacity = 1
            Write-NorvaneLog 'Filet securite : opacite fenetre forcee a 1.'
        }
    } catch { }
}

function Invoke-TopmostTick {
    param($Timer)
    try {
        $tag = $Timer.Tag
        $name = $tag['Name']
        $window = $tag['Window']
        if (Test-WpfWindow $window) {
            try { $window.Topmost = $false } catch {
                Write-NorvaneLog ('Topmost=false (' + $name + ') refuse : ' + $_.Exception.Message)
            }
        } else {
            Write-NorvaneLog ('Tick Topmost (' + $name + ') : fenetre introuvable, ignore sans erreur.')
        }
        Write-NorvaneLog ('Fenetre ' + $name + ' : Topmost retire, fenetre normale.')
    } catch {
        Write-NorvaneLog ('Tick Topmost : ' + $_.Exception.Message)
    } finally {
        try { $Timer.Stop() } catch { }
    }
}

function Invoke-WindowLoaded {
    param($Source)
    try {
        if (-not (Test-WpfWindow $Source)) {
            Write-NorvaneLog "Loaded : sender n'est pas une Window, ignore sans erreur."
            return
        }
        Start-WindowEntrance $Source
        try { [void]$Source.Activate(); [void]$Source.Focus() } catch { }
        try {
            Write-NorvaneLog (Format-WindowShownLine $Source.IsVisible $Source.Topmost $Source.Left $Source.Top `
                    $Source.ActualWidth $Source.ActualHeight)
        } catch {
            Write-NorvaneLog ('Loaded journal : ' + $_.Exception.Message)
        }
        try {
            foreach ($timer in @(Get-WindowTimers $script:NorvaneTimers $Source)) { $timer.Start() }
        } catch {
            Write-NorvaneLog ('Loaded timer Topmost : ' + $_.Exception.Message)
        }
    } catch {
        Write-NorvaneLog ('Loaded : ' + $_.Exception.Message)
    }
}

function Prepare-VisibleWindow {
    param($Window, [string]$Name)
    if (-not (Test-WpfWindow $Window)) {
        $typeText = 'null'
        if ($null -ne $Window) { $typeText = $Window.GetType().FullName }
        Write-NorvaneLog ('Prepare-VisibleWindow (' + $Name + ') ignore : objet recu = ' + $typeText + ', pas une Window.')
        return
    }
    try { $Window.WindowStartupLocation = [System.Windows.WindowStartupLocation]::CenterScreen } catch {
        Write-NorvaneLog ('CenterScreen (' + $Name + ') refuse : ' + $_.Exception.Message)
    }
    try { $Window.ShowInTaskbar = $true } catch {
        Write-NorvaneLog ('ShowInTaskbar (' + $Name + ') refuse : ' + $_.Exception.Message)
    }
    try { $Window.Topmost = $true } catch {
        Write-NorvaneLog ('Topmost=true (' + $Name + ') refuse : ' + $_.Exception.Message)
    }
    try { $Window.Opacity = 0 } catch { }

    # Started now, not at loading: whatever happens later, the window ends up opaque.
    $safety = New-UiTimer 900 $Window { param($sender, $e) Invoke-SafetyTick $sender }
    $script:NorvaneTimers[$Name + '-safety'] = $safety
    $safety.Start()

    $topmost = New-UiTimer 1200 @{ Window = $Window; Name = $Name } { param($sender, $e) Invoke-TopmostTick $sender }
    $script:NorvaneTimers[$Name] = $topmost

    $Window.Add_Loaded({ param($sender, $e) Invoke-WindowLoaded $sender })
}

# ---------------------------------------------------------------------------
# Transitions
# ---------------------------------------------------------------------------

function New-EaseOut {
    $ease = New-Object System.Windows.Media.Animation.CubicEase
    $ease.EasingMode = [System.Windows.Media.Animation.EasingMode]::EaseOut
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
        try { $Element.Opacity = $To } catch { }
    }
}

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
        try { $Element.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) } catch { }
        try { $Element.Opacity = 1 } catch { }
        try { $Element.RenderTransform = New-Object System.Windows.Media.TranslateTransform(0, 0) } catch { }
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
    try {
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
    } catch { }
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
    try {
        $scale = New-Object System.Windows.Media.ScaleTransform(1, 1)
        $Element.RenderTransformOrigin = New-Object System.Windows.Point(0.5, 0.5)
        $Element.RenderTransform = $scale
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleXProperty, (New-PulseAnimation))
        $scale.BeginAnimation([System.Windows.Media.ScaleTransform]::ScaleYProperty, (New-PulseAnimation))
    } catch { }
}

function Start-ComposerFocus {
    param([bool]$Focused)
    try {
        $target = 1.0
        $shadow = 0.06
        if ($Focused) { $target = 1.01; $shadow = 0.12 }
        Start-ScaleTo $script:Composer $target 200
        $effect = $script:Composer.Effect
        if ($effect -is [System.Windows.Media.Effects.DropShadowEffect]) {
            $effect.BeginAnimation([System.Windows.Media.Effects.DropShadowEffect]::OpacityProperty,
                (New-EasedAnimation $null $shadow 200))
        }
    } catch { }
}

function Start-WindowEntrance {
    param($Window)
    try {
        $Window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, (New-EasedAnimation 0 1 280))
        if ($null -ne $Window.Content) { Start-FadeRise $Window.Content 14 300 0 }
    } catch {
        try { $Window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) } catch { }
        try { $Window.Opacity = 1 } catch { }
    }
}

function Close-LoginAnimated {
    param([string]$Choice)
    if ($script:LoginClosing) { return }
    $script:LoginClosing = $true
    $window = $script:LoginWindow
    try { $window.Tag = $Choice } catch { }
    try { $script:LoginGoogleBtn.IsEnabled = $false } catch { }
    try { $script:LoginGuestBtn.IsEnabled = $false } catch { }
    try {
        Start-OpacityTo $window 0 180
        if ($null -ne $window.Content) {
            $move = New-Object System.Windows.Media.TranslateTransform(0, 0)
            $window.Content.RenderTransform = $move
            $move.BeginAnimation([System.Windows.Media.TranslateTransform]::YProperty, (New-EasedAnimation 0 -8 180))
        }
        $script:LoginCloseTimer = New-UiTimer 195 $window {
            param($sender, $e)
            try { $sender.Stop() } catch { }
            try { $sender.Tag.Close() } catch { }
        }
        $script:LoginCloseTimer.Start()
    } catch {
        try { $window.Close() } catch { }
    }
}

# ---------------------------------------------------------------------------
# Splash screen
# ---------------------------------------------------------------------------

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
    $tileXaml = ($tiles | ForEach-Object {
            @"
            <Border Name="$($_.Name)" Width="118" CornerRadius="14" Padding="0,12" Background="#172A52"
                    BorderBrush="#2B4A8F" BorderThickness="1" Margin="$($_.Margin)" Opacity="0">
              <Border.RenderTransform><TranslateTransform X="$($_.X)" Y="$($_.Y)"/></Border.RenderTransform>
              <StackPanel HorizontalAlignment="Center">
                <Path Width="26" Height="26" Stretch="Uniform" HorizontalAlignment="Center" $($_.Paint)
                      Data="$($_.Data)"/>
                <TextBlock Text="$($_.Label)" FontSize="13" Foreground="$($_.LabelColor)" Margin="0,7,0,0"
                           HorizontalAlignment="Center"/>
              </StackPanel>
            </Border>
"@ }) -join "`n"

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
    $animXaml = ($steps | ForEach-Object {
            $begin = [TimeSpan]::FromMilliseconds($_[4]).ToString('c', $inv)
            $length = [TimeSpan]::FromMilliseconds($_[5]).ToString('c', $inv)
            ('        <DoubleAnimation Storyboard.TargetName="{0}" Storyboard.TargetProperty="{1}" From="{2}" To="{3}" BeginTime="{4}" Duration="{5}">{6}</DoubleAnimation>' -f
                $_[0], $_[1], ([double]$_[2]).ToString($inv), ([double]$_[3]).ToString($inv), $begin, $length, $easing[$_[6]])
        }) -join "`n"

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
                <GradientStop Color="#38BDF8" Offset="0"/>
                <GradientStop Color="#2563EB" Offset="0.6"/>
                <GradientStop Color="#7C3AED" Offset="1"/>
              </LinearGradientBrush>
            </Border.Background>
            <Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#2563EB"/></Border.Effect>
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
    try { [void]$Window.Activate(); [void]$Window.Focus() } catch { }
    try {
        $Window.FindResource('SplashAnim').Begin($Window)
    } catch {
        Write-NorvaneLog ('Animation lancement refusee : ' + $_.Exception.Message)
        Close-Splash
    }
}

function Close-Splash {
    if ($script:SplashDone) { return }
    $script:SplashDone = $true
    $window = $script:SplashWindow
    try {
        Start-OpacityTo $window 0 220
        $script:SplashCloseTimer = New-UiTimer 235 $window {
            param($sender, $e)
            try { $sender.Stop() } catch { }
            try { $sender.Tag.Close() } catch { }
        }
        $script:SplashCloseTimer.Start()
    } catch {
        try { $window.Close() } catch { }
    }
}

function Show-Splash {
    try {
        $window = ConvertFrom-Xaml (Get-SplashXaml)
        $script:SplashWindow = $window
        $script:SplashDone = $false
        Set-WindowIcon $window
        try { $window.WindowStartupLocation = [System.Windows.WindowStartupLocation]::CenterScreen } catch { }
        $window.Add_MouseLeftButtonDown({ Close-Splash })
        $window.Add_KeyDown({ Close-Splash })
        # Without its completion the safety timer still closes the splash.
        try { $window.FindResource('SplashAnim').Add_Completed({ Close-Splash }) } catch { }
        $window.Add_Loaded({ param($sender, $e) Start-SplashAnimation $sender })
        $script:SplashSafetyTimer = New-UiTimer 2600 $window {
            param($sender, $e)
            try { $sender.Stop() } catch { }
            Close-Splash
        }
        $script:SplashSafetyTimer.Start()
        Write-NorvaneLog 'Ecran de lancement anime affiche (skippable au clic).'
        [void]$window.ShowDialog()
        try { $script:SplashSafetyTimer.Stop() } catch { }
    } catch {
        Write-NorvaneLog ('Ecran de lancement ignore (app continue) : ' + $_.Exception.Message)
    }
}
