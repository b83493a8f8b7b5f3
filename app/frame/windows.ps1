# Windows from markup: XAML loading, brushes, the icon and the interface timers.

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
