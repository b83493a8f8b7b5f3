# AI state for the whole process.

$script:AIConfigCache = $null
$script:OllamaDetected = $false
$script:AIClearKey = $false
# The AI settings window while it is open, its fields and the builder of its candidate record.
$script:AIWindow = $null
$script:AIProviderBox = $null
$script:AIBaseBox = $null
$script:AIModelBox = $null
$script:AIKeyBox = $null
$script:AIHintText = $null
$script:AIStatusText = $null
$script:AIBuildCfg = $null
# Its Tester button, the test running in the background and the timer that waits for it.
$script:AITestBtn = $null
$script:AITest = $null
$script:AITestTimer = $null
# Questions to the connected AI: the one running, those waiting their turn, the timer
# that shows their answers. Background only once the main window's composer is wired.
$script:AIExchangesInBackground = $false
$script:AIExchangeActive = $null
$script:AIExchangeQueue = New-Object System.Collections.ArrayList
$script:AIExchangeCount = 0
$script:AIExchangeTimer = $null
# Idle background runspaces by function set, reused: opening one costs more than a short request.
$script:BackgroundIdle = @{}
