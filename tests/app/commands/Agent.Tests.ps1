# The agent's rules, plans and ideas, reached through the real Run-Command, with the real
# memory and settings stores and the real PC actions on temporary folders; only the chat,
# the system layer and the windows are recorded.
BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"

    # The stand-ins replace these for the interpreter's own tests; here they are the subject.
    ${function:Try-AgentCommand} = $script:RealTryAgentCommand
    ${function:Record-AgentAction} = $script:RealRecordAgentAction

    # Answers taken in turn from the queue, then the default answer.
    function Confirm {
        param($msg)
        Add-Event ('Confirm: ' + $msg)
        if ($script:ConfirmQueue.Count -gt 0) { return [bool]$script:ConfirmQueue.Dequeue() }
        return $script:ConfirmAnswer
    }
    function Show-Settings { Add-Event 'Show-Settings' }

    $script:Root = New-TestHome
    $script:TempDir = Join-Path $script:Root 'Temp'
    $script:SavedEnv = @{}
    foreach ($name in 'TEMP', 'NORVANE_INSTALLED', 'NORVANE_EXE') {
        $script:SavedEnv[$name] = [Environment]::GetEnvironmentVariable($name)
    }
    $env:TEMP = $script:TempDir
    $script:GiB = [decimal]1073741824
    $script:Bom = New-Object System.Text.UTF8Encoding($true)
    $script:NotUnderstood = "Say: Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche."
    $script:ReportHead = 'Say: Ma mémoire locale (sur ce PC seulement) :'
    $script:ReportNoName = "Say:    • Prénom : pas encore donné — dis « je m'appelle … »"
    $script:ReportTail = 'Say: Dis « oublie tout » pour tout effacer, ou gère ça dans Paramètres → Confidentialité.'
    $script:PlanQuestionTail = 'Les actions sensibles te redemanderont confirmation une par une.'

    # An empty home, empty stores, no launcher, 50 GiB free on C:.
    function Reset-Agent {
        Reset-Standins
        $script:ConfirmQueue = New-Object System.Collections.Queue
        foreach ($dir in $script:DataFolder, $script:Downloads, $script:TempDir) {
            if ([IO.Directory]::Exists($dir)) { [IO.Directory]::Delete($dir, $true) }
            [void][IO.Directory]::CreateDirectory($dir)
        }
        $env:NORVANE_INSTALLED = $null
        $env:NORVANE_EXE = $null
        $script:FakeDrive = [pscustomobject]@{ Free = 50 * $script:GiB; Used = 50 * $script:GiB }
    }

    function Invoke-Requests {
        param([string[]]$Requests)
        foreach ($r in $Requests) {
            $out = @(Run-Command $r)
            $out.Count | Should -Be 0 -Because "Run-Command returns nothing ($r)"
        }
    }
    function Get-ReactionText { (Get-Reactions) -join "`n" }

    function Set-TestSetting {
        param([string]$Key, $Value)
        $s = Get-Settings
        $s[$Key] = $Value
        Save-Settings $s
    }
    function Get-MemoryFile { Join-Path $script:DataFolder 'memoire.json' }
    function Read-StoreFile {
        param([string]$Name)
        Get-Content -LiteralPath (Join-Path $script:DataFolder $Name) -Raw -Encoding UTF8 | ConvertFrom-Json
    }
    # A memory file as an earlier run would have left it.
    function Write-MemoryFixture {
        param($Record)
        $full = [ordered]@{ prenom = ''; dossiersFavoris = @(); habitudes = [ordered]@{}; dernieresActions = @(); notes = @() }
        foreach ($key in @($Record.Keys)) { $full[$key] = $Record[$key] }
        [IO.File]::WriteAllText((Get-MemoryFile), (ConvertTo-Json -InputObject $full -Depth 5), $script:Bom)
        $script:MemoryCache = $null
    }
    function New-Files {
        param([string]$Folder, [string[]]$Names)
        foreach ($name in $Names) { [IO.File]::WriteAllText((Join-Path $Folder $name), 'x') }
    }
    function Get-PlanQuestion {
        param([string[]]$Labels)
        $lines = @('Je lance ce plan ?', '') + @($Labels | ForEach-Object { "- $_" }) + @('', $script:PlanQuestionTail)
        return 'Confirm: ' + ($lines -join "`n")
    }
}

AfterAll {
    foreach ($name in @($script:SavedEnv.Keys)) { [Environment]::SetEnvironmentVariable($name, $script:SavedEnv[$name]) }
    Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue
}

Describe 'Try-AgentCommand' {
    BeforeEach { Reset-Agent }

    It 'returns one plain <Expected> for "<Req>"' -ForEach @(
        @{ Req = "je m'appelle Paul"; Expected = $true }
        @{ Req = 'que sais-tu de moi'; Expected = $true }
        @{ Req = 'une idée ?'; Expected = $true }
        @{ Req = 'range et nettoie'; Expected = $true }
        @{ Req = 'installe-toi'; Expected = $true }
        @{ Req = 'ouvre youtube'; Expected = $false }
        @{ Req = 'range mes téléchargements'; Expected = $false }
    ) {
        # Anything else on the output would make Run-Command take an unhandled request as handled.
        $out = @(Try-AgentCommand $Req)
        $out.Count | Should -Be 1
        $out[0] | Should -BeOfType [bool]
        $out[0] | Should -Be $Expected
    }

    It 'routes "<Req>" through Run-Command' -ForEach @(
        @{ Req = 'paramètres'; Expect = @('Show-Settings') }
        @{ Req = 'Réglages'; Expect = @('Show-Settings') }
        @{ Req = 'options'; Expect = @('Show-Settings') }
        @{ Req = 'paramètres Norvane'; Expect = @('Show-Settings') }
        @{ Req = 'ouvre les paramètres'; Expect = @("Anim ouvrir J'ouvre paramètres...", 'Open ms-settings:', 'Say: paramètres ouvert.') }
        @{ Req = 'que peux-tu faire pour moi'; Expect = @('Say: Mes idées pour toi :', '{IDEAS}') }
        @{ Req = 'tu me conseilles quoi'; Expect = @('Say: Mes idées pour toi :', '{IDEAS}') }
        @{ Req = 'que peux-tu faire'; Expect = @("Say: Je suis Norvane, ton assistant personnel. Je sais ranger tes fichiers, ouvrir tes applis et sites, nettoyer, régler volume et luminosité, minuteur, capture d'écran, éteindre ou redémarrer (avec confirmation), et répondre à tes questions.", 'Say-AIStatus', 'Say: Essaie : « range mes téléchargements », « ouvre youtube », « combien font 45 x 12 », « raconte une blague ».') }
        @{ Req = 'mes habitudes'; Expect = @('{REPORT}') }
        @{ Req = 'tu te souviens de quoi'; Expect = @('{REPORT}') }
    ) {
        $script:AIOn = $true
        $env:NORVANE_INSTALLED = '1'
        Invoke-Requests $Req
        $script:Events[0] | Should -Be "SayUser: $Req"
        $expected = @($Expect | ForEach-Object {
                $_.Replace('{IDEAS}', 'Say:    • Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.').Replace('{REPORT}', (@($script:ReportHead, $script:ReportNoName, $script:ReportTail) -join "`n"))
            })
        Get-ReactionText | Should -Be ($expected -join "`n")
    }
}

Describe 'First name' {
    BeforeEach { Reset-Agent }

    It 'keeps "<Name>" as typed in both stores' -ForEach @(
        @{ Req = "je m'appelle Jean-Pierre"; Name = 'Jean-Pierre' }
        @{ Req = "Je M'APPELLE   léa et toi ?"; Name = 'léa' }
        @{ Req = "bonjour, je m'appelle Zoé."; Name = 'Zoé' }
    ) {
        Invoke-Requests $Req
        Get-ReactionText | Should -Be "Say: Enchanté, $Name ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux."
        (Read-StoreFile 'memoire.json').prenom | Should -BeExactly $Name
        (Read-StoreFile 'parametres.json').prenom | Should -BeExactly $Name
        $script:MemoryCache = $null; $script:SettingsCache = $null
        Get-UserFirstName | Should -BeExactly $Name
    }

    It 'does not take a name after a typographic apostrophe' {
        # Written with its code: PowerShell itself reads this apostrophe as a quote.
        Invoke-Requests ('je m' + [char]0x2019 + 'appelle Léa')
        Get-ReactionText | Should -Be $script:NotUnderstood
        Test-Path (Get-MemoryFile) | Should -BeFalse
        Get-UserFirstName | Should -Be ''
    }

    It 'uses a new name at once in the plans, the ideas and the report' {
        $script:ConfirmAnswer = $false
        Invoke-Requests "je m'appelle Léa", 'routine du soir', 'une idée', 'que sais-tu de moi'
        $said = @(Get-Reactions)
        $said | Should -Contain 'Say: Léa, voici mon plan — routine du soir :'
        $said | Should -Contain 'Say: Mes idées pour toi, Léa :'
        $said | Should -Contain 'Say:    • Prénom : Léa'
    }

    It 'still answers when the memory switch is off, and writes no memory' {
        Set-TestSetting 'memoireActive' $false
        Invoke-Requests "je m'appelle Paul", 'souviens-toi que le code est 42', 'dossier favori : D:\Jeux'
        Get-ReactionText | Should -Be (@(
                'Say: Enchanté, Paul ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux.',
                'Say: Noté dans ma mémoire locale : le code est 42',
                'Say: Dossier favori retenu : D:\Jeux') -join "`n")
        Test-Path (Get-MemoryFile) | Should -BeFalse
        (Read-StoreFile 'parametres.json').prenom | Should -Be 'Paul'
    }
}

Describe 'Forgetting' {
    BeforeEach { Reset-Agent }

    It 'erases name, habits, notes, folders and last actions for <Req>, and the report shows the defaults' -ForEach @(
        @{ Req = 'oublie mon prénom' }
        @{ Req = 'Oublie tout' }
        @{ Req = 'efface ta mémoire' }
    ) {
        Write-MemoryFixture @{ prenom = 'Paul'; dossiersFavoris = @('D:\Jeux'); habitudes = [ordered]@{ 'routine du soir' = 2 }; dernieresActions = @('2025-01-01 10:00 - routine du soir'); notes = @('le code est 42') }
        Set-TestSetting 'prenom' 'Paul'
        Invoke-Requests $Req
        Get-ReactionText | Should -Be ("Confirm: Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?`n" +
            "Say: C'est oublié : prénom, habitudes et notes effacés de ce PC.")
        Test-Path (Get-MemoryFile) | Should -BeFalse
        (Read-StoreFile 'parametres.json').prenom | Should -Be ''
        $m = Get-AgentMemory
        $m.habitudes.Count + @($m.notes).Count + @($m.dossiersFavoris).Count + @($m.dernieresActions).Count | Should -Be 0

        $script:Events.Clear()
        Invoke-Requests 'que sais-tu de moi'
        Get-ReactionText | Should -Be (@($script:ReportHead, $script:ReportNoName, $script:ReportTail) -join "`n")
    }

    It 'keeps everything when the question is answered no' {
        Write-MemoryFixture @{ prenom = 'Paul'; notes = @('le code est 42') }
        Set-TestSetting 'prenom' 'Paul'
        $before = [IO.File]::ReadAllBytes((Get-MemoryFile))
        $script:ConfirmAnswer = $false
        Invoke-Requests 'oublie tout'
        Get-ReactionText | Should -Be "Confirm: Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?"
        [IO.File]::ReadAllBytes((Get-MemoryFile)) | Should -Be $before
        (Read-StoreFile 'parametres.json').prenom | Should -Be 'Paul'
        @((Get-AgentMemory).notes) | Should -Be @('le code est 42')
    }

    It 'does not claim the memory is gone when its file cannot be deleted' {
        Write-MemoryFixture @{ prenom = 'Paul'; notes = @('le code est 42') }
        # Everything but the file goes, as when the file is locked.
        $real = ${function:Clear-AgentMemory}
        function Clear-AgentMemory { & $real; throw 'Accès refusé à memoire.json' }
        Invoke-Requests 'oublie tout'
        $said = @(Get-Reactions | Where-Object { $_ -like 'Say: *' })
        $said | Should -Be @("Say: Je n'ai pas pu effacer ma mémoire de ce PC : Accès refusé à memoire.json. Réessaie, ou efface-la dans Paramètres → Confidentialité.")
        @(Get-Reactions) | Should -Contain 'Log: Memoire non effacee : Accès refusé à memoire.json'
    }
}

Describe 'Memory report, notes and favourite folders' {
    BeforeEach { Reset-Agent }

    It 'shows the name from the settings, the three most frequent habits and every note, nothing else' {
        Write-MemoryFixture @{
            prenom           = 'Paul'
            dossiersFavoris  = @('D:\Jeux')
            habitudes        = [ordered]@{ "capture d'ecran" = 3; 'ranger + nettoyer' = 1; 'ménage complet' = 5; 'routine du soir' = 2 }
            dernieresActions = @('2025-01-01 10:00 - ménage complet')
            notes            = @('le code est 42', 'Léa aime le thé')
        }
        Set-TestSetting 'prenom' 'Léa'
        Invoke-Requests 'que sais-tu de moi'
        Get-ReactionText | Should -Be (@(
                $script:ReportHead,
                'Say:    • Prénom : Léa',
                "Say:    • Tes demandes fréquentes : ménage complet (5x), capture d'ecran (3x), routine du soir (2x)",
                'Say:    • Notes : le code est 42 ; Léa aime le thé',
                $script:ReportTail) -join "`n")
    }

    It 'keeps the last ten of eleven notes, each trimmed and acknowledged' {
        $requests = @(1..11 | ForEach-Object { "souviens-toi que   note $_  " })
        Invoke-Requests $requests
        @(Get-Reactions) | Should -Be @(1..11 | ForEach-Object { "Say: Noté dans ma mémoire locale : note $_" })
        @((Read-StoreFile 'memoire.json').notes) | Should -Be @(2..11 | ForEach-Object { "note $_" })
    }

    It 'stores a favourite folder once, given twice in another case, and answers both times' {
        Invoke-Requests 'mon dossier favori est D:\Jeux.', 'Dossier favori : d:\jeux', 'dossier favori E:\Photos'
        Get-ReactionText | Should -Be "Say: Dossier favori retenu : D:\Jeux`nSay: Dossier favori retenu : d:\jeux`nSay: Dossier favori retenu : E:\Photos"
        @((Read-StoreFile 'memoire.json').dossiersFavoris) | Should -Be @('D:\Jeux', 'E:\Photos')
    }
}

Describe 'Plans' {
    BeforeEach { Reset-Agent }

    It 'announces "<Title>" for "<Req>" and does nothing when the plan is declined' -ForEach @(
        @{ Req = 'fais le ménage'; Title = 'ménage complet'; Anim = $null; Labels = @('Ranger tes Téléchargements par type', 'Nettoyer les fichiers temporaires', "Te montrer l'état de ton PC") }
        @{ Req = 'nettoyage complet'; Title = 'ménage complet'; Anim = $null; Labels = @('Ranger tes Téléchargements par type', 'Nettoyer les fichiers temporaires', "Te montrer l'état de ton PC") }
        @{ Req = 'prépare mon pc pour jouer'; Title = 'préparer ton PC pour jouer'; Anim = 'Anim jeu Mode jeu...'; Labels = @('Nettoyer les fichiers temporaires', 'Monter le volume', 'Ouvrir Discord', "Te montrer l'état de ton PC") }
        @{ Req = 'mode jeu'; Title = 'préparer ton PC pour jouer'; Anim = 'Anim jeu Mode jeu...'; Labels = @('Nettoyer les fichiers temporaires', 'Monter le volume', 'Ouvrir Discord', "Te montrer l'état de ton PC") }
        @{ Req = 'Éteins tout'; Title = 'routine du soir'; Anim = $null; Labels = @('Ranger tes Téléchargements', 'Éteindre le PC (30 s, annulable)') }
        @{ Req = 'prépare le pc pour dormir'; Title = 'routine du soir'; Anim = $null; Labels = @('Ranger tes Téléchargements', 'Éteindre le PC (30 s, annulable)') }
        @{ Req = 'range et nettoie'; Title = 'ranger + nettoyer'; Anim = $null; Labels = @('Ranger tes Téléchargements', 'Nettoyer les fichiers temporaires') }
        @{ Req = 'nettoie et range'; Title = 'ranger + nettoyer'; Anim = $null; Labels = @('Ranger tes Téléchargements', 'Nettoyer les fichiers temporaires') }
    ) {
        New-Files $script:Downloads 'a.jpg'
        $script:ConfirmAnswer = $false
        Invoke-Requests $Req
        $expected = @()
        if ($Anim) { $expected += $Anim }
        $expected += "Say: Voici mon plan — $Title :"
        for ($i = 0; $i -lt $Labels.Count; $i++) { $expected += ('Say:    ' + ($i + 1) + '. ' + $Labels[$i]) }
        $expected += Get-PlanQuestion $Labels
        $expected += "Say: D'accord, je ne fais rien. Dis-moi quand tu veux."
        Get-ReactionText | Should -Be ($expected -join "`n")
        Test-Path (Get-MemoryFile) | Should -BeFalse -Because 'a declined plan is not a habit'
        Test-Path (Join-Path $script:Downloads 'a.jpg') | Should -BeTrue
    }

    It 'runs the combined plan for "range et nettoie", not the single sort, and counts the habit' {
        New-Files $script:Downloads 'a.jpg', 'b.pdf'
        New-Files $script:TempDir 'old.tmp'
        Invoke-Requests 'range et nettoie'
        $labels = @('Ranger tes Téléchargements', 'Nettoyer les fichiers temporaires')
        Get-ReactionText | Should -Be (@(
                'Say: Voici mon plan — ranger + nettoyer :',
                'Say:    1. Ranger tes Téléchargements',
                'Say:    2. Nettoyer les fichiers temporaires',
                (Get-PlanQuestion $labels),
                'Say: Ranger tes Téléchargements…',
                ("Confirm: Ranger 2 fichier(s) de :`n" + $script:Downloads + "`n`nPar type (Images, Vidéos, Documents...). Rien ne sera écrasé, et tu pourras annuler."),
                'Anim ranger Je range tes fichiers...',
                'Say:    a.jpg → Images/',
                'Say:    b.pdf → Documents/',
                "Say: 2 fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis.",
                'Say: Nettoyer les fichiers temporaires…',
                "Confirm: Nettoyer les fichiers temporaires (1 élément(s)) ?`nLes fichiers en cours d'utilisation seront ignorés.",
                'Anim nettoyer Je nettoie ton PC...',
                'Say: Nettoyage fini : 1 élément(s) supprimé(s).',
                "Say: Terminé. Ce que j'ai fait : Ranger tes Téléchargements · Nettoyer les fichiers temporaires.",
                'Notify Norvane Plan terminé : ranger + nettoyer') -join "`n")
        Test-Path (Join-Path $script:Downloads 'Images/a.jpg') | Should -BeTrue
        @(Get-ChildItem -LiteralPath $script:TempDir -Force).Count | Should -Be 0
        $m = Read-StoreFile 'memoire.json'
        $m.habitudes.'ranger + nettoyer' | Should -Be 1
        @($m.dernieresActions)[-1] | Should -Match '^\d{4}-\d\d-\d\d \d\d:\d\d - ranger \+ nettoyer$'
    }

    It 'runs every step of the game plan in order' {
        Invoke-Requests 'mode jeu'
        $r = @(Get-Reactions)
        $start = [array]::IndexOf($r, 'Say: Nettoyer les fichiers temporaires…')
        $r[$start..($r.Count - 1)] -join "`n" | Should -Be (@(
                'Say: Nettoyer les fichiers temporaires…',
                "Confirm: Nettoyer les fichiers temporaires (0 élément(s)) ?`nLes fichiers en cours d'utilisation seront ignorés.",
                'Anim nettoyer Je nettoie ton PC...',
                'Say: Nettoyage fini : 0 élément(s) supprimé(s).',
                'Say: Monter le volume…',
                'Anim volume Volume monté',
                'Keys 175,175,175,175,175',
                'Say: Volume monté',
                'Say: Ouvrir Discord…',
                'Open https://discord.com/app',
                'Say: Discord ouvert.',
                "Say: Te montrer l'état de ton PC…",
                'Log: Requete systeme Read-PCInfo en echec : informations systeme absentes',
                "Say: Je n'ai pas pu lire les informations du PC (Windows ne me les a pas données).",
                "Say: Terminé. Ce que j'ai fait : Nettoyer les fichiers temporaires · Monter le volume · Ouvrir Discord · Te montrer l'état de ton PC.",
                'Notify Norvane Plan terminé : préparer ton PC pour jouer') -join "`n")
        $r[0] | Should -Be 'Anim jeu Mode jeu...'
    }

    It 'with confirmations off (<Case>) skips the plan question, and each action still asks its own' -ForEach @(
        @{ Case = 'saved by the app'; Json = $null }
        @{ Case = 'written by hand as text'; Json = '{"confirmationsAgent":"false"}' }
    ) {
        if ($Json) {
            [IO.File]::WriteAllText((Join-Path $script:DataFolder 'parametres.json'), $Json, $script:Bom)
        } else {
            Set-TestSetting 'confirmationsAgent' $false
        }
        New-Files $script:Downloads 'a.jpg'
        New-Files $script:TempDir 'old.tmp'
        Invoke-Requests 'fais le ménage complet'
        $questions = @(Get-Reactions | Where-Object { $_ -like 'Confirm: *' })
        $questions.Count | Should -Be 2
        $questions[0] | Should -BeLike 'Confirm: Ranger 1 fichier(s) de :*'
        $questions[1] | Should -BeLike 'Confirm: Nettoyer les fichiers temporaires (1 élément(s)) ?*'
        Test-Path (Join-Path $script:Downloads 'Images/a.jpg') | Should -BeTrue
    }

    It 'lists every step as done when each action is declined in turn' {
        New-Files $script:Downloads 'a.jpg'
        New-Files $script:TempDir 'old.tmp'
        $script:ConfirmQueue.Enqueue($true)
        $script:ConfirmAnswer = $false
        Invoke-Requests 'routine du soir'
        $r = @(Get-Reactions)
        @($r | Where-Object { $_ -like 'Confirm: *' }).Count | Should -Be 3
        $r[-2] | Should -Be "Say: Terminé. Ce que j'ai fait : Ranger tes Téléchargements · Éteindre le PC (30 s, annulable)."
        $r[-1] | Should -Be 'Notify Norvane Plan terminé : routine du soir'
        @($r | Where-Object { $_ -like 'Start *' }).Count | Should -Be 0
        Test-Path (Join-Path $script:Downloads 'a.jpg') | Should -BeTrue
        (Read-StoreFile 'memoire.json').habitudes.'routine du soir' | Should -Be 1
    }

    It 'reports a failing step, goes on and leaves it out of the summary' {
        function Organize-Folder { param($Folder) throw "Dossier verrouillé" }
        $script:ConfirmQueue.Enqueue($true)
        Invoke-Requests 'routine du soir'
        $r = @(Get-Reactions)
        $r | Should -Contain 'Say: Étape refusée : Dossier verrouillé'
        $r | Should -Contain 'Start shutdown.exe /s /t 30'
        $r[-2] | Should -Be "Say: Terminé. Ce que j'ai fait : Éteindre le PC (30 s, annulable)."
    }
}

Describe 'Ideas' {
    BeforeEach { Reset-Agent }

    It 'suggests <Case>' -ForEach @(
        @{ Case = 'the Downloads idea alone (12 files, 50 GiB free, no habit, an AI, installed)'; Files = 12; FreeGiB = 50; Habits = $null; AI = $true; Installed = '1'; Name = ''
            Expect = @('Mes idées pour toi :', 'Tu as 12 fichiers en vrac dans Téléchargements : dis « range mes téléchargements » et je trie tout.') }
        @{ Case = 'that all is clean when there is nothing to say'; Files = 9; FreeGiB = 50; Habits = $null; AI = $true; Installed = '1'; Name = ''
            Expect = @('Mes idées pour toi :', 'Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.') }
        @{ Case = 'every idea in order, with the name'; Files = 10; FreeGiB = 7.25; Habits = [ordered]@{ 'routine du soir' = 2; "capture d'ecran" = 4 }; AI = $false; Installed = $null; Name = 'Léa'
            Expect = @('Mes idées pour toi, Léa :',
                'Tu as 10 fichiers en vrac dans Téléchargements : dis « range mes téléchargements » et je trie tout.',
                'Il ne reste que 7,2 Go libres sur C: : dis « nettoie les temporaires » pour libérer de la place.',
                "Tu me demandes souvent : capture d'ecran. Je peux le refaire quand tu veux, ou le programmer dans Paramètres.",
                'Active la vraie IA dans Réglages IA (Ollama gratuit sur ton PC) et je répondrai à toutes tes questions.',
                'Installe-moi depuis Paramètres : tu me trouveras ensuite en tapant « Norvane » dans la recherche Windows.') }
        @{ Case = 'no disk idea when the rounded free space reaches 20'; Files = 0; FreeGiB = 19.96; Habits = $null; AI = $true; Installed = '1'; Name = ''
            Expect = @('Mes idées pour toi :', 'Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.') }
        @{ Case = 'nothing from checks that cannot run (no Downloads, no drive)'; Files = -1; FreeGiB = -1; Habits = $null; AI = $true; Installed = '1'; Name = ''
            Expect = @('Mes idées pour toi :', 'Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.') }
    ) {
        if ($Files -lt 0) {
            [IO.Directory]::Delete($script:Downloads, $true)
        } else {
            if ($Files -gt 0) { New-Files $script:Downloads @(1..$Files | ForEach-Object { "f$_.txt" }) }
            # Neither hidden files nor subfolders count.
            New-Files $script:Downloads '.hidden'
            [void][IO.Directory]::CreateDirectory((Join-Path $script:Downloads 'Images'))
        }
        if ($FreeGiB -lt 0) {
            function Get-PlatformDriveSpace { param($Letter) throw 'lecteur absent' }
        } else {
            $script:FakeDrive = [pscustomobject]@{ Free = [long]([decimal]$FreeGiB * $script:GiB); Used = 1 }
        }
        if ($Habits) { Write-MemoryFixture @{ habitudes = $Habits } }
        if ($Name) { Set-TestSetting 'prenom' $Name }
        $script:AIOn = $AI
        $env:NORVANE_INSTALLED = $Installed
        Invoke-Requests 'tu as une idée ?'
        Get-ReactionText | Should -Be ((@("Say: $($Expect[0])") + @($Expect | Select-Object -Skip 1 | ForEach-Object { "Say:    • $_" })) -join "`n")
    }
}

Describe 'Installation' {
    BeforeEach { Reset-Agent }

    It 'answers "<Req>" with <Case>' -ForEach @(
        @{ Req = 'installe-toi'; Case = 'the installed app'; Installed = '1'; Exe = 'exists'
            Expect = @('Say: Je suis déjà installé : tape « Norvane » dans la recherche Windows, ou regarde ton Bureau et le Menu Démarrer.') }
        @{ Req = 'ajoute-toi au menu démarrer'; Case = 'a launcher to start'; Installed = $null; Exe = 'exists'
            Expect = @("Say: Je lance l'installation : raccourcis Bureau + Menu Démarrer, trouvable dans la recherche Windows.", 'Start {EXE} --install') }
        @{ Req = 'recherche windows'; Case = 'a launcher to start, not a web search'; Installed = '0'; Exe = 'exists'
            Expect = @("Say: Je lance l'installation : raccourcis Bureau + Menu Démarrer, trouvable dans la recherche Windows.", 'Start {EXE} --install') }
        @{ Req = "installer l'app"; Case = 'a launcher path that names no file'; Installed = $null; Exe = 'missing'
            Expect = @("Say: Relance Norvane.exe téléchargé et clique Oui à l'installation.") }
        @{ Req = 'installe norvane'; Case = 'no launcher path'; Installed = $null; Exe = $null
            Expect = @("Say: Relance Norvane.exe téléchargé et clique Oui à l'installation.") }
    ) {
        $exePath = Join-Path $script:Root 'Norvane.exe'
        [IO.File]::WriteAllText($exePath, 'MZ')
        $env:NORVANE_INSTALLED = $Installed
        if ($Exe -eq 'exists') { $env:NORVANE_EXE = $exePath }
        elseif ($Exe -eq 'missing') { $env:NORVANE_EXE = Join-Path $script:Root 'absent/Norvane.exe' }
        Invoke-Requests $Req
        Get-ReactionText | Should -Be (($Expect | ForEach-Object { $_.Replace('{EXE}', $exePath) }) -join "`n")
    }
}
