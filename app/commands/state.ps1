# Interpreter and action state; memory only, empty at each start.
$script:LastQuestion = $null
$script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
$script:TimerEnd = $null
# The reminder's text said when the countdown ends, or nothing for a plain timer.
$script:TimerMessage = $null
$script:CountdownTimer = $null
$script:ActionAnimWindow = $null
# The interpreter's and the agent's lexicon, rule tables and plans, built at the first request.
$script:CommandLexicon = $null
$script:CommandRules = $null
$script:AgentRules = $null
$script:AgentRuleGroups = $null
$script:AgentPlans = $null
# Dictation listening in the background, and its bubble.
$script:VoiceWork = $null
$script:VoiceBubble = $null
