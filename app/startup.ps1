# Start-up sequence. The sources above it define functions and settle script-wide
# values (log path, folders, state) as they load; this is where the app runs.
# Up to the splash it uses only the sources joined before the later block; those
# of the block are parsed while it animates and defined once it may end.

Write-NorvaneLog ('Script demarre (interface WPF propre et minimale). PowerShell ' + $PSVersionTable.PSVersion.ToString() +
    ', utilisateur ' + $env:USERNAME + ', dossier ' + $PSScriptRoot)

# Until the main window is shown every error ends the start-up here, visibly.
$ErrorActionPreference = 'Stop'
trap {
    Show-FatalError $_
    exit 1
}

Add-Type -AssemblyName PresentationFramework
Add-Type -AssemblyName PresentationCore
Add-Type -AssemblyName WindowsBase
Add-Type -AssemblyName System.Windows.Forms
Add-Type -AssemblyName System.Drawing

try {
    [System.Windows.Threading.Dispatcher]::CurrentDispatcher.add_UnhandledException({
            param($source, $e)
            Invoke-UiExceptionNet $e
        })
} catch {
    Write-NorvaneLog ('Filet UnhandledException non installe : ' + $_.Exception.Message)
}
Write-NorvaneLog 'WPF charge OK.'

# Same identifier as the launcher and the shortcuts, so the taskbar groups the
# app's windows as the app and not as PowerShell.
try {
    [void](Get-AppIdType)::SetCurrentProcessExplicitAppUserModelID('Norvane.App')
    Write-NorvaneLog 'AppUserModelID pose : Norvane.App'
} catch {
    Write-NorvaneLog ('AppUserModelID refuse : ' + $_.Exception.Message)
}

# Another app of this session may run already (its launcher killed, or started by hand).
if (-not (Enter-SingleInstance)) { exit 0 }

Set-NorvaneFolders
if (-not [IO.Directory]::Exists($script:DataFolder)) { [void][IO.Directory]::CreateDirectory($script:DataFolder) }

# The splash returns at once; the rest of the app is parsed on a thread of its own
# while it animates, then defined here in the script's scope.
Show-Splash
Wait-SplashReady
. (Read-LaterScript $script:AppScript)
# The splash has no pill; every window from here on does.
Register-PillCorners

# The login takes the splash's place; the login handlers set the current account,
# which labels the main window.
Write-NorvaneLog "Affichage de l'ecran de connexion..."
$loginChoice = Show-Login
Write-NorvaneLog ('Connexion choisie : ' + $loginChoice)
if (-not $loginChoice) { exit 0 }

Complete-MainWindow
Show-StoreNotices

Update-AIBadge
Apply-SavedTheme
Start-AutoOrganizeTimer
Set-Greeting (Get-UserFirstName)

Invoke-Cosmetic { Start-FadeRise $script:MainControls.WelcomePanel 14 320 80 }
Start-Stagger $script:MainControls.SidePanel 16
Start-Stagger $script:MainControls.ChipsPanel 40
Start-FadeRise $script:MainControls.Composer 12 300 120

$ErrorActionPreference = 'Continue'
Write-NorvaneLog 'Affichage de la fenetre principale...'
Prepare-VisibleWindow $script:MainWindow 'principale'
# Once the window is on screen: the local AI server is looked for, and the faded
# login behind it closes.
$script:MainWindow.Add_ContentRendered({ Start-OllamaProbe; Start-LoginWindowClose })
[void]$script:MainWindow.ShowDialog()
Write-NorvaneLog 'Fenetre fermee normalement.'
exit 0
