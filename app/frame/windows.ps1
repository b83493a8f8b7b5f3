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

# The names of a window's own markup, styles and templates aside (those are not
# the window's controls). Read with the XML reader, so x:Name and Name alike.
function Get-XamlElementNames {
    param([string]$Xaml)
    $doc = [xml]$Xaml
    return @($doc.SelectNodes("//@*[local-name()='Name']") | ForEach-Object { $_.Value })
}

# Every window is built here: its markup (with the shared styles merged in) becomes the
# window, and each name of the markup an entry of its control map. Code reaches a
# control through that map, so that a renamed element fails here, at build time.
function Read-XamlWindow {
    param([string]$Xaml, [string]$Label)
    $window = ConvertFrom-Xaml (Merge-XamlStyles $Xaml)
    $controls = @{}
    foreach ($name in Get-XamlElementNames $Xaml) {
        $element = $window.FindName($name)
        if ($null -eq $element) { throw ('Element introuvable dans ' + $Label + ' : ' + $name) }
        $controls[$name] = $element
    }
    return [pscustomobject]@{ Window = $window; Controls = $controls }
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

# A timer that polls work running elsewhere (a background runspace, a recognizer):
# every tick calls Step, which returns true while there is more to wait for. A Step
# that throws is logged under Topic; OnFault, if given, cleans up and says whether
# to go on. The timer stops itself; the caller starts it.
function New-PollingTimer {
    param([int]$Milliseconds, [string]$Topic, [scriptblock]$Step, [scriptblock]$OnFault)
    $tag = @{ Topic = $Topic; Step = $Step; OnFault = $OnFault }
    return (New-UiTimer $Milliseconds $tag {
            param($sender, $e)
            $poll = $sender.Tag
            $more = $false
            try {
                $more = [bool](@(& $poll.Step) | Select-Object -Last 1)
            } catch {
                Write-NorvaneLog ($poll.Topic + ' : ' + $_.Exception.Message)
                if ($null -ne $poll.OnFault) { $more = [bool](@(& $poll.OnFault) | Select-Object -Last 1) }
            }
            if (-not $more) { $sender.Stop() }
        })
}

# A one-shot timer that closes the window in its Tag when it fires.
function New-CloseTimer {
    param([int]$Milliseconds, $Window)
    return (New-UiTimer $Milliseconds $Window {
            param($sender, $e)
            Invoke-Cosmetic { $sender.Stop() }
            Invoke-BestEffort ('fermeture de la fenetre ' + [string]$sender.Tag.Title) { $sender.Tag.Close() }
        })
}

# The size of a window of Width by Height (at least MinWidth by MinHeight) in the
# work area: its stated size where it fits, else the work area's. The minimum
# shrinks with it, or the window would stick out of a small screen.
function Get-FittedWindowSize {
    param([double]$Width, [double]$Height, [double]$MinWidth, [double]$MinHeight, $Area)
    $w = [Math]::Min($Width, [double]$Area.Width)
    $h = [Math]::Min($Height, [double]$Area.Height)
    [pscustomobject]@{ Width = $w; Height = $h; MinWidth = [Math]::Min($MinWidth, $w); MinHeight = [Math]::Min($MinHeight, $h) }
}

# Fits a window into the screen's work area (the taskbar excluded) before it shows;
# WPF's centring then places it inside that area.
function Set-WindowInWorkArea {
    param($Window)
    Invoke-BestEffort 'fenetre dans la zone de travail' {
        $size = Get-FittedWindowSize $Window.Width $Window.Height $Window.MinWidth $Window.MinHeight `
            ([System.Windows.SystemParameters]::WorkArea)
        $Window.MinWidth = $size.MinWidth
        $Window.MinHeight = $size.MinHeight
        $Window.Width = $size.Width
        $Window.Height = $size.Height
    }
}
