# Main window and conversation state for the whole process.

# The main window; its named elements are kept under their own names ($script:ChatPanel,
# $script:CmdBox...), one for each name in its markup (Get-MainWindowElementNames).
$script:MainWindow = $null
# The theme in force, true for dark; written only by Set-ThemeFlag.
$script:Dark = $true
# True from a click on the theme button until its colour change has run.
$script:ThemeBusy = $false
$script:ThemeTimer = $null
# The Ask dialog while it is open, and the text it returns.
$script:AskWindow = $null
$script:AskBox = $null
$script:AskResult = $null
