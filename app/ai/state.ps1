# AI state for the whole process.

# Constants
# The reply bubble's text while it waits and once stopped before any word came, the
# failure of an answer without text, and the note after an answer cut at its limit.
$script:AIThinkingText = 'Norvane réfléchit…'
$script:AIStoppedText = 'Réponse arrêtée.'
$script:AIEmptyReplyText = "L'IA a répondu vide. Réessaie."
$script:AIBrokenText = "La demande à l'IA s'est arrêtée sur une erreur inattendue. Réessaie."
$script:AICutNote = "`n(Réponse coupée : elle était trop longue.)"
# The notes of the other answers that are not whole, by why: the model stopped at its
# own length limit, the reply ended before the backend said it was done, an error came.
$script:AICutNotes = @{
    limit  = $script:AICutNote
    length = "`n(Réponse coupée : le modèle a atteint sa longueur maximale.)"
    early  = "`n(Réponse coupée : le serveur s'est arrêté avant la fin.)"
    error  = "`n(Réponse coupée par une erreur.)"
}
# Bounds on one reply, whatever the backend sends: characters read from it, characters
# of answer kept (one bubble), characters of an error body read.
$script:AIReadLimit = 4000000
$script:AIReplyLimit = 20000
$script:AIErrorBodyLimit = 65536
# Waits in milliseconds: the model list, then an answer's first byte and every gap
# between two pieces of it.
$script:AITimeouts = @{ Tags = 10000; Ollama = 120000; OpenAI = 60000 }
$script:AITimeoutMessage = "L'opération a expiré."
# Why a question or a save is refused before anything is sent: an address that is not
# http(s), and a key that would cross the network in clear.
$script:AIBadUrlText = "URL de base invalide : elle doit commencer par http:// ou https://"
$script:AIPlainKeyText = "Cette adresse n'est pas chiffrée (http) : ta clé partirait en clair. Utilise une adresse https, ou une IA sur ce PC."
# What the Tester says of a reply that ended before the backend said it was done.
$script:AIClosedEarlyText = 'Le serveur a fermé la connexion avant la fin de la réponse.'
# The shortest key hidden inside answers too (see Get-AIAnswerMask).
$script:AIAnswerMaskMin = 8
# What runs in a question's background runspace.
$script:AIExchangeScript = @'
param($Sink, $Control, $Argument)
Invoke-AIStreamRequest $Argument $Sink $Control
'@
# How often a running question is looked at: by the main window's timer until its
# first word (a frame at 60 Hz: sooner would not show it sooner) and after, and the
# short wait between two looks where there is no window.
$script:AIExchangeFirstPollMs = 16
$script:AIExchangePollMs = 40
$script:AIExchangeWaitMs = 10
# The Tester button's question, its status line meanwhile and its timer's period.
$script:AITestQuestion = "Dis bonjour en une seule phrase courte."
$script:AITestRunningText = "Test en cours… (l'IA réfléchit, ça peut prendre quelques secondes)"
$script:AITestPollMs = 60

# Values that change while the app runs.
# The AI configuration as last read or saved.
$script:AIConfigCache = $null
# Whether an Ollama server answered on this PC at start-up.
$script:OllamaDetected = $false
# The background probe of the local server while it runs: its socket and deadline.
$script:OllamaProbe = $null
# The AI settings window while it is open, its control map, and whether "Effacer la
# clé" was clicked since it opened.
$script:AIWindow = $null
$script:AIControls = $null
$script:AIClearKey = $false
# Its Tester button's test running in the background and the timer that waits for it.
$script:AITest = $null
$script:AITestTimer = $null
# Questions to the connected AI: the one running, those waiting their turn, the
# number given to the last one, and the main window's timer that shows their answers.
$script:AIExchangeActive = $null
$script:AIExchangeQueue = New-Object System.Collections.ArrayList
$script:AIExchangeCount = 0
$script:AIExchangeTimer = $null
# The key the last question was sent with and its mask (Get-AIKeyMaskFor).
$script:AIKeyMaskCache = $null
