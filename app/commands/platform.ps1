# Every call that reaches Windows goes through these thin functions, so that the
# decisions made elsewhere can be checked anywhere and the terminal host can stand in.

# Hands an address, program name or URI to the shell (like a double click), no wait.
function Open-PlatformItem {
    param([string]$Target)
    Start-Process -FilePath $Target | Out-Null
}

# Starts a program with one argument text, exactly as it goes on the command line.
function Start-PlatformProcess {
    param([string]$FilePath, [string]$Arguments)
    if ([string]::IsNullOrEmpty($Arguments)) {
        Start-Process -FilePath $FilePath | Out-Null
    } else {
        Start-Process -FilePath $FilePath -ArgumentList $Arguments | Out-Null
    }
}

# Every running process; the caller picks by exact name (no wildcards reach Windows).
function Get-PlatformProcess {
    @(Get-Process -ErrorAction SilentlyContinue)
}

function Stop-PlatformProcess {
    param($Process)
    Stop-Process -InputObject $Process -Force -ErrorAction Stop
}

function Get-PlatformCim {
    param([string]$Namespace, [string]$ClassName)
    @(Get-CimInstance -Namespace $Namespace -ClassName $ClassName -ErrorAction Stop)
}

function Set-PlatformBrightness {
    param([int]$Value)
    $methods = @(Get-CimInstance -Namespace 'root/WMI' -ClassName 'WmiMonitorBrightnessMethods' -ErrorAction Stop)
    if ($methods.Count -eq 0) { throw 'WmiMonitorBrightnessMethods absent' }
    Invoke-CimMethod -InputObject $methods[0] -MethodName 'WmiSetBrightness' -Arguments @{ Timeout = [uint32]1; Brightness = [byte]$Value } -ErrorAction Stop | Out-Null
}

# Free and used bytes of a drive.
function Get-PlatformDriveSpace {
    param([string]$Letter)
    $d = Get-PSDrive -Name $Letter -PSProvider FileSystem -ErrorAction Stop
    [pscustomobject]@{ Free = $d.Free; Used = $d.Used }
}

function Send-PlatformKeys {
    param([string]$Keys)
    $shell = New-Object -ComObject 'WScript.Shell'
    $shell.SendKeys($Keys)
}

function Clear-PlatformRecycleBin {
    Clear-RecycleBin -Force -ErrorAction Stop
}

# Copies the whole virtual screen (all monitors) into a PNG file.
function Save-PlatformScreenshot {
    param([string]$Path)
    $bounds = [System.Windows.Forms.SystemInformation]::VirtualScreen
    $bitmap = New-Object System.Drawing.Bitmap($bounds.Width, $bounds.Height)
    try {
        $graphics = [System.Drawing.Graphics]::FromImage($bitmap)
        try {
            $graphics.CopyFromScreen($bounds.Left, $bounds.Top, 0, 0, $bitmap.Size)
        } finally {
            $graphics.Dispose()
        }
        $bitmap.Save($Path, [System.Drawing.Imaging.ImageFormat]::Png)
    } finally {
        $bitmap.Dispose()
    }
}

function Invoke-PlatformBeep {
    param([int]$Frequency, [int]$Milliseconds)
    [Console]::Beep($Frequency, $Milliseconds)
}

# The one-second countdown timer of the interface thread.
function Initialize-CountdownTimer {
    if ($null -ne $script:CountdownTimer) { return }
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromSeconds(1)
    $timer.Add_Tick({ param($s, $e) Invoke-TimerTick -Timer $s })
    $script:CountdownTimer = $timer
}

function Start-PlatformCountdownTimer {
    Initialize-CountdownTimer
    if (-not $script:CountdownTimer.IsEnabled) { $script:CountdownTimer.Start() }
}

function Stop-PlatformCountdownTimer {
    param($Timer)
    $Timer.Stop()
}

# Lets WPF lay out and draw what is pending, before a blocking call.
function Update-ChatLayout {
    try {
        $script:MainWindow.UpdateLayout()
        $script:MainWindow.Dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::Render)
    } catch { }
}

# Withdraws a bubble returned by Say from the chat panel that holds it.
function Remove-ChatBubble {
    param($Bubble)
    try {
        if ($null -ne $Bubble -and $null -ne $Bubble.Parent) { [void]$Bubble.Parent.Children.Remove($Bubble) }
    } catch { }
}

function Get-DocumentsFolder {
    [Environment]::GetFolderPath('MyDocuments')
}
