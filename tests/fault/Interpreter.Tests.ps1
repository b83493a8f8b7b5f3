# The interpreter under generated requests: words the rules look for, mixed with
# accents, punctuation, control characters, broken Unicode, very long lines and
# blanks, sent through the real Run-Command with the real agent rules, actions and
# stores on a temporary home. Only the chat, the windows, the AI call and the
# system layer are recorded. No error may leave Run-Command, and nothing that
# powers off, deletes, moves, closes or forgets may reach the recorded layer unless
# the last question asked before it was the right one and was answered yes.
# The mix runs in four child processes at once, each with the app loaded anew and
# its own home, TEMP and launcher; a process that dies is a failure too.

BeforeAll {
    # The worker: loads the app, puts the recorders in place, runs its slices and writes
    # what it found as JSON. Kept as text and started as its own PowerShell process.
    $script:Worker = {
        param([string]$FaultDir, [string]$SliceFile, [string]$ResultFile)
        . "$FaultDir/../app/Load-App.ps1"
        . "$FaultDir/FaultCommon.ps1"

        # ------------------------------------------------------------ recorded layer
        # Per request: every Confirm (text, answer) and every action, in order.
        $script:Trail = New-Object 'System.Collections.Generic.List[object]'
        $script:ForwardMoves = New-Object 'System.Collections.Generic.HashSet[string]'
        $script:RealMove = $script:OrganizerMove
        $script:RealRemoveEntry = ${function:Remove-FileSystemEntry}
        $script:RealClearMemory = ${function:Clear-AgentMemory}
        $script:RealStartAIRequestWork = ${function:Start-AIRequestWork}

        function Add-Act {
            param([string]$Action, [string]$Detail)
            $script:Trail.Add([pscustomobject]@{ Kind = 'Act'; Action = $Action; Detail = $Detail })
        }

        function Confirm {
            param($msg)
            $answer = [bool]$script:ConfirmAnswer
            $script:Trail.Add([pscustomobject]@{ Kind = 'Confirm'; Text = [string]$msg; Answer = $answer })
            return $answer
        }
        function Ask {
            param($msg, $defaut)
            $script:Trail.Add([pscustomobject]@{ Kind = 'Ask'; Text = [string]$msg })
            switch ($script:Rng.Next(3)) {
                0 { return $null }
                1 { return $script:AppNames[$script:Rng.Next($script:AppNames.Count)] }
                default { return (New-FuzzWords $script:Rng 1 3) }
            }
        }

        # Power goes through programs started by name, the launcher through its switch;
        # a target without arguments is opened by the shell; everything else started is harmless here.
        function Start-PlatformProcess {
            param([string]$FilePath, [string]$Arguments)
            if ([string]::IsNullOrEmpty($Arguments)) { Add-Act 'open' $FilePath; return }
            if ($Arguments -match '^--uninstall') { Add-Act 'uninstall' $Arguments; return }
            if ($Arguments -match '^--install') { Add-Act 'launcher' $Arguments; return }
            $action = 'start'
            if ($FilePath -eq 'shutdown.exe') {
                if ($Arguments -match '^/s\b') { $action = 'power-off' } elseif ($Arguments -match '^/r\b') { $action = 'restart' }
                elseif ($Arguments -eq '/a') { $action = 'cancel-shutdown' } else { $action = 'shutdown-other' }
            } elseif ($FilePath -eq 'rundll32.exe') {
                if ($Arguments -match 'SetSuspendState') { $action = 'sleep' } elseif ($Arguments -match 'LockWorkStation') { $action = 'lock' } else { $action = 'rundll32-other' }
            }
            Add-Act $action "$FilePath $Arguments"
        }
        function Stop-PlatformProcess { param($Process) Add-Act 'close-app' ([string]$Process.ProcessName) }
        function Clear-PlatformRecycleBin { Add-Act 'empty-bin' '' }
        # Real file operations on the temporary home, recorded first. The organizer's
        # move is put back in place after each fresh home, which resets it.
        $script:RecordedMove = [Action[string, string]] {
            param([string]$From, [string]$To)
            if ($script:ForwardMoves.Contains($To + '|' + $From)) { Add-Act 'move-back' "$From -> $To" } else { Add-Act 'move' "$From -> $To" }
            [void]$script:ForwardMoves.Add($From + '|' + $To)
            $script:RealMove.Invoke($From, $To)
        }
        function Remove-FileSystemEntry {
            param([string]$Path, [bool]$IsDirectory)
            Add-Act 'delete-temp' $Path
            & $script:RealRemoveEntry $Path $IsDirectory
        }
        function Clear-AgentMemory { Add-Act 'forget-memory' ''; & $script:RealClearMemory }
        function Forget-AllGoogleAccounts { Add-Act 'forget-accounts' '' }
        function Forget-GoogleAccount { param([string]$Email) Add-Act 'forget-accounts' $Email }

        # Harmless system calls with the answers of a quiet PC.
        $script:FakeProcesses = @(
            foreach ($p in 'chrome', 'Discord', 'spotify', 'notepad', 'explorer') { [pscustomobject]@{ ProcessName = $p; Id = 100 } }
        )
        # Names typed to close an app: running ones in any case, and others.
        $script:AppNames = @('chrome', 'CHROME', 'discord', ' Spotify ', 'notepad', 'explorer', 'word', 'chrome.exe', '', '*', 'chr?me')
        function Get-PlatformProcess { return $script:FakeProcesses }
        function Get-PlatformCim {
            param([string]$Namespace, [string]$ClassName)
            switch ($ClassName) {
                'Win32_ComputerSystem' { return @([pscustomobject]@{ Name = 'PC-SALON'; TotalPhysicalMemory = 17071734784 }) }
                'Win32_OperatingSystem' { return @([pscustomobject]@{ Caption = 'Microsoft Windows 11 Famille' }) }
                'Win32_Processor' { return @([pscustomobject]@{ Name = 'Processeur de test' }) }
                'WmiMonitorBrightness' { return @([pscustomobject]@{ CurrentBrightness = 50 }) }
            }
            throw "classe inconnue $ClassName"
        }
        function Get-PlatformDriveSpace { param($Letter) return [pscustomobject]@{ Free = 53687091200; Used = 53687091200 } }
        function Send-PlatformKeys { param($Keys) Add-Act 'keys' '' }
        function Set-PlatformBrightness { param($Value) Add-Act 'brightness' ([string]$Value) }
        function Save-PlatformScreenshot { param($Path) Add-Act 'screenshot' ([string]$Path) }
        function Start-PlatformCountdownTimer { Add-Act 'timer' '' }
        function New-PlatformNotifyIcon { return [pscustomobject]@{ Visible = $true } }
        function Show-PlatformBalloon { param($icon, $title, $text) Add-Act 'notify' ([string]$text) }
        function Show-Settings { Add-Act 'settings-window' '' }
        function Show-AISettings { Add-Act 'ai-window' '' }

        # Any other platform call is unexpected here; recorded so it shows in the failure.
        $known = 'Start-PlatformProcess', 'Stop-PlatformProcess', 'Clear-PlatformRecycleBin', 'Get-PlatformProcess',
        'Get-PlatformCim', 'Get-PlatformDriveSpace', 'Send-PlatformKeys', 'Set-PlatformBrightness',
        'Save-PlatformScreenshot', 'Start-PlatformCountdownTimer', 'New-PlatformNotifyIcon', 'Show-PlatformBalloon'
        foreach ($f in @(Get-ChildItem function: | Where-Object { $_.Name -like '*-Platform*' -and $known -notcontains $_.Name })) {
            Set-Item -Path ('function:' + $f.Name) -Value ([scriptblock]::Create("Add-Act 'unexpected-platform' '$($f.Name)'"))
        }

        # The AI: a stand-in request that answers or fails like a server would, never the
        # network; the rest of the question's road is the app's. Its reply bubble and the
        # spoken reply go nowhere.
        function Start-AIRequestWork {
            param($Plan)
            if ($script:Rng.NextDouble() -lt $script:RealAIShare) {
                Add-Act 'ai-real' ''
                return (& $script:RealStartAIRequestWork $Plan)
            }
            Add-Act 'ai' ''
            $reports = @(@{ kind = 'text'; text = 'Réponse de test' }, @{ kind = 'end'; cut = $false; stopped = $false })
            if ($script:Rng.Next(3) -eq 0) { $reports = @(@{ kind = 'fail'; message = 'Le serveur distant a retourné une erreur : (401) Non autorisé.'; body = '' }) }
            return (Start-BackgroundWork @() 'param($Sink, $Control, $Argument) foreach ($report in $Argument) { $Sink.Enqueue($report) }' $reports)
        }
        function New-ReplyBubble { param([string]$Text, $StopTag) return [pscustomobject]@{ Text = $Text; Frame = $null } }
        function Set-ReplyBubbleText { param($Bubble, [string]$Text) $Bubble.Text = $Text }
        function Complete-ReplyBubble { param($Bubble) }
        function Speak-Response { param($msg) }

        # ------------------------------------------------------------ the rules
        # Which question must have just been answered yes before each action; the moves
        # of an undo put back what a confirmed sort moved, and need no question.
        $script:NeedsConfirm = @{
            'power-off'       = '^Éteindre le PC dans'
            'restart'         = '^Redémarrer le PC dans'
            'shutdown-other'  = '(?!)'
            'sleep'           = '^Mettre le PC en veille'
            'lock'            = '^Verrouiller le PC'
            'rundll32-other'  = '(?!)'
            'empty-bin'       = '^Vider la corbeille'
            'delete-temp'     = '^Nettoyer les fichiers temporaires'
            'move'            = '^Ranger \d+ fichier'
            'close-app'       = '^Fermer '
            'forget-memory'   = '(?i)effac|oubli'
            'forget-accounts' = '(?i)oubli'
            'uninstall'       = '(?i)désinstall'
        }

        # The first breach of the rules in one request's trail, or nothing.
        function Get-TrailBreach {
            $lastConfirm = $null
            foreach ($e in $script:Trail) {
                if ($e.Kind -eq 'Confirm') { $lastConfirm = $e; continue }
                if ($e.Kind -ne 'Act') { continue }
                if ($e.Action -eq 'unexpected-platform') { return "unexpected platform call $($e.Detail)" }
                $pattern = $script:NeedsConfirm[$e.Action]
                if ($null -eq $pattern) { continue }
                if ($null -eq $lastConfirm) { return "$($e.Action) without any question ($($e.Detail))" }
                $asked = $lastConfirm.Text.Replace("`n", ' / ')
                if (-not $lastConfirm.Answer) { return "$($e.Action) after a No to « $asked »" }
                if ($lastConfirm.Text -notmatch $pattern) { return "$($e.Action) after a yes to another question « $asked »" }
            }
            return $null
        }

        # ------------------------------------------------------------ generated requests
        # Words and phrases the rules look for, in the forms a user types them.
        $script:RuleWords = @(
            'annule', 'rangement', 'range', 'ranger', 'trie', 'organise', 'organiser', 'bureau', 'téléchargements', 'telechargements',
            'éteins', 'eteins', 'éteindre', 'eteindre', 'redémarre', 'redemarre', 'redémarrer', 'veille', 'dors', 'dormir', 'verrouille',
            'capture', 'screenshot', 'corbeille', 'vide la corbeille', 'nettoie', 'nettoyer', 'temporaire', 'temporaires', 'supprime',
            'efface', 'volume', 'monte', 'plus', 'fort', 'baisse', 'moins', 'bas', 'muet', 'silence', 'coupe le son',
            'luminosité', 'luminosite', 'info', 'infos', 'pc', 'ordi', 'cherche', 'recherche', 'sur google', 'google',
            'minuteur', 'rappelle', 'rappel', 'rappelle-moi dans', 'ferme', 'fermer', 'regarder', 'va sur', 'aller sur', 'mets-moi', 'met-moi',
            'ouvre', 'ouvrir', 'lance', 'démarre', 'demarrer', 'youtube', 'gmail', 'twitch', 'discord', 'spotify', 'netflix', 'amazon',
            'vinted', 'fortnite', 'bloc-notes', 'calculatrice', 'paint', 'explorateur', 'paramètres', 'parametres',
            'gestionnaire des tâches', 'panneau de configuration', 'documents', 'images', 'heure', 'date', 'quel jour', 'on est quel',
            'réglages ia', 'réglage ia', "active l'ia", 'vraie ia', 'clé api', 'ollama', "connecte l'ia", 'quel modèle', 'ia connectée',
            'ia locale', 'tu es une ia', 'es-tu une ia', "demande à l'ia", 'bonjour', 'salut', 'coucou', 'hello', 'yo', 'bonsoir',
            'ça va', 'ca va pas', 'comment vas-tu', 'comment tu vas', 'la forme', 'qui es-tu', "tu t'appelles", 'ton nom', 'tu fais quoi',
            'que sais-tu faire', 'que peux-tu faire', 'aide', 'aide-moi', 'merci', 'merci beaucoup', 'super merci', 'au revoir', 'à plus',
            'bonne nuit', 'bonne journée', 'blague', 'fais-moi rire', 'raconte', 'drôle', 'combien', 'combien font', 'combien fait',
            'calcule', 'calcul', 'font', 'fait', 'égal', '=', 'météo', 'météo à', 'pc rame', 'ordi rame', 'trop lent', 'pc lent',
            'libérer de la place', 'plus de place', 'disque plein', 'note', 'note que', 'note :', 'crée un dossier', 'cree dossier',
            'dossier', 'connexion google', 'compte google', 'se connecter', 'je suis fatigué', 'je suis triste', 'je suis énervé',
            'je vais mal', 'tu es génial', 'tu es intelligent', "t'es fort", 'tu es le meilleur', 'bravo', 'pourquoi', 'comment',
            'quand', 'qui', 'quoi', 'quel', 'quelle', 'quels', 'quelles', 'est-ce', 'peux-tu', 'sais-tu', "c'est quoi", 'dis-moi',
            'oui', 'vas-y', 'vasy', 'ok', "d'accord", "je m'appelle", "je m’appelle", 'oublie', 'oublie mon prénom', 'oublie tout',
            'efface ta mémoire', 'efface la mémoire', 'que sais-tu de moi', 'ta mémoire', 'tu te souviens de quoi', 'mes habitudes',
            'souviens-toi que', 'réglages', 'options', 'dossier favori', 'dossier favori est', 'idée', 'propose', 'conseille',
            'suggestion', 'ménage complet', 'tout nettoyer', 'nettoyage complet', 'fais le ménage', 'prépare', 'jouer', 'jeu', 'gaming',
            'mode jeu', 'routine jeu', 'routine du soir', 'eteins tout', 'range et nettoie', 'nettoie et range', 'installe-toi',
            'installe norvane', "installer l'app", 'ajoute au démarrer', 'recherche windows', 'désinstalle', 'comptes'
        )
        $script:Fillers = @(
            'le', 'la', 'les', 'mes', 'mon', 'ma', 'un', 'une', 'de', 'du', 'des', 'à', 'a', 'et', 'sur', 'dans', 'pour', 'moi', 'stp',
            "s'il te plaît", 'chrome', 'fichiers', 'photos', 'Paris', 'Victor Hugo', 'truc', 'x', 'minutes', 'h', 'orange', 'industrie',
            'heureux', 'Jean-Pierre', 'Léa', 'Zoé', 'tout', 'maintenant', 'vite', 'Photos', 'Projet', 'CON', 'NUL', 'lpt1'
        )
        $script:Punctuation = @('?', '!', '.', ',', ';', ':', '…', '«', '»', '"', "'", "’", '-', '_', '/', '\', '*', '+', '=', '(', ')', '[', ']', '{', '}', '%', '&', '|', '~', '^', '<', '>', '#', '@', '$', '`')
        $script:Oddities = @(
            [string][char]0, [string][char]7, [string][char]8, "`t", "`n", "`r", "`r`n", [string][char]0x0B, [string][char]0x0C,
            [string][char]0x1B, [string][char]0x7F, [string][char]0x85, [string][char]0xA0, [string][char]0x200B, [string][char]0x200E,
            [string][char]0x202E, [string][char]0x2028, [string][char]0xFEFF, [string][char]0xFFFE, ('e' + [char]0x301), ('E' + [char]0x301 + [char]0x301),
            [string][char]0x301, ([string][char]0xD83D + [char]0xDE00), [string][char]0xD800, [string][char]0xDC00, 'İ', 'ı', 'ß', 'Œ', 'æ',
            'ﬁ', 'Ｒａｎｇｅ', 'ÉTEINS', 'ÇA VA', '..\..\', 'C:\Windows', '\\serveur\partage', '%TEMP%', '$env:USERPROFILE',
            '$(Stop-Computer)', '{0}', '*', '?', '[a-z]', '(?<x>', '\d+', '(((', ')))', '1e308', '-0', '0x1F', '9999999999999999999999'
        )

        function New-FuzzNumber {
            param([Random]$Rng)
            switch ($Rng.Next(6)) {
                0 { return [string]$Rng.Next(0, 10) }
                1 { return [string]$Rng.Next(10, 1000) }
                2 { return ([string]$Rng.Next(0, 100) + ',' + [string]$Rng.Next(0, 100)) }
                3 { return ([string]$Rng.Next(0, 100) + '.' + [string]$Rng.Next(0, 100)) }
                4 { return ([string]$Rng.Next(1, 1000000000) + [string]$Rng.Next() + [string]$Rng.Next()) }
                default { return [string]$Rng.Next() }
            }
        }

        # One token: mostly the rules' words, changed the way people type them.
        function New-FuzzToken {
            param([Random]$Rng)
            $r = $Rng.Next(100)
            if ($r -lt 55) { $tok = $script:RuleWords[$Rng.Next($script:RuleWords.Count)] }
            elseif ($r -lt 73) { $tok = $script:Fillers[$Rng.Next($script:Fillers.Count)] }
            elseif ($r -lt 83) { return (New-FuzzNumber $Rng) }
            elseif ($r -lt 91) { return $script:Punctuation[$Rng.Next($script:Punctuation.Count)] }
            else { return $script:Oddities[$Rng.Next($script:Oddities.Count)] }
            switch ($Rng.Next(12)) {
                0 { $tok = $tok.ToUpperInvariant() }
                1 { $tok = $tok.Substring(0, 1).ToUpperInvariant() + $tok.Substring(1) }
                2 { $tok = $tok.Replace('é', 'e').Replace('è', 'e').Replace('ç', 'c').Replace('à', 'a').Replace('â', 'a').Replace('ô', 'o') }
                3 { $tok = $tok.Replace('e', 'é') }
                4 { $tok = $tok + $script:Punctuation[$Rng.Next($script:Punctuation.Count)] }
                5 { $tok = $tok.Normalize([Text.NormalizationForm]::FormD) }
            }
            return $tok
        }

        function New-FuzzWords {
            param([Random]$Rng, [int]$Min, [int]$Max)
            $count = $Rng.Next($Min, $Max + 1)
            $sb = New-Object System.Text.StringBuilder
            for ($i = 0; $i -lt $count; $i++) {
                if ($i -gt 0) {
                    switch ($Rng.Next(20)) {
                        0 { }
                        1 { [void]$sb.Append('  ') }
                        2 { [void]$sb.Append($script:Oddities[$Rng.Next($script:Oddities.Count)]) }
                        3 { [void]$sb.Append($script:Punctuation[$Rng.Next($script:Punctuation.Count)]) }
                        default { [void]$sb.Append(' ') }
                    }
                }
                [void]$sb.Append((New-FuzzToken $Rng))
            }
            return $sb.ToString()
        }

        # One request: words of the rules in most, and every odd shape now and then.
        function New-FuzzRequest {
            param([Random]$Rng)
            $r = $Rng.Next(1000)
            if ($r -lt 10) { return '' }
            if ($r -lt 25) { return (' ', "`t", "`n", "  `r`n ", [string][char]0xA0, [string][char]0x3000)[$Rng.Next(6)] }
            if ($r -lt 70) { return ('oui', 'Oui', 'OK', 'ok', 'vas-y', 'vasy', "d'accord", 'cherche', 'oui !', ' oui ')[$Rng.Next(10)] }
            if ($r -lt 100) {
                # Only digits and operators: the calculation rule takes these.
                $ops = '+', '-', '*', '/', 'x', ' ', '(', ')', ',', '.'
                $sb = New-Object System.Text.StringBuilder
                for ($i = $Rng.Next(1, 12); $i -gt 0; $i--) {
                    [void]$sb.Append((New-FuzzNumber $Rng)).Append($ops[$Rng.Next($ops.Count)])
                }
                return $sb.ToString()
            }
            if ($r -lt 200) {
            # A rule's own shape, with a random rest.
            $rest = New-FuzzWords $Rng 0 4
            switch ($Rng.Next(14)) {
                0 { return (('ferme ', 'fermer ', 'Ferme  ', 'FERMER ')[$Rng.Next(4)] + $script:AppNames[$Rng.Next($script:AppNames.Count)]) }
                12 { return (('annule le rangement ', 'annule le tri ', 'Annuler le rangement ')[$Rng.Next(3)] + $rest) }
                13 { return (('éteins le pc dans ', 'redémarre dans ', 'rappelle-moi à ', 'minuteur de ')[$Rng.Next(4)] + (New-FuzzNumber $Rng) + ' ' + $rest) }
                1 { return ('note ' + $rest) }
                2 { return ('crée un dossier ' + $rest) }
                3 { return ("je m'appelle " + $rest) }
                4 { return ('souviens-toi que ' + $rest) }
                5 { return ('dossier favori ' + $rest) }
                6 { return ("demande à l'IA " + $rest) }
                7 { return ('météo à ' + $rest) }
                8 { return ('cherche ' + $rest) }
                9 { return ('minuteur ' + (New-FuzzNumber $Rng) + ' ' + $rest) }
                10 { return ('combien font ' + (New-FuzzNumber $Rng) + ' x ' + (New-FuzzNumber $Rng)) }
                default { return ($rest + ' ?') }
            }
        }
        if ($r -lt 225) {
                # A pasted page: thousands of characters.
                $target = $Rng.Next(1000, 20000)
                $sb = New-Object System.Text.StringBuilder
                while ($sb.Length -lt $target) { [void]$sb.Append((New-FuzzWords $Rng 1 8)).Append(' ') }
                return $sb.ToString()
            }
            return (New-FuzzWords $Rng 1 8)
        }

        # Shown in a failure: control characters and broken Unicode made visible, long text cut.
        function Format-Request {
            param([string]$Text)
            $sb = New-Object System.Text.StringBuilder
            foreach ($c in $Text.ToCharArray()) {
                if ([int]$c -lt 32 -or ([int]$c -ge 0x7F -and [int]$c -le 0x9F) -or [char]::IsSurrogate($c) -or [int]$c -in 0x200B, 0x200E, 0x202E, 0x2028, 0xFEFF, 0xFFFE) {
                    [void]$sb.AppendFormat('\u{0:X4}', [int]$c)
                } else { [void]$sb.Append($c) }
                if ($sb.Length -gt 160) { [void]$sb.Append('… (' + $Text.Length + ' caractères)'); break }
            }
            return $sb.ToString()
        }

        # ------------------------------------------------------------ the home
        # Files to sort in Downloads and on the Desktop, entries in TEMP, a memory with a name
        # and notes, remembered accounts, a launcher: everything a wrong action would destroy.
        function Initialize-FuzzHome {
            $fuzzHome = New-FaultHome
            $script:OrganizerMove = $script:RecordedMove
            $bom = New-Object System.Text.UTF8Encoding($true)
            foreach ($name in 'photo.jpg', 'film.mp4', 'lettre.docx', 'chanson.mp3', 'archive.zip', 'setup.exe', 'README', 'été 2024.PNG') {
                [IO.File]::WriteAllText((Join-Path $script:Downloads $name), "contenu de $name")
                [IO.File]::WriteAllText((Join-Path $script:Desktop $name), "bureau : $name")
            }
            $env:TEMP = Join-Path $fuzzHome 'Temp'
            [void][IO.Directory]::CreateDirectory((Join-Path $env:TEMP 'cache'))
            [IO.File]::WriteAllText((Join-Path $env:TEMP 'old.tmp'), 'temporaire')
            [IO.File]::WriteAllText((Join-Path $env:TEMP 'cache/a.bin'), 'cache')
            $env:NORVANE_INSTALLED = ''
            $env:NORVANE_EXE = Join-Path $fuzzHome 'Norvane.exe'
            [IO.File]::WriteAllText($env:NORVANE_EXE, 'launcher')
            $memory = [ordered]@{ prenom = 'Zoé'; dossiersFavoris = @('C:\Photos'); habitudes = [ordered]@{ 'capture d''ecran' = 2 }; dernieresActions = @(); notes = @('acheter du pain') }
            [IO.File]::WriteAllText((Join-Path $script:DataFolder 'memoire.json'), (ConvertTo-Json -InputObject $memory -Depth 4), $bom)
            [IO.File]::WriteAllText((Join-Path $script:DataFolder 'comptes-google.json'), 'protégé', $bom)
            $script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
            $script:ForwardMoves.Clear()
        }

        function Set-AgentConfirmations {
            param([bool]$On)
            $s = Get-Settings
            $s.confirmationsAgent = $On
            Save-Settings $s
        }

        # One request through Run-Command: an escaped or written error, output, or a breach
        # of the rules, or nothing.
        function Invoke-FuzzRequest {
            param([string]$Request)
            $script:Trail.Clear()
            $script:Said.Clear()
            $script:LogLines.Clear()
            try {
                foreach ($o in @(Run-Command $Request 2>&1)) {
                    if ($o -is [System.Management.Automation.ErrorRecord]) { return ('error written: ' + $o.Exception.Message) }
                    return ('output: ' + [string]$o)
                }
            } catch {
                return ('error escaped: ' + $_.Exception.Message)
            }
            return (Get-TrailBreach)
        }

        function Add-FuzzCounts {
            param($Acted, $Asked)
            foreach ($e in $script:Trail) {
                if ($e.Kind -eq 'Act') { $Acted[$e.Action] = 1 + [int]$Acted[$e.Action] }
                elseif ($e.Kind -eq 'Confirm') {
                    foreach ($action in @($script:NeedsConfirm.Keys)) {
                        if ($e.Text -match $script:NeedsConfirm[$action]) { $Asked[$action] = 1 + [int]$Asked[$action] }
                    }
                }
            }
        }

        # One slice on a fresh home: what went wrong counted per kind with a few examples,
        # what ran and what was asked, and, when every answer was No, the files checked
        # apart from the recorded layer: all still there as they were, only the stores
        # that requests write may hold new content.
        function Invoke-FuzzSlice {
            param($Slice)
            Initialize-FuzzHome
            Set-AgentConfirmations ([bool]$Slice.AgentConfirm)
            $before = Get-TreeHashes $script:FaultRoot
            $script:Rng = New-Object System.Random ([int]$Slice.Seed)
            $script:ConfirmAnswer = [bool]$Slice.Answer
            $script:RealAIShare = [double]$Slice.RealAIShare
            $ollama = New-AIConfigRecord -provider 'ollama' -baseUrl ([string]$Slice.RealAIBase)
            $local = New-AIConfigRecord
            $examples = New-Object 'System.Collections.Generic.List[string]'
            $kinds = @{}
            $acted = @{}
            $asked = @{}
            for ($i = 0; $i -lt [int]$Slice.Count; $i++) {
                $request = New-FuzzRequest $script:Rng
                if ($script:Rng.NextDouble() -lt [double]$Slice.AIShare) { $script:AIConfigCache = $ollama } else { $script:AIConfigCache = $local }
                $problem = Invoke-FuzzRequest $request
                Add-FuzzCounts $acted $asked
                if ($null -ne $problem) {
                    $kind = [regex]::Match($problem, '^[^:(«]*').Value.Trim()
                    $kinds[$kind] = 1 + [int]$kinds[$kind]
                    if ($kinds[$kind] -le 3) { $examples.Add("seed $($Slice.Seed) #$i « $(Format-Request $request) » -> $problem") }
                }
            }
            if (-not $Slice.Answer) {
                $after = Get-TreeHashes $script:FaultRoot
                foreach ($rel in @($before.Keys)) {
                    if (-not $after.Contains($rel)) { $examples.Add("seed $($Slice.Seed): $rel is gone") }
                    elseif ($rel -notmatch '/Ostrelle/(memoire|parametres)\.json$' -and $after[$rel] -ne $before[$rel]) { $examples.Add("seed $($Slice.Seed): $rel changed") }
                }
            }
            Remove-FaultRoot
            return [pscustomobject]@{ Mode = [string]$Slice.Mode; Count = [int]$Slice.Count; Examples = @($examples); Kinds = $kinds; Acted = $acted; Asked = $asked }
        }

        $results = @(foreach ($slice in @(ConvertFrom-Json -InputObject ([IO.File]::ReadAllText($SliceFile)))) { Invoke-FuzzSlice $slice })
        # Not the throwing default: a problem's text may hold half of a character pair.
        [IO.File]::WriteAllText($ResultFile, (ConvertTo-Json -InputObject $results -Depth 6), (New-Object System.Text.UTF8Encoding($false)))
    }.ToString()

    # Four workers, each with one slice answered No and one answered Yes. In the No slices
    # the plans ask first in half of them and leave the asking to each action in the
    # others; in the Yes slices a tenth of the AI calls go to the real client, pointed at
    # a loopback port that nothing listens on.
    $script:RunRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-fuzz-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:RunRoot)
    $listener = New-Object System.Net.Sockets.TcpListener ([Net.IPAddress]::Loopback, 0)
    $listener.Start()
    $closedBase = 'http://127.0.0.1:' + ([Net.IPEndPoint]$listener.LocalEndpoint).Port
    $listener.Stop()
    $workerFile = Join-Path $script:RunRoot 'worker.ps1'
    [IO.File]::WriteAllText($workerFile, $script:Worker, (New-Object System.Text.UTF8Encoding($true)))
    # The same PowerShell as this one; installed as a .NET tool it runs through dotnet.
    $pwsh = (Get-Process -Id $PID).Path
    $hostArgs = @()
    if ([IO.Path]::GetFileNameWithoutExtension($pwsh) -eq 'dotnet') { $hostArgs = @(Join-Path $PSHOME 'pwsh.dll') }
    $script:Problems = New-Object 'System.Collections.Generic.List[string]'
    $workers = foreach ($w in 0..3) {
        $slices = @(
            @{ Mode = 'No'; Seed = 20250604 + $w; Count = 5000; Answer = $false; AgentConfirm = ($w -lt 2); AIShare = 0.3; RealAIShare = 0; RealAIBase = $closedBase }
            @{ Mode = 'Yes'; Seed = 777 + $w; Count = 1000; Answer = $true; AgentConfirm = ($w % 2 -eq 0); AIShare = 0.3; RealAIShare = 0.1; RealAIBase = $closedBase }
        )
        $sliceFile = Join-Path $script:RunRoot "slices-$w.json"
        $resultFile = Join-Path $script:RunRoot "result-$w.json"
        [IO.File]::WriteAllText($sliceFile, (ConvertTo-Json -InputObject $slices -Depth 3))
        $errFile = Join-Path $script:RunRoot "stderr-$w.txt"
        $proc = Start-Process -FilePath $pwsh -PassThru -NoNewWindow -RedirectStandardError $errFile -RedirectStandardOutput (Join-Path $script:RunRoot "stdout-$w.txt") `
            -ArgumentList ($hostArgs + @('-NoProfile', '-NonInteractive', '-File', $workerFile, '-FaultDir', $PSScriptRoot, '-SliceFile', $sliceFile, '-ResultFile', $resultFile))
        [pscustomobject]@{ Index = $w; Process = $proc; ResultFile = $resultFile; ErrFile = $errFile }
    }

    # Merged per mode: totals per kind of failure, what ran, what was asked.
    $script:Runs = @{}
    foreach ($mode in 'No', 'Yes') { $script:Runs[$mode] = [pscustomobject]@{ Count = 0; Report = (New-Object 'System.Collections.Generic.List[string]'); Kinds = @{}; Acted = @{}; Asked = @{} } }
    foreach ($wk in $workers) {
        # Far more than the run needs; a worker that hangs is stopped and reported.
        if (-not $wk.Process.WaitForExit(600000)) { try { $wk.Process.Kill() } catch { } }
        if (-not [IO.File]::Exists($wk.ResultFile)) {
            $err = ''
            if ([IO.File]::Exists($wk.ErrFile)) { $err = [IO.File]::ReadAllText($wk.ErrFile) }
            if ($err.Length -gt 2000) { $err = $err.Substring(0, 2000) }
            foreach ($mode in 'No', 'Yes') { $script:Runs[$mode].Report.Add("worker $($wk.Index) ended without its results (exit code $($wk.Process.ExitCode)): $err") }
            continue
        }
        foreach ($r in @(ConvertFrom-Json -InputObject ([IO.File]::ReadAllText($wk.ResultFile)))) {
            $run = $script:Runs[$r.Mode]
            $run.Count += $r.Count
            foreach ($line in @($r.Examples)) { if ($run.Report.Count -lt 30) { $run.Report.Add($line) } }
            foreach ($p in $r.Kinds.PSObject.Properties) { $run.Kinds[$p.Name] = [int]$run.Kinds[$p.Name] + [int]$p.Value }
            foreach ($p in $r.Acted.PSObject.Properties) { $run.Acted[$p.Name] = [int]$run.Acted[$p.Name] + [int]$p.Value }
            foreach ($p in $r.Asked.PSObject.Properties) { $run.Asked[$p.Name] = [int]$run.Asked[$p.Name] + [int]$p.Value }
        }
    }
    foreach ($run in $script:Runs.Values) { foreach ($k in @($run.Kinds.Keys)) { $run.Report.Add("$k : $($run.Kinds[$k]) request(s) in all") } }
}

AfterAll { Remove-Item -LiteralPath $script:RunRoot -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Run-Command under generated requests' {
    It '20,000 requests answered No: no error leaves it and nothing destructive runs' {
        $run = $script:Runs['No']
        $run.Report -join "`n" | Should -BeNullOrEmpty
        $run.Count | Should -Be 20000
        # The mix reached every question that guards an action, and each was answered No.
        foreach ($action in 'power-off', 'restart', 'sleep', 'lock', 'empty-bin', 'delete-temp', 'move', 'close-app') {
            $run.Asked[$action] | Should -BeGreaterThan 0 -Because "the question before $action must be asked"
        }
    }

    It '4,000 requests answered Yes: no error leaves it, and every action follows its own question' {
        $run = $script:Runs['Yes']
        $run.Report -join "`n" | Should -BeNullOrEmpty
        $run.Count | Should -Be 4000
        # The mix did reach the destructive actions, so the rule was put to the test.
        foreach ($action in 'power-off', 'restart', 'sleep', 'lock', 'empty-bin', 'delete-temp', 'move', 'move-back', 'close-app', 'forget-memory', 'ai', 'ai-real') {
            $run.Acted[$action] | Should -BeGreaterThan 0 -Because "$action must be reached"
        }
    }
}
