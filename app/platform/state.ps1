# Platform values for the whole process.

# The system queries still waited for, oldest first, and the main window's timer that looks at them.
$script:SystemQueries = New-Object System.Collections.ArrayList
$script:SystemQueryTimer = $null
# True in a host whose system is simulated in this session (Use-SystemQueryInSession).
$script:SystemQueryInSession = $false

# Constants
# How long a system query (CIM, WMI) may take before the app stops waiting for it, and
# how often the window looks at the running ones.
$script:SystemQueryLimitMs = 6000
$script:SystemQueryPollMs = 100
$script:SystemQueryWaitMs = 20
# The query thread: runs one function, reports its value (the last thing it output) or its error.
$script:SystemQueryScript = @'
param($Sink, $Control, $Argument)
try {
    if ($null -eq $Argument.Argument) { $out = @(& $Argument.Function) } else { $out = @(& $Argument.Function $Argument.Argument) }
    $value = $null
    if ($out.Count -gt 0) { $value = $out[$out.Count - 1] }
    $Sink.Enqueue(@{ kind = 'done'; value = $value })
} catch {
    $Sink.Enqueue(@{ kind = 'fail'; message = [string]$_.Exception.Message })
}
'@

# WPF's names of the buttons, icons and answer the app's message boxes use. The box
# takes them as text, so that its callers need no WPF type.
$script:BoxButtonsOk = 'OK'
$script:BoxButtonsYesNo = 'YesNo'
$script:BoxIconNone = 'None'
$script:BoxIconError = 'Error'
$script:BoxIconQuestion = 'Question'
$script:BoxAnswerYes = 'Yes'
