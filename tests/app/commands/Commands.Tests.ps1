BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"

    # The actions themselves are checked elsewhere; here only which one runs, with what.
    function Undo-Organize { Add-Event 'Undo-Organize' }
    function Organize-Folder { param($Folder) Add-Event "Organize-Folder $Folder" }
    function Power-Action { param($Action) Add-Event "Power-Action $Action" }
    function Take-Screenshot { Add-Event 'Take-Screenshot' }
    function Empty-Recycle { Add-Event 'Empty-Recycle' }
    function Clean-Temp { Add-Event 'Clean-Temp' }
    function Set-VolumeKey { param($KeyCode, $Label) Add-Event "Set-VolumeKey $KeyCode $Label" }
    function Change-Brightness { param($Step) Add-Event "Change-Brightness $Step" }
    function Show-PCInfo { Add-Event 'Show-PCInfo' }
    function Search-Web { param($Query) Add-Event "Search-Web [$Query]" }
    function Start-Timer { param($Minutes, $Seconds, $Message) Add-Event "Start-Timer $Minutes min" }
    function Close-AppByName { param($Name) Add-Event "Close-AppByName [$Name]" }

    $script:Root = New-TestHome
    $script:NotUnderstood = "Say: Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche."
    $script:OpenQuestion = "Say: Bonne question ! En IA locale je suis limité sur les questions ouvertes. Deux options : réponds « oui » et je cherche sur Google, ou active la vraie IA dans « Réglages IA » (Ollama gratuit sur ton PC, ou clé API) et je te répondrai directement ici."

    function Invoke-Requests {
        param([string[]]$Requests)
        foreach ($r in $Requests) {
            $out = @(Run-Command $r)
            $out.Count | Should -Be 0 -Because "Run-Command returns nothing ($r)"
        }
    }
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Run-Command routing' {
    BeforeEach { Reset-Standins }

    It 'routes <Req> to its reaction' -ForEach @(
        @{ Req = 'annule le rangement'; Expect = @('Undo-Organize') }
        @{ Req = 'range mes téléchargements'; Expect = @('Organize-Folder {DL}') }
        @{ Req = 'Range mon Bureau'; Expect = @('Organize-Folder {DESK}') }
        @{ Req = 'orange'; Expect = @('{NOT-UNDERSTOOD}') }
        @{ Req = 'organise le bureau'; Expect = @('Organize-Folder {DESK}') }
        @{ Req = 'range et fais-moi rire'; Expect = @('Organize-Folder {DL}') }
        @{ Req = 'Éteins le PC'; Expect = @('Power-Action eteindre') }
        @{ Req = 'redémarre'; Expect = @('Power-Action redemarrer') }
        @{ Req = 'mets le pc en veille'; Expect = @('Power-Action veille') }
        @{ Req = 'verrouille'; Expect = @('Power-Action verrouiller') }
        @{ Req = "fais une capture d'écran"; Expect = @("Record-AgentAction capture d'ecran", 'Take-Screenshot') }
        @{ Req = 'ouvre la corbeille'; Expect = @('Empty-Recycle') }
        @{ Req = 'nettoie les temporaires'; Expect = @('Clean-Temp') }
        @{ Req = 'monte le volume'; Expect = @('Set-VolumeKey 175 Volume monté') }
        @{ Req = 'volume plus bas'; Expect = @('Set-VolumeKey 174 Volume baissé') }
        @{ Req = 'baisse le volume'; Expect = @('Set-VolumeKey 174 Volume baissé') }
        @{ Req = 'coupe le son'; Expect = @('Set-VolumeKey 173 Son coupé / remis') }
        @{ Req = 'monte la luminosité'; Expect = @('Change-Brightness 20') }
        @{ Req = 'luminosité'; Expect = @('Change-Brightness -20') }
        @{ Req = 'infos du pc'; Expect = @('Show-PCInfo') }
        @{ Req = 'Recherche Victor Hugo sur Google'; Expect = @('Search-Web [Victor Hugo]') }
        @{ Req = 'cherche   chats   noirs  google'; Expect = @('Search-Web [chats noirs]') }
        @{ Req = 'cherche'; Expect = @('Search-Web []') }
        @{ Req = 'minuteur 1 h 30'; Expect = @('Start-Timer 90 min') }
        @{ Req = 'minuteur'; Expect = @('Start-Timer 5 min') }
        @{ Req = 'rappelle-moi dans 10 minutes'; Expect = @('Start-Timer 10 min') }
        @{ Req = 'minuteur 2147483647'; Expect = @('Start-Timer 2147483647 min') }
        @{ Req = 'minuteur 2147483648'; Expect = @('Say: Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.') }
        @{ Req = 'minuteur 99999999999999999999999'; Expect = @('Say: Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.') }
        @{ Req = 'ferme discord'; Expect = @('Close-AppByName [discord]') }
        @{ Req = 'fermer Chrome'; Expect = @('Close-AppByName [chrome]') }
        @{ Req = 'ferme'; Expect = @('Close-AppByName []') }
        @{ Req = 'va sur netflix'; Expect = @("Anim ouvrir J'ouvre netflix...", 'Open https://www.netflix.com/', 'Say: netflix ouvert.') }
        @{ Req = 'mets-moi twitch'; Expect = @("Anim ouvrir J'ouvre twitch...", 'Open https://www.twitch.tv/', 'Say: twitch ouvert.') }
        @{ Req = 'va sur mon disque'; Expect = @('{NOT-UNDERSTOOD}') }
        @{ Req = 'ouvre youtube'; Expect = @("Anim ouvrir J'ouvre youtube...", 'Open https://www.youtube.com/', 'Say: youtube ouvert.') }
        @{ Req = 'lance la calculatrice'; Expect = @("Anim ouvrir J'ouvre calculatrice...", 'Open calc.exe', 'Say: calculatrice ouvert.') }
        @{ Req = 'ouvre les paramètres'; Expect = @("Anim ouvrir J'ouvre paramètres...", 'Open ms-settings:', 'Say: paramètres ouvert.') }
        @{ Req = 'ouvre les parametres'; Expect = @("Anim ouvrir J'ouvre parametres...", 'Open ms-settings:', 'Say: parametres ouvert.') }
        @{ Req = 'ouvre le gestionnaire des tâches'; Expect = @("Anim ouvrir J'ouvre gestionnaire des tâches...", 'Open taskmgr.exe', 'Say: gestionnaire des tâches ouvert.') }
        @{ Req = 'ouvre le gestionnaire des taches'; Expect = @("Anim ouvrir J'ouvre gestionnaire des tâches...", 'Open taskmgr.exe', 'Say: gestionnaire des tâches ouvert.') }
        @{ Req = 'démarre paint'; Expect = @("Anim ouvrir J'ouvre paint...", 'Open mspaint.exe', 'Say: paint ouvert.') }
        @{ Req = 'ouvre mes téléchargements'; Expect = @('Start explorer.exe "{DL}"') }
        @{ Req = 'ouvre le bureau'; Expect = @('Start explorer.exe "{DESK}"') }
        @{ Req = 'ouvre mes documents'; Expect = @('Start explorer.exe "{DOCS}"') }
        @{ Req = 'ouvre mes images'; Expect = @('Start explorer.exe "{PICS}"') }
        @{ Req = 'ouvre truc'; Expect = @('Say: Je ne sais pas ouvrir ça. Essaie : youtube, google, bloc-notes, calculatrice, paramètres...') }
        @{ Req = 'ouvre les réglages ia'; Expect = @('Show-AISettings') }
        @{ Req = 'réglages IA'; Expect = @('Show-AISettings') }
        @{ Req = 'tu es une IA ?'; Expect = @('Say-AIStatus') }
        @{ Req = "demande à l'IA Qui est Victor Hugo"; Expect = @("Say: Aucune IA connectée n'est encore activée. Je t'ouvre les Réglages IA : Ollama gratuit sur ton PC, ou clé API d'un fournisseur.", 'Show-AISettings') }
        # A site named alone is asked for; it is no greeting.
        @{ Req = 'youtube'; Expect = @("Anim ouvrir J'ouvre youtube...", 'Open https://www.youtube.com/', 'Say: youtube ouvert.') }
        @{ Req = 'ça va ?'; Expect = @('Say: Ça va très bien, merci ! Prêt à piloter ton PC. Et toi, on fait quoi ?') }
        @{ Req = 'ça va pas'; Expect = @("Say: Oh, désolé d'entendre ça. Prends une pause si tu peux, bois un verre d'eau. Je peux mettre de la musique (dis « ouvre spotify ») ou juste discuter un peu.") }
        @{ Req = 'je suis triste'; Expect = @("Say: Oh, désolé d'entendre ça. Prends une pause si tu peux, bois un verre d'eau. Je peux mettre de la musique (dis « ouvre spotify ») ou juste discuter un peu.") }
        @{ Req = 'aide'; Expect = @("Say: Je suis Norvane, ton assistant personnel. Je sais ranger tes fichiers, ouvrir tes applis et sites, nettoyer, régler volume et luminosité, minuteur, capture d'écran, éteindre ou redémarrer (avec confirmation), et répondre à tes questions.", 'Say-AIStatus', 'Say: Essaie : « range mes téléchargements », « ouvre youtube », « combien font 45 x 12 », « raconte une blague ».') }
        @{ Req = 'au revoir'; Expect = @('Say: À plus ! Je reste là quand tu auras besoin de moi.') }
        @{ Req = 'combien font 45 x 12'; Expect = @('Say: 45 * 12 = 540') }
        @{ Req = '12,5 + 1'; Expect = @('Say: 12,5 + 1 = 13,5') }
        @{ Req = 'calcule (2+3)*4'; Expect = @('Say: (2+3)*4 = 20') }
        @{ Req = '7 / 2'; Expect = @('Say: 7 / 2 = 3,5') }
        @{ Req = 'calcule 1/0'; Expect = @("Say: Je n'ai pas réussi ce calcul. Essaie comme ça : « combien font 45 x 12 ».") }
        @{ Req = 'calcule 2 +'; Expect = @("Say: Je n'ai pas réussi ce calcul. Essaie comme ça : « combien font 45 x 12 ».") }
        @{ Req = 'combien de fichiers ?'; Expect = @('{NOT-UNDERSTOOD}') }
        @{ Req = 'météo à Paris'; Expect = @("Say: Je n'ai pas la météo en direct en IA locale. Tu veux que je cherche « météo Paris » sur Google ? Réponds oui, ou active l'IA connectée dans Réglages IA.") }
        @{ Req = 'meteo a paris'; Expect = @("Say: Je n'ai pas la météo en direct en IA locale. Tu veux que je cherche « météo » sur Google ? Réponds oui, ou active l'IA connectée dans Réglages IA.") }
        @{ Req = 'mon pc rame'; Expect = @("Say: On regarde ça : d'abord l'état de ton PC, puis je te proposerai de nettoyer les temporaires (avec confirmation). Pense aussi à fermer les applis que tu n'utilises pas.", 'Show-PCInfo') }
        @{ Req = 'connexion google'; Expect = @("Say: La connexion Google se fait à l'écran d'accueil, sur la page officielle de Google dans ton navigateur — jamais de mot de passe dans l'app. Elle s'active quand le Client ID Google Cloud est branché (voir LISEZ-MOI) ; en attendant, le mode invité fait tout pareil.") }
        @{ Req = 'tu es génial'; Expect = @("Say: Merci, ça me fait plaisir ! Je fais de mon mieux — et avec l'IA connectée (Réglages IA), je réponds encore mieux.") }
        @{ Req = 'pourquoi le ciel est bleu'; Expect = @('{OPEN-QUESTION}') }
        @{ Req = 'oui'; Expect = @('{NOT-UNDERSTOOD}') }
        @{ Req = 'blabla'; Expect = @('{NOT-UNDERSTOOD}') }
    ) {
        Invoke-Requests $Req
        $expected = @($Expect | ForEach-Object {
                $_.Replace('{DL}', $script:Downloads).Replace('{DESK}', $script:Desktop).Replace('{DOCS}', $script:DocumentsStandin).Replace('{PICS}', $script:Pictures).Replace('{NOT-UNDERSTOOD}', $script:NotUnderstood).Replace('{OPEN-QUESTION}', $script:OpenQuestion)
            })
        $script:Events[0] | Should -Be "SayUser: $Req"
        (Get-Reactions) -join "`n" | Should -Be ($expected -join "`n")
    }

    It 'picks <Req> from its set of replies' -ForEach @(
        @{ Req = 'bonjour'; Set = @("Salut ! Qu'est-ce que je peux faire pour toi ? Ranger, ouvrir, chercher, ou répondre à une question.", 'Bonjour ! Dis-moi ce que tu veux : une action sur ton PC, ou une question.', "Coucou ! Je t'écoute : commande PC ou question, comme tu veux.") }
        @{ Req = 'Salut toi'; Set = @("Salut ! Qu'est-ce que je peux faire pour toi ? Ranger, ouvrir, chercher, ou répondre à une question.", 'Bonjour ! Dis-moi ce que tu veux : une action sur ton PC, ou une question.', "Coucou ! Je t'écoute : commande PC ou question, comme tu veux.") }
        @{ Req = 'merci'; Set = @('Avec plaisir !', "De rien, c'est mon travail.", 'Merci à toi ! Autre chose ?') }
        @{ Req = 'raconte une blague'; Set = @('Pourquoi les plongeurs plongent-ils toujours en arrière ? Parce que sinon, ils tombent dans le bateau !', "Que dit un bit à l'autre ? On se retrouve dans le bus.", "Pourquoi l'ordinateur a-t-il attrapé froid ? Parce qu'il avait laissé ses fenêtres ouvertes !", 'Quel est le comble pour un électricien ? De ne pas être au courant.', "Que dit une imprimante dans l'eau ? J'ai papier !") }
    ) {
        $seen = @{}
        for ($i = 0; $i -lt 40; $i++) {
            Reset-Standins
            Invoke-Requests $Req
            $r = @(Get-Reactions)
            $r.Count | Should -Be 1
            $r[0].Substring(5) | Should -BeIn $Set
            $seen[$r[0]] = $true
        }
        $seen.Count | Should -BeGreaterThan 1 -Because 'the reply is drawn at random'
    }

    It 'answers the time and the date' {
        Invoke-Requests 'quelle heure est-il'
        (Get-Reactions) | Should -Match '^Say: Il est \d\d:\d\d$'
        Reset-Standins
        Invoke-Requests 'on est quel jour'
        $today = (Get-Date).ToString('dddd d MMMM yyyy', [Globalization.CultureInfo]::GetCultureInfo('fr-FR'))
        (Get-Reactions) | Should -Be "Say: $today"
    }

    It 'does nothing at all for an empty request' {
        Invoke-Requests ''
        $script:Events.Count | Should -Be 0
    }

    It 'offers the request to the agent first, with the accent-free form, and stops when it handles it' {
        $script:AgentHandles = $true
        Invoke-Requests 'Éteins TOUT'
        @($script:Events) -join "`n" | Should -Be ("SayUser: Éteins TOUT`nAgent eteins tout")
    }
}

Describe 'Pending question' {
    BeforeEach { Reset-Standins }

    It 'searches the weather question on "oui", once' {
        Invoke-Requests 'météo à Paris'
        $script:LastQuestion | Should -Be 'météo Paris'
        $script:Events.Clear()
        Invoke-Requests 'oui'
        (Get-Reactions) | Should -Be 'Search-Web [météo Paris]'
        $script:LastQuestion | Should -BeNullOrEmpty
        $script:Events.Clear()
        Invoke-Requests 'oui'
        (Get-Reactions) | Should -Be $script:NotUnderstood
    }

    It 'keeps an open question pending across an unrelated request' {
        Invoke-Requests 'pourquoi le ciel est bleu', 'ouvre youtube'
        $script:LastQuestion | Should -Be 'pourquoi le ciel est bleu'
        $script:Events.Clear()
        Invoke-Requests 'OK'
        (Get-Reactions) | Should -Be 'Search-Web [pourquoi le ciel est bleu]'
    }

    It 'takes only a whole confirming word' {
        $script:LastQuestion = 'météo'
        Invoke-Requests 'oui merci'
        (Get-Reactions) | Should -Not -Contain 'Search-Web [météo]'
        $script:LastQuestion | Should -Be 'météo'
    }
}

Describe 'Connected AI' {
    BeforeEach { Reset-Standins; $script:AIOn = $true }

    It 'asks the AI in a reply bubble that ends with the answer, and records the exchange' {
        Invoke-Requests 'comment faire une tarte'
        (Get-Reactions) -join "`n" | Should -Be ("AI comment faire une tarte`nReply: Norvane réfléchit…`nReply done: Réponse de l'IA")
        $script:ChatHistory.Count | Should -Be 2
        $script:ChatHistory[0].role | Should -Be 'user'
        $script:ChatHistory[0].content | Should -Be 'comment faire une tarte'
        $script:ChatHistory[1].role | Should -Be 'assistant'
        $script:ChatHistory[1].content | Should -Be "Réponse de l'IA"
    }

    It 'keeps only the last 16 history entries' {
        for ($i = 1; $i -le 10; $i++) { $script:AIAnswer = "r$i"; Invoke-Requests "question $i" }
        $script:ChatHistory.Count | Should -Be 16
        $script:ChatHistory[0].content | Should -Be 'question 3'
        $script:ChatHistory[15].content | Should -Be 'r10'
    }

    It 'withdraws the reply bubble, says the error, then answers locally with the question pending, and records nothing' {
        $script:AIError = 'connexion refusee'
        Invoke-Requests 'comment faire une tarte'
        (Get-Reactions) -join "`n" | Should -Be ("AI comment faire une tarte`nReply: Norvane réfléchit…`nReply removed: Norvane réfléchit…`nSay: IA connectée injoignable : explication(connexion refusee)`nJe te réponds en IA locale en attendant.`n" + $script:OpenQuestion)
        $script:LastQuestion | Should -Be 'comment faire une tarte'
        $script:ChatHistory.Count | Should -Be 0
    }

    It 'still gives the built-in replies locally' {
        Invoke-Requests 'météo à Lyon', 'combien font 2 + 2'
        @(Get-Reactions | Where-Object { $_ -like 'AI *' }).Count | Should -Be 0
    }

    It 'sends a direct question in its normalised form, and on failure says only the error' {
        Invoke-Requests "demande à l'IA Qui est Victor Hugo"
        (Get-Reactions) -join "`n" | Should -Be ("AI qui est victor hugo`nReply: Norvane réfléchit…`nReply done: Réponse de l'IA")
        $script:ChatHistory[0].content | Should -Be 'qui est victor hugo'

        Reset-Standins; $script:AIOn = $true; $script:AIError = 'HTTP 401'
        Invoke-Requests "demande à l'IA pourquoi"
        (Get-Reactions) -join "`n" | Should -Be ("AI pourquoi`nReply: Norvane réfléchit…`nReply removed: Norvane réfléchit…`nSay: IA connectée injoignable : explication(HTTP 401)")
        $script:LastQuestion | Should -BeNullOrEmpty
    }
}

Describe 'Test-SafeChildName' {
    It 'gives <Why> for "<Name>"' -ForEach @(
        @{ Name = 'Photos'; Why = 'nothing' }
        @{ Name = 'Vacances 2025 (été)'; Why = 'nothing' }
        @{ Name = 'a..b'; Why = 'nothing' }
        @{ Name = '.config'; Why = 'nothing' }
        @{ Name = ''; Why = 'a refusal' }
        @{ Name = '   '; Why = 'a refusal' }
        @{ Name = '..'; Why = 'a refusal' }
        @{ Name = '.'; Why = 'a refusal' }
        @{ Name = '..\x'; Why = 'a refusal' }
        @{ Name = '\\serveur\part'; Why = 'a refusal' }
        @{ Name = 'D:'; Why = 'a refusal' }
        @{ Name = 'aux.tar.gz'; Why = 'a refusal' }
        @{ Name = 'COM9 .txt'; Why = 'a refusal' }
        @{ Name = 'COM0'; Why = 'nothing' }
        @{ Name = 'conout$.txt'; Why = 'a refusal' }
        @{ Name = 'LPT²'; Why = 'a refusal' }
        @{ Name = ('lé ' + [char]0xD800 + 'x'); Why = 'a refusal' }
        @{ Name = "note `u{1F600}"; Why = 'nothing' }
        @{ Name = ('a' * 255); Why = 'nothing' }
        @{ Name = ('a' * 256); Why = 'a refusal' }
        @{ Name = 'CONSOLE'; Why = 'nothing' }
        @{ Name = 'rapport.'; Why = 'a refusal' }
        @{ Name = 'rapport '; Why = 'a refusal' }
        @{ Name = "tab`there"; Why = 'a refusal' }
        # Format characters hide part of a name or turn it round; a combining accent is no format character.
        @{ Name = "Photos`u{200B}"; Why = 'a refusal' }
        @{ Name = "fac`u{202E}txt.exe"; Why = 'a refusal' }
        @{ Name = "`u{2066}rapport`u{2069}"; Why = 'a refusal' }
        @{ Name = "`u{FEFF}notes"; Why = 'a refusal' }
        @{ Name = "mi`u{00AD}lieu"; Why = 'a refusal' }
        @{ Name = "dra`u{E0066}`u{E0072}peau"; Why = 'a refusal' }
        @{ Name = "del`u{007F}"; Why = 'a refusal' }
        @{ Name = "cafe`u{0301}"; Why = 'nothing' }
    ) {
        $refusal = Test-SafeChildName $Name
        if ($Why -eq 'nothing') { $refusal | Should -BeNullOrEmpty } else { $refusal | Should -Match "rien n'a été créé" }
    }
}

Describe 'Notes and folders on the Desktop' {
    BeforeEach { Reset-Standins }

    It 'writes a note as UTF-8 with BOM, and a second note in the same second gets its own file' {
        Invoke-Requests 'note que le rendez-vous est à 10h', 'Note : appeler Léa '
        $notes = @(Get-ChildItem -LiteralPath $script:Desktop -Filter 'note-*.txt' | Sort-Object Name)
        $notes.Count | Should -Be 2
        $said = @(Get-Reactions)
        $said[0] | Should -Match '^Say: Noté sur ton Bureau : .*note-\d{8}-\d{6}( \(1\))?\.txt$'
        $bytes = [IO.File]::ReadAllBytes($said[1].Substring('Say: Noté sur ton Bureau : '.Length))
        $bytes[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        [Text.Encoding]::UTF8.GetString($bytes, 3, $bytes.Length - 3) | Should -Be "appeler Léa`r`n"
        $notes | Remove-Item
    }

    It 'creates a folder once, trailing points removed' {
        Invoke-Requests 'crée un dossier Vacances 2025...', 'cree dossier Vacances 2025'
        (Get-Reactions) -join "`n" | Should -Be "Say: Dossier créé sur ton Bureau : Vacances 2025`nSay: Ce dossier existe déjà sur ton Bureau."
        [IO.Directory]::Exists((Join-Path $script:Desktop 'Vacances 2025')) | Should -BeTrue
    }

    It 'refuses a folder name that would leave the Desktop or that Windows refuses: <Name>' -ForEach @(
        @{ Name = '..\x' }, @{ Name = '../x' }, @{ Name = 'C:\x' }, @{ Name = 'C:x' }, @{ Name = 'a/b' }, @{ Name = '/tmp/x' },
        @{ Name = 'CON' }, @{ Name = 'nul.txt' }, @{ Name = 'Lpt1' }, @{ Name = 'a*b' }, @{ Name = 'a?b' }, @{ Name = 'a|b' }, @{ Name = 'a"b' }, @{ Name = 'a<b>' },
        @{ Name = "fac`u{202E}txt.exe" }, @{ Name = "Vacances`u{200B}" }
    ) {
        $before = @(Get-ChildItem -LiteralPath $script:Root -Recurse -Force | ForEach-Object FullName)
        Invoke-Requests "crée un dossier $Name"
        $r = @(Get-Reactions)
        $r.Count | Should -Be 1
        $r[0] | Should -Match "^Say: .*rien n'a été créé"
        @(Get-ChildItem -LiteralPath $script:Root -Recurse -Force | ForEach-Object FullName) | Should -Be $before
        [IO.Directory]::Exists((Join-Path (Split-Path $script:Root) 'x')) | Should -BeFalse
    }
}
