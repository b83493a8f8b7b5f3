# Showing a window: the safety and topmost ticks that make every window appear in
# front, its entrance and the log line of where it appeared.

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
            Invoke-Cosmetic { $window.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) }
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
        Invoke-Cosmetic { $Timer.Stop() }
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
        Invoke-Cosmetic { [void]$Source.Activate(); [void]$Source.Focus() }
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
    Invoke-Cosmetic { $Window.Opacity = 0 }

    # Started now, not at loading: whatever happens later, the window ends up opaque.
    $safety = New-UiTimer 900 $Window { param($sender, $e) Invoke-SafetyTick $sender }
    $script:NorvaneTimers[$Name + '-safety'] = $safety
    $safety.Start()

    $topmost = New-UiTimer 1200 @{ Window = $Window; Name = $Name } { param($sender, $e) Invoke-TopmostTick $sender }
    $script:NorvaneTimers[$Name] = $topmost

    $Window.Add_Loaded({ param($sender, $e) Invoke-WindowLoaded $sender })
}

# Windows shown without a modal loop of their own, so that the next one can be on
# screen before the last one goes: the start-up runs the interface until one closes,
# or until it is done with (Complete-WindowWait) and left for the next to close.
function Register-WindowWait {
    param($Window)
    $script:WindowWaits[$Window] = @{ Closed = $false; Frame = $null }
    $Window.Add_Closed({ param($sender, $e) Complete-WindowWait $sender })
}

function Complete-WindowWait {
    param($Window)
    $wait = $script:WindowWaits[$Window]
    if ($null -eq $wait) { return }
    $wait.Closed = $true
    if ($null -ne $wait.Frame) { $wait.Frame.Continue = $false }
}

# Whether the start-up waits for this window (it then closes it after the next one).
function Test-WindowWaited {
    param($Window)
    return ($null -ne $Window -and $script:WindowWaits.ContainsKey($Window))
}

# Returns once the window registered by Register-WindowWait has closed or is done with.
function Wait-WindowClosed {
    param($Window)
    $wait = $script:WindowWaits[$Window]
    if ($null -eq $wait) { return }
    if (-not $wait.Closed) {
        $wait.Frame = New-Object System.Windows.Threading.DispatcherFrame
        [System.Windows.Threading.Dispatcher]::PushFrame($wait.Frame)
    }
    $script:WindowWaits.Remove($Window)
}
