# Window presentation: XAML loading, brushes, the icon, timers, and the safety and
# topmost ticks that make every window appear in front.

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

# A dispatcher timer of the interface thread; every timer of the app is made here.
function New-UiTimer {
    param([int]$Milliseconds, $Tag, [scriptblock]$OnTick)
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromMilliseconds($Milliseconds)
    $timer.Tag = $Tag
    $timer.Add_Tick($OnTick)
    return $timer
}

# A one-shot timer that closes the window in its Tag when it fires.
function New-CloseTimer {
    param([int]$Milliseconds, $Window)
    return (New-UiTimer $Milliseconds $Window {
            param($sender, $e)
            try { $sender.Stop() } catch { }
            Invoke-BestEffort ('fermeture de la fenetre ' + [string]$sender.Tag.Title) { $sender.Tag.Close() }
        })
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
    Invoke-BestEffort 'filet securite' {
        $Timer.Stop()
        $window = $Timer.Tag
        if ($window.Opacity -lt 0.99) {
            # Its own guard: the window is made opaque even if the animation cannot be removed.
            try { $window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) } catch { }
            $window.Opacity = 1
            Write-NorvaneLog 'Filet securite : opacite fenetre forcee a 1.'
        }
    }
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
