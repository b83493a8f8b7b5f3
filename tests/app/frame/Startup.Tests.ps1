# The start-up sequence, run for real in a child PowerShell with every window
# and Windows call replaced by a recording stand-in (fixtures/startup/host.ps1).

BeforeAll {
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:HostScript = Join-Path $PSScriptRoot '../fixtures/startup/host.ps1'
    . "$PSScriptRoot/../fixtures/child-processes.ps1"
    $script:Pwsh = Get-TestPowerShell
    $script:Utf8 = New-Object System.Text.UTF8Encoding($true)

    # Runs the sequence once. $Case is PowerShell text that redefines stand-ins;
    # $Files are data-folder files (name -> content) written beforehand.
    function Invoke-Startup {
        param([string]$Case = '', [hashtable]$Files = @{}, [switch]$DataFolderTaken)
        $sandbox = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
        $dataDir = Join-Path $sandbox 'Roaming/Ostrelle'
        [void][IO.Directory]::CreateDirectory((Split-Path -Parent $dataDir))
        foreach ($name in $Files.Keys) {
            [void][IO.Directory]::CreateDirectory($dataDir)
            [IO.File]::WriteAllText((Join-Path $dataDir $name), $Files[$name], $script:Utf8)
        }
        if ($DataFolderTaken) { [IO.File]::WriteAllText($dataDir, '') }
        $caseFile = Join-Path $sandbox 'case.ps1'
        [IO.File]::WriteAllText($caseFile, $Case, $script:Utf8)
        $calls = Join-Path $sandbox 'calls.txt'
        $log = Join-Path $sandbox 'log/Norvane-log.txt'

        $info = New-Object System.Diagnostics.ProcessStartInfo($script:Pwsh)
        foreach ($arg in @('-NoProfile', '-NonInteractive', '-File', $script:HostScript)) { $info.ArgumentList.Add($arg) }
        $info.RedirectStandardOutput = $true
        $info.RedirectStandardError = $true
        $info.UseShellExecute = $false
        $info.Environment['APPDATA'] = Join-Path $sandbox 'Roaming'
        $info.Environment['USERPROFILE'] = Join-Path $sandbox 'profil'
        $info.Environment['LOCALAPPDATA'] = Join-Path $sandbox 'Local'
        $info.Environment['TEMP'] = Join-Path $sandbox 'Temp'
        $info.Environment['USERNAME'] = 'lea'
        $info.Environment['NORVANE_LOG'] = $log
        $info.Environment['STARTUP_CALLS'] = $calls
        $info.Environment['STARTUP_CASE'] = $caseFile
        $process = [System.Diagnostics.Process]::Start($info)
        $stderr = $process.StandardError.ReadToEndAsync()
        [void]$process.StandardOutput.ReadToEnd()
        $process.WaitForExit()

        $callLines = @()
        if (Test-Path -LiteralPath $calls) { $callLines = @([IO.File]::ReadAllText($calls).TrimEnd("`n") -split "`n") }
        # One entry per log line (CR LF); the fatal line's position text spans several lines.
        $entries = @()
        if (Test-Path -LiteralPath $log) {
            foreach ($entry in ([IO.File]::ReadAllText($log) -split "`r`n")) {
                if ($entry -eq '') { continue }
                $entry | Should -Match '^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] '
                $entries += $entry.Substring(22)
            }
        }
        return [pscustomobject]@{
            Exit    = $process.ExitCode
            Calls   = $callLines
            Log     = $entries
            Errors  = $stderr.Result
            DataDir = $dataDir
            LogPath = $log
        }
    }

    # The whole sequence of a start that reaches the main window.
    function Get-FullRun {
        param([string]$Label, [string[]]$Theme, [string]$Header)
        return @(
            'Add-Type PresentationFramework', 'Add-Type PresentationCore', 'Add-Type WindowsBase',
            'Add-Type System.Windows.Forms', 'Add-Type System.Drawing',
            'AppUserModelID Norvane.App',
            'Show-Splash', 'Wait-SplashReady', 'Read-LaterScript', 'Register-PillCorners', 'Show-Login',
            'Initialize-CommandTables', ('New-MainWindow ' + $Label), 'Initialize-MainWindowActions',
            'Update-AIBadge False') + $Theme + @(
            'Start-AutoOrganizeTimer',
            'Start-FadeRise WelcomePanel 14 320 80', 'Start-Stagger SidePanel 16', 'Start-Stagger ChipsPanel 40',
            'Start-FadeRise Composer 12 300 120',
            'Prepare-VisibleWindow MainWindow principale',
            ('ShowDialog Continue | ' + $Header + ' | ' + $Label),
            # The local AI server is looked for once the window has drawn itself.
            'Start-OllamaProbe', 'Start-LoginWindowClose',
            'Exception interface traitee : True')
    }
}

Describe 'Start-up sequence' {
    It 'signs in as <Choice>, builds and prepares the main window, then shows it' -ForEach @(
        @{
            Choice = 'invite'; Files = @{}
            Label = 'Invite'
            # The saved light theme (the default) differs from the window's built-in dark one.
            Theme = @('Apply-ThemeColors False')
            Header = "Bonjour ! Qu'est-ce que je fais pour ton PC ?"
        }
        @{
            Choice = 'google'
            Files = @{ 'parametres.json' = '{ "sombre": true }'; 'memoire.json' = '{ "prenom": "Léa" }' }
            Label = 'Léa Martin (lea@example.com)'
            Theme = @()
            Header = "Bonjour Léa ! Qu'est-ce que je fais pour ton PC ?"
        }
    ) {
        $run = Invoke-Startup -Case ("`$script:LoginChoice = '" + $Choice + "'") -Files $Files
        $run.Errors | Should -BeNullOrEmpty
        $run.Exit | Should -Be 0
        $run.Calls | Should -Be (Get-FullRun $Label $Theme $Header)
        $run.Log | Should -Be @(
            ('Script demarre (interface WPF propre et minimale). PowerShell ' + $PSVersionTable.PSVersion.ToString() +
                ', utilisateur lea, dossier ' + (Join-Path $script:RepoRoot 'app')),
            'WPF charge OK.',
            'AppUserModelID pose : Norvane.App',
            "Affichage de l'ecran de connexion...",
            ('Connexion choisie : ' + $Choice),
            'Affichage de la fenetre principale...',
            'Exception interface attrapee (app continue) : clic rate',
            'Fenetre fermee normalement.')
        Test-Path -LiteralPath $run.DataDir -PathType Container | Should -BeTrue
    }

    It 'shows the main window built behind the login once, labelled with the account the login chose' {
        $case = @'
function Show-Login {
    Add-StartupCall 'Show-Login'
    New-MainWindow
    Initialize-MainWindowActions
    $script:MainWindowReady = $true
    $script:UserLabel = 'Léa Martin'
    return 'google'
}
'@
        $run = Invoke-Startup -Case $case
        $run.Errors | Should -BeNullOrEmpty
        $run.Exit | Should -Be 0
        @($run.Calls -like 'New-MainWindow *') | Should -Be @('New-MainWindow Invite')
        @($run.Calls -like 'Initialize-MainWindowActions').Count | Should -Be 1
        $run.Calls | Should -Contain "ShowDialog Continue | Bonjour ! Qu'est-ce que je fais pour ton PC ? | Léa Martin"
    }

    It 'ends with exit code 0 and no main window when the login screen is closed without a choice' {
        $run = Invoke-Startup -Case '$script:LoginChoice = $null'
        $run.Errors | Should -BeNullOrEmpty
        $run.Exit | Should -Be 0
        $run.Calls[-1] | Should -Be 'Show-Login'
        $run.Log[-2] | Should -Be "Affichage de l'ecran de connexion..."
        $run.Log[-1] | Should -BeExactly 'Connexion choisie : '
    }

    It 'turns a failure of <Step> into the start-up error box and exit code 1' -ForEach @(
        @{
            Step = 'loading WPF'; Last = 'Add-Type WindowsBase'; Message = 'WindowsBase introuvable'
            Case = 'function Add-Type { param([string]$AssemblyName) Add-StartupCall (''Add-Type '' + $AssemblyName); if ($AssemblyName -eq ''WindowsBase'') { throw ''WindowsBase introuvable'' } }'
        }
        @{
            # A file holds the data folder's name, so the folder cannot be created.
            Step = 'the data folder'; Last = 'AppUserModelID Norvane.App'; Message = $null; Taken = $true
            Case = ''
        }
        @{
            Step = 'the later sources'; Last = 'Read-LaterScript'; Message = 'Suite du script illisible, ligne 9 : accolade manquante'
            Case = 'function Read-LaterScript { Add-StartupCall ''Read-LaterScript''; throw ''Suite du script illisible, ligne 9 : accolade manquante'' }'
        }
        @{
            Step = 'the login screen'; Last = 'Show-Login'; Message = 'XAML de connexion illisible'
            Case = 'function Show-Login { Add-StartupCall ''Show-Login''; throw ''XAML de connexion illisible'' }'
        }
        @{
            Step = 'the main window'; Last = 'New-MainWindow Invite'; Message = 'Element introuvable : CmdBox'
            Case = 'function New-MainWindow { Add-StartupCall ''New-MainWindow Invite''; throw ''Element introuvable : CmdBox'' }'
        }
        @{
            Step = 'wiring the actions'; Last = 'Initialize-MainWindowActions'; Message = 'bouton absent'
            Case = 'function Initialize-MainWindowActions { Add-StartupCall ''Initialize-MainWindowActions''; throw ''bouton absent'' }'
        }
        @{
            # Only reported, not thrown: still the end of the start-up.
            Step = 'the tidying timer'; Last = 'Start-AutoOrganizeTimer'; Message = 'minuterie refusee'
            Case = 'function Start-AutoOrganizeTimer { Add-StartupCall ''Start-AutoOrganizeTimer''; Write-Error ''minuterie refusee'' }'
        }
    ) {
        $run = Invoke-Startup -Case $Case -DataFolderTaken:([bool]$Taken)
        $run.Exit | Should -Be 1
        $fatal = @($run.Log | Where-Object { $_ -like 'ERREUR FATALE : *' })
        $fatal.Count | Should -Be 1
        # Message, then PowerShell's position of the error.
        $fatal[0] | Should -Match '^ERREUR FATALE : .+ \| \S'
        $said = $fatal[0].Substring(16, $fatal[0].IndexOf(' | ') - 16)
        if ($Message) { $said | Should -Be $Message }
        $box = "MessageBox Norvane - erreur | OK | Error | Norvane n'a pas pu s'ouvrir.\n\nErreur : " + $said +
            '\n\nEnvoie ce fichier journal a Tolbec :\n' + $run.LogPath
        $run.Calls[-2..-1] | Should -Be @($Last, $box)
        $run.Log | Should -Not -Contain 'Affichage de la fenetre principale...'
    }

    It 'logs a failure of <Step> and goes on to the main window' -ForEach @(
        @{
            Step = 'the saved theme'; Line = '^Theme enregistre refuse : pinceau absent$'
            Case = 'function Apply-ThemeColors { throw ''pinceau absent'' }'
        }
        @{
            Step = 'the exception net'; Line = '^Filet UnhandledException non installe : .*pas de dispatcher'
            Case = '[System.Windows.Threading.Dispatcher]::Refuse = $true'
        }
        @{
            Step = 'the AppUserModelID'; Line = '^AppUserModelID refuse : shell32 absent$'
            Case = 'function Get-AppIdType { throw ''shell32 absent'' }'
        }
        @{
            Step = 'the welcome entrance'; Line = $null
            Case = 'function Start-FadeRise { param($Element) if ($Element.Name -eq ''WelcomePanel'') { throw ''animation refusee'' } }'
        }
    ) {
        $run = Invoke-Startup -Case $Case
        $run.Errors | Should -BeNullOrEmpty
        $run.Exit | Should -Be 0
        if ($Line) { @($run.Log -match $Line).Count | Should -Be 1 }
        $run.Calls | Should -Contain 'Start-AutoOrganizeTimer'
        $run.Calls | Should -Contain 'Start-Stagger SidePanel 16'
        $run.Calls | Should -Contain "ShowDialog Continue | Bonjour ! Qu'est-ce que je fais pour ton PC ? | Invite"
        $run.Log[-1] | Should -Be 'Fenetre fermee normalement.'
    }
}
