# The app frame: its log, the start-up failure path, the joined script and the
# window-presentation decisions that run without WPF.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/child-processes.ps1"
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:Utf8Bom = [byte[]](0xEF, 0xBB, 0xBF)

    function New-TestDir {
        $dir = Join-Path ([IO.Path]::GetTempPath()) ('norvane-frame-' + [guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($dir)
        return $dir
    }
    function Get-Head([string]$Path, [int]$Count) {
        return [byte[]]([IO.File]::ReadAllBytes($Path) | Select-Object -First $Count)
    }
}

Describe 'Write-NorvaneLog' {
    BeforeEach {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
    }
    AfterEach {
        $script:NorvaneLog = $savedLog
        Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'creates the missing folders and a file that starts with the byte-order mark' {
        $script:NorvaneLog = Join-Path $dir 'a/b/Norvane-log.txt'
        Write-NorvaneLog 'Premier message'
        Write-NorvaneLog 'Second message'

        $bytes = [IO.File]::ReadAllBytes($script:NorvaneLog)
        (Get-Head $script:NorvaneLog 3) | Should -Be $script:Utf8Bom
        $text = [Text.Encoding]::UTF8.GetString($bytes, 3, $bytes.Length - 3)
        $text | Should -Match '^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Premier message\r\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Second message\r\n$'
    }

    It "appends to the launcher's existing file without a second mark" {
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
        [IO.File]::WriteAllText($script:NorvaneLog, "[2024-01-01 10:00:00] Norvane demarre`r`n", (New-Object Text.UTF8Encoding($false)))
        Write-NorvaneLog 'Suite é'

        $bytes = [IO.File]::ReadAllBytes($script:NorvaneLog)
        $text = [Text.Encoding]::UTF8.GetString($bytes)
        $text | Should -Match '^\[2024-01-01 10:00:00\] Norvane demarre\r\n\[[^\]]+\] Suite é\r\n$'
        # No mark anywhere: neither at the start nor before the appended line.
        ([BitConverter]::ToString($bytes)) | Should -Not -Match 'EF-BB-BF'
    }

    It 'swallows a folder that cannot be created and returns nothing' {
        $blocker = Join-Path $dir 'file.txt'
        [IO.File]::WriteAllText($blocker, 'x')
        $script:NorvaneLog = Join-Path $blocker 'sub/Norvane-log.txt'
        $out = Write-NorvaneLog 'perdu'
        $out | Should -BeNullOrEmpty
        Test-Path (Join-Path $blocker 'sub') | Should -BeFalse
    }

    It 'falls back to the work folder log when NORVANE_LOG is missing or empty' {
        $savedEnv = $env:NORVANE_LOG, $env:APPDATA
        try {
            $env:APPDATA = $dir
            foreach ($value in @($null, '')) {
                $env:NORVANE_LOG = $value
                Get-NorvaneLogPath | Should -Be ([IO.Path]::Combine($dir, 'Norvane', 'Norvane-log.txt'))
            }
            $env:NORVANE_LOG = '/x/y.txt'
            Get-NorvaneLogPath | Should -Be '/x/y.txt'
        } finally {
            $env:NORVANE_LOG, $env:APPDATA = $savedEnv
        }
    }
}

Describe 'The joined app script' {
    BeforeAll {
        $dir = New-TestDir
        $joined = Join-Path $dir 'Ostrelle.ps1'
        Invoke-JoinApp $joined
    }
    AfterAll { Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue }

    It 'starts with the byte-order mark and parses without error' {
        (Get-Head $joined 3) | Should -Be $script:Utf8Bom
        $tokens = $null; $errors = $null
        [void][System.Management.Automation.Language.Parser]::ParseFile($joined, [ref]$tokens, [ref]$errors)
        $errors | ForEach-Object { $_.ToString() } | Should -BeNullOrEmpty
    }

    It 'logs its start, then turns a failed start-up into the fatal log line and exit code 1' -Tag 'LinuxOnly: on Windows WPF loads and the real app would start; tests/realapp starts it there' {
        # WPF cannot load here, so the start-up fails at the assemblies, as it
        # would on a broken Windows install.
        $log = Join-Path $dir 'logs/Norvane-log.txt'
        $env:NORVANE_LOG = $log
        try {
            & pwsh -NoProfile -NonInteractive -File $joined *> $null
            $LASTEXITCODE | Should -Be 1
        } finally {
            Remove-Item Env:NORVANE_LOG
        }
        $lines = @(Get-Content -LiteralPath $log -Encoding UTF8)
        $lines[0] | Should -Match ('^\[[^\]]+\] Script demarre \(interface WPF propre et minimale\)\. PowerShell \d+\.\d+\.\d+\S*, utilisateur .*, dossier ' + [regex]::Escape($dir) + '$')
        ($lines -join "`n") | Should -Match '(?s)ERREUR FATALE : .+ \| .*PresentationFramework'
    }
}

Describe 'Show-FatalError' {
    BeforeAll {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
        try { throw 'Assemblage introuvable' } catch { $script:FatalRecord = $_ }
    }
    AfterAll {
        $script:NorvaneLog = $savedLog
        Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'shows the WPF box, else the Windows Forms box, else nothing: <Case>' -TestCases @(
        @{ Case = 'WPF works'; WpfFails = $false; FormsFails = $false; Shown = @('wpf') }
        @{ Case = 'WPF fails'; WpfFails = $true; FormsFails = $false; Shown = @('wpf', 'forms') }
        @{ Case = 'both fail'; WpfFails = $true; FormsFails = $true; Shown = @('wpf', 'forms') }
    ) {
        $script:Boxes = New-Object System.Collections.ArrayList
        $script:WpfFails = $WpfFails
        $script:FormsFails = $FormsFails
        function Show-PlatformMessageBox { param($Text, $Caption, $Buttons, $Icon, $Owner)
            [void]$script:Boxes.Add(@{ Kind = 'wpf'; Text = $Text; Caption = $Caption; Buttons = $Buttons; Icon = $Icon })
            if ($script:WpfFails) { throw 'pas de WPF' } }
        function Show-PlatformFormsMessageBox { param($Text, $Caption)
            [void]$script:Boxes.Add(@{ Kind = 'forms'; Text = $Text; Caption = $Caption })
            if ($script:FormsFails) { throw 'pas de Forms' } }

        { Show-FatalError $script:FatalRecord } | Should -Not -Throw

        @($script:Boxes | ForEach-Object { $_.Kind }) | Should -Be $Shown
        $expected = "Norvane n'a pas pu s'ouvrir.`n`nErreur : Assemblage introuvable`n`nEnvoie ce fichier journal a Tolbec :`n" + $script:NorvaneLog
        foreach ($box in $script:Boxes) {
            $box.Text | Should -BeExactly $expected
            $box.Caption | Should -BeExactly 'Norvane - erreur'
        }
        $script:Boxes[0].Buttons | Should -Be 'OK'
        $script:Boxes[0].Icon | Should -Be 'Error'
        (Get-Content -LiteralPath $script:NorvaneLog -Raw) | Should -Match 'ERREUR FATALE : Assemblage introuvable \| .*Frame\.Tests\.ps1'
    }
}

Describe 'Get-PillCornerRadius' {
    It 'gives <Expected> for radius <Radius> when the height goes from <Old> to <New>' -TestCases @(
        @{ Radius = 999; Old = 0; New = 35; Expected = 17.5 }
        @{ Radius = 999; Old = 35; New = 28; Expected = 14 }
        @{ Radius = 17.5; Old = 35; New = 40; Expected = 20 }
        @{ Radius = 14; Old = 0; New = 40; Expected = $null }
        @{ Radius = 14; Old = 40; New = 60; Expected = $null }
        @{ Radius = 0; Old = 0; New = 30; Expected = $null }
    ) {
        Get-PillCornerRadius $Radius $Old $New | Should -Be $Expected
    }
}

Describe 'Invoke-BestEffort' {
    BeforeEach {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
    }
    AfterEach {
        $script:NorvaneLog = $savedLog
        Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'passes on what the step writes and logs nothing when it works' {
        Invoke-BestEffort 'copie du fichier' { 'fait' } | Should -BeExactly 'fait'
        Test-Path -LiteralPath $script:NorvaneLog | Should -BeFalse
    }

    It 'goes on after a failing step and logs one line that names it, even when errors stop' {
        $ErrorActionPreference = 'Stop'
        $out = @(Invoke-BestEffort 'fermeture du micro' { Get-Item -LiteralPath (Join-Path $dir 'absent') ; 'jamais' })
        $out.Count | Should -Be 0
        $lines = @(Get-Content -LiteralPath $script:NorvaneLog -Encoding UTF8)
        $lines.Count | Should -Be 1
        $lines[0] | Should -Match '^\[[^\]]+\] Echec sans gravite \(fermeture du micro\) : .*absent'
    }

    # Steps of the app whose failure used to vanish: each failing part leaves its named line.
    It 'logs each failing best-effort step of the app: <Case>' -TestCases @(
        @{ Case = 'AI badge'; Steps = @('badge IA')
            Run = { function Get-AIStatusText { throw 'statut illisible' }; Update-AIBadge } }
        @{ Case = 'new request without a chat'; Steps = @('vider la conversation', "cartes d'accueil", 'vider la saisie')
            Run = { $script:ChatPanel = $null; $script:WelcomePanel = $null; $script:CmdBox = $null; Invoke-NewRequest } }
        @{ Case = 'an action animation that will not close'; Steps = @("fermeture de l'animation")
            Run = {
                $script:ActionAnimWindow = [pscustomobject]@{}
                $script:ActionAnimWindow | Add-Member ScriptMethod Close { throw 'fenetre bloquee' }
                Close-ActionAnimWindow
            } }
    ) {
        { & $Run } | Should -Not -Throw
        $lines = @(Get-Content -LiteralPath $script:NorvaneLog -Encoding UTF8)
        @($lines | ForEach-Object { if ($_ -match 'Echec sans gravite \((.+?)\) : ') { $Matches[1] } }) | Should -Be $Steps
        Reset-AppState
    }
}

Describe 'Source of a fatal error in the joined script' {
    BeforeAll {
        $script:JoinDir = New-TestDir
        $script:Joined = Join-Path $script:JoinDir 'Ostrelle.ps1'
        Invoke-JoinApp $script:Joined
        $script:JoinedLines = [IO.File]::ReadAllLines($script:Joined)
    }
    AfterAll { Remove-Item -LiteralPath $script:JoinDir -Recurse -Force -ErrorAction SilentlyContinue }

    It 'leads a joined line back to its source file and line: <Source>' -TestCases @(
        @{ Source = 'frame/fatal.ps1'; Needle = 'function Get-JoinedSourcePosition {' }
        @{ Source = 'commands/interpreter.ps1'; Needle = 'function Run-Command {' }
        @{ Source = 'startup.ps1'; Needle = 'Set-NorvaneFolders' }
    ) {
        $sourceLines = [IO.File]::ReadAllLines((Join-Path $script:RepoRoot ('app/' + $Source)))
        $sourceLine = [Array]::IndexOf($sourceLines, $Needle) + 1
        $sourceLine | Should -BeGreaterThan 0
        $marker = [Array]::IndexOf($script:JoinedLines, '# file app/' + $Source)
        $joinedLine = $marker + 1 + $sourceLine
        $script:JoinedLines[$joinedLine - 1] | Should -BeExactly $Needle
        Get-JoinedSourcePosition $script:Joined $joinedLine |
            Should -BeExactly ('app/' + $Source + ', ligne ' + $sourceLine + ' (ligne ' + $joinedLine + ' du script)')
    }

    It 'gives nothing for a script without join markers or a line outside it' {
        $plain = Join-Path $script:JoinDir 'plain.ps1'
        [IO.File]::WriteAllText($plain, "Write-Output 1`nthrow 'x'`n", (New-Object Text.UTF8Encoding($true)))
        Get-JoinedSourcePosition $plain 2 | Should -BeNullOrEmpty
        Get-JoinedSourcePosition $script:Joined 0 | Should -BeNullOrEmpty
        Get-JoinedSourcePosition '' 3 | Should -BeNullOrEmpty
    }

    It 'puts the source in the box and the log line of a fatal error raised in the joined script' {
        $savedLog = $script:NorvaneLog
        $script:NorvaneLog = Join-Path $script:JoinDir 'Norvane-log.txt'
        $script:Boxes = New-Object System.Collections.ArrayList
        function Show-PlatformMessageBox { param($Text, $Caption, $Buttons, $Icon, $Owner) [void]$script:Boxes.Add($Text) }
        $line = [Array]::IndexOf($script:JoinedLines, '# file app/startup.ps1') + 2
        $record = $null
        try {
            $ast = [System.Management.Automation.Language.Parser]::ParseInput(("`n" * ($line - 1)) + "throw 'casse'", $script:Joined, [ref]$null, [ref]$null)
            & $ast.GetScriptBlock()
        } catch { $record = $_ }
        try { Show-FatalError $record } finally { $script:NorvaneLog = $savedLog }
        $where = 'app/startup.ps1, ligne 1 (ligne ' + $line + ' du script)'
        $script:Boxes[0] | Should -BeExactly ("Norvane n'a pas pu s'ouvrir.`n`nErreur : casse`nSource : " + $where +
            "`n`nEnvoie ce fichier journal a Tolbec :`n" + (Join-Path $script:JoinDir 'Norvane-log.txt'))
        (Get-Content -LiteralPath (Join-Path $script:JoinDir 'Norvane-log.txt') -Raw) | Should -Match ([regex]::Escape(' | source ' + $where))
    }
}

Describe 'Interface exception net' {
    It 'logs the exception and marks it handled, even when the log cannot be written' {
        $savedLog = $script:NorvaneLog
        $dir = New-TestDir
        try {
            foreach ($log in @((Join-Path $dir 'Norvane-log.txt'), $null)) {
                $script:NorvaneLog = $log
                $e = [pscustomobject]@{ Exception = [Exception]::new('bouton cassé'); Handled = $false }
                Invoke-UiExceptionNet $e
                $e.Handled | Should -BeTrue
            }
            (Get-Content -LiteralPath (Join-Path $dir 'Norvane-log.txt') -Raw) |
                Should -Match '\] Exception interface attrapee \(app continue\) : bouton cassé\r\n$'
        } finally {
            $script:NorvaneLog = $savedLog
            Remove-Item -LiteralPath $dir -Recurse -Force
        }
    }
}

Describe 'Folder values' {
    It 'follows the environment: Downloads under the profile, the data folder and journal under APPDATA' {
        $saved = $env:USERPROFILE, $env:APPDATA
        try {
            $env:USERPROFILE = '/home/u'
            $env:APPDATA = '/home/u/roaming'
            Set-NorvaneFolders
            $script:Downloads | Should -Be ([IO.Path]::Combine('/home/u', 'Downloads'))
            $script:DataFolder | Should -Be ([IO.Path]::Combine('/home/u/roaming', 'Ostrelle'))
            $script:Journal | Should -Be ([IO.Path]::Combine('/home/u/roaming', 'Ostrelle', 'journal.json'))
            $script:Desktop | Should -Not -BeNullOrEmpty
            $script:Pictures | Should -Not -BeNullOrEmpty
        } finally {
            $env:USERPROFILE, $env:APPDATA = $saved
            Set-NorvaneFolders
        }
    }
}

Describe 'The state of the app' {
    BeforeAll {
        $script:AppRoot = Join-Path (Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))) 'app'
        # The script-wide names a source assigns outside its functions.
        function Get-TopLevelAssignments([string]$Source) {
            $tokens = $null; $errors = $null
            $ast = [System.Management.Automation.Language.Parser]::ParseFile((Join-Path $script:AppRoot $Source), [ref]$tokens, [ref]$errors)
            @($ast.EndBlock.Statements | Where-Object { $_ -is [System.Management.Automation.Language.AssignmentStatementAst] } |
                    ForEach-Object { $_.Left } | Where-Object { $_ -is [System.Management.Automation.Language.VariableExpressionAst] } |
                    ForEach-Object { $_.VariablePath.UserPath -replace '^script:', '' })
        }
        $script:StateFiles = @(Get-Content -LiteralPath (Join-Path $script:AppRoot 'order.txt') | Where-Object { $_ -like '*/state.ps1' })
    }

    It 'declares the frame, conversation and platform values in their state files only' {
        $sources = @(Get-Content -LiteralPath (Join-Path $script:AppRoot 'order.txt') |
                Where-Object { $_ -match '^(frame|conversation|platform)/' -and $_ -notlike '*/state.ps1' -and $_ -ne 'platform/timers.ps1' })
        foreach ($source in $sources) { Get-TopLevelAssignments $source | Should -BeNullOrEmpty -Because $source }
        foreach ($name in 'NorvaneLog', 'Downloads', 'Desktop', 'Pictures', 'DataFolder', 'Journal', 'MainControls', 'MainWindowLive') {
            @($script:StateFiles | ForEach-Object { Get-TopLevelAssignments $_ }) | Should -Contain $name
        }
    }

    It 'puts back every declared value, the folders and the log path among them, when reset' {
        Reset-AppState
        $names = @($script:StateFiles | ForEach-Object { Get-TopLevelAssignments $_ } | Sort-Object -Unique)
        # Plain values (the folders, the log path, flags, counts) must come back equal;
        # an object (a table, a pattern, a window map) must come back as a fresh one of its
        # kind. Serialising the objects would walk compiled patterns and delegates.
        $fresh = @{}
        foreach ($name in $names) { $fresh[$name] = Get-Variable -Name $name -Scope Script -ValueOnly }
        try {
            foreach ($name in $names) { Set-Variable -Name $name -Scope Script -Value 'valeur changee' }
            Reset-AppState
            foreach ($name in $names) {
                $value = Get-Variable -Name $name -Scope Script -ValueOnly
                $before = $fresh[$name]
                if ($null -eq $before -or $before -is [string] -or $before -is [ValueType]) {
                    $value | Should -Be $before -Because $name
                } else {
                    $value.GetType() | Should -Be $before.GetType() -Because $name
                }
            }
        } finally {
            Reset-AppState
        }
    }
}

Describe 'Window presentation decisions' {
    BeforeEach {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
    }
    AfterEach {
        $script:NorvaneLog = $savedLog
        Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'staggers twelve children 40 ms apart, capped at 320 ms' {
        @(Get-StaggerDelays 12 40) | Should -Be @(0, 40, 80, 120, 160, 200, 240, 280, 320, 320, 320, 320)
        @(Get-StaggerDelays 3 16) | Should -Be @(0, 16, 32)
    }

    It 'ignores what is not a window, naming it in the log: <Case>' -TestCases @(
        @{ Case = 'nothing'; Object = $null; TypeText = 'null' }
        @{ Case = 'a text'; Object = 'fenetre'; TypeText = 'System.String' }
    ) {
        $before = $script:NorvaneTimers.Count
        Prepare-VisibleWindow $Object 'question'
        $script:NorvaneTimers.Count | Should -Be $before
        (Get-Content -LiteralPath $script:NorvaneLog -Raw) |
            Should -Match ('\] Prepare-VisibleWindow \(question\) ignore : objet recu = ' + [regex]::Escape($TypeText) + ', pas une Window\.\r\n$')
    }

    It 'writes the shown-window line with True/False states and whole pixels' {
        Format-WindowShownLine $true $false 340.4 99.6 1240 859.5 |
            Should -BeExactly 'Fenetre affichee : Visible=True, Topmost=False, position=340,100, taille=1240x860'
    }

    It "starts on loading only the timers whose Tag holds that window" {
        $window = [pscustomobject]@{ Name = 'w' }
        $other = [pscustomobject]@{ Name = 'o' }
        $timers = @{
            'principale'        = [pscustomobject]@{ Tag = @{ Window = $window; Name = 'principale' } }
            'principale-safety' = [pscustomobject]@{ Tag = $window }
            'question'          = [pscustomobject]@{ Tag = @{ Window = $other; Name = 'question' } }
        }
        $found = @(Get-WindowTimers $timers $window)
        $found.Count | Should -Be 1
        $found[0].Tag.Name | Should -Be 'principale'
    }

    It 'uses the icon only when NORVANE_ICON names an existing file' {
        $saved = $env:NORVANE_ICON
        try {
            $icon = Join-Path $dir 'Norvane.ico'
            [IO.File]::WriteAllBytes($icon, [byte[]](0, 0, 1, 0))
            $env:NORVANE_ICON = $icon
            Get-WindowIconPath | Should -Be $icon
            $env:NORVANE_ICON = Join-Path $dir 'absent.ico'
            Get-WindowIconPath | Should -BeNullOrEmpty
            Remove-Item Env:NORVANE_ICON
            Get-WindowIconPath | Should -BeNullOrEmpty
            Set-WindowIcon ([pscustomobject]@{ Icon = $null })
            Test-Path -LiteralPath $script:NorvaneLog | Should -BeFalse
        } finally {
            $env:NORVANE_ICON = $saved
        }
    }
}

Describe 'A prepared window, from preparation to its timers' {
    BeforeAll {
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick)
            $timer = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Started = 0; Stopped = 0 }
            $timer | Add-Member ScriptMethod Start { $this.Started++ }
            $timer | Add-Member ScriptMethod Stop { $this.Stopped++ }
            return $timer }
        # Only the stand-in windows below count as WPF windows.
        function Test-WpfWindow { param($Object) return ($null -ne $Object -and $null -ne $Object.PSObject.Properties['FakeWindow']) }
        function Start-WindowEntrance { param($Window) $script:Entrances++ }
        function New-FakeWindow([double]$Opacity = 1) {
            $w = [pscustomobject]@{ FakeWindow = $true; Opacity = $Opacity; Topmost = $false; ShowInTaskbar = $false
                IsVisible = $true; Left = 100.4; Top = 60.6; ActualWidth = 480; ActualHeight = 251.5; Loaded = $null }
            $w | Add-Member ScriptMethod Add_Loaded { param($Handler) $this.Loaded = $Handler }
            $w | Add-Member ScriptMethod Activate { }
            $w | Add-Member ScriptMethod Focus { }
            $w | Add-Member ScriptMethod BeginAnimation { param($Property, $Animation) }
            return $w
        }
        function Get-LogLines {
            @(Get-Content -LiteralPath $script:NorvaneLog -ErrorAction SilentlyContinue | ForEach-Object { $_ -replace '^\[[^\]]+\] ', '' })
        }
    }
    BeforeEach {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
        $savedTimers = $script:NorvaneTimers
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
        $script:NorvaneTimers = @{}
        $script:Entrances = 0
    }
    AfterEach {
        $script:NorvaneLog = $savedLog
        $script:NorvaneTimers = $savedTimers
        Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'starts the safety timer at once and the topmost timer only when the window has loaded' {
        $window = New-FakeWindow
        Prepare-VisibleWindow $window 'question'

        $window.Opacity | Should -Be 0
        $window.Topmost | Should -BeTrue
        $window.ShowInTaskbar | Should -BeTrue
        $safety = $script:NorvaneTimers['question-safety']
        $topmost = $script:NorvaneTimers['question']
        $safety.Milliseconds | Should -Be 900
        [object]::ReferenceEquals($safety.Tag, $window) | Should -BeTrue
        $safety.Started | Should -Be 1
        $topmost.Milliseconds | Should -Be 1200
        $topmost.Tag.Name | Should -Be 'question'
        $topmost.Started | Should -Be 0

        # The handler takes its window from the sender.
        & $window.Loaded $window $null
        $script:Entrances | Should -Be 1
        $topmost.Started | Should -Be 1
        $safety.Started | Should -Be 1
        Get-LogLines | Should -Contain 'Fenetre affichee : Visible=True, Topmost=True, position=100,61, taille=480x252'

        & $window.Loaded 'pas une fenetre' $null
        (Get-LogLines)[-1] | Should -BeExactly "Loaded : sender n'est pas une Window, ignore sans erreur."
        $script:Entrances | Should -Be 1
    }

    It 'makes a window still not opaque at its safety tick opaque, and leaves an opaque one alone' {
        $faded = New-FakeWindow 0.3
        $shown = New-FakeWindow 1
        foreach ($window in $faded, $shown) {
            $timer = New-UiTimer 900 $window $null
            Invoke-SafetyTick $timer
            $timer.Stopped | Should -Be 1
        }
        $faded.Opacity | Should -Be 1
        @(Get-LogLines) | Should -Be @('Filet securite : opacite fenetre forcee a 1.')
    }

    It 'drops topmost at its tick, or says the window is gone, and stops either way' {
        $window = New-FakeWindow
        $window.Topmost = $true
        $found = New-UiTimer 1200 @{ Window = $window; Name = 'principale' } $null
        $lost = New-UiTimer 1200 @{ Window = $null; Name = 'de connexion' } $null
        Invoke-TopmostTick $found
        Invoke-TopmostTick $lost

        $window.Topmost | Should -BeFalse
        $found.Stopped | Should -Be 1
        $lost.Stopped | Should -Be 1
        @(Get-LogLines) | Should -Be @(
            'Fenetre principale : Topmost retire, fenetre normale.',
            'Tick Topmost (de connexion) : fenetre introuvable, ignore sans erreur.',
            'Fenetre de connexion : Topmost retire, fenetre normale.')
    }
}

Describe 'Closing the splash and the login window' {
    BeforeAll {
        # Stand-ins for the dispatcher timer and the fade, so the closing can be driven by hand.
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick)
            $timer = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Started = 0; Stopped = 0 }
            $timer | Add-Member ScriptMethod Start { $this.Started++ }
            $timer | Add-Member ScriptMethod Stop { $this.Stopped++ }
            [void]$script:Timers.Add($timer)
            return $timer }
        function Start-OpacityTo { param($Element, $To, $Milliseconds) [void]$script:Fades.Add(@($To, $Milliseconds)) }
        function New-FakeWindow {
            $window = [pscustomobject]@{ Tag = $null; Content = $null; Closed = 0 }
            $window | Add-Member ScriptMethod Close { $this.Closed++ }
            return $window
        }
        function Send-Tick($Timer) { & $Timer.OnTick $Timer $null }
    }
    BeforeEach {
        $script:Timers = New-Object System.Collections.ArrayList
        $script:Fades = New-Object System.Collections.ArrayList
    }

    It 'closes the splash once whatever triggers it, fading over 220 ms then closing at 235 ms' {
        $script:SplashWindow = New-FakeWindow
        $script:SplashDone = $false
        Close-Splash; Close-Splash; Close-Splash

        $script:Fades.Count | Should -Be 1
        $script:Fades[0] | Should -Be @(0, 220)
        $script:Timers.Count | Should -Be 1
        $script:Timers[0].Milliseconds | Should -Be 235
        $script:SplashWindow.Closed | Should -Be 0
        Send-Tick $script:Timers[0]
        $script:Timers[0].Stopped | Should -Be 1
        $script:SplashWindow.Closed | Should -Be 1
    }

    It 'never stops the start-up: <Case>' -TestCases @(
        @{ Case = 'the window cannot be built'; Line = 'Ecran de lancement ignore (app continue) : XAML du lancement illisible' }
        @{ Case = 'the storyboard cannot start'; Line = 'Animation lancement refusee : *ressource SplashAnim absente*' }
    ) {
        $dir = New-TestDir
        $savedLog = $script:NorvaneLog
        $script:NorvaneLog = Join-Path $dir 'Norvane-log.txt'
        try {
            $script:SplashWindow = New-FakeWindow
            $script:SplashWindow | Add-Member ScriptMethod Activate { }
            $script:SplashWindow | Add-Member ScriptMethod Focus { }
            $script:SplashWindow | Add-Member ScriptMethod FindResource { param($Key) throw 'ressource SplashAnim absente' }
            $script:SplashDone = $false
            if ($Case -like '*built*') {
                function ConvertFrom-Xaml { param($Xaml) throw 'XAML du lancement illisible' }
                { Show-Splash } | Should -Not -Throw
            } else {
                Start-SplashAnimation $script:SplashWindow
                # The failed start closes the splash like any other trigger.
                $script:SplashDone | Should -BeTrue
                $script:Timers[0].Milliseconds | Should -Be 235
            }
            (@(Get-Content -LiteralPath $script:NorvaneLog)[-1] -replace '^\[[^\]]+\] ', '') | Should -BeLikeExactly $Line
        } finally {
            $script:NorvaneLog = $savedLog
            Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
        }
    }

    It 'waits for the splash until <Case>' -TestCases @(
        @{ Case = 'the later sources are parsed and the end is asked'; Parsed = $true; Window = $true; Wanted = $true; Closed = $false; Waits = $false }
        @{ Case = 'the later sources are parsed, even while the animation runs, once it was skipped'; Parsed = $true; Window = $true; Wanted = $true; Closed = $false; Waits = $false }
        @{ Case = 'the animation ends (it is still running)'; Parsed = $true; Window = $true; Wanted = $false; Closed = $false; Waits = $true }
        @{ Case = 'the later sources are parsed (the animation has ended)'; Parsed = $false; Window = $true; Wanted = $true; Closed = $false; Waits = $true }
        @{ Case = 'the later sources are parsed (no splash could be shown)'; Parsed = $false; Window = $false; Wanted = $false; Closed = $false; Waits = $true }
        @{ Case = 'nothing: no splash and the sources are parsed'; Parsed = $true; Window = $false; Wanted = $false; Closed = $false; Waits = $false }
        @{ Case = 'nothing: the splash has closed'; Parsed = $true; Window = $true; Wanted = $false; Closed = $true; Waits = $false }
        @{ Case = 'nothing: the picture is still, its last degree turning'; Parsed = $true; Window = $true; Wanted = $false; Closed = $false; Still = $true; Waits = $false }
    ) {
        $script:SplashStill = [bool]$Still
        $script:Parsed = $Parsed
        function Test-LaterScriptReady { return $script:Parsed }
        $script:SplashWindow = if ($Window) { New-FakeWindow } else { $null }
        $script:SplashEndWanted = $Wanted
        $script:SplashClosed = $Closed
        Test-SplashWaiting | Should -Be $Waits
    }

    It 'shows the next window when the splash has faded, closes the splash once that window has drawn, and shows it at once without a splash' {
        $script:Order = New-Object System.Collections.ArrayList
        $next = New-FakeWindow
        $next | Add-Member NoteProperty Rendered $null
        $next | Add-Member ScriptMethod Add_ContentRendered { param($Handler) $this.Rendered = $Handler }
        $next | Add-Member ScriptMethod Show { [void]$script:Order.Add('login shown') }
        $script:SplashWindow = New-FakeWindow
        $script:SplashWindow | Add-Member ScriptMethod Close -Force { [void]$script:Order.Add('splash closed') }
        $script:SplashDone = $false
        $script:SplashClosed = $false
        $script:SplashEndWanted = $true
        Invoke-SplashHandOver $next
        $script:Order.Count | Should -Be 0
        $script:Fades[0] | Should -Be @(0, 220)
        Send-Tick $script:Timers[0]
        $script:Order | Should -Be @('login shown')
        # Its close waits for the login's entrance.
        & $next.Rendered
        $script:Order | Should -Be @('login shown')
        $script:Timers[1].Milliseconds | Should -Be 700
        Send-Tick $script:Timers[1]
        $script:Order | Should -Be @('login shown', 'splash closed')
        $script:SplashNextWindow | Should -BeNullOrEmpty

        $script:Order.Clear()
        $script:SplashWindow = $null
        Invoke-SplashHandOver $next
        $script:Order | Should -Be @('login shown')
    }

    It 'ends the splash once both its end is asked and the next window is ready, in either order' {
        foreach ($askedFirst in @($true, $false)) {
            $script:Timers.Clear()
            $script:Fades.Clear()
            $script:SplashWindow = New-FakeWindow
            $script:SplashDone = $false
            $script:SplashClosed = $false
            $script:SplashEndWanted = $false
            $script:SplashNextWindow = $null
            if ($askedFirst) { Request-SplashEnd } else { Invoke-SplashHandOver (New-FakeWindow) }
            $script:SplashDone | Should -BeFalse
            if ($askedFirst) { Invoke-SplashHandOver (New-FakeWindow) } else { Request-SplashEnd }
            $script:SplashDone | Should -BeTrue
            $script:Fades.Count | Should -Be 1
        }
    }

    It 'closes the splash at once when the fade timer cannot be made' {
        function New-UiTimer { throw 'pas de dispatcher' }
        $script:SplashWindow = New-FakeWindow
        $script:SplashNextWindow = $null
        $script:SplashClosed = $false
        $script:SplashDone = $false
        Close-Splash; Close-Splash
        $script:SplashWindow.Closed | Should -Be 1
    }

    It 'keeps the first choice of a double click on the login window and closes it once' {
        $script:LoginWindow = New-FakeWindow
        $script:LoginControls = @{ GoogleBtn = [pscustomobject]@{ IsEnabled = $true }; GuestBtn = [pscustomobject]@{ IsEnabled = $true } }
        $script:LoginClosing = $false
        Close-LoginAnimated 'invite'
        Close-LoginAnimated 'google'

        $script:LoginWindow.Tag | Should -Be 'invite'
        $script:LoginControls.GoogleBtn.IsEnabled | Should -BeFalse
        $script:LoginControls.GuestBtn.IsEnabled | Should -BeFalse
        $script:Fades.Count | Should -Be 1
        $script:Fades[0] | Should -Be @(0, 180)
        $script:Timers.Count | Should -Be 1
        $script:Timers[0].Milliseconds | Should -Be 195
        Send-Tick $script:Timers[0]
        $script:LoginWindow.Closed | Should -Be 1
    }
}
