# Main window and conversation state for the whole process.

# Constants
# The star of the app's mark, drawn in the assistant's avatar.
$script:StarMark = 'M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z'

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
