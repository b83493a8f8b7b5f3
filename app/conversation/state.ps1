# Main window and conversation state for the whole process.

# Constants
# The star of the app's mark, drawn in the assistant's avatar.
$script:StarMark = 'M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z'
# The composer grows with Shift+Enter up to four lines of its 16 px text, then scrolls.
$script:ComposerMaxHeight = 108
# How long after the last keystroke the composer still counts as being typed in.
$script:ComposerTypingMs = 2500
# A box the app opens by itself drops the keys of its first second.
$script:UnpromptedBoxKeyGuardMs = 1000

# The chat: how many bubbles stay laid out, how many come back at a time when the
# user scrolls up to older ones, and how often a streamed reply is drawn again.
$script:ChatLiveMax = 200
$script:ChatRestoreBatch = 50
$script:ChatStreamRenderMs = 250
$script:ChatCodeFont = 'Cascadia Mono, Consolas, Courier New'
# What Markdig's .NET Framework build needs, loaded before it on Windows PowerShell.
$script:MarkdownDependencies = @('System.Runtime.CompilerServices.Unsafe.dll', 'System.Buffers.dll',
    'System.Numerics.Vectors.dll', 'System.Memory.dll')

# The palette of theme.ps1, built on its first use (the splash's, before this file runs).
$script:ThemePalette = $null
# The shared style set of the windows' markups, built by the first window that asks
# for it (Merge-XamlStyles): the splash needs none.
$script:XamlStyles = $null

# The main window and its control map: each name of its markup to its element.
$script:MainWindow = $null
$script:MainControls = @{}
# The steps that build the main window behind the login screen, and whether they all ran.
$script:MainWindowSteps = $null
$script:MainWindowReady = $false
# Whether the interpreter's first steps have run once (Initialize-CommandTables).
$script:CommandTablesWarm = $false
# The next piece of that warm-up (Step-CommandWarmup).
$script:CommandWarmStep = 0
# True once the composer is wired and the window's dispatcher pumps: from then on
# background work (an AI reply, a dictation) is polled by a timer.
$script:MainWindowLive = $false
# The theme in force, true for dark; written only by Set-ThemeFlag.
$script:Dark = $true
# True from a click on the theme button until its colour change has run.
$script:ThemeBusy = $false
$script:ThemeTimer = $null
# The Ask dialog while it is open, its control map, and the text it returns.
$script:AskWindow = $null
$script:AskControls = @{}
$script:AskResult = $null
# The last request sent from the composer, which Up brings back in an empty composer.
$script:LastRequest = $null
# When the composer last got a keystroke.
$script:ComposerKeyAt = [datetime]::MinValue
# The global shortcut as last registered: its tidy text, or why there is none
# ('off', 'invalid', 'taken').
$script:ShortcutState = 'off'
$script:ShortcutText = ''
# What waits for the user to stop typing before it may raise a box, and its timer.
$script:IdleWaitAction = $null
$script:IdleWaitTimer = $null
# The chat's older bubbles, as records, oldest first; the scroll viewer the chat's
# handlers are on; true while older bubbles are on their way back.
$script:ChatArchive = New-Object System.Collections.Generic.List[object]
$script:ChatScrollHooked = ''
$script:ChatRestorePending = $false
# Frozen brushes and shadows shared by the bubbles, the star of the avatar, and the
# template of the small copy buttons.
$script:ChatBrushes = @{}
$script:StarGeometry = $null
$script:ChatButtonTemplate = $null
# Markdig: loaded or not (nothing until first asked), its pipeline, and the folder it
# is loaded from when not the app script's (the tests').
$script:MarkdownLoaded = $null
$script:MarkdownPipeline = $null
$script:MarkdownLibraryDir = $null
