# Interpreter and action state; memory only, empty at each start. The constants
# below are built once, here, so that each pattern is compiled a single time.
$script:LastQuestion = $null
$script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
$script:TimerEnd = $null
# When the shutdown or restart this app planned is due, or nothing.
$script:PowerPendingUntil = $null
# The reminder's text said when the countdown ends, or nothing for a plain timer.
$script:TimerMessage = $null
$script:CountdownTimer = $null
$script:ActionAnimWindow = $null
$script:ActionAnimControls = $null
# The timer that closes that overlay, stopped when it shows a long sort's progress.
$script:ActionAnimCloser = $null
# The overlay built while the user is asked about its action (kind, title, overlay).
$script:ActionAnimAhead = $null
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
# The organizer's compiled loops, and the patterns that read its journal, built at their first use.
$script:OrganizerKernels = $null
$script:JournalPairRx = $null
$script:JournalKeyRx = $null
$script:OrganizerWarmup = $null
$script:OrganizerReady = $false
# The organizer's thread started ahead and waiting for its work (work record, hand-over queue).
$script:OrganizerParked = $null
$script:OrganizerRemover = $null
# The window benchmark's probe of the interface thread during a sort or an undo.
$script:OrganizerStallProbe = $null
# The interpreter's and the agent's lexicon, rule tables and plans, built at the first request.
$script:CommandLexicon = $null
$script:CommandRules = $null
$script:AgentRules = $null
$script:AgentRuleGroups = $null
$script:AgentPlans = $null
# The last volume or brightness change (thing and direction), which a short follow-up
# such as "encore" or "et le son ?" repeats.
$script:LastAdjust = $null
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
    'word'                      = 'winword.exe'
    'excel'                     = 'excel.exe'
    'powerpoint'                = 'powerpnt.exe'
    'chrome'                    = 'chrome.exe'
    'firefox'                   = 'firefox.exe'
    'edge'                      = 'msedge.exe'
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
$script:OrganizerWarmupFiles = 300
# The block the rehearsed undo reads its journal in: small, so its loop goes round as often as for thousands of files.
$script:OrganizerWarmupBlockBytes = 2048
# How long a parked organizer thread waits for its work before it ends.
$script:OrganizerParkMs = 20000
$script:OrganizerBusyText = "Un rangement est déjà en cours : attends qu'il finisse, ou arrête-le avec le bouton « Arrêter »."
# What the organizer's thread runs: a sort, an undo, or its readying.
$script:OrganizerScript = 'param($Sink, $Control, $Argument) Invoke-OrganizerThreadWork $Sink $Control $Argument'

# Reading a request: the patterns and the words every request goes through.
# None of these patterns can backtrack over the text: each runs in time linear in its length.
$script:RequestWordSplit = New-Object System.Text.RegularExpressions.Regex('[^\p{L}\p{N}]+')
$script:RequestDigitEdge = New-Object System.Text.RegularExpressions.Regex('(?<=\p{N})(?=\p{L})|(?<=\p{L})(?=\p{N})')
$script:RequestSpaces = New-Object System.Text.RegularExpressions.Regex('\s+')
$script:RequestDigits = [char[]]'0123456789'
# Signs that end a clause: "bon, je vais me coucher, éteins le pc" holds three.
$script:RequestClauseSigns = [char[]]',.;:!?'
$script:RequestWordRun = New-Object System.Text.RegularExpressions.Regex('[^\p{L}\p{N}]+')
$script:RequestDirections = @(@('up-verb', 'down-verb'), @('up-complaint', 'down-complaint'), @('up-adj', 'down-adj'), @('up-word', 'down-word'))
# Typos are looked for only in the first words: a long pasted text is not a command.
$script:RequestTypoWords = 64
# Small words a phrase may hold in between and still be said ("coupe tout le son",
# "éteins-moi le pc"): at most two of them, never a negation or a noun.
$script:RequestSoftWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@(
        'tout', 'toute', 'tous', 'moi', 'donc', 'vite', 'un', 'peu', 'juste', 'ce', 'cet', 'cette', 'mon', 'ma', 'mes',
        'ton', 'ta', 'tes', 'le', 'la', 'les', 'l', 'bien', 'alors', 'svp', 'stp', 'du', 'des'))
$script:RequestSoftSkips = 2
$script:RequestPCThings = @('pc', 'screen', 'volume', 'brightness', 'desktop', 'downloads', 'documents', 'pictures', 'folder')
# A fraction of an hour written with a slash, and how it is said.
$script:RequestHourFraction = New-Object System.Text.RegularExpressions.Regex("(?<![\d/])([13])\s*/\s*([24])(?![\d/])(?=\s*(?:d['’ ]?\s*)?h)")
$script:RequestFractionWords = @{ '1/4' = 'un quart'; '3/4' = 'trois quarts'; '1/2' = 'une demie'; '3/2' = 'une heure et demie' }

# Numbers and durations written in words.
$script:NumberWords = @{
    'zero' = 0; 'un' = 1; 'une' = 1; 'deux' = 2; 'trois' = 3; 'quatre' = 4; 'cinq' = 5; 'six' = 6; 'sept' = 7; 'huit' = 8
    'neuf' = 9; 'dix' = 10; 'onze' = 11; 'douze' = 12; 'treize' = 13; 'quatorze' = 14; 'quinze' = 15; 'seize' = 16
    'vingt' = 20; 'trente' = 30; 'quarante' = 40; 'cinquante' = 50; 'soixante' = 60; 'septante' = 70; 'huitante' = 80; 'octante' = 80; 'nonante' = 90; 'cent' = 100; 'cents' = 100; 'mille' = 1000
    'dizaine' = 10; 'douzaine' = 12; 'quinzaine' = 15; 'vingtaine' = 20; 'trentaine' = 30; 'quarantaine' = 40; 'cinquantaine' = 50; 'soixantaine' = 60; 'centaine' = 100
}
$script:DurationUnits = @{
    'h' = 3600; 'heure' = 3600; 'heures' = 3600; 'hr' = 3600; 'hrs' = 3600; 'hre' = 3600
    'min' = 60; 'mins' = 60; 'minute' = 60; 'minutes' = 60; 'mn' = 60; 'mns' = 60
    's' = 1; 'sec' = 1; 'secs' = 1; 'seconde' = 1; 'secondes' = 1
}

# What a request acts on: the polite words, the search and close verbs, the articles
# and the punctuation around an object, and the parts of a reminder around its text.
$script:ObjectFiller = New-Object System.Text.RegularExpressions.Regex(
    "(?i)(?<![\p{L}\p{N}])(?:s['’]il\s+(?:te|vous)\s+pla[iî]t|stp|svp|please|est[- ]ce\s+que\s+tu\s+(?:peux|pourrais|veux\s+bien)|peux[- ]tu|pourrais[- ]tu|tu\s+peux|tu\s+pourrais|tu\s+veux\s+bien|j['’]aimerais(?:\s+que\s+tu)?|je\s+voudrais(?:\s+que\s+tu)?|je\s+veux(?:\s+que\s+tu)?|merci\s+d['’]|merci\s+de|[çc]a\s+te\s+d[ée]range(?:rait)?\s+d(?:e|['’])|est[- ]ce\s+que\s+tu\s+voudrais\s+bien|tu\s+voudrais\s+bien|vous\s+pouvez|pouvez[- ]vous|pourriez[- ]vous|vous\s+pourriez|auriez[- ]vous\s+l['’]amabilit[ée]\s+d(?:e|['’])|je\s+vous\s+prie\s+d(?:e|['’])|veuillez|mets[- ]moi|met[- ]moi)(?![\p{L}\p{N}])")
$script:ObjectSearchWords = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:(?:euh|bon|alors|du\s+coup)[\s,]+)+|(?<![\p{L}\p{N}])(?:(?:je|tu|va|vas|allez)\s+)?(?:(?:re)?cherch(?:e|er|es|ez)|googl(?:e|er|es|ez)|tape[rsz]?|trouve[rsz]?|d[ée]gote[rsz]?|d[ée]niche[rsz]?|regarde[rsz]?|(?:fai(?:s|t|re|tes)|effectu(?:e|er|ez))\s+(?:une|des)\s+recherches?(?:\s+(?:internet|google|web|(?:sur|de|pour)\s+(?:google|internet|le\s+net|le\s+web)))?(?:\s+(?:sur|de|pour))?)(?:[- ]moi)?(?![\p{L}\p{N}])|(?<![\p{L}\p{N}])(?:sur\s+)?(?:google|internet|le\s+net|le\s+web)(?![\p{L}\p{N}])")
$script:ObjectStopWords = New-Object System.Text.RegularExpressions.Regex('(?i)(?<![\p{L}\p{N}])(?:arr[êe]t(?:e|er|es|ez)|coup(?:e|er|ez)|stop(?:pe|per|pez)?)(?![\p{L}\p{N}])')
$script:ObjectCloseWords = New-Object System.Text.RegularExpressions.Regex('(?i)(?<![\p{L}\p{N}])(?:(?:ferm|quitt|d[ée]gag|vir|tu)(?:er|ez|es|e)|kill|close)(?![\p{L}\p{N}])')
$script:ObjectLead = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:(?:me|moi|m['’]|l['’]|le|la|les|mon|ma|mes|ton|ta|tes|un|une|des|du|appli|application|programme|logiciel)(?:\s+|(?<=['’])))+")
$script:SearchAbout = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:(?:des|les|plus\s+d['’]|quelques)\s*)?(?:infos?|informations?|renseignements?|d[ée]tails?)\s+(?:sur|concernant|[àa]\s+propos\s+(?:de|des|du|d['’]))\s*|^sur\s+(?=\S)")
# A text that says nothing yet: "note un truc", "cherche quelque chose".
$script:VagueText = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:un\s+|le\s+|des\s+|ce\s+)?(?:petit\s+)?(?:truc|trucs|machin|chose|quelque\s+chose|qqch|qqc|qlq\s+chose)(?:\s+(?:stp|svp|pour\s+moi))?[\s.!?]*$")
$script:ObjectEdge = New-Object System.Text.RegularExpressions.Regex('^[\s,;:.!?…]+|[\s,;:.!?…]+$')
$script:ReminderLead = New-Object System.Text.RegularExpressions.Regex("(?i)^.*?(?<![\p{L}\p{N}])(?:rappelle[sz]?|rappelez|rappeliez|rappeler|rapp?el|rapelle|fais[- ]moi\s+penser|r[ée]veille[sz]?|pr[ée]viens|pr[ée]venez|pr[ée]venir|(?:(?:mets?|programme|r[èe]gle)\s+)?(?:une\s+|un\s+|l['’]\s*|le\s+)?(?:alarme|r[ée]veil))(?:[- ](?:moi|nous))?(?![\p{L}\p{N}])")
$script:ReminderTime = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}])(?:demain\s+)?(?:(?:[àa]|vers|pour)\s+)?(?:midi|minuit|\d{1,2}\s*(?:h|heures?|:)\s*(?:\d{1,2})?|(?<=(?:[àa]|vers|pour)\s+)\d{1,2}|(?<=(?:[àa]|vers|pour)\s+)\p{L}+(?:[- ]\p{L}+)?\s+heures?(?:\s+et\s+(?:demie?|quart))?)(?:\s+(?:du\s+(?:matin|mat|soir)|de\s+l['’]apr[èe]s[- ]midi))?(?:\s+demain)?(?![\p{L}\p{N}])")
$script:ReminderDelay = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}])(?:dans|ds|d['’]ici|dici)\s+[^,.;!?]{0,40}?(?<![\p{L}])(?:secondes?|minutes?|mins?|mn|heures?|h|sec|s|quart\s+d['’]heure)(?![\p{L}])(?:\s*(?:et\s+demie?|\d{1,2}))?")
$script:ReminderDay = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}])(?:apr[èe]s[- ]demain|demain|lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche|ce\s+soir|ce\s+matin|cet\s+apr[èe]s[- ]midi|cet\s+aprem)(?:\s+(?:matin|soir|prochain|apr[èe]s[- ]midi))?(?![\p{L}\p{N}])")
$script:ReminderWeekdays = @('dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi')
# A reminder's moment that names no hour: the app asks for it rather than guess.
$script:ReminderVagueDay = New-Object System.Text.RegularExpressions.Regex('(?<![\p{L}])(?:demain|lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche|soir|matin|apres midi|aprem|cet apres|plus tard|tout a l heure|bientot)(?![\p{L}])')
$script:ReminderOnlyNumber = New-Object System.Text.RegularExpressions.Regex('(?i)^(?:\d+|min(?:utes?)?|mn|s(?:ec(?:ondes?)?)?|h(?:eures?)?|\s)*$')
$script:ReminderStart = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:de\s+|d['’]|d\s+|que\s+|qu['’]|pour\s+|[àa]\s+|:\s*)+")

# How much a step moves: the words of a small and of a large one, the media key
# presses of each volume step (2 % a press) and each brightness step in percent.
$script:IntensityThingWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('volume', 'son', 'luminosite', 'lumi', 'ecran', 'brightness'))
$script:IntensityLittle = [System.Collections.Generic.HashSet[string]]::new([string[]]@('legerement', 'chouia', 'poil', 'brin', 'ptit', 'petit'))
$script:IntensityLot = [System.Collections.Generic.HashSet[string]]::new([string[]]@('beaucoup', 'bcp', 'enormement', 'carrement', 'grave'))
$script:FollowUpGroups = @('up-verb', 'down-verb', 'volume', 'brightness', 'screen')
$script:VolumePresses = @{ 'little' = 2; 'usual' = 5; 'lot' = 12 }
$script:BrightnessSteps = @{ 'little' = 10; 'usual' = 20; 'lot' = 40 }

# Closing a program: the words around its name that are none ("euh", "vite", a close
# verb), the words that name no program in particular, and the names that have a
# process name of their own.
$script:CloseNotNames = [System.Collections.Generic.HashSet[string]]::new([string[]]@('euh', 'bon', 'alors', 'vite', 'stp', 'svp', 'moi', 'me', 'm', 'kill', 'tue', 'tuer', 'tuez', 'degage', 'vire', 'virer', 'arrete', 'arreter', 'coupe', 'couper', 'stoppe', 'stop', 'du', 'coup', 'maintenant', 'direct', 'please', 'fait', 'vite', 'donc', 'sur', 'le', 'la', 'les', 'l', 'mon', 'ma', 'ce', 'cette', 'juste', 'seulement', 'uniquement', 'plutot', 'aussi', 'encore', 'de', 'suite'))
$script:CloseGeneric = [System.Collections.Generic.HashSet[string]]::new([string[]]@('programme', 'programmes', 'logiciel', 'appli', 'application', 'app', 'truc', 'machin', 'fenetre', 'ca', 'tout', 'celui', 'celle', 'ceci', 'cela', 'jeu', 'onglet', 'prog', 'tt', 'tous', 'toutes'))
# Programs a stop verb ("arrête steam", "coupe spotify") may close: the stop verbs
# close only a program named, never the sound, a timer or the PC.
$script:KnownPrograms = [System.Collections.Generic.HashSet[string]]::new([string[]]@('steam', 'minecraft', 'teams', 'spotify', 'discord', 'chrome', 'firefox', 'edge', 'word', 'excel', 'powerpoint', 'outlook', 'zoom', 'vlc', 'fortnite', 'roblox', 'skype', 'whatsapp', 'netflix', 'youtube', 'twitch', 'notepad', 'paint', 'calc', 'obs', 'epic', 'opera', 'brave', 'slack', 'winword', 'msedge', 'valorant', 'lol', 'deezer'))
# What may stand around a name asked for alone: articles, politeness, "il me faut".
$script:NameAloneWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('le', 'la', 'l', 'les', 'un', 'une', 'mon', 'ma', 'mes', 'de', 'd', 'du', 'il', 'me', 'm', 'faut', 'faudrait', 'j', 'ai', 'aurais', 'besoin', 'veux', 'voudrais', 'aimerais', 'stp', 'svp', 'please', 'vite', 'euh', 'bon', 'alors'))
$script:OpenEmptyWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('euh', 'bon', 'alors', 'le', 'la', 'l', 'un', 'une', 'moi', 'm', 'me', 'logiciel', 'programme', 'appli', 'application', 'app', 'quelque', 'chose', 'ca', 'stp', 'svp', 'vite', 'du', 'coup', 'site'))
$script:CloseAliases = @{ 'bloc-notes' = 'notepad'; 'bloc notes' = 'notepad'; 'google chrome' = 'chrome'; 'dc' = 'discord'; 'word' = 'winword'; 'edge' = 'msedge'; 'powerpoint' = 'powerpnt'; 'calculatrice' = 'calc'; 'paint' = 'mspaint' }

# A calculation: digits and operators alone, what only looks like one (a phone number,
# a date), operators in words, and the shape of a whole expression.
$script:CalcNumericOnly = New-Object System.Text.RegularExpressions.Regex('^[\d\s\+\-\*/x\.\,\(\)]+$')
$script:CalcNotAnExpression = New-Object System.Text.RegularExpressions.Regex('^\s*(?:(?:\+\d{2}|0)\s*\d(?:[\s.\-]?\d{2}){4}|\d{1,2}\s*[/.\-]\s*\d{1,2}\s*[/.\-]\s*\d{2,4})\s*$')
$script:CalcOpWords = New-Object System.Text.RegularExpressions.Regex('(?<![\p{L}])(?:multipli(?:e|es|er)\s+par|fois|divis(?:e|es|er)\s+par|sur|plus|moins)(?![\p{L}])')
$script:CalcPercentOf = New-Object System.Text.RegularExpressions.Regex("(\d+(?:[.,]\d+)?)\s*(?:%|pour\s*cent|pourcents?)\s*(?:de\s+|d['’]\s*|du\s+)?(\d+(?:[.,]\d+)?)")
# "ke sa fait 12 x 3": numbers joined by a sign that no date or phone number holds.
$script:CalcInline = New-Object System.Text.RegularExpressions.Regex('\d\s*[x×*+]\s*\d')
$script:CalcDecimal = New-Object System.Text.RegularExpressions.Regex('\d[.,]\d')
$script:CalcShape = New-Object System.Text.RegularExpressions.Regex('^\(*-?\d+(?:\.\d+)?\)*(?:\s*[+\-*/]\s*\(*-?\d+(?:\.\d+)?\)*)+$')

# The words before a power verb that make it say what something does ("mon pc s'éteint",
# "l'écran est éteint"), not what the user asks.
$script:CommandStatementWords = @('s', 'se', 'est', 'sont', 'etait', 'suis', 'il', 'elle', 'ca', 'qui')

# Reading the sentence: the groups that name an action, the negation words ("plus" only
# after "ne"), the words after "pas" that make no negation ("pas assez fort"), the
# interrogative words, the words before a verb that tell of it rather than ask for it,
# the determiners of a subject, and the verbs that say what state a thing is in.
$script:SentenceActionGroups = @('pc-summary', 'chores', 'game', 'evening', 'search', 'sort', 'undo', 'off', 'restart', 'sleep', 'lock', 'pause', 'block', 'capture', 'bin', 'clean', 'volume', 'mute', 'brightness', 'timer', 'close', 'open', 'visit', 'up-verb', 'down-verb', 'stop')
$script:SentenceNegWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('pas', 'jamais', 'rien', 'aucun', 'aucune', 'plus'))
$script:SentenceNotNegAfterPas = [System.Collections.Generic.HashSet[string]]::new([string[]]@('assez', 'mal', 'trop', 'cher', 'chers', 'chere', 'cheres'))
$script:SentenceAskWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('comment', 'pourquoi', 'combien', 'quoi', 'quel', 'quelle', 'quels', 'quelles', 'kesako', 'lequel', 'laquelle', 'koi', 'pk', 'pq', 'pkoi'))
$script:SentenceAdviceWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('dit', 'demande', 'conseille', 'propose', 'recommande', 'explique', 'suggere'))
$script:SentenceTellWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('il', 'elle', 'on', 'ca', 'qui', 'je', 'j', 'ai', 'as', 'ont', 'avons', 'avez', 'est', 'sont', 'etait', 'etaient', 'avait', 'avaient', 's', 'se', 'suis', 'deja', 'vais', 'jai', 'g'))
$script:SentencePossessives = [System.Collections.Generic.HashSet[string]]::new([string[]]@('mon', 'ma', 'mes', 'ton', 'ta', 'tes', 'son', 'sa', 'ses', 'notre', 'nos', 'votre', 'vos', 'leur', 'leurs', 'le', 'la', 'les', 'l'))
# Words that tell what happens, never what to do: "tout seul", "souvent", "hier", "en boucle".
$script:SentenceNarrativeWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('souvent', 'parfois', 'hier', 'boucle'))
$script:SentenceAloneWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('seul', 'seule', 'seuls', 'seules'))
$script:SentenceAllWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('tout', 'toute', 'tous', 'toutes'))
$script:SentencePCNouns = [System.Collections.Generic.HashSet[string]]::new([string[]]@('pc', 'ordi', 'ordinateur', 'machine', 'becane', 'portable', 'ecran', 'windows'))
$script:SentenceQuoteGroups = @('remind', 'note', 'search')
$script:SentenceInfinitive = New-Object System.Text.RegularExpressions.Regex('(?:er|ir|dre|tre|ire|oire)$')
$script:SentenceClauseStart = [System.Collections.Generic.HashSet[string]]::new([string[]]@('il', 'elle', 'ils', 'elles', 'je', 'j', 'on', 'c', 'ca', 'et', 'mais', 'car', 'parce', 'puis', 'tu', 'nous', 'vous'))
$script:SentenceLevelWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('rebours', 'fond', 'donf', 'moitie', 'minimum', 'maximum', 'max', 'min', 'la', 'l', 'ma', 'mon', 'un', 'une', 'zero', 'cent', 'midi', 'minuit'))
$script:SentenceWhoLead = [System.Collections.Generic.HashSet[string]]::new([string[]]@('c', 'cest', 'est', 'ses', 'ces', 'sais'))
$script:PCOwnWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('mon', 'ma', 'mes', 'j', 'jai', 'ai', 'reste', 'ce', 'cet', 'cette', 'version', 'combien', 'quel', 'quelle', 'specs', 'config', 'configuration', 'libre', 'dispo', 'disponible'))
$script:SentenceStateVerbs = [System.Collections.Generic.HashSet[string]]::new([string[]]@('est', 'sont', 'etait', 'deborde', 'marche', 'fonctionne', 'a', 'fait', 'etaient'))

# The interpreter's rules: a note, a folder, a "oui" to a pending question, a question
# for the AI, the place of a weather question, and an open question.
$script:CommandQuickNote = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:(?:euh|bon|alors)\s+)?(?:(?:je\s+(?:veux|voudrais|aimerais|souhaite)|j['’]aimerais|il\s+faut|faudrait)\s+que\s+(?:tu|vous)\s+)?(?:(?:mets?|ajoute[sz]?)(?:[- ]le)?\s+(?:dans|en)\s+(?:une\s+|mes\s+)?notes?|ajoute[sz]?\s+une\s+note|(?:prends?|prenez|prendre|fais|fait|faites|faire|[ée]cri[rst]e?|[ée]crivez|[ée]crire|inscri(?:s|vez|re)|cr[ée]{1,2}[rsz]?|cr[ée]ez|r[ée]dige[rsz]?|laisse[rsz]?)(?:[- ]moi)?\s+(?:en\s+|sur\s+)?(?:une\s+|un\s+)?(?:(?:petite\s+|nouvelle\s+)?note|(?:petit\s+)?(?:pense[- ]b[êe]te|m[ée]mo|post[- ]it))|nouvelle\s+note|note[sz]?(?:[- ]moi)?|notez|noter|notiez|(?:un\s+|le\s+)?pense[- ]b[êe]te|(?:un\s+)?m[ée]mo)(?:\s+(?:[çc]a|cela|ceci))?(?:\s+sur\s+(?:le|mon)\s+bureau)?(?:\s+(?:qui\s+dit|avec|disant|pour\s+dire))?(?:\s*(?:que|:)\s+|\s*qu['’]\s*|\s+|\s*:?\s*$)(.*)$")
$script:CommandNewFolder = New-Object System.Text.RegularExpressions.Regex("(?i)(?:(?:cr[ée]e[rsz]?|cr[ée]ez|cr[ée]iez|fai[st]|faire|faites|ajoute[rsz]?)(?:[- ]moi)?\s+(?:un\s+|le\s+)?(?:nouveau\s+)?|^(?:(?:euh|bon|alors)\s+)?nouveau\s+)(?:dossier|r[ée]pertoire)(?:\s+sur\s+(?:le|mon)\s+bureau)?(?:\s+(?:nomm[ée]e?|appel[ée]e?|qui\s+s['’ ]?appelle|avec\s+(?:le\s+)?nom|intitul[ée]e?|de\s+nom))?\s*:?\s*(.*)$")
$script:CommandFolderTail = New-Object System.Text.RegularExpressions.Regex("(?i)^[\s«\"“']+|[\s»\"”']+$|(?:\s+(?:sur|dans)\s+(?:le|mon)\s+bureau|\s+(?:stp|svp|s['’ ]il\s+te\s+pla[iî]t|merci))+\s*[.!?]*\s*$|\s*[.!?]+\s*$")
$script:CommandPending = New-Object System.Text.RegularExpressions.Regex("^(oui|vas-y|vasy|ok|d'accord|cherche)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
$script:CommandAskAI = New-Object System.Text.RegularExpressions.Regex("^(?:.{0,40}?\s)?(?:demand(?:e|er|es|ez)\s+(?:a|aupres\s+de)|pos(?:e|er|ez)\s+(?:la|une|ma|cette)\s+question\s+a|interrog(?:e|er|ez))\s+(?:l['’ ]?\s*)?(?:ia|intelligence\s+artificielle|chatgpt|chat\s+gpt)\s*(?:de\s+|d['’ ]|si\s+|:\s*)?(.+)$", [Text.RegularExpressions.RegexOptions]::IgnoreCase)
$script:CommandWeatherPlace = New-Object System.Text.RegularExpressions.Regex('(?i)météo\s+(?:à|a|sur|pour)\s+(.+)$')
$script:CommandOpenQuestion = New-Object System.Text.RegularExpressions.Regex("^(pourquoi|comment|quand|qui|quoi|quel|quelle|quels|quelles|est-ce|peux-tu|sais-tu|c'est quoi|dis-moi)", [Text.RegularExpressions.RegexOptions]::IgnoreCase)

# The groups that name a PC action: a part of a request joined by "et" or "puis" is an
# action of its own only when it holds one of them.
# What "ferme ..." names when it means the PC itself, not a program.
$script:CommandPCNames = @('ordi', 'ordinateur', 'pc', 'machine', 'bécane', 'becane', 'session', 'lordi', 'lordinateur', 'pc portable')
$script:CommandActionGroups = @('sort', 'off', 'restart', 'sleep', 'lock', 'pause', 'block', 'capture', 'bin', 'clean', 'volume', 'mute', 'brightness', 'timer', 'close', 'open', 'visit', 'hour', 'date', 'screen')
$script:CommandActionGroupSet = [System.Collections.Generic.HashSet[string]]::new([string[]]$script:CommandActionGroups)
# The groups that name what an action acts on, not the action: a part holding only
# them takes the verb of the list.
$script:CommandObjectGroups = @('volume', 'not-pc', 'brightness', 'screen', 'desktop', 'downloads', 'documents', 'pictures', 'filler', 'number', 'digit', 'pc')
$script:CommandThingGroups = @('volume', 'brightness', 'screen', 'desktop', 'downloads', 'documents', 'pictures')
# The groups whose word is the verb a list shares.
$script:CommandVerbGroups = @('close', 'open', 'up-verb', 'down-verb', 'visit', 'sort', 'stop')
# The words that start an order ("vide", "nettoie", "ouvre"), where a request said in
# one breath holds the next action; built with the lexicon.
$script:CommandOrderWords = $null
# A correction as the user writes: the last "non", "plutôt" or "attends" after an
# action; what follows it is what is meant, or nothing when it only takes it back.
$script:CommandCorrection = New-Object System.Text.RegularExpressions.Regex("(?i)(?<![\p{L}\p{N}'’-])(?:(?<!ou\s+)(?<!si\s+)(?:non|nan)(?!\s+plus)(?![\p{L}\p{N}'’-])|plut[oô]t(?![\p{L}])|je\s+veux\s+dire|attends?(?![\p{L}])|attendez(?![\p{L}]))")
$script:CommandTakeBack = New-Object System.Text.RegularExpressions.Regex('(?i)^(?:non|nan|attends?|attendez)$')
$script:CommandCorrectionLead = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:[\s,.;:!…]+|(?:euh+|heu+|bah|ben|enfin|non|nan|plut[oô]t|pardon|attends?|attendez|en\s+fait|je\s+veux\s+dire|finalement|mais)(?![\p{L}\p{N}]))*")
$script:CommandRetraction = New-Object System.Text.RegularExpressions.Regex("(?i)^(?:laisse[zr]?\s+tomber|oublie[zr]?(?:\s+(?:[çc]a|tout))?|annule[zr]?(?:\s+(?:[çc]a|tout))?|rien|c'?est\s+bon|pas\s+la\s+peine|pas\s+maintenant|pas\s+encore|ne\s+fais\s+rien|fais\s+rien|stop|je\s+(?:rigole|plaisante)|j'?ai\s+rien\s+dit)(?:\s+(?:finalement|en\s+fait|alors|stp|merci))*[\s.!…]*$")
$script:CompoundContrastWords = [System.Collections.Generic.HashSet[string]]::new([string[]]@('pas', 'sauf', 'excepte', 'hormis', 'surtout'))
$script:NameListLinks = [System.Collections.Generic.HashSet[string]]::new([string[]]@('le', 'la', 'l', 'les', 'mon', 'ma', 'mes', 'aussi', 'puis', 'et'))
$script:RequestWordToken = New-Object System.Text.RegularExpressions.Regex('[\p{L}\p{N}]+')
$script:CommandClauseSplit = New-Object System.Text.RegularExpressions.Regex('\s*(?:[,;!.]+|\battends\b)\s+')
$script:CommandJoin = New-Object System.Text.RegularExpressions.Regex('(?i)\s*,?\s+(?:et\s+puis|et\s+ensuite|et\s+apr[eè]s|et(?!\s+(?:demie?|quart|un|une|onze)(?!\p{L}))|puis|ensuite|apr[eè]s(?!\s+(?:demain|midi)(?!\p{L}))|aussi)\s+')

# The agent's rules: a first name, a note to remember, a favourite folder.
# "je m'appelle Léa", "mon prénom c'est Paul", "appelle-moi Jeannot"; never a word of
# time or a small word ("appelle-moi demain").
$script:AgentNamePattern = New-Object System.Text.RegularExpressions.Regex("(?i)(?:^\s*(?:(?:bonjour|salut|coucou|bonsoir)[\s,!]+)?moi\s*,?\s*c['’ ]?\s*est(?=\s+[A-Za-zÀ-ÿ\-]+\s*[.!]*$)(?!\s+(?:pareil|bon|ok|fini|mieux|pire|nul|g[ée]nial|super|cool|pas|non|oui|moi|toi|rien|tout|[çc]a|quoi|comme|pareille|clair|parfait)\s*[.!]*$)|je\s*m[' ]?\s*appelle|j[' ]?\s*m[' ]?\s*appelle|jm[' ]?\s*appelle|mon\s+pr[ée]nom\s+(?:c['’ ]?\s*est|est|:)|^\s*appel(?:le|ez)[- ]moi)\s+(?!(?:demain|ce|cet|quand|plus|si|le|la|les|un|une|pour|vers|dans|au|tout|bient[ôo]t|ici|vite|encore|apr[èe]s|avant|maintenant|ce\s+soir)(?![A-Za-zÀ-ÿ]))([A-Za-zÀ-ÿ\-]+)")
$script:AgentNotePattern = New-Object System.Text.RegularExpressions.Regex("(?i)(?:souviens[- ]toi|souvenez[- ]vous|retiens|retenez|retenir|te\s+souvenir|vous\s+souvenir|n['’ ]oubliez\s+pas|gardez\s+en\s+m[ée]moire|souviens[- ]toi\s+bien|n['’ ]oublie\s+pas|garde[sz]?\s+en\s+m[ée]moire|m[ée]moris(?:e|ez|er)|(?:enregistre|mets?|note)\s+dans\s+ta\s+m[ée]moire)\s+(?:que|qu['’])\s*(.+?)\s*[?.!]*$")
$script:AgentFavoritePattern = New-Object System.Text.RegularExpressions.Regex("(?i)dossier\s+(?:favori|pr[ée]f[ée]r[ée])\s*(?:est|:|c['’ ]?est|c)?\s*(.+?)\s*[?.!]*$")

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
