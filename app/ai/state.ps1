# AI state for the whole process.

$script:AIConfigCache = $null
$script:OllamaDetected = $false
$script:AIClearKey = $false
