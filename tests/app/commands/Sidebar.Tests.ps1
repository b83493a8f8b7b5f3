# Sidebar, chips, welcome cards, quick actions and dictation: the real wiring, built with
# recording stand-ins for the WPF builders, clicked through the handlers it attached.

BeforeDiscovery {
    # The sidebar as the user sees it: section, label, and what a click does.
    $script:SidebarRows = @(
        @{ N = 1; Section = 'Norvane'; Label = '⚙ Paramètres'; Expect = @('Show-Settings') }
        @{ N = 2; Section = 'Norvane'; Label = 'Réglages IA…'; Expect = @('Show-AISettings') }
        @{ N = 3; Section = 'Fichiers'; Label = 'Ranger mes Téléchargements'; Expect = @('Organize-Folder {DL}') }
        @{ N = 4; Section = 'Fichiers'; Label = 'Ranger un autre dossier…'; Expect = @('PickFolder') }
        @{ N = 5; Section = 'Fichiers'; Label = 'Annuler le rangement'; Expect = @('Undo-Organize') }
        @{ N = 6; Section = 'Fichiers'; Label = 'Créer un dossier (Bureau)'; Expect = @('Ask: Nom du nouveau dossier : [Nouveau dossier]') }
        @{ N = 7; Section = 'Fichiers'; Label = 'Créer un fichier texte'; Expect = @('Ask: Nom du fichier (sans .txt) : [note]') }
        @{ N = 8; Section = 'Fichiers'; Label = 'Renommer un fichier…'; Expect = @('PickFile') }
        @{ N = 9; Section = 'Fichiers'; Label = "Capture d'écran"; Expect = @('Take-Screenshot') }
        @{ N = 10; Section = 'Fichiers'; Label = 'Vider la corbeille'; Expect = @('Empty-Recycle') }
        @{ N = 11; Section = 'Apps et sites'; Label = 'youtube'; Expect = @("Anim ouvrir J'ouvre youtube...", 'Open https://www.youtube.com/', 'Say: youtube ouvert.') }
        @{ N = 12; Section = 'Apps et sites'; Label = 'google'; Expect = @("Anim ouvrir J'ouvre google...", 'Open https://www.google.com/', 'Say: google ouvert.') }
        @{ N = 13; Section = 'Apps et sites'; Label = 'gmail'; Expect = @("Anim ouvrir J'ouvre gmail...", 'Open https://mail.google.com/', 'Say: gmail ouvert.') }
        @{ N = 14; Section = 'Apps et sites'; Label = 'twitch'; Expect = @("Anim ouvrir J'ouvre twitch...", 'Open https://www.twitch.tv/', 'Say: twitch ouvert.') }
        @{ N = 15; Section = 'Apps et sites'; Label = 'discord'; Expect = @("Anim ouvrir J'ouvre discord...", 'Open https://discord.com/app', 'Say: discord ouvert.') }
        @{ N = 16; Section = 'Apps et sites'; Label = 'spotify'; Expect = @("Anim ouvrir J'ouvre spotify...", 'Open https://open.spotify.com/', 'Say: spotify ouvert.') }
        @{ N = 17; Section = 'Apps et sites'; Label = 'netflix'; Expect = @("Anim ouvrir J'ouvre netflix...", 'Open https://www.netflix.com/', 'Say: netflix ouvert.') }
        @{ N = 18; Section = 'Apps et sites'; Label = 'vinted'; Expect = @("Anim ouvrir J'ouvre vinted...", 'Open https://www.vinted.fr/', 'Say: vinted ouvert.') }
        @{ N = 19; Section = 'Apps et sites'; Label = 'Bloc-notes'; Expect = @("Anim ouvrir J'ouvre le Bloc-notes...", 'Open notepad.exe') }
        @{ N = 20; Section = 'Apps et sites'; Label = 'Calculatrice'; Expect = @("Anim ouvrir J'ouvre la Calculatrice...", 'Open calc.exe') }
        @{ N = 21; Section = 'Apps et sites'; Label = 'Explorateur'; Expect = @("Anim ouvrir J'ouvre l'Explorateur...", 'Open explorer.exe') }
        @{ N = 22; Section = 'Apps et sites'; Label = 'Paramètres Windows'; Expect = @('Open ms-settings:') }
        @{ N = 23; Section = 'Apps et sites'; Label = 'Paint'; Expect = @("Anim ouvrir J'ouvre Paint...", 'Open mspaint.exe') }
        @{ N = 24; Section = 'Apps et sites'; Label = 'Gestionnaire des tâches'; Expect = @("Anim ouvrir J'ouvre le Gestionnaire des tâches...", 'Open taskmgr.exe') }
        @{ N = 25; Section = 'Apps et sites'; Label = 'Rechercher sur Google…'; Expect = @('Search-Web []') }
        @{ N = 26; Section = 'Apps et sites'; Label = 'Fermer une app…'; Expect = @('Close-AppByName []') }
        @{ N = 27; Section = 'Intelligence artificielle'; Label = 'Réglages IA…'; Expect = @('Show-AISettings') }
        @{ N = 28; Section = 'Intelligence artificielle'; Label = "État de l'IA"; Expect = @('Say-AIStatus') }
        @{ N = 29; Section = 'Agent'; Label = 'Idées pour moi'; Expect = @('Say-AgentIdeas') }
        @{ N = 30; Section = 'Agent'; Label = 'Ma mémoire'; Expect = @('Agent [que sais-tu de moi] [que sais-tu de moi]') }
        @{ N = 31; Section = 'Mon PC'; Label = 'Infos de mon PC'; Expect = @('Show-PCInfo') }
        @{ N = 32; Section = 'Mon PC'; Label = 'Minuteur…'; Expect = @('Ask: Minuteur de combien de minutes ? [10]') }
        @{ N = 33; Section = 'Mon PC'; Label = 'Volume +'; Expect = @('Set-VolumeKey 175 Volume monté') }
        @{ N = 34; Section = 'Mon PC'; Label = 'Volume -'; Expect = @('Set-VolumeKey 174 Volume baissé') }
        @{ N = 35; Section = 'Mon PC'; Label = 'Muet'; Expect = @('Set-VolumeKey 173 Son coupé / remis') }
        @{ N = 36; Section = 'Mon PC'; Label = 'Luminosité +'; Expect = @('Change-Brightness 20') }
        @{ N = 37; Section = 'Mon PC'; Label = 'Luminosité -'; Expect = @('Change-Brightness -20') }
        @{ N = 38; Section = 'Mon PC'; Label = 'Nettoyer les temporaires'; Expect = @('Clean-Temp') }
        @{ N = 39; Section = 'Mon PC'; Label = 'Verrouiller'; Expect = @('Power-Action verrouiller') }
        @{ N = 40; Section = 'Mon PC'; Label = 'Veille'; Expect = @('Power-Action veille') }
        @{ N = 41; Section = 'Mon PC'; Label = 'Redémarrer'; Expect = @('Power-Action redemarrer') }
        @{ N = 42; Section = 'Mon PC'; Label = 'Éteindre'; Expect = @('Power-Action eteindre') }
        @{ N = 43; Section = 'Mon PC'; Label = "Annuler l'extinction"; Expect = @('Start shutdown.exe /a', 'Say: Extinction / redémarrage annulé.') }
    )
}

BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"

    # The actions behind the buttons are checked with their own subsystem; here only which runs.
    function Organize-Folder { param($Folder) Add-Event "Organize-Folder $Folder" }
    function Undo-Organize { Add-Event 'Undo-Organize' }
    function Clean-Temp { Add-Event 'Clean-Temp' }
    function Power-Action { param($Action) Add-Event "Power-Action $Action" }
    function Power-Shutdown30 { Add-Event 'Power-Shutdown30' }
    function Take-Screenshot { Add-Event 'Take-Screenshot' }
    function Empty-Recycle { Add-Event 'Empty-Recycle' }
    function Set-VolumeKey { param($KeyCode, $Label) Add-Event "Set-VolumeKey $KeyCode $Label" }
    function Change-Brightness { param($Step) Add-Event "Change-Brightness $Step" }
    function Show-PCInfo { Add-Event 'Show-PCInfo' }
    function Search-Web { param($Query) Add-Event "Search-Web [$Query]" }
    function Close-AppByName { param($Name) Add-Event "Close-AppByName [$Name]" }
    function Show-Settings { Add-Event 'Show-Settings' }
    function Say-AgentIdeas { Add-Event 'Say-AgentIdeas' }
    function Try-AgentCommand { param($text, $n) Add-Event "Agent [$text] [$n]"; return $script:AgentHandles }
    function Hide-Welcome { Add-Event 'Hide-Welcome' }
    function Ask {
        param($msg, $defaut)
        Add-Event "Ask: $msg [$defaut]"
        if ($script:AskAnswers.Count -gt 0) { return $script:AskAnswers.Dequeue() }
        return $null
    }

    function Update-ChatLayout { Add-Event 'Layout' }

    # WPF builders: each records what it made, in order, with the handlers attached.
    $script:Built = New-Object System.Collections.ArrayList
    $script:Chips = New-Object System.Collections.ArrayList
    function New-ButtonStandin {
        param([string]$Text)
        $b = [pscustomobject]@{ Text = $Text; Danger = $false; Tag = $null; Handlers = New-Object System.Collections.ArrayList }
        $b | Add-Member ScriptMethod Add_Click { param($h) [void]$this.Handlers.Add($h) }
        return $b
    }
    function Add-Section { param([string]$text) [void]$script:Built.Add([pscustomobject]@{ Kind = 'section'; Text = $text }) }
    function New-SideBtn {
        param([string]$text, [scriptblock]$action, $danger)
        $b = New-ButtonStandin $text
        $b.Danger = [bool]$danger
        $b | Add-Member NoteProperty Kind 'button'
        $b.Add_Click($action)
        [void]$script:Built.Add($b)
        return $b
    }
    function New-Chip {
        param([string]$text, [scriptblock]$action)
        $b = New-ButtonStandin $text
        $b.Add_Click($action)
        [void]$script:Chips.Add($b)
        return $b
    }
    function Invoke-Click {
        param($Button)
        foreach ($h in $Button.Handlers) { & $h $Button ([pscustomobject]@{ Handled = $false }) }
    }

    function Reset-Sidebar {
        Reset-Standins
        $script:MainControls.CmdBox = [pscustomobject]@{ Text = 'reste' }
        $script:MainControls.CmdBox | Add-Member ScriptMethod Focus { Add-Event 'Focus CmdBox'; return $true }
    }
    # Events with the test home's folders written as placeholders.
    function Get-Seen {
        @($script:Events | ForEach-Object { $_.Replace($script:Downloads, '{DL}').Replace($script:Desktop, '{DESK}').Replace($script:Root, '{ROOT}') })
    }
    function Get-Tree {
        @(Get-ChildItem -LiteralPath $script:Root -Recurse -Force | ForEach-Object { $_.FullName.Substring($script:Root.Length) } | Sort-Object)
    }

    $script:Root = New-TestHome
    $script:Named = [ordered]@{}
    foreach ($name in 'CardRangeBtn', 'CardCleanBtn', 'CardGameBtn', 'CardShutdownBtn', 'QuickRangeBtn', 'QuickCleanBtn',
        'QuickGameBtn', 'QuickAppBtn', 'QuickPowerBtn', 'NewRequestBtn') {
        $script:Named[$name] = New-ButtonStandin $name
        $script:MainControls[$name] = $script:Named[$name]
    }
    Initialize-MainWindowActions
    $script:SideButtons = @($script:Built | Where-Object { $_.Kind -eq 'button' })
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Sidebar' {
    BeforeEach { Reset-Sidebar }

    It 'lays out the sections and 43 buttons in order, only "Éteindre" in the danger style' -TestCases @(@{ Rows = $SidebarRows }) {
        $expected = New-Object System.Collections.ArrayList
        $section = $null
        foreach ($row in $Rows) {
            if ($row.Section -ne $section) { [void]$expected.Add('section|' + $row.Section); $section = $row.Section }
            [void]$expected.Add('button|' + $row.Label + '|' + ($row.Label -eq 'Éteindre'))
        }
        $seen = @($script:Built | ForEach-Object {
                if ($_.Kind -eq 'section') { 'section|' + $_.Text } else { 'button|' + $_.Text + '|' + $_.Danger } })
        $seen | Should -Be @($expected)
        $script:SideButtons.Count | Should -Be 43
    }

    It 'button <N> "<Label>" runs its action and leaves the welcome cards alone' -ForEach $SidebarRows {
        $button = $script:SideButtons[$N - 1]
        $button.Text | Should -BeExactly $Label
        $button.Handlers.Count | Should -Be 1
        Invoke-Click $button
        Get-Seen | Should -Be $Expect
    }

    It 'site buttons read their key from the button they are, not from the table' {
        $youtube = $script:SideButtons[10]
        $twin = [pscustomobject]@{ Tag = 'netflix' }
        & $youtube.Handlers[0] $twin $null
        Get-Seen | Should -Be @("Anim ouvrir J'ouvre netflix...", 'Open https://www.netflix.com/', 'Say: netflix ouvert.')
    }

    It 'sorts a picked folder, and does nothing when the picker is cancelled' {
        $script:PickedFolder = Join-Path $script:Root 'Documents'
        Invoke-SortOtherFolder
        Get-Seen | Should -Be @('PickFolder', 'Organize-Folder {ROOT}/Documents'.Replace('/', [IO.Path]::DirectorySeparatorChar))
        Reset-Sidebar
        Invoke-SortOtherFolder
        Get-Seen | Should -Be @('PickFolder')
    }
}

Describe 'Chips, welcome cards and quick actions' {
    BeforeEach { Reset-Sidebar }

    It 'adds the five chips in order' {
        @($script:Chips | ForEach-Object { $_.Text }) | Should -Be @('Range mes fichiers', 'Nettoie mon PC', 'Ouvre le navigateur', 'Mode jeu', 'Éteins le PC')
    }

    It 'chip "<Label>" does <Expect>' -ForEach @(
        @{ Label = 'Range mes fichiers'; Expect = @('Hide-Welcome', 'Organize-Folder {DL}') }
        @{ Label = 'Nettoie mon PC'; Expect = @('Hide-Welcome', 'Clean-Temp') }
        @{ Label = 'Ouvre le navigateur'; Expect = @("Anim ouvrir J'ouvre le navigateur...", 'Open https://www.google.com/', 'Say: Navigateur ouvert.') }
        @{ Label = 'Mode jeu'; Expect = @('Hide-Welcome', 'Agent [mode jeu] [mode jeu]') }
        @{ Label = 'Éteins le PC'; Expect = @('Hide-Welcome', 'Power-Action eteindre') }
    ) {
        $chip = @($script:Chips | Where-Object { $_.Text -ceq $Label })
        $chip.Count | Should -Be 1
        Invoke-Click $chip[0]
        Get-Seen | Should -Be $Expect
    }

    It '<Name> is wired once and does <Expect>' -ForEach @(
        @{ Name = 'CardRangeBtn'; Expect = @('Hide-Welcome', 'Organize-Folder {DL}') }
        @{ Name = 'CardCleanBtn'; Expect = @('Hide-Welcome', 'Clean-Temp') }
        @{ Name = 'CardGameBtn'; Expect = @('Hide-Welcome', 'Agent [mode jeu] [mode jeu]') }
        @{ Name = 'CardShutdownBtn'; Expect = @('Hide-Welcome', 'Power-Shutdown30') }
        @{ Name = 'QuickRangeBtn'; Expect = @('Hide-Welcome', 'Organize-Folder {DL}') }
        @{ Name = 'QuickCleanBtn'; Expect = @('Hide-Welcome', 'Clean-Temp') }
        @{ Name = 'QuickGameBtn'; Expect = @('Hide-Welcome', 'Agent [mode jeu] [mode jeu]') }
        @{ Name = 'QuickAppBtn'; Expect = @('Hide-Welcome', 'Say: Dis-moi quelle appli ouvrir, par exemple : « ouvre discord », « ouvre spotify », « ouvre youtube ».', 'Focus CmdBox') }
        @{ Name = 'QuickPowerBtn'; Expect = @('Hide-Welcome', 'Power-Action veille') }
    ) {
        $button = $script:Named[$Name]
        $button.Handlers.Count | Should -Be 1
        Invoke-Click $button
        Get-Seen | Should -Be $Expect
    }

    It '"Ouvrir une appli" still replies when the input box cannot take the focus' {
        $script:MainControls.CmdBox = $null
        { Invoke-Click $script:Named['QuickAppBtn'] } | Should -Not -Throw
        (Get-Seen)[1] | Should -BeLike 'Say: Dis-moi quelle appli ouvrir*'
    }
}

Describe 'Nouvelle demande' {
    BeforeEach {
        Reset-Sidebar
        $script:MainControls.ChatPanel = [pscustomobject]@{ Children = New-Object System.Collections.ArrayList }
        [void]$script:MainControls.ChatPanel.Children.Add('bulle 1')
        [void]$script:MainControls.ChatPanel.Children.Add('bulle 2')
        $script:MainControls.WelcomePanel = [pscustomobject]@{ Visibility = 'Collapsed' }
    }

    It 'empties the chat, shows the cards, clears and focuses the box; a pending question still answers "oui"' {
        $script:LastQuestion = 'météo'
        Add-ChatHistory 'user' 'bonjour'
        Invoke-Click $script:Named['NewRequestBtn']
        $script:Named['NewRequestBtn'].Handlers.Count | Should -Be 1
        $script:MainControls.ChatPanel.Children.Count | Should -Be 0
        [string]$script:MainControls.WelcomePanel.Visibility | Should -Be 'Visible'
        $script:MainControls.CmdBox.Text | Should -BeExactly ''
        Get-Seen | Should -Be @('Focus CmdBox')
        $script:ChatHistory.Count | Should -Be 1

        $script:Events.Clear()
        Run-Command 'oui'
        Get-Reactions | Should -Be @('Search-Web [météo]')
    }

    It 'each step goes on when another fails: <Case>' -ForEach @(
        @{ Case = 'no chat panel'; Break = 'ChatPanel'; Chat = $null; Welcome = 'Visible'; Box = '' }
        @{ Case = 'no welcome panel'; Break = 'WelcomePanel'; Chat = 0; Welcome = $null; Box = '' }
        @{ Case = 'no input box'; Break = 'CmdBox'; Chat = 0; Welcome = 'Visible'; Box = $null }
    ) {
        $script:MainControls[$Break] = $null
        { Invoke-NewRequest } | Should -Not -Throw
        if ($null -ne $Chat) { $script:MainControls.ChatPanel.Children.Count | Should -Be $Chat }
        if ($null -ne $Welcome) { [string]$script:MainControls.WelcomePanel.Visibility | Should -Be $Welcome }
        if ($null -ne $Box) { $script:MainControls.CmdBox.Text | Should -BeExactly $Box }
    }
}

Describe 'Files made and renamed from the sidebar' {
    BeforeEach {
        Reset-Sidebar
        foreach ($d in $script:Desktop, (Join-Path $script:Root 'Documents')) {
            Get-ChildItem -LiteralPath $d -Force | Remove-Item -Recurse -Force
        }
    }

    Context 'a folder on the Desktop' {
        It '<Case>' -ForEach @(
            @{ Case = 'a new name is created'; Answer = 'Photos'; Existing = $null; Reply = 'Say: Dossier créé : {DESK}/Photos'; Folder = 'Photos' }
            @{ Case = 'white space around the name is dropped'; Answer = '  Devoirs 2024 '; Existing = $null; Reply = 'Say: Dossier créé : {DESK}/Devoirs 2024'; Folder = 'Devoirs 2024' }
            @{ Case = 'an existing folder is left alone'; Answer = 'Photos'; Existing = 'dir'; Reply = 'Say: Ce dossier existe déjà.'; Folder = 'Photos' }
            @{ Case = 'an existing file of that name is left alone'; Answer = 'Photos'; Existing = 'file'; Reply = 'Say: Ce dossier existe déjà.'; Folder = $null }
            @{ Case = 'Annuler does nothing'; Answer = $null; Existing = $null; Reply = $null; Folder = $null }
            @{ Case = 'an empty answer does nothing'; Answer = ''; Existing = $null; Reply = $null; Folder = $null }
            @{ Case = 'only spaces do nothing'; Answer = '   '; Existing = $null; Reply = $null; Folder = $null }
        ) {
            $photos = Join-Path $script:Desktop 'Photos'
            if ($Existing -eq 'dir') { [void][IO.Directory]::CreateDirectory($photos) }
            if ($Existing -eq 'file') { [IO.File]::WriteAllText($photos, 'x') }
            $script:AskAnswers.Enqueue($Answer)
            Invoke-CreateDesktopFolder
            $expected = @('Ask: Nom du nouveau dossier : [Nouveau dossier]')
            if ($Reply) { $expected += $Reply.Replace('/', [IO.Path]::DirectorySeparatorChar) }
            Get-Seen | Should -Be $expected
            if ($Folder) { [IO.Directory]::Exists((Join-Path $script:Desktop $Folder)) | Should -BeTrue }
            if ($Existing -eq 'file') { [IO.File]::ReadAllText($photos) | Should -BeExactly 'x' }
            $expectedCount = if ($Folder -or $Existing) { 1 } else { 0 }
            @(Get-ChildItem -LiteralPath $script:Desktop -Force).Count | Should -Be $expectedCount
        }
    }

    Context 'a text file on the Desktop' {
        It 'creates name.txt with a byte-order mark and a line break, then opens it in Notepad' {
            $script:AskAnswers.Enqueue('courses')
            Invoke-CreateDesktopTextFile
            $path = Join-Path $script:Desktop 'courses.txt'
            Get-Seen | Should -Be @('Ask: Nom du fichier (sans .txt) : [note]', "Say: Fichier créé : $path", "Start notepad.exe `"$path`"").Replace($script:Desktop, '{DESK}')
            [IO.File]::ReadAllBytes($path) | Should -Be @(0xEF, 0xBB, 0xBF, 0x0D, 0x0A)
        }

        It 'leaves an existing file as it is and opens nothing' {
            $path = Join-Path $script:Desktop 'courses.txt'
            [IO.File]::WriteAllText($path, 'lait, pain')
            $script:AskAnswers.Enqueue('courses')
            Invoke-CreateDesktopTextFile
            Get-Seen | Should -Be @('Ask: Nom du fichier (sans .txt) : [note]', 'Say: Ce fichier existe déjà.')
            [IO.File]::ReadAllText($path) | Should -BeExactly 'lait, pain'
        }

        It 'does nothing for Annuler or an empty name' -ForEach @(@{ Answer = $null }, @{ Answer = '' }) {
            $script:AskAnswers.Enqueue($Answer)
            Invoke-CreateDesktopTextFile
            Get-Seen | Should -Be @('Ask: Nom du fichier (sans .txt) : [note]')
            @(Get-ChildItem -LiteralPath $script:Desktop -Force).Count | Should -Be 0
        }
    }

    Context 'renaming a picked file' {
        BeforeEach {
            $script:Docs = Join-Path $script:Root 'Documents'
            $script:Report = Join-Path $script:Docs 'rapport.docx'
            [IO.File]::WriteAllText($script:Report, 'contenu du rapport')
            $script:PickedFile = $script:Report
        }

        It 'keeps the extension: rapport.docx given "bilan" becomes bilan.docx' {
            $script:AskAnswers.Enqueue('bilan')
            Invoke-RenameFile
            Get-Seen | Should -Be @('PickFile', "Ask: Nouveau nom (sans l'extension .docx) : [rapport]", 'Say: Renommé en bilan.docx')
            [IO.File]::Exists($script:Report) | Should -BeFalse
            [IO.File]::ReadAllText((Join-Path $script:Docs 'bilan.docx')) | Should -BeExactly 'contenu du rapport'
        }

        It 'takes only the last extension of a file with several points' {
            $archive = Join-Path $script:Docs 'photos.tar.gz'
            [IO.File]::WriteAllText($archive, 'z')
            $script:PickedFile = $archive
            $script:AskAnswers.Enqueue('vacances.tar')
            Invoke-RenameFile
            Get-Seen | Should -Be @('PickFile', "Ask: Nouveau nom (sans l'extension .gz) : [photos.tar]", 'Say: Renommé en vacances.tar.gz')
            [IO.File]::Exists((Join-Path $script:Docs 'vacances.tar.gz')) | Should -BeTrue
        }

        It 'refuses a name already taken in the folder and changes nothing' {
            [IO.File]::WriteAllText((Join-Path $script:Docs 'bilan.docx'), 'ancien bilan')
            $script:AskAnswers.Enqueue('bilan')
            Invoke-RenameFile
            (Get-Seen)[-1] | Should -BeExactly 'Say: Un fichier avec ce nom existe déjà.'
            [IO.File]::ReadAllText($script:Report) | Should -BeExactly 'contenu du rapport'
            [IO.File]::ReadAllText((Join-Path $script:Docs 'bilan.docx')) | Should -BeExactly 'ancien bilan'
        }

        It 'does nothing when <Case>' -ForEach @(
            @{ Case = 'the picker is cancelled'; Picked = $false; Answer = $null; Seen = @('PickFile') }
            @{ Case = 'the name is cancelled'; Picked = $true; Answer = $null; Seen = @('PickFile', "Ask: Nouveau nom (sans l'extension .docx) : [rapport]") }
            @{ Case = 'the name is empty'; Picked = $true; Answer = ''; Seen = @('PickFile', "Ask: Nouveau nom (sans l'extension .docx) : [rapport]") }
        ) {
            if (-not $Picked) { $script:PickedFile = $null }
            $script:AskAnswers.Enqueue($Answer)
            Invoke-RenameFile
            Get-Seen | Should -Be $Seen
            [IO.File]::ReadAllText($script:Report) | Should -BeExactly 'contenu du rapport'
        }
    }

    # Names typed in these dialogs become paths: anything that could leave the folder is refused
    # with the chat's own answer, and nothing appears or moves anywhere.
    Context 'names that would leave their folder' {
        BeforeAll {
            $script:Outside = Join-Path ([IO.Path]::GetTempPath()) ('norvane-outside-' + [Guid]::NewGuid().ToString('N'))
        }

        It '<Action> refuses "<Name>"' -ForEach @(
            foreach ($action in 'folder', 'text file', 'rename') {
                foreach ($name in '../Evil', '..\Evil', '..', 'C:\Evil', 'C:Evil', '{OUTSIDE}', 'Sous/Dossier', 'a<b', 'CON') {
                    @{ Action = $action; Name = $name }
                }
            }
        ) {
            $report = Join-Path $script:Root 'Documents/rapport.docx'
            [IO.File]::WriteAllText($report, 'r')
            $script:PickedFile = $report
            $before = Get-Tree
            $script:AskAnswers.Enqueue($Name.Replace('{OUTSIDE}', $script:Outside))
            switch ($Action) {
                'folder' { Invoke-CreateDesktopFolder }
                'text file' { Invoke-CreateDesktopTextFile }
                'rename' { Invoke-RenameFile }
            }
            $says = @(Get-Seen | Where-Object { $_ -like 'Say: *' })
            $says.Count | Should -Be 1
            $says[0] | Should -BeLike "*rien n'a été créé."
            Get-Seen | Should -Not -Contain 'Start notepad.exe*'
            Get-Tree | Should -Be $before
            Test-Path -LiteralPath $script:Outside | Should -BeFalse
            Test-Path -LiteralPath ($script:Outside + '.txt') | Should -BeFalse
            Test-Path -LiteralPath (Join-Path (Split-Path -Parent $script:Root) 'Evil') | Should -BeFalse
        }
    }
}

Describe 'Timer dialog' {
    BeforeEach { Reset-Sidebar }

    It 'answer <Shown> gives <Outcome>' -ForEach @(
        @{ Shown = 'abc'; Answer = 'abc'; Outcome = 'nothing'; Then = @() }
        @{ Shown = '-5'; Answer = '-5'; Outcome = 'nothing'; Then = @() }
        @{ Shown = '" 12"'; Answer = ' 12'; Outcome = 'nothing'; Then = @() }
        @{ Shown = '12,5'; Answer = '12,5'; Outcome = 'nothing'; Then = @() }
        @{ Shown = 'empty'; Answer = ''; Outcome = 'nothing'; Then = @() }
        @{ Shown = 'Annuler'; Answer = $null; Outcome = 'nothing'; Then = @() }
        @{ Shown = 'Arabic-Indic digits'; Answer = '١٢'; Outcome = 'nothing'; Then = @() }
        @{ Shown = '0'; Answer = '0'; Outcome = '5 minutes'; Then = @('TimerStart', 'Say: Minuteur : 5 minute(s). Fin à *') }
        @{ Shown = '12'; Answer = '12'; Outcome = '12 minutes'; Then = @('TimerStart', 'Say: Minuteur : 12 minute(s). Fin à *') }
        @{ Shown = 'a count too large'; Answer = '99999999999'; Outcome = 'the too-long reply'; Then = @('Say: Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.') }
    ) {
        $script:AskAnswers.Enqueue($Answer)
        Invoke-TimerDialog
        $seen = @(Get-Seen)
        $seen[0] | Should -BeExactly 'Ask: Minuteur de combien de minutes ? [10]'
        $rest = @($seen | Select-Object -Skip 1)
        $rest.Count | Should -Be $Then.Count
        for ($i = 0; $i -lt $Then.Count; $i++) { $rest[$i] | Should -BeLike $Then[$i] }
    }
}

Describe 'Dictation' {
    BeforeEach {
        Reset-Sidebar
        $script:RunError = $null
        function Run-Command { param($text) Add-Event "Run-Command $text"; if ($script:RunError) { throw $script:RunError } }
    }

    It '<Case>' -ForEach @(
        @{ Case = 'a phrase goes to the interpreter'; Phrase = 'ouvre youtube'; Then = @('Run-Command ouvre youtube', 'Close moteur') }
        @{ Case = 'no phrase: nothing heard'; Phrase = $null; Then = @("Say: Je n'ai rien entendu. Vérifie ton micro.", 'Close moteur') }
        @{ Case = 'an empty phrase: nothing heard'; Phrase = ''; Then = @("Say: Je n'ai rien entendu. Vérifie ton micro.", 'Close moteur') }
        @{ Case = 'a failure in the request handled: engine released, voice unavailable'; Phrase = 'ouvre youtube'; RunError = 'boum'
            Then = @('Run-Command ouvre youtube', 'Close moteur', 'Log: Dictee impossible : boum', 'Say: Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.') }
        @{ Case = 'the microphone fails while listening'; Phrase = $null; MicError = 'micro débranché'
            Then = @('Close moteur', 'Log: Dictee impossible : micro débranché', 'Say: Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.') }
    ) {
        $script:Phrase = $Phrase
        $script:RunError = $RunError
        $script:MicError = $MicError
        Start-Voice
        Get-Seen | Should -Be (@('New', 'Say: Parle maintenant... (ex : ouvre youtube)', 'Layout', 'Receive moteur') + $Then)
    }

    It 'without a French recogniser answers at once, without the listening bubble' {
        $script:NoRecognizer = "Aucun module de reconnaissance pour la culture fr-FR"
        Start-Voice
        Get-Seen | Should -Be @('New', 'Log: Dictee impossible : Aucun module de reconnaissance pour la culture fr-FR',
            'Say: Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.')
    }
}
