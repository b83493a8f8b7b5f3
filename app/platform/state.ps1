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
# The global shortcut's id and Windows' message for it.
$script:HotKeyId = 0x4E56
$script:WmHotKey = 0x0312

# The global shortcut: the native calls, the message-only window that gets its key
# press, and the function that press calls while it is registered.
$script:HotKeyNative = $null
$script:HotKeySource = $null
$script:HotKeyAction = $null
# The key guard of a box the app opens by itself: the native calls, the hook, its
# procedure, when it ends (a tick count) and the timer that removes it.
$script:KeyGuardNative = $null
$script:KeyGuardHook = [IntPtr]::Zero
$script:KeyGuardProc = $null
$script:KeyGuardUntil = 0
$script:KeyGuardTimer = $null
