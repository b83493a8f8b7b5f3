# Interpreter and action state; memory only, empty at each start.
$script:LastQuestion = $null
$script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
$script:TimerEnd = $null
$script:CountdownTimer = $null
$script:ActionAnimWindow = $null
# Dictation listening in the background, and its bubble.
$script:VoiceWork = $null
$script:VoiceBubble = $null
