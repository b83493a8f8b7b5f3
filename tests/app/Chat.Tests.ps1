# The terminal host end to end: a conversation piped into tools/chat.

BeforeAll {
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
    $script:Extra = Join-Path $PSScriptRoot 'fixtures/frame/chat-extra.ps1'
    $script:Sandboxes = New-Object System.Collections.ArrayList

    # Runs the host in a sandbox on the given input lines; returns its output lines.
    function Invoke-Chat([string[]]$Lines, [string]$ExtraScript) {
        $sandbox = Join-Path ([IO.Path]::GetTempPath()) ('norvane-chat-' + [guid]::NewGuid().ToString('N'))
        $script:Sandbox = $sandbox
        [void]$script:Sandboxes.Add($sandbox)
        $info = New-Object System.Diagnostics.ProcessStartInfo('bash')
        $info.ArgumentList.Add((Join-Path $script:RepoRoot 'tools/chat'))
        $info.RedirectStandardInput = $true
        $info.RedirectStandardOutput = $true
        $info.RedirectStandardError = $true
        $info.UseShellExecute = $false
        $info.StandardOutputEncoding = [Text.Encoding]::UTF8
        $info.Environment['USERPROFILE'] = Join-Path $sandbox 'profil'
        $info.Environment['APPDATA'] = Join-Path $sandbox 'Roaming'
        $info.Environment['LOCALAPPDATA'] = Join-Path $sandbox 'Local'
        $info.Environment['TEMP'] = Join-Path $sandbox 'Temp'
        foreach ($name in 'NORVANE_LOG', 'NORVANE_INSTALLED', 'NORVANE_EXE') { $info.Environment.Remove($name) | Out-Null }
        $info.Environment['NORVANE_CHAT_EXTRA'] = $ExtraScript
        $process = [System.Diagnostics.Process]::Start($info)
        $stderr = $process.StandardError.ReadToEndAsync()
        $writer = New-Object IO.StreamWriter($process.StandardInput.BaseStream, (New-Object Text.UTF8Encoding($false)))
        foreach ($line in $Lines) { $writer.Write($line + "`n") }
        $writer.Close()
        $out = $process.StandardOutput.ReadToEnd()
        $process.WaitForExit()
        $script:ChatExit = $process.ExitCode
        $script:ChatErrors = $stderr.Result
        return @($out -split "`n" | Where-Object { $_ -ne '' })
    }
}

AfterAll {
    foreach ($dir in $script:Sandboxes) { Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue }
}

Describe 'tools/chat' -Tag 'LinuxOnly: tools/chat is a bash tool of this Linux machine, not part of the app' {
    It 'holds a piped conversation: bubbles, questions answered from the next line, printed actions and windows' {
        $lines = @(
            'note courses',
            'supprime', 'non',
            'supprime', 'peut-être',
            '   ',
            'supprime', 'Oui',
            'lance',
            'nom', 'Mes photos',
            'nom', '',
            'reglages',
            'supprime'
        )
        $out = Invoke-Chat $lines $script:Extra
        $script:ChatErrors | Should -BeNullOrEmpty
        $script:ChatExit | Should -Be 0
        $out | Should -Be @(
            'Toi: note courses',
            'Norvane: Note créée sur ton Bureau :',
            'courses.txt',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: non',
            'Norvane: Réponse : non',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: peut-être',
            'Norvane: Réponse : non',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: Oui',
            'Norvane: Réponse : oui',
            'Toi: lance',
            "[animation ouvrir] J'ouvre le Bloc-notes...",
            "[simulé] Start-PlatformTestProgram -FilePath 'notepad.exe' -ArgumentList 'a b', 'c' -Wait",
            'Norvane: Lancé.',
            'Toi: nom',
            'Norvane [question]: Nom du nouveau dossier : [Nouveau dossier]',
            'Toi: Mes photos',
            'Norvane: Nom : «Mes photos»',
            'Toi: nom',
            'Norvane [question]: Nom du nouveau dossier : [Nouveau dossier]',
            'Toi: ',
            'Norvane: Nom : «Nouveau dossier»',
            'Toi: reglages',
            '[fenêtre] Paramètres',
            '[fenêtre] Réglages IA',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Norvane: Réponse : non'
        )

        # File operations are real, in the sandbox the environment named.
        $note = Join-Path $script:Sandbox 'profil/Desktop/courses.txt'
        [IO.File]::ReadAllText($note) | Should -Be "lait`r`npain"
        $log = Join-Path $script:Sandbox 'Roaming/Norvane/Norvane-log.txt'
        (Get-Content -LiteralPath $log -Raw) | Should -Match ('Note creee : ' + [regex]::Escape($note))
        Test-Path -LiteralPath (Join-Path $script:Sandbox 'Roaming/Ostrelle') -PathType Container | Should -BeTrue
    }

    It 'answers Ask with nothing when the input ends' {
        $out = Invoke-Chat @('nom') $script:Extra
        $out[-1] | Should -Be 'Norvane: Aucun nom.'
    }

    It 'runs the agent with the real interpreter: name, note, a plan with its own questions, ideas and the report' {
        $files = Join-Path $TestDrive 'downloads.ps1'
        [IO.File]::WriteAllText($files, "foreach (`$n in 'photo.jpg', 'facture.pdf') { [IO.File]::WriteAllText((Join-Path `$script:Downloads `$n), 'x') }")
        $out = Invoke-Chat @("je m'appelle Léa", 'souviens-toi que le code du portail est 1234', 'range et nettoie', 'oui', 'oui', 'oui', 'des idées ?', 'que sais-tu de moi') $files
        $script:ChatErrors | Should -BeNullOrEmpty
        $script:ChatExit | Should -Be 0
        $downloads = Join-Path $script:Sandbox 'profil/Downloads'
        $said = @($out | Where-Object { $_ -like 'Norvane*' })
        $said | Should -Be @(
            'Norvane: Enchanté, Léa ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux.',
            'Norvane: Noté dans ma mémoire locale : le code du portail est 1234',
            'Norvane: Léa, voici mon plan — ranger + nettoyer :',
            'Norvane:    1. Ranger tes Téléchargements',
            'Norvane:    2. Nettoyer les fichiers temporaires',
            'Norvane [oui/non]: Je lance ce plan ?',
            'Norvane: Ranger tes Téléchargements…',
            'Norvane [oui/non]: Ranger 2 fichier(s) de :',
            'Norvane:    facture.pdf → Documents/',
            'Norvane:    photo.jpg → Images/',
            "Norvane: 2 fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis.",
            'Norvane: Nettoyer les fichiers temporaires…',
            'Norvane [oui/non]: Nettoyer les fichiers temporaires (0 élément(s)) ?',
            'Norvane: Nettoyage fini : 0 élément(s) supprimé(s).',
            "Norvane: Terminé. Ce que j'ai fait : Ranger tes Téléchargements · Nettoyer les fichiers temporaires.",
            'Norvane: Mes idées pour toi, Léa :',
            'Norvane:    • Tu me demandes souvent : ranger + nettoyer. Je peux le refaire quand tu veux, ou le programmer dans Paramètres.',
            'Norvane:    • Active la vraie IA dans Réglages IA (Ollama gratuit sur ton PC) et je répondrai à toutes tes questions.',
            'Norvane:    • Installe-moi depuis Paramètres : tu me trouveras ensuite en tapant « Norvane » dans la recherche Windows.',
            'Norvane: Ma mémoire locale (sur ce PC seulement) :',
            'Norvane:    • Prénom : Léa',
            'Norvane:    • Tes demandes fréquentes : ranger + nettoyer (1x)',
            'Norvane:    • Notes : le code du portail est 1234',
            'Norvane: Dis « oublie tout » pour tout effacer, ou gère ça dans Paramètres → Confidentialité.'
        )
        $out | Should -Contain "[simulé] Show-PlatformBalloon -icon `$null -title 'Norvane' -text 'Plan terminé : ranger + nettoyer'"
        Test-Path -LiteralPath (Join-Path $downloads 'Images/photo.jpg') | Should -BeTrue
        Test-Path -LiteralPath (Join-Path $downloads 'Documents/facture.pdf') | Should -BeTrue
        $memory = Get-Content -LiteralPath (Join-Path $script:Sandbox 'Roaming/Ostrelle/memoire.json') -Raw -Encoding UTF8 | ConvertFrom-Json
        $memory.prenom | Should -Be 'Léa'
        @($memory.notes) | Should -Be @('le code du portail est 1234')
        $memory.habitudes.'ranger + nettoyer' | Should -Be 1
    }

    It 'simulates a PC: the brightness changes, programs close once, the summary has values, dates are French' {
        $out = Invoke-Chat @('augmente la luminosité stp', 'baisse la luminosité', 'baisse la luminosité', 'ferme chrome stp', 'oui', 'ferme chrome', 'infos du pc', 'on est quel jour') ''
        $script:ChatErrors | Should -BeNullOrEmpty
        $said = @($out | Where-Object { $_ -like 'Norvane*' -or $_ -like '`[simulé`] arrêt*' })
        $said[0..3] | Should -Be @('Norvane: Luminosité : 70 %', 'Norvane: Luminosité : 50 %', 'Norvane: Luminosité : 30 %', 'Norvane [oui/non]: Fermer chrome (3 processus) ?')
        @($said | Where-Object { $_ -like '`[simulé`] arrêt de chrome*' }).Count | Should -Be 3
        $said | Should -Contain 'Norvane: App introuvable ou déjà fermée : chrome'
        $said | Should -Contain 'Norvane:    Disque C: : 120,4 Go libres sur 476 Go'
        $said[-1] | Should -Be ('Norvane: ' + (Get-Date).ToString('dddd d MMMM yyyy', [Globalization.CultureInfo]::GetCultureInfo('fr-FR')))
    }

    It 'says that nothing handles requests while there is no command handler' {
        $noHandler = Join-Path $TestDrive 'no-handler.ps1'
        [IO.File]::WriteAllText($noHandler, 'Remove-Item function:Run-Command -ErrorAction SilentlyContinue')
        $out = Invoke-Chat @('bonjour') $noHandler
        $script:ChatExit | Should -Be 0
        $out | Should -Be @('[aucune commande] rien ne traite encore les demandes : bonjour')
    }
}
