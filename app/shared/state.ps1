# Values of the helpers every subsystem uses: text, and work on a thread of its own.

# Idle background runspaces by function set, reused: opening one costs more than a short request.
$script:BackgroundIdle = @{}

# The commands each function's text calls, by definition (Get-BackgroundFunctions).
$script:BackgroundCalls = New-Object 'System.Runtime.CompilerServices.ConditionalWeakTable[System.Management.Automation.ScriptBlock, object]'

# Protected texts already unprotected in this run, with their plain text (Unprotect-StoreText).
$script:UnprotectedTexts = [System.Collections.Generic.Dictionary[string, string]]::new([StringComparer]::Ordinal)

# Work let go of before it ended: its thread is freed once it has ended, never waited for.
$script:BackgroundAbandoned = New-Object System.Collections.ArrayList

# Constants
# Built once: every request goes through Remove-Accents.
$script:TextNonAscii = New-Object System.Text.RegularExpressions.Regex('[^\u0000-\u007F]')
$script:TextBrokenUnicode = New-Object System.Text.RegularExpressions.Regex('[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]')
$script:TextMarks = New-Object System.Text.RegularExpressions.Regex('\p{Mn}+')
# French for the user whatever the Windows language: the culture every date, time and
# number shown is written in, and the spaces that keep French punctuation on its word.
$script:FrenchCulture = [Globalization.CultureInfo]::GetCultureInfo('fr-FR')
$script:FrenchNumbers = $null
$script:FrenchSpaceBefore = New-Object System.Text.RegularExpressions.Regex('[ \t]+(?=[:;?!%\u00BB])')
$script:FrenchSpaceAfter = New-Object System.Text.RegularExpressions.Regex('(?<=\u00AB)[ \t]+')
