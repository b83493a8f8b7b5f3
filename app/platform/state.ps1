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
