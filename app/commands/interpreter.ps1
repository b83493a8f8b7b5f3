# The command interpreter: turns one request into one reaction.

# True when the pattern matches anywhere in the text, ignoring case.
function Test-Pattern {
    param([string]$Text, [string]$Pattern)
    return [regex]::IsMatch([string]$Text, $Pattern, [Text.RegularExpressions.RegexOptions]::IgnoreCase)
}

# Appends one exchange record and keeps only the last 16 entries. Each entry is sent
# again with every later question, so a long one is cut.
function Add-ChatHistory {
    param([string]$Role, [string]$Content)
    if ($Content.Length -gt 4000) { $Content = $Content.Substring(0, 4000) + '…' }
    if ($script:ChatHistory -isnot [System.Collections.Generic.List[object]]) {
        $list = New-Object 'System.Collections.Generic.List[object]'
        foreach ($entry in @($script:ChatHistory)) { if ($null -ne $entry) { $list.Add($entry) } }
        $script:ChatHistory = $list
    }
    $script:ChatHistory.Add([pscustomobject]@{ role = $Role; content = $Content })
    while ($script:ChatHistory.Count -gt 16) { $script:ChatHistory.RemoveAt(0) }
}

# Asks the connected AI. With the main window, the question runs in the background
# and its bubble fills in as the answer comes; elsewhere it is answered here, with
# the thinking bubble shown. The answer is said and the exchange recorded; on failure
# the error is said and, for $Mode 'local', the local steps answer.
function Invoke-AIExchange {
    param([string]$Question, $Config, [string]$Mode = 'say', [string]$Normalised = '')
    if ($script:AIExchangesInBackground) {
        $null = Submit-AIExchange $Question $Config $Mode $Normalised
        return
    }
    $thinking = Say 'Je réfléchis…'
    Update-ChatLayout
    $answer = $null
    $failure = $null
    try {
        $answer = Invoke-AIChat $Question $Config $false
    } catch {
        $failure = $_
    }
    Remove-ChatBubble $thinking
    if ($null -ne $failure) {
        Invoke-AIFailureReaction $Question $Mode $Normalised $failure
        return
    }
    Add-ChatHistory 'user' $Question
    Add-ChatHistory 'assistant' ([string]$answer)
    $null = Say ([string]$answer)
}

# Reply to a calculation request, or nothing when it holds no digit or no operator.
function Get-CalculationReply {
    param([string]$n)
    $expr = [regex]::Replace($n, 'combien font|combien fait|combien|calcule|calcul|font|fait|egal|=', ' ', [Text.RegularExpressions.RegexOptions]::IgnoreCase)
    $expr = $expr.Replace('x', '*').Replace('X', '*').Replace(',', '.')
    $expr = [regex]::Replace($expr, '[^0-9+\-*/.() ]', '').Trim()
    if ($expr -notmatch '[0-9]' -or $expr -notmatch '[+\-*/]') { return $null }
    $failed = "Je n'ai pas réussi ce calcul. Essaie comme ça : « combien font 45 x 12 »."
    try {
        $value = (New-Object System.Data.DataTable).Compute($expr, $null)
    } catch {
        return $failed
    }
    $inv = [Globalization.CultureInfo]::InvariantCulture
    if ($null -eq $value -or $value -is [DBNull]) { return $failed }
    if ($value -is [double] -or $value -is [single]) {
        $d = [double]$value
        if ([double]::IsNaN($d) -or [double]::IsInfinity($d)) { return $failed }
        $shown = $d.ToString('G15', $inv)
    } else {
        $shown = [Convert]::ToString($value, $inv)
    }
    return $expr + ' = ' + $shown
}

# Minutes named by the digits of a timer request (all digits joined), 5 without any digit,
# or nothing when they do not fit a 32-bit count.
function Get-TimerMinutes {
    param([string]$Text)
    $digits = [regex]::Replace([string]$Text, '[^0-9]', '')
    if ($digits.Length -eq 0) { return 5 }
    $minutes = 0
    if ([int]::TryParse($digits, [Globalization.NumberStyles]::None, [Globalization.CultureInfo]::InvariantCulture, [ref]$minutes)) { return $minutes }
    return $null
}

# Writes a note on the Desktop; two notes in the same second never share a file.
function Save-DesktopNote {
    param([string]$Content)
    $path = Get-FreeFilePath $script:Desktop ('note-' + (Get-Date).ToString('yyyyMMdd-HHmmss') + '.txt')
    [IO.File]::WriteAllText($path, $Content + "`r`n", (New-Object System.Text.UTF8Encoding($true)))
    return $path
}

function Get-RandomReply {
    param([string[]]$Replies)
    return $Replies[(Get-Random -Minimum 0 -Maximum $Replies.Count)]
}

# One request in French, one reaction: the rules are tried in order and the first that
# holds decides (rules 19 and 32 go on when they find nothing to do).
function Run-Command {
    param([string]$text)
    if ([string]::IsNullOrEmpty($text)) { return }
    $lower = $text.ToLower().Trim()
    $t = ' ' + $lower + ' '
    $n = [string](Remove-Accents $lower)
    $null = SayUser $text
    if (Try-AgentCommand $text $n) { return }

    # 1. Pending question confirmed.
    if ($script:LastQuestion -and (Test-Pattern $n "^(oui|vas-y|vasy|ok|d'accord|cherche)$")) {
        $question = $script:LastQuestion
        $script:LastQuestion = $null
        Search-Web $question
        return
    }
    # 2. Undo a sort.
    if ((Test-Pattern $t 'annule') -and (Test-Pattern $t 'rang')) { Undo-Organize; return }
    # 3. Sort a folder.
    if ((Test-Pattern $t 'range|ranger|trie') -or (Test-Pattern $n 'organise|organiser')) {
        if (Test-Pattern $n 'bureau') { Organize-Folder $script:Desktop } else { Organize-Folder $script:Downloads }
        return
    }
    # 4-7. Power.
    if (Test-Pattern $t 'éteins|eteins|éteindre|eteindre') { Power-Action 'eteindre'; return }
    if (Test-Pattern $t 'redémarre|redemarre|redémarrer') { Power-Action 'redemarrer'; return }
    if (Test-Pattern $t 'veille|dors|dormir') { Power-Action 'veille'; return }
    if (Test-Pattern $t 'verrouille') { Power-Action 'verrouiller'; return }
    # 8. Screenshot.
    if (Test-Pattern $t 'capture|screenshot') {
        $null = Record-AgentAction "capture d'ecran"
        Take-Screenshot
        return
    }
    # 9-10. Recycle bin, temporary files.
    if (Test-Pattern $t 'corbeille') { Empty-Recycle; return }
    if (Test-Pattern $t 'nettoie|nettoyer|temporaire') { Clean-Temp; return }
    # 11-13. Volume.
    if ((Test-Pattern $t 'volume') -and (Test-Pattern $t 'monte|plus|fort')) { Set-VolumeKey 175 'Volume monté'; return }
    if ((Test-Pattern $t 'volume') -and (Test-Pattern $t 'baisse|moins|bas')) { Set-VolumeKey 174 'Volume baissé'; return }
    if (Test-Pattern $t 'muet|silence|coupe le son') { Set-VolumeKey 173 'Son coupé / remis'; return }
    # 14. Brightness: without "monte" or "plus" it goes down.
    if (Test-Pattern $t 'luminosité|luminosite') {
        if (Test-Pattern $t 'monte|plus') { Change-Brightness 20 } else { Change-Brightness -20 }
        return
    }
    # 15. PC information.
    if ((Test-Pattern $t 'info') -and (Test-Pattern $t 'pc|ordi')) { Show-PCInfo; return }
    # 16. Web search: the request without its search words.
    if (Test-Pattern $t 'cherche|recherche') {
        $query = [regex]::Replace($text, '(?i)cherche|recherche|sur google|google', ' ')
        $query = [regex]::Replace($query.Trim(), '\s+', ' ')
        Search-Web $query
        return
    }
    # 17. Timer.
    if (Test-Pattern $t 'minuteur|rappelle|rappel') {
        $minutes = Get-TimerMinutes $text
        if ($null -eq $minutes) {
            $null = Say 'Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
        } else {
            Start-TimerMinutes $minutes
        }
        return
    }
    # 18. Close an app.
    if (Test-Pattern $t 'ferme|fermer') {
        Close-AppByName ([regex]::Replace($text.ToLower(), 'fermer|ferme', '').Trim())
        return
    }
    # 19. Visit a site; goes on when no site is named.
    if (Test-Pattern $n 'regarder|va sur|aller sur|mets-moi|met-moi') {
        foreach ($key in $Sites.Keys) {
            if (Test-Pattern $n $key) { Open-Site $key; return }
        }
    }
    # 20. Open something; always ends the request.
    if ((Test-Pattern $t 'ouvre|ouvrir|lance') -or (Test-Pattern $n 'demarre|demarrer')) {
        foreach ($key in $Sites.Keys) {
            if (Test-Pattern $t $key) { Open-Site $key; return }
        }
        foreach ($key in $Apps.Keys) {
            if (Test-Pattern $t ([regex]::Escape($key))) {
                Show-ActionAnimation 'ouvrir' ("J'ouvre " + $key + '...')
                Start-PlatformProcess $Apps[$key]
                $null = Say "$key ouvert."
                return
            }
        }
        $folder = $null
        if (Test-Pattern $t 'téléchargements|telechargements') { $folder = $script:Downloads }
        elseif (Test-Pattern $t 'bureau') { $folder = $script:Desktop }
        elseif (Test-Pattern $t 'documents') { $folder = Get-DocumentsFolder }
        elseif (Test-Pattern $t 'images') { $folder = $script:Pictures }
        if ($null -ne $folder) {
            Start-PlatformProcess 'explorer.exe' ('"' + $folder + '"')
        } else {
            $null = Say 'Je ne sais pas ouvrir ça. Essaie : youtube, google, bloc-notes, calculatrice, paramètres...'
        }
        return
    }
    # 21-22. Time and date.
    if (Test-Pattern $n 'heure') { $null = Say ('Il est ' + (Get-Date).ToString('HH:mm')); return }
    if (Test-Pattern $n 'date|quel jour|on est quel') {
        $null = Say ((Get-Date).ToString('dddd dd MMMM yyyy', [Globalization.CultureInfo]::CurrentCulture))
        return
    }
    # 23-24. AI settings and status.
    if (Test-Pattern $n 'reglages ia|reglage ia|active.*ia|vraie ia|cle api|ollama|connecte.*ia') { $null = Show-AISettings; return }
    if (Test-Pattern $n 'quel modele|ia connectee|ia locale|tu es une ia|es-tu une ia') { $null = Say-AIStatus; return }
    # 25. Direct question to the AI, with no local fallback.
    $direct = [regex]::Match($n, "^demande a l'?ia\s+(.+)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
    if ($direct.Success) {
        $cfg = Get-AIConfig
        if (Test-AIConfigured $cfg) {
            Invoke-AIExchange $direct.Groups[1].Value $cfg 'say'
        } else {
            $null = Say "Aucune IA connectée n'est encore activée. Je t'ouvre les Réglages IA : Ollama gratuit sur ton PC, ou clé API d'un fournisseur."
            $null = Show-AISettings
        }
        return
    }
    # 26-31. Conversation.
    if (Test-Pattern $n '^(bonjour|salut|coucou|hello|yo|bonsoir)\b') {
        $null = Say (Get-RandomReply @(
            "Salut ! Qu'est-ce que je peux faire pour toi ? Ranger, ouvrir, chercher, ou répondre à une question.",
            'Bonjour ! Dis-moi ce que tu veux : une action sur ton PC, ou une question.',
            "Coucou ! Je t'écoute : commande PC ou question, comme tu veux."))
        return
    }
    if ((Test-Pattern $n 'ca va|comment vas-tu|comment tu vas|la forme') -and -not $n.Contains('ca va pas')) {
        $null = Say 'Ça va très bien, merci ! Prêt à piloter ton PC. Et toi, on fait quoi ?'
        return
    }
    if (Test-Pattern $n "qui es-tu|tu t'appelles|ton nom|tu fais quoi|que sais-tu faire|que peux-tu faire|^aide$|aide-moi") {
        $null = Say "Je suis Norvane, ton assistant personnel. Je sais ranger tes fichiers, ouvrir tes applis et sites, nettoyer, régler volume et luminosité, minuteur, capture d'écran, éteindre ou redémarrer (avec confirmation), et répondre à tes questions."
        $null = Say-AIStatus
        $null = Say 'Essaie : « range mes téléchargements », « ouvre youtube », « combien font 45 x 12 », « raconte une blague ».'
        return
    }
    if (Test-Pattern $n '^merci|merci beaucoup|super merci') {
        $null = Say (Get-RandomReply @('Avec plaisir !', "De rien, c'est mon travail.", 'Merci à toi ! Autre chose ?'))
        return
    }
    if (Test-Pattern $n 'au revoir|a plus|bonne nuit|bonne journee') {
        $null = Say 'À plus ! Je reste là quand tu auras besoin de moi.'
        return
    }
    if (Test-Pattern $n 'blague|fais-moi rire|raconte.*drole') {
        $null = Say (Get-RandomReply @(
            'Pourquoi les plongeurs plongent-ils toujours en arrière ? Parce que sinon, ils tombent dans le bateau !',
            "Que dit un bit à l'autre ? On se retrouve dans le bus.",
            "Pourquoi l'ordinateur a-t-il attrapé froid ? Parce qu'il avait laissé ses fenêtres ouvertes !",
            'Quel est le comble pour un électricien ? De ne pas être au courant.',
            "Que dit une imprimante dans l'eau ? J'ai papier !"))
        return
    }
    # 32. Calculation; goes on without a digit or an operator.
    if ((Test-Pattern $n 'combien|calcule|calcul') -or (Test-Pattern $n '^[\d\s\+\-\*/x\.\,\(\)]+$')) {
        $reply = Get-CalculationReply $n
        if ($null -ne $reply) { $null = Say $reply; return }
    }
    # 33. Weather: the place is taken only when "météo" is written with its accents.
    if (Test-Pattern $n 'meteo') {
        $place = ''
        $m = [regex]::Match($text, '(?i)météo\s+(?:à|a|sur|pour)\s+(.+)$')
        if ($m.Success) { $place = $m.Groups[1].Value.Trim() }
        if ($place) { $script:LastQuestion = 'météo ' + $place } else { $script:LastQuestion = 'météo' }
        $null = Say ("Je n'ai pas la météo en direct en IA locale. Tu veux que je cherche « " + $script:LastQuestion + " » sur Google ? Réponds oui, ou active l'IA connectée dans Réglages IA.")
        return
    }
    # 34. Slow PC, disk full: the state of the PC, nothing is cleaned.
    if (Test-Pattern $n 'pc rame|ordi rame|trop lent|pc lent|liberer de la place|plus de place|disque plein') {
        $null = Say "On regarde ça : d'abord l'état de ton PC, puis je te proposerai de nettoyer les temporaires (avec confirmation). Pense aussi à fermer les applis que tu n'utilises pas."
        Show-PCInfo
        return
    }
    # 35. Quick note on the Desktop.
    $m = [regex]::Match($text, '(?i)^note\s*(?:que|:)?\s+(.+)$')
    if ($m.Success) {
        $notePath = Save-DesktopNote $m.Groups[1].Value.Trim()
        $null = Say "Noté sur ton Bureau : $notePath"
        return
    }
    # 36. Create a folder on the Desktop; the name must stay a plain child of it.
    $m = [regex]::Match($text, '(?i)cr[ée]e\s+(?:un\s+)?dossier\s+(.+)$')
    if ($m.Success) {
        $folderName = $m.Groups[1].Value.Trim().TrimEnd('.')
        $refusal = Test-SafeChildName $folderName
        if ($refusal) { $null = Say $refusal; return }
        $path = Join-Path $script:Desktop $folderName
        if (Test-PathTaken $path) {
            $null = Say 'Ce dossier existe déjà sur ton Bureau.'
        } else {
            [void][IO.Directory]::CreateDirectory($path)
            $null = Say "Dossier créé sur ton Bureau : $folderName"
        }
        return
    }
    # 37-39. Google sign-in, low mood, compliment.
    if (Test-Pattern $n 'connexion google|compte google|se connecter') {
        $null = Say "La connexion Google se fait à l'écran d'accueil, sur la page officielle de Google dans ton navigateur — jamais de mot de passe dans l'app. Elle s'active quand le Client ID Google Cloud est branché (voir LISEZ-MOI) ; en attendant, le mode invité fait tout pareil."
        return
    }
    if (Test-Pattern $n 'je suis fatigue|je suis triste|je suis enerve|ca va pas|je vais mal') {
        $null = Say "Oh, désolé d'entendre ça. Prends une pause si tu peux, bois un verre d'eau. Je peux mettre de la musique (dis « ouvre spotify ») ou juste discuter un peu."
        return
    }
    if (Test-Pattern $n "tu es genial|tu es intelligent|t'es fort|tu es le meilleur|bravo") {
        $null = Say "Merci, ça me fait plaisir ! Je fais de mon mieux — et avec l'IA connectée (Réglages IA), je réponds encore mieux."
        return
    }

    # F1. Connected AI; on failure the local steps still answer.
    $cfg = Get-AIConfig
    if (Test-AIConfigured $cfg) {
        Invoke-AIExchange $text $cfg 'local' $n
        return
    }
    Invoke-LocalAnswer $text $n
}

# The local steps of a request no rule took, also the fallback of a failed AI question.
function Invoke-LocalAnswer {
    param([string]$text, [string]$n)
    # F2. Open question, kept pending for a "oui".
    if (Test-Pattern $n "^(pourquoi|comment|quand|qui|quoi|quel|quelle|quels|quelles|est-ce|peux-tu|sais-tu|c'est quoi|dis-moi)") {
        $script:LastQuestion = $text
        $null = Say "Bonne question ! En IA locale je suis limité sur les questions ouvertes. Deux options : réponds « oui » et je cherche sur Google, ou active la vraie IA dans « Réglages IA » (Ollama gratuit sur ton PC, ou clé API) et je te répondrai directement ici."
        return
    }
    # F3. Not understood.
    $null = Say "Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche."
}
