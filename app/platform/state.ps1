# Platform values for the whole process.

# Constants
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
