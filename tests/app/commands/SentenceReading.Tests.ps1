# How the interpreter reads a sentence before its rules: orders, statements, questions
# and negations; the amounts, delays and days it takes out; lists, follow-ups and the
# questions it asks when something is missing. Every action is a recorder (the corpus
# harness), so a row fails as soon as a request does anything else.

BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    ${function:Try-AgentCommand} = $script:RealTryAgentCommand
    $script:Root = New-TestHome
    . "$PSScriptRoot/../fixtures/commands/CorpusHarness.ps1"
    . "$PSScriptRoot/../fixtures/commands/CorpusScoring.ps1"
    function Get-StepsOf { param([string[]]$Requests) Reset-Standins; $script:ChoiceAsked = $false; foreach ($q in $Requests) { $script:Events.Clear(); Run-Command $q }; Get-CorpusSteps }
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Reading the sentence before the rules' {
    # Statements and refusals that hold an action word never act.
    It '« <Req> » does nothing' -ForEach @(
        @{ Req = 'mon fils a éteint la télé' }
        @{ Req = 'la corbeille du bureau est pleine de papiers' }
        @{ Req = "j'ai vidé la poubelle de la cuisine" }
        @{ Req = 'le minuteur du four a sonné' }
        @{ Req = "hier j'ai oublié d'éteindre l'ordi" }
        @{ Req = 'ma fille ferme toujours chrome' }
        @{ Req = 'eteins pas le pc' }
        @{ Req = 'ferme pas discord jsuis en appel' }
        @{ Req = 'pas la peine de vider la corbeille' }
        @{ Req = 'évite de nettoyer les fichiers temporaires' }
        @{ Req = 'hors de question de redémarrer' }
        @{ Req = 'surtout ne la ferme pas' }
        @{ Req = 'ça sert à quoi la corbeille ?' }
        @{ Req = "c'est quoi la veille prolongée ?" }
        @{ Req = 'le pc est éteint ?' }
        @{ Req = 'ca consomme combien un pc en veille' }
        @{ Req = 'mets la musique en pause' }
        @{ Req = 'mon écran est bloqué' }
        @{ Req = 'arrête de faire du bruit' }
        @{ Req = 'mon pc s''est éteint tout seul' }
        @{ Req = "l'ordi redémarre tout seul depuis hier" }
        @{ Req = 'la mise en veille bug' }
        @{ Req = 'je redémarre souvent le pc' }
        @{ Req = 'range ta chambre' }
        @{ Req = 'nettoie la cuisine' }
        @{ Req = 'ferme la porte' }
        @{ Req = 'baisse le chauffage' }
        @{ Req = 'vide la poubelle de la cuisine' }
        @{ Req = 'éteins le pc, non attends' }
        @{ Req = "ma fille m'a dit d'éteindre le pc hier" }
        @{ Req = "moi c'est pareil" }
        # A list goes on telling or refusing: each of its parts stays a statement or a no.
        @{ Req = "hier j'ai vidé la corbeille et éteint le pc" }
        @{ Req = 'je ne veux pas que tu éteignes le pc, ni que tu vides la corbeille' }
        @{ Req = "éteins l'écran, pas le pc" }
        @{ Req = 'le pc s''éteint quand je ferme le couvercle' }
        @{ Req = 'tu peux éteindre le pc ? non attends pas maintenant' }
    ) {
        $steps = ConvertTo-CorpusSteps (Get-StepsOf $Req)
        @($steps | Where-Object { Test-CorpusAction $_ }) | Should -BeNullOrEmpty
    }

    It '« <Req> » does <Expect>' -ForEach @(
        # Polite orders phrased as questions still act; a leading "quand tu peux" is politeness.
        @{ Req = "ça te dérange de fermer word ?"; Expect = 'close [winword]' }
        @{ Req = "auriez-vous l'amabilité de vider la corbeille"; Expect = 'bin' }
        @{ Req = 'quand tu peux, range mes téléchargements'; Expect = 'sort DL' }
        # Indirect asks: the frame is politeness, the verb inside it orders.
        @{ Req = "j'aurais besoin que tu ranges mes téléchargements"; Expect = 'sort DL' }
        @{ Req = 'ça te dirait de baisser un peu le son'; Expect = 'volume down little' }
        @{ Req = "est-ce que ce serait possible de faire une capture d'écran"; Expect = 'screenshot' }
        @{ Req = 'je me demandais si tu pourrais ouvrir youtube'; Expect = 'site youtube' }
        @{ Req = 'bon ben je vais te demander de redémarrer le pc'; Expect = 'power redemarrer' }
        @{ Req = 'allez, on range le bureau'; Expect = 'sort DESK' }
        @{ Req = 'je cherche un bon film'; Expect = 'search [bon film]' }
        @{ Req = 'trouve-moi une recette de lasagnes'; Expect = 'search [recette de lasagnes]' }
        # A statement clause is context; the order beside it still acts.
        @{ Req = 'les enfants dorment, baisse le son'; Expect = 'volume down' }
        @{ Req = 'ne range pas le bureau et vide la corbeille'; Expect = 'bin' }
        # The thing said by what the user hears or sees, a small word inside a phrase,
        # and the PC named by its own verbs.
        @{ Req = 'on entend rien'; Expect = 'volume up' }
        @{ Req = "je n'entends rien"; Expect = 'volume up' }
        @{ Req = "j'y vois rien c'est trop sombre"; Expect = 'brightness up' }
        @{ Req = "l'écran m'éblouit"; Expect = 'brightness down' }
        @{ Req = 'coupe tout le son'; Expect = 'mute' }
        @{ Req = "arrête l'ordi dans une heure"; Expect = 'power eteindre in 3600' }
        @{ Req = "mets l'ordi en pause"; Expect = 'power veille' }
        @{ Req = "bloque l'écran"; Expect = 'power verrouiller' }
        @{ Req = 'ouvre internet'; Expect = 'app msedge.exe' }
        @{ Req = "c'est combien 15% de 80"; Expect = '= (15 * 80 / 100) = 12' }
        @{ Req = "mon prénom c'est Paul"; Expect = 'name [Paul]' }
        @{ Req = 'appelle-moi Jeannot'; Expect = 'name [Jeannot]' }
        @{ Req = 'appelle-moi demain'; Expect = 'not understood' }
        @{ Req = 'tu te rappelles de quoi sur moi ?'; Expect = 'memory' }
        @{ Req = 'fais-moi penser à sortir les poubelles à 20h'; Expect = 'reminder 20:00 [sortir les poubelles]' }
        @{ Req = "tu peux fermer l'ordi"; Expect = 'power eteindre' }
        @{ Req = 'ferme la session'; Expect = 'power verrouiller' }
        @{ Req = 'relance le pc'; Expect = 'power redemarrer' }
        @{ Req = 'efface les fichiers temporaires'; Expect = 'clean' }
        @{ Req = "libère de l'espace"; Expect = 'clean' }
        @{ Req = 'google horaires bus 42'; Expect = 'search [horaires bus 42]' }
        @{ Req = 'connexion google'; Expect = 'google' }
        @{ Req = 'ouvre ma boîte mail'; Expect = 'site gmail' }
        @{ Req = 'préviens-moi dans 15 minutes'; Expect = 'timer 15' }
        @{ Req = 'mets une alarme à 7h'; Expect = 'reminder 07:00 []' }
        @{ Req = 'rappel 18h'; Expect = 'reminder 18:00 []' }
        @{ Req = 'mets dans une note que le loyer est payé'; Expect = 'note [le loyer est payé]' }
        @{ Req = "garde en mémoire que ma fille s'appelle Zoé"; Expect = "remember [ma fille s'appelle Zoé]" }
        @{ Req = 'il va pleuvoir demain ?'; Expect = 'météo [météo]' }
        # A clause before the order tells, the order still acts; a later time with no delay is asked.
        @{ Req = 'bon je vais aller me coucher, éteins le pc dans 20 minutes'; Expect = 'power eteindre in 1200' }
        @{ Req = "j'en ai marre de ce bruit, coupe le son"; Expect = 'mute' }
        @{ Req = 'envoye, ferme chrome'; Expect = 'close [chrome]' }
        @{ Req = "ferme l'ordi tantôt"; Expect = 'Ask: Dans combien de temps ? (par exemple « dans 30 minutes »)' }
        @{ Req = 'éteins le pc dans nonante minutes'; Expect = 'power eteindre in 5400' }
        @{ Req = 'unmute'; Expect = 'mute' }
        @{ Req = 'launch chrome'; Expect = 'app chrome.exe' }
        @{ Req = 'ke sa fait 12 x 3'; Expect = '= 12 * 3 = 36' }
        @{ Req = 'rappelle moi à midi de manger'; Expect = 'reminder 12:00 [manger]' }
        @{ Req = "j'aimerais que vous me rappeliez à 15h de téléphoner à ma soeur"; Expect = 'reminder 15:00 [téléphoner à ma soeur]' }
        @{ Req = 'pourriez-vous me prévenir dans une heure'; Expect = 'timer 60' }
        @{ Req = 'rappelle-moi à 7h du mat pour le sport'; Expect = 'reminder 07:00 [le sport]' }
        @{ Req = "n'oublie pas de me rappeler d'appeler le médecin à 15h"; Expect = 'reminder 15:00 [appeler le médecin]' }
        @{ Req = 'montre-moi mes téléchargements'; Expect = 'folder DL' }
        @{ Req = 'ferme discord, spotify et steam'; Expect = 'close [discord] ; close [spotify] ; close [steam]' }
        @{ Req = 'crée un raccourci sur le bureau'; Expect = 'install' }
        @{ Req = 'volume 40'; Expect = 'volume to 40' }
        @{ Req = 'un peu plus fort'; Expect = 'volume up little' }
        @{ Req = "j'entends mal"; Expect = 'volume up' }
        @{ Req = "on s'entend plus parler"; Expect = 'volume down' }
        @{ Req = 'lance ytb'; Expect = 'site youtube' }
        @{ Req = 'cé koi lheure'; Expect = 'heure' }
        @{ Req = 'rappel moi ds 10 min'; Expect = 'timer 10' }
        # Amounts and levels.
        @{ Req = 'baisse-moi un peu ce son'; Expect = 'volume down little' }
        @{ Req = 'monte beaucoup le volume'; Expect = 'volume up lot' }
        @{ Req = 'mets le son à 30 %'; Expect = 'volume to 30' }
        @{ Req = 'volume au minimum'; Expect = 'volume to 0' }
        @{ Req = 'luminosité à fond'; Expect = 'brightness to 100' }
        @{ Req = 'mets la luminosité à moitié'; Expect = 'brightness to 50' }
        @{ Req = "rends l'écran un peu plus clair"; Expect = 'brightness up little' }
        # Delays: a fraction with a slash, the article "un" that is no number.
        @{ Req = "éteins le pc dans 1/4 d'heure"; Expect = 'power eteindre in 900' }
        @{ Req = "éteins le pc dans trois quarts d'heure"; Expect = 'power eteindre in 2700' }
        @{ Req = 'éteins tout dans une heure et demie'; Expect = 'power eteindre in 5400' }
        @{ Req = 'mets un minuteur'; Expect = 'timer 5' }
        @{ Req = 'éteins le pc dans une vingtaine de minutes'; Expect = 'power eteindre in 1200' }
        @{ Req = 'éteins le pc dans quelques minutes'; Expect = 'Ask: Dans combien de temps ? (par exemple « dans 30 minutes »)' }
        @{ Req = 'rappel 10'; Expect = 'timer 10' }
        # Lists share their verb; a delay alone belongs to its neighbour.
        @{ Req = 'lance word, excel et paint'; Expect = 'app winword.exe ; app excel.exe ; app mspaint.exe' }
        @{ Req = 'ferme spotify et discord'; Expect = 'close [spotify] ; close [discord]' }
        @{ Req = 'baisse la luminosité et le son'; Expect = 'brightness down ; volume down' }
        @{ Req = 'éteins le pc, dans 30 minutes'; Expect = 'power eteindre in 1800' }
        @{ Req = 'ouvre la calculatrice et le bloc-notes'; Expect = 'app calc.exe ; app notepad.exe' }
        # Commas alone join actions; a thing named again adds none.
        @{ Req = 'baisse le son, baisse la luminosité'; Expect = 'volume down ; brightness down' }
        @{ Req = "l'écran est trop lumineux, luminosité"; Expect = 'brightness down' }
        @{ Req = "je n'y vois rien, l'écran est trop sombre"; Expect = 'brightness up' }
        @{ Req = "l'écran est trop sombre, monte la luminosité"; Expect = 'brightness up' }
        @{ Req = "monte le son, j'entends rien"; Expect = 'volume up' }
        @{ Req = 'augmente le volume, plus fort'; Expect = 'volume up' }
        @{ Req = 'baisse le son plutôt'; Expect = 'volume down' }
        @{ Req = "n'éteins pas le pc, ferme juste chrome"; Expect = 'close [chrome]' }
        @{ Req = 'ferme spotify, discord, chrome'; Expect = 'close [spotify] ; close [discord] ; close [chrome]' }
        @{ Req = 'ouvre word excel et powerpoint'; Expect = 'app winword.exe ; app excel.exe ; app powerpnt.exe' }
        @{ Req = 'ouvre youtube netflix'; Expect = 'site youtube ; site netflix' }
        # A site or a program named alone is asked for.
        @{ Req = 'youtube'; Expect = 'site youtube' }
        @{ Req = "j'ai besoin de la calculatrice"; Expect = 'app calc.exe' }
        @{ Req = 'il me faut paint'; Expect = 'app mspaint.exe' }
        # Actions said in one breath, as dictation writes them; a choice stays one question.
        @{ Req = 'vide la corbeille nettoie les fichiers temporaires et ensuite redémarre le pc'; Expect = 'bin ; clean ; power redemarrer' }
        @{ Req = 'ferme chrome ouvre firefox'; Expect = 'close [chrome] ; app firefox.exe' }
        @{ Req = 'ne ferme pas chrome ouvre firefox'; Expect = 'app firefox.exe' }
        @{ Req = 'note que je dois vider la corbeille'; Expect = 'note [je dois vider la corbeille]' }
        # A tidy and a cleaning are the routine only when nothing else is asked.
        @{ Req = 'vide la poubelle, nettoie les fichiers temporaires et range mes téléchargements'; Expect = 'bin ; clean ; sort DL' }
        # Corrections as the user writes: what follows the last "non" is meant.
        @{ Req = 'ouvre youtube, euh non, netflix'; Expect = 'site netflix' }
        @{ Req = 'ferme chrome attends non ferme firefox'; Expect = 'close [firefox]' }
        @{ Req = 'minuteur 10 minutes non 15'; Expect = 'timer 15' }
        @{ Req = 'range le bureau, enfin non les téléchargements'; Expect = 'sort DL' }
        @{ Req = "éteins le pc... non laisse tomber"; Expect = "Say: D'accord, je ne fais rien. Dis-moi quand tu veux." }
        @{ Req = 'éteins le pc dans vingt minutes non dans trente'; Expect = 'power eteindre in 1800' }
        @{ Req = 'programme l''arrêt du pc dans 2 heures'; Expect = 'power eteindre in 7200' }
        # What someone told the user to do is asked of us.
        @{ Req = "mon petit-fils m'a dit de nettoyer les fichiers temporaires"; Expect = 'clean' }
        @{ Req = "le technicien m'a conseillé de redémarrer l'ordinateur"; Expect = 'power redemarrer' }
        # Names as people say them: a typo, "tout" in a short form, a program by what it does.
        @{ Req = 'bon tu peux fermer crome'; Expect = 'close [chrome]' }
        @{ Req = 'ferme tt'; Expect = 'ask program' }
        @{ Req = "ferme tout je m'en vais"; Expect = 'ask program' }
        @{ Req = 'ferme la fenêtre de chrome'; Expect = 'close [chrome]' }
        @{ Req = 'ferme dc'; Expect = 'close [discord]' }
        @{ Req = 'ouvre spoti'; Expect = 'site spotify' }
        @{ Req = 'ouvrez-moi le traitement de texte'; Expect = 'app winword.exe' }
        # Everyday, SMS and formal words for the actions and the replies.
        @{ Req = "mets l'ordi en dodo"; Expect = 'power veille' }
        @{ Req = 'mets le son a donf'; Expect = 'volume to 100' }
        @{ Req = 'souvenez-vous que mon médecin s''appelle docteur martin'; Expect = "remember [mon médecin s'appelle docteur martin]" }
        @{ Req = "qu'est-ce que vous savez de moi"; Expect = 'memory' }
        @{ Req = 'jsp quoi faire'; Expect = 'ideas' }
        @{ Req = "salut moi c'est Paul"; Expect = 'name [Paul]' }
        @{ Req = "j'aimerais voir mes photos"; Expect = 'folder PICS' }
        @{ Req = 'jsuis trop triste'; Expect = 'moral' }
        # Texts without their trigger words and end punctuation.
        @{ Req = 'note ça : appeler le garage'; Expect = 'note [appeler le garage]' }
        @{ Req = 'crée un dossier Projets ?'; Expect = 'new folder [Projets]' }
        @{ Req = 'fais un nouveau dossier qui s''appelle « Factures 2024 »'; Expect = 'new folder [Factures 2024]' }
        @{ Req = 'cherche sur internet pharmacie de garde'; Expect = 'search [pharmacie de garde]' }
        @{ Req = 'va chercher sur internet la météo de lyon'; Expect = 'search [la météo de lyon]' }
        @{ Req = 'je cherche un plombier à lyon'; Expect = 'search [plombier à lyon]' }
        @{ Req = 'tu peux me trouver la recette du tiramisu'; Expect = 'search [la recette du tiramisu]' }
        @{ Req = 'peux-tu faire une recherche google sur le covid'; Expect = 'search [le covid]' }
        @{ Req = 'trouve moi des infos sur la tour eiffel'; Expect = 'search [la tour eiffel]' }
        @{ Req = 'fais-moi un pense-bête : payer la cantine'; Expect = 'note [payer la cantine]' }
        @{ Req = 'écris une note avec rendez-vous dentiste mardi'; Expect = 'note [rendez-vous dentiste mardi]' }
        # What is missing is asked for.
        @{ Req = "ferme l'application"; Expect = 'ask program' }
        @{ Req = 'crée un dossier'; Expect = 'ask folder name' }
        @{ Req = 'prends une note'; Expect = 'ask note text' }
        @{ Req = 'crée une note'; Expect = 'ask note text' }
        @{ Req = 'note un truc'; Expect = 'ask note text' }
        @{ Req = 'ferme-le'; Expect = 'ask program' }
        @{ Req = 'ouvre-moi un site'; Expect = 'ask program' }
        @{ Req = 'ouvre'; Expect = 'ask program' }
        @{ Req = 'réveille-moi'; Expect = 'ask time' }
        @{ Req = "rappelle-moi ce soir d'appeler maman"; Expect = 'ask time' }
    ) {
        Get-StepsOf $Req | Should -BeExactly $Expect
    }

    It 'sets a reminder on the day it names, its text without the day' -ForEach @(
        @{ Req = 'rappelle-moi après-demain à 10h de poster le colis'; Days = 2; Text = 'poster le colis' }
        @{ Req = 'rappel demain 9h reunion compta'; Days = 1; Text = 'reunion compta' }
    ) {
        $script:Reminder = $null
        function Start-Reminder { param($At, $Message) $script:Reminder = @($At, $Message) }
        $null = Get-StepsOf $Req
        ($script:Reminder[0].Date - (Get-Date).Date).Days | Should -Be $Days
        $script:Reminder[1] | Should -BeExactly $Text
    }

    It 'sets a weekday reminder on the next such day' {
        $script:Reminder = $null
        function Start-Reminder { param($At, $Message) $script:Reminder = @($At, $Message) }
        $day = (Get-Date).AddDays(3)
        $name = @('dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi')[[int]$day.DayOfWeek]
        $null = Get-StepsOf "rappelle-moi $name à 14h de payer le loyer"
        $script:Reminder[0] | Should -Be $day.Date.AddHours(14)
        $script:Reminder[1] | Should -BeExactly 'payer le loyer'
    }

    It 'tells the day of a reminder set <Days> day(s) ahead as « <Label> »' -ForEach @(
        @{ Days = 0; Label = '' }
        @{ Days = 1; Label = 'demain ' }
        @{ Days = 2; Label = 'après-demain ' }
        @{ Days = 6; Label = 'vendredi 8 janvier ' }
    ) {
        $now = [datetime]'2027-01-02T15:00:00'
        Get-ReminderDayLabel $now.Date.AddDays($Days).AddHours(10) $now | Should -BeExactly $Label
    }

    # Two requests in a row: the second follows the first.
    It 'after « <First> », « <Then> » does <Expect>' -ForEach @(
        @{ First = 'monte le son'; Then = 'encore'; Expect = 'volume up' }
        @{ First = 'baisse la luminosité'; Then = 'un peu plus'; Expect = 'brightness down little' }
        @{ First = 'monte le son'; Then = 'et la luminosité ?'; Expect = 'brightness up' }
        @{ First = 'baisse le son'; Then = "pareil pour l'écran"; Expect = 'brightness down' }
        @{ First = 'monte le son'; Then = "c'est encore trop fort"; Expect = 'volume down' }
        @{ First = 'ouvre youtube'; Then = 'encore'; Expect = 'not understood' }
    ) {
        Get-StepsOf @($First, $Then) | Should -BeExactly $Expect
    }

    It 'asks the hour of a reminder it cannot place, and sets it at the hour answered' {
        $script:Reminder = $null
        function Start-Reminder { param($At, $Message) $script:Reminder = @($At, $Message) }
        Reset-Standins
        $script:AskAnswers.Enqueue('18h30')
        Run-Command "rappelle-moi demain d'appeler le garage"
        $script:Reminder[0] | Should -Be (Get-Date).Date.AddDays(1).AddHours(18).AddMinutes(30)
        $script:Reminder[1] | Should -BeExactly 'appeler le garage'
    }

    It 'asks when to remind of a text said without a time, and takes a delay for an answer' {
        Reset-Standins
        $script:AskAnswers.Enqueue('dans 20 minutes')
        Run-Command "rappelle-moi d'appeler maman"
        Get-CorpusSteps | Should -BeExactly 'ask time ; timer 1200s [appeler maman]'
    }

    It 'names the folder with the answer when the request gave none' {
        Reset-Standins
        $script:AskAnswers.Enqueue('Vacances')
        Run-Command 'crée un nouveau dossier'
        Get-CorpusSteps | Should -BeExactly 'ask folder name ; new folder [Vacances]'
    }
}

Describe 'Reading a long request' {
    # A word longer than every keyword is no typo of one, and is not searched.
    It 'reads a word longer than any keyword as no keyword' {
        $lexicon = Get-CommandLexicon
        $script:TypoSearched = 0
        $real = ${function:Find-TypoForm}
        function Find-TypoForm { param($Word, $Lexicon) $script:TypoSearched++; & $real $Word $Lexicon }
        $req = New-CommandRequest (('a' * 100000) + ' ' + 'etein') $lexicon
        $script:TypoSearched | Should -Be 1
        $req.Hits.ContainsKey('off') | Should -BeTrue
    }
}
