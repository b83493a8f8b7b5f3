# The floor of the start-up benchmark, carried by the minimal launcher in place of
# the app: PowerShell with WPF and nothing else shows a bare window of the splash's
# title and size, closes it a second and a half after its start and shows a bare window of the login's,
# which it closes in turn. Each close is a modal window's, timed from the call to
# Close until ShowDialog returns: Wine's own close delay. Those times go one per
# line into floor-times.txt beside the script.
Add-Type -AssemblyName PresentationFramework
$times = Join-Path $PSScriptRoot 'floor-times.txt'
foreach ($shown in @(@('Norvane', 880, 540), @('Norvane - Connexion', 520, 780))) {
    $window = New-Object System.Windows.Window
    $window.Title = $shown[0]
    $window.Width = $shown[1]
    $window.Height = $shown[2]
    $window.WindowStartupLocation = 'CenterScreen'
    $clock = New-Object System.Diagnostics.Stopwatch
    $timer = New-Object System.Windows.Threading.DispatcherTimer
    $timer.Interval = [TimeSpan]::FromMilliseconds(1500)
    $timer.Tag = @{ Window = $window; Clock = $clock }
    $timer.Add_Tick({
            param($sender, $e)
            $sender.Stop()
            $sender.Tag.Clock.Start()
            $sender.Tag.Window.Close()
        })
    $timer.Start()
    [void]$window.ShowDialog()
    [IO.File]::AppendAllText($times, ('closeMs ' + $clock.Elapsed.TotalMilliseconds.ToString([Globalization.CultureInfo]::InvariantCulture) + "`r`n"))
}
