# What the interpreter reads out of a request (durations, times of day, typos) and the
# actions it added: shutdown after a delay, timers in seconds, reminders, cancelling.
BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    $script:Root = New-TestHome
    $script:Lexicon = Get-CommandLexicon
    function Get-Words { param([string]$Text) (New-CommandRequest $Text $script:Lexicon).Words }
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Reading a request' {
    It 'reads "<Text>" as <Seconds> seconds' -ForEach @(
        @{ Text = 'minuteur 10'; Seconds = 600; Unit = $false }
        @{ Text = 'dans 30 minutes'; Seconds = 1800; Unit = $true }
        @{ Text = '2 minutes 30'; Seconds = 150; Unit = $true }
        @{ Text = '1 h 15'; Seconds = 4500; Unit = $true }
        @{ Text = '1h30'; Seconds = 5400; Unit = $true }
        @{ Text = '90 secondes'; Seconds = 90; Unit = $true }
        @{ Text = 'une heure'; Seconds = 3600; Unit = $true }
        @{ Text = 'une heure et demie'; Seconds = 5400; Unit = $true }
        @{ Text = "un quart d'heure"; Seconds = 900; Unit = $true }
        @{ Text = 'trois quarts d heure'; Seconds = 2700; Unit = $true }
        @{ Text = 'une demi-heure'; Seconds = 1800; Unit = $true }
        @{ Text = 'vingt-cinq minutes'; Seconds = 1500; Unit = $true }
        @{ Text = 'quatre-vingt-dix secondes'; Seconds = 90; Unit = $true }
        @{ Text = '2 h 5 min 10 s'; Seconds = 7510; Unit = $true }
    ) {
        $d = Get-RequestDuration (Get-Words $Text)
        $d.Seconds | Should -Be $Seconds
        $d.Unit | Should -Be $Unit
    }

    It 'finds no duration without a number' {
        Get-RequestDuration (Get-Words 'minuteur') | Should -BeNullOrEmpty
    }

    It 'reads the time of day in "<Text>" as <At> (now 10:00)' -ForEach @(
        @{ Text = 'à 18h30'; At = '2025-06-04 18:30' }
        @{ Text = 'a 7 h'; At = '2025-06-05 07:00' }
        @{ Text = 'à 18:30'; At = '2025-06-04 18:30' }
        @{ Text = 'à midi'; At = '2025-06-04 12:00' }
        @{ Text = 'à 8 heures du soir'; At = '2025-06-04 20:00' }
        @{ Text = 'demain à 9h'; At = '2025-06-05 09:00' }
        @{ Text = 'vers 11 h et demie'; At = '2025-06-04 11:30' }
    ) {
        $now = [datetime]'2025-06-04 10:00'
        (Get-RequestClock (Get-Words $Text) $now).ToString('yyyy-MM-dd HH:mm') | Should -Be $At
    }

    It 'takes no time of day from "<Text>"' -ForEach @(@{ Text = 'à 5 minutes' }, @{ Text = 'à 25h' }, @{ Text = 'a toi' }, @{ Text = 'à 7' }) {
        Get-RequestClock (Get-Words $Text) ([datetime]'2025-06-04 10:00') | Should -BeNullOrEmpty
    }

    It 'says <Seconds> seconds as "<Said>"' -ForEach @(
        @{ Seconds = 1800; Said = '30 minutes' }, @{ Seconds = 60; Said = '1 minute' }, @{ Seconds = 3600; Said = '1 heure' },
        @{ Seconds = 7200; Said = '2 heures' }, @{ Seconds = 4500; Said = '1 h 15' }, @{ Seconds = 150; Said = '2 min 30 s' },
        @{ Seconds = 45; Said = '45 secondes' }, @{ Seconds = 3725; Said = '1 h 02 min 5 s' }
    ) {
        Format-Delay $Seconds | Should -Be $Said
    }

    It 'forgives one typo in "<Word>" as <Form>, and marks it' -ForEach @(
        @{ Word = 'redemare'; Form = 'redemarre'; Group = 'restart' }
        @{ Word = 'verouille'; Form = 'verrouille'; Group = 'lock' }
        @{ Word = 'corbeile'; Form = 'corbeille'; Group = 'bin' }
        @{ Word = 'youtbue'; Form = 'youtube'; Group = 'site:youtube' }
        @{ Word = 'minutteur'; Form = 'minuteur'; Group = 'timer' }
    ) {
        $r = New-CommandRequest $Word $script:Lexicon
        $r.Words[0] | Should -Be $Form
        $r.Typos[$Group] | Should -Be $Word
    }

    It 'never reads a real word as a typo, nor a word whose first letter differs: <Word>' -ForEach @(
        @{ Word = 'orange' }, @{ Word = 'forme' }, @{ Word = 'femme' }, @{ Word = 'vieille' }, @{ Word = 'etendre' }, @{ Word = 'metro' },
        @{ Word = 'xange' }, @{ Word = 'heureux' }, @{ Word = 'industrie' }
    ) {
        $r = New-CommandRequest $Word $script:Lexicon
        $r.Words[0] | Should -Be $Word
        $r.Typos.Count | Should -Be 0
    }

    It 'handles a pasted text of 80,000 characters as one request' {
        $text = ('je prépare, puis j active et je raconte encore ' * 1700)
        Reset-Standins
        Run-Command $text
        @(Get-Reactions) | Should -Be @("Say: Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche.")
    }
}

Describe 'Unsure means ask' {
    BeforeEach { Reset-Standins }

    It 'does nothing when the question about a typo is answered no' {
        $script:ConfirmAnswer = $false
        Run-Command 'redemare le pc'
        @(Get-Reactions) | Should -Be @("Confirm: Je ne suis pas sûr d'avoir bien lu « redemare ». Tu veux redémarrer le PC ?")
    }

    It 'offers two power actions in turn when nothing chooses between them' {
        $script:ConfirmAnswer = $false
        Run-Command 'éteins ou redémarre le pc'
        $asked = @(Get-Reactions)
        $asked.Count | Should -Be 2
        $asked[0] | Should -Match "Tu veux éteindre le PC \?$"
        $asked[1] | Should -Match "Tu veux redémarrer le PC \?$"
    }
}

Describe 'Shutdown after a delay' {
    BeforeEach { Reset-Standins }

    It 'states the delay in the question, the command and the reply: <Action> <Seconds>' -ForEach @(
        @{ Action = 'eteindre'; Seconds = 4500; Question = 'Éteindre le PC dans 1 h 15 ?'; Anim = 'Anim extinction Extinction dans 1 h 15...'; Command = 'Start shutdown.exe /s /t 4500'; Reply = "Extinction dans 1 h 15. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter." }
        @{ Action = 'redemarrer'; Seconds = 600; Question = 'Redémarrer le PC dans 10 minutes ?'; Anim = 'Anim extinction Redémarrage dans 10 minutes...'; Command = 'Start shutdown.exe /r /t 600'; Reply = "Redémarrage dans 10 minutes. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter." }
        @{ Action = 'eteindre'; Seconds = 1800; Question = 'Éteindre le PC dans 30 minutes ?'; Anim = 'Anim extinction Extinction dans 30 minutes...'; Command = 'Start shutdown.exe /s /t 1800'; Reply = "Extinction dans 30 minutes. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter." }
    ) {
        Power-Delayed $Action $Seconds
        @(Get-Reactions) | Should -Be @(
            ('Confirm: ' + $Question + "`nAvec avertissement, annulable avec « Annuler l'extinction ». Pense à enregistrer ton travail."),
            $Anim, $Command, ('Say: ' + $Reply))
    }

    It 'takes back with « <Text> » only the shutdown it planned, until it is due or cancelled' -ForEach @(
        @{ Text = "n'éteins pas le pc" }
        @{ Text = 'ne redémarre pas' }
    ) {
        Run-Command $Text
        @(Get-Reactions) | Should -Be @("Say: D'accord, je laisse ton PC allumé.")
        Power-Delayed 'eteindre' 4500
        $script:Events.Clear()
        Run-Command $Text
        @(Get-Reactions) | Should -Be @('Start shutdown.exe /a', 'Say: Extinction / redémarrage annulé.')
        $script:Events.Clear()
        Run-Command $Text
        @(Get-Reactions) | Should -Be @("Say: D'accord, je laisse ton PC allumé.")
        Power-Delayed 'redemarrer' 600
        $script:PowerPendingUntil = (Get-Date).AddSeconds(-1)
        $script:Events.Clear()
        Run-Command $Text
        @(Get-Reactions) | Should -Be @("Say: D'accord, je laisse ton PC allumé.")
    }

    It 'runs nothing on No, and refuses a delay Windows does not take' {
        $script:ConfirmAnswer = $false
        Power-Delayed 'eteindre' 4500
        @(Get-Reactions | Where-Object { $_ -like 'Start *' }).Count | Should -Be 0
        Reset-Standins
        Power-Delayed 'eteindre' 400000000
        @(Get-Reactions) | Should -Be @('Say: Ce délai ne va pas : donne-moi un délai entre quelques secondes et quelques jours.')
    }
}

Describe 'Timers, reminders and cancelling' {
    BeforeEach { Reset-Standins; $script:TimerMessage = $null }

    It 'counts down seconds, and ends a reminder with its text' {
        $before = Get-Date
        Start-Timer -Seconds 150 -Message ''
        ($script:TimerEnd - $before).TotalSeconds | Should -BeGreaterOrEqual 150
        @(Get-Reactions)[-1] | Should -Match '^Say: Minuteur : 2 min 30 s\. Fin à \d\d:\d\d:\d\d\.$'

        Reset-Standins
        $at = (Get-Date).AddHours(2)
        Start-Reminder $at 'appeler maman'
        $script:TimerEnd | Should -Be $at
        @(Get-Reactions)[-1] | Should -Match '^Say: Rappel (demain )?à \d\d:\d\d : appeler maman\.$'
        $script:Events.Clear()
        Invoke-TimerTick -Timer 'T' -Now $at.AddSeconds(1)
        @(Get-Reactions) | Should -Be @('TimerStop', 'Say: Rappel : appeler maman', 'Notify Norvane Rappel : appeler maman', 'Beep 880 600')
    }

    It 'a plain timer after a reminder ends with "Minuteur fini !"' {
        Start-Reminder (Get-Date).AddHours(1) 'appeler maman'
        Start-Timer -Minutes 1
        $script:Events.Clear()
        Invoke-TimerTick -Timer 'T' -Now (Get-Date).AddMinutes(2)
        @(Get-Reactions) | Should -Contain 'Say: Minuteur fini !'
    }

    It 'cancels a running timer so that it never ends, and says when there is none' {
        Start-Timer -Minutes 5
        $script:Events.Clear()
        Stop-Countdown
        @(Get-Reactions) | Should -Be @('Say: Minuteur annulé.')
        $script:Events.Clear()
        Invoke-TimerTick -Timer 'T' -Now (Get-Date).AddMinutes(10)
        @(Get-Reactions).Count | Should -Be 0
        Stop-Countdown
        @(Get-Reactions) | Should -Be @('Say: Aucun minuteur en cours.')
    }

    It 'reminds "<Req>" at <At> with "<Text>"' -ForEach @(
        @{ Req = "rappelle-moi d'appeler maman à 18h30"; At = '18:30'; Text = 'appeler maman' }
        @{ Req = 'rappelle moi à 7h du matin de sortir le chien'; At = '07:00'; Text = 'sortir le chien' }
        @{ Req = 'Rappelle-moi que la réunion est à 14h, stp'; At = '14:00'; Text = 'la réunion est' }
    ) {
        Run-Command $Req
        @(Get-Reactions)[-1] | Should -Match ('^Say: Rappel (demain )?à ' + $At + ' : ' + [regex]::Escape($Text) + '\.$')
        $script:TimerMessage | Should -Be $Text
    }
}
