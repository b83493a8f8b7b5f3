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
