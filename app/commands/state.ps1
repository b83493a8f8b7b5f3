# Interpreter and action state; memory only, empty at each start. The constants
# below are built once, here, so that each pattern is compiled a single time.
$script:LastQuestion = $null
$script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
$script:TimerEnd = $null
# The reminder's text said when the countdown ends, or nothing for a plain timer.
$script:TimerMessage = $null
$script:CountdownTimer = $null
$script:ActionAnimWindow = $null
$script:ActionAnimControls = $null
# The timer that closes that overlay, stopped when it shows a long sort's progress.
$script:ActionAnimCloser = $null
# The sort or undo running on the organizer's thread, and whether closing the
# window waits for it.
$script:OrganizerWork = $null
$script:OrganizerCloseGuard = $false
# The functions that thread needs, found at its first use; its readying, and
# whether it is done.
$script:OrganizerFunctions = $null
$script:OrganizerKey = $null
# The category table, built once.
$script:CategoryTable = $null
$script:OrganizerWarmup = $null
$script:OrganizerReady = $false
# The window benchmark's probe of the interface thread during a sort or an undo.
$script:OrganizerStallProbe = $null
# The interpreter's and the agent's lexicon, rule tables and plans, built at the first request.
$script:CommandLexicon = $null
$script:CommandRules = $null
$script:AgentRules = $null
$script:AgentRuleGroups = $null
$script:AgentPlans = $null
# Dictation listening in the background, and its bubble.
$script:VoiceWork = $null
$script:VoiceBubble = $null
# The generator of the random replies, one for the process (the cmdlet costs more than
# the rest of a request).
$script:ReplyRandom = New-Object System.Random

# Constants

# Category (also the subfolder name) -> extensions, lower case with the leading point.
$script:Categories = [ordered]@{
    'Images'     = @('.jpg', '.jpeg', '.png', '.gif', '.webp', '.bmp', '.svg', '.ico')
    'Vidéos'     = @('.mp4', '.mkv', '.avi', '.mov', '.webm', '.wmv')
    'Musique'    = @('.mp3', '.wav', '.flac', '.ogg', '.m4a')
    'Documents'  = @('.pdf', '.doc', '.docx', '.txt', '.odt', '.xls', '.xlsx', '.ppt', '.pptx', '.csv', '.md')
    'Archives'   = @('.zip', '.rar', '.7z', '.tar', '.gz')
    'Programmes' = @('.exe', '.msi', '.bat', '.ps1', '.apk')
}

# Sites opened in the default browser; the keys are what the user types.
$script:Sites = [ordered]@{
    'youtube'  = 'https://www.youtube.com/'
    'google'   = 'https://www.google.com/'
    'gmail'    = 'https://mail.google.com/'
    'twitch'   = 'https://www.twitch.tv/'
    'discord'  = 'https://discord.com/app'
    'spotify'  = 'https://open.spotify.com/'
    'netflix'  = 'https://www.netflix.com/'
    'amazon'   = 'https://www.amazon.fr/'
    'vinted'   = 'https://www.vinted.fr/'
    'fortnite' = 'https://www.fortnite.com/'
}

# Programs and URIs handed to the shell as they are.
$script:Apps = [ordered]@{
    'bloc-notes'                = 'notepad.exe'
    'calculatrice'              = 'calc.exe'
    'paint'                     = 'mspaint.exe'
    'explorateur'               = 'explorer.exe'
    'paramètres'                = 'ms-settings:'
    'parametres'                = 'ms-settings:'
    'gestionnaire des tâches'   = 'taskmgr.exe'
    'panneau de configuration'  = 'control.exe'
}

# How the organizer moves one file: File.Move, held as a delegate so that its loops
# call it as a method; a function call would cost more than the move itself.
$script:OrganizerMove = [Delegate]::CreateDelegate([Action[string, string]], [IO.File].GetMethod('Move', [type[]]@([string], [string])))
# From this many files the overlay stays up with the count and a stop button.
$script:OrganizerProgressFrom = 300
$script:OrganizerPollMs = 100
# The outcome's bubbles said per tick once the work is over: one, since a bubble
# can take a twentieth of a second to lay out.
$script:OrganizerBubblesPerTick = 1
$script:OrganizerWarmupFiles = 40
$script:OrganizerBusyText = "Un rangement est déjà en cours : attends qu'il finisse, ou arrête-le avec le bouton « Arrêter »."
# What the organizer's thread runs: a sort, an undo, or its readying.
$script:OrganizerScript = 'param($Sink, $Control, $Argument) Invoke-OrganizerThreadWork $Sink $Control $Argument'

# Reading a request: the patterns and the words every request goes through.
# None of these patterns can backtrack over the text: each runs in time linear in its length.
$script:RequestWordSplit = New-Object System.Text.RegularExpressions.Regex('[^\p{L}\p{N}]+')
$script:RequestDigitEdge = New-Object System.Text.RegularExpressions.Regex('(?<=\p{N})(?=\p{L})|(?<=\p{L})(?=\p{N})')
$script:RequestSpaces = New-Object System.Text.RegularExpressions.Regex('\s+')
$script:RequestDigits = [char[]]'0123456789'
$script:RequestDirections = @(@('up-verb', 'down-verb'), @('up-complaint', 'down-complaint'), @('up-adj', 'down-adj'), @('up-word', 'down-word'))
# Typos are looked for only in the first words: a long pasted text is not a command.
$script:RequestTypoWords = 64

# Numbers and durations written in words.
$script:NumberWords = @{
    'zero' = 0; 'un' = 1; 'une' = 1; 'deux' = 2; 'trois' = 3; 'quatre' = 4; 'cinq' = 5; 'six' = 6; 'sept' = 7; 'huit' = 8
    'neuf' = 9; 'dix' = 10; 'onze' = 11; 'douze' = 12; 'treize' = 13; 'quatorze' = 14; 'quinze' = 15; 'seize' = 16
    'vingt' = 20; 'trente' = 30; 'quarante' = 40; 'cinquante' = 50; 'soixante' = 60; 'cent' = 100; 'cents' = 100; 'mille' = 1000
}
$script:DurationUnits = @{
    'h' = 3600; 'heure' = 3600; 'heures' = 3600; 'hr' = 3600; 'hrs' = 3600; 'hre' = 3600
    'min' = 60; 'mins' = 60; 'minute' = 60; 'minutes' = 60; 'mn' = 60; 'mns' = 60
    's' = 1; 'sec' = 1; 'secs' = 1; 'seconde' = 1; 'secondes' = 1
}

# What a request acts on: the polite words, the search and close verbs, the articles
# and the punctuation around an object, and the parts of a reminder around its text.
$script:ObjectFiller = New-Object System.Text.RegularExpressions.Regex(
    "(?i)(?<![\p{L}\p{N}])(?:s['’]il\s+(?:te|vous)\s+pla[iî]t|stp|svp|please|est[- ]ce\s+que\s+tu\s+(?:peux|pourrais|veux\s+bien)|peux[- ]tu|pourrais[- ]tu|tu\s+peux|tu\s+pourrais|tu\s+veux\s+bien|j['’]aimerais(?:\s+que\s+tu)?|je\s+voudrais(?:\s+que\s+tu)?|je\s+veux(?:\s+que\s+tu)?|merci\s+d['’]|merci\s+de|mets[- ]moi|met[- ]moi)(?![\p{L}\p{N}])")
$script:ObjectSearchWords = New-Object System.Text.RegularExpressions.Regex('(?i)(?<![\p{L}\p{N}])(?:(?:je|tu)\s+)?(?:re)?cherch(?:e|er|es|ez)(?:[- ]moi)?(?![\p{L}\p{N}])|(?<![\p{L}\p{N}])(?:sur\s+)?google(?![\p{L}\p{N}])')
$script:ObjectCloseWords = New-Object System.Text.RegularExpressions.Regex('(?i)(?<![\p{L}\p{N}])(?:ferm|quitt)(?:er|ez|es|e)(?![\p{L}\p{N}])')
$script:ObjectLead = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:(?:me|moi|m['’]|l['’]|le|la|les|mon|ma|mes|ton|ta|tes|un|une|des|du|appli|application|programme|logiciel)(?:\s+|(?<=['’])))+")
$script:ObjectEdge = New-Object System.Text.RegularExpressions.Regex('^[\s,;:.!?…]+|[\s,;:.!?…]+$')
$script:ReminderLead = New-Object System.Text.RegularExpressions.Regex("(?i)^.*?(?<![\p{L}\p{N}])(?:rappelle[sz]?|rappeler|fais[- ]moi\s+penser|r[ée]veille[sz]?)(?:[- ](?:moi|nous))?(?![\p{L}\p{N}])")
$script:ReminderTime = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}])(?:demain\s+)?(?:[àa]|vers|pour)\s+(?:midi|minuit|\d{1,2}\s*(?:h|heures?|:)\s*(?:\d{1,2})?|\d{1,2})(?:\s+(?:du\s+(?:matin|soir)|de\s+l['’]apr[èe]s[- ]midi))?(?:\s+demain)?(?![\p{L}\p{N}])")
$script:ReminderDelay = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}])(?:dans|d['’]ici)\s+[^,.;!?]{0,40}?(?<![\p{L}])(?:secondes?|minutes?|mins?|mn|heures?|h|sec|s|quart\s+d['’]heure)(?![\p{L}])(?:\s*(?:et\s+demie?|\d{1,2}))?")
$script:ReminderStart = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:de\s+|d['’]|que\s+|qu['’]|pour\s+|:\s*)+")

# A calculation: digits and operators alone, what only looks like one (a phone number,
# a date), operators in words, and the shape of a whole expression.
$script:CalcNumericOnly = New-Object System.Text.RegularExpressions.Regex('^[\d\s\+\-\*/x\.\,\(\)]+$')
$script:CalcNotAnExpression = New-Object System.Text.RegularExpressions.Regex('^\s*(?:(?:\+\d{2}|0)\s*\d(?:[\s.\-]?\d{2}){4}|\d{1,2}\s*[/.\-]\s*\d{1,2}\s*[/.\-]\s*\d{2,4})\s*$')
$script:CalcOpWords = New-Object System.Text.RegularExpressions.Regex('(?<![\p{L}])(?:multipli(?:e|es|er)\s+par|fois|divis(?:e|es|er)\s+par|sur|plus|moins)(?![\p{L}])')
$script:CalcShape = New-Object System.Text.RegularExpressions.Regex('^\(*-?\d+(?:\.\d+)?\)*(?:\s*[+\-*/]\s*\(*-?\d+(?:\.\d+)?\)*)+$')

# The words before a power verb that make it say what something does ("mon pc s'éteint",
# "l'écran est éteint"), not what the user asks.
$script:CommandStatementWords = @('s', 'se', 'est', 'sont', 'etait', 'suis', 'il', 'elle', 'ca', 'qui')

# The interpreter's rules: a note, a folder, a "oui" to a pending question, a question
# for the AI, the place of a weather question, and an open question.
$script:CommandQuickNote = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:prends?\s+(?:en\s+)?note|note[sz]?(?:[- ]moi)?|noter)(?:\s*(?:que|:)\s+|\s*qu['’]\s*|\s+)(.+)$")
$script:CommandNewFolder = New-Object System.Text.RegularExpressions.Regex("(?i)cr[ée]e[rsz]?\s+(?:un\s+|le\s+)?(?:nouveau\s+)?dossier\s+(?:nomm[ée]\s+|appel[ée]\s+)?(.+)$")
$script:CommandPending = New-Object System.Text.RegularExpressions.Regex("^(oui|vas-y|vasy|ok|d'accord|cherche)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
$script:CommandAskAI = New-Object System.Text.RegularExpressions.Regex("^demande a l'?ia\s+(.+)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
$script:CommandWeatherPlace = New-Object System.Text.RegularExpressions.Regex('(?i)météo\s+(?:à|a|sur|pour)\s+(.+)$')
$script:CommandOpenQuestion = New-Object System.Text.RegularExpressions.Regex("^(pourquoi|comment|quand|qui|quoi|quel|quelle|quels|quelles|est-ce|peux-tu|sais-tu|c'est quoi|dis-moi)", [Text.RegularExpressions.RegexOptions]::IgnoreCase)

# The groups that name a PC action: a part of a request joined by "et" or "puis" is an
# action of its own only when it holds one of them.
$script:CommandActionGroups = @('sort', 'off', 'restart', 'sleep', 'lock', 'capture', 'bin', 'clean', 'volume', 'mute', 'brightness', 'timer', 'close', 'open', 'visit')
$script:CommandJoin = New-Object System.Text.RegularExpressions.Regex('(?i)\s*,?\s+(?:et\s+puis|et\s+ensuite|et|puis|ensuite)\s+')

# The agent's rules: a first name, a note to remember, a favourite folder.
$script:AgentNamePattern = New-Object System.Text.RegularExpressions.Regex("(?i)je m'appelle\s+([A-Za-zÀ-ÿ\-]+)")
$script:AgentNotePattern = New-Object System.Text.RegularExpressions.Regex('(?i)(?:souviens[- ]toi|retiens)\s+que\s+(.+)$')
$script:AgentFavoritePattern = New-Object System.Text.RegularExpressions.Regex('(?i)dossier favori\s*(?:est|:)?\s*(.+)$')

# Dictation on a background thread, and what is said when it cannot run.
$script:VoiceScript = @'
param($Sink, $Control, $Argument)
$engine = $null
try {
    $engine = New-PlatformRecognizer
    $Sink.Enqueue(@{ kind = 'listening' })
    $phrase = Receive-PlatformPhraseUntilStopped $engine $Control
    $Sink.Enqueue(@{ kind = 'phrase'; text = $phrase; stopped = [bool]$Control.Stop })
} catch {
    $Sink.Enqueue(@{ kind = 'fail'; message = [string]$_.Exception.Message })
} finally {
    # A recogniser that fails to close is already gone.
    if ($null -ne $engine) { try { Close-PlatformRecognizer $engine } catch { } }
}
'@
$script:VoiceUnavailableText = 'Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.'
