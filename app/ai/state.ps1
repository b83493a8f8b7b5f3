# AI state for the whole process.

$script:AIConfigCache = $null
$script:OllamaDetected = $false
$script:AIClearKey = $false
# Questions to the connected AI: the one running, those waiting their turn, the timer
# that shows their answers. Background only once the main window's composer is wired.
$script:AIExchangesInBackground = $false
$script:AIExchangeActive = $null
$script:AIExchangeQueue = New-Object System.Collections.ArrayList
$script:AIExchangeCount = 0
$script:AIExchangeTimer = $null
