# The start-up failure box and the net for exceptions that escape an event handler.

function Get-FatalErrorText {
    param([string]$Message, [string]$LogPath, [string]$Source)
    $lines = @("Norvane n'a pas pu s'ouvrir.", '', ('Erreur : ' + $Message))
    if ($Source) { $lines += ('Source : ' + $Source) }
    return (($lines + @('', 'Envoie ce fichier journal a Tolbec :', $LogPath)) -join "`n")
}

# Where a line of the joined script comes from: the "# file app/<path>" line that
# the join writes before each source. Nothing for a script that has no such line.
function Get-JoinedSourcePosition {
    param([string]$ScriptPath, [int]$Line)
    if (-not $ScriptPath -or $Line -lt 1 -or -not [IO.File]::Exists($ScriptPath)) { return $null }
    $lines = [IO.File]::ReadAllLines($ScriptPath)
    for ($i = [Math]::Min($Line, $lines.Length) - 1; $i -ge 0; $i--) {
        if ($lines[$i].StartsWith('# file ', [StringComparison]::Ordinal)) {
            return ($lines[$i].Substring(7) + ', ligne ' + ($Line - $i - 1) + ' (ligne ' + $Line + ' du script)')
        }
    }
    return $null
}

# What the start-up trap does before the script exits with code 1: log the
# error, then the WPF box, else the Windows Forms box, else nothing.
function Show-FatalError {
    param($ErrorRecord)
    $message = ''
    $position = ''
    # The fatal path depends on nothing that could fail again: a part it cannot read stays empty.
    try { $message = $ErrorRecord.Exception.Message } catch { }
    $source = $null
    # Windows breaks the position text with CR LF, the log's own end of entry.
    try { $position = ([string]$ErrorRecord.InvocationInfo.PositionMessage).Replace("`r`n", "`n") } catch { }
    $source = Invoke-BestEffort 'source de l''erreur fatale' {
        Get-JoinedSourcePosition $ErrorRecord.InvocationInfo.ScriptName $ErrorRecord.InvocationInfo.ScriptLineNumber
    }
    $line = 'ERREUR FATALE : ' + $message + ' | ' + $position
    if ($source) { $line += ' | source ' + $source }
    Write-NorvaneLog $line
    $text = Get-FatalErrorText $message $script:NorvaneLog $source
    try {
        [void](Show-PlatformMessageBox -Text $text -Caption 'Norvane - erreur' -Buttons $script:BoxButtonsOk -Icon $script:BoxIconError)
    } catch {
        Invoke-BestEffort 'boite Windows Forms' { [void](Show-PlatformFormsMessageBox -Text $text -Caption 'Norvane - erreur') }
    }
}

# Handler body of the dispatcher's unhandled-exception event.
function Invoke-UiExceptionNet {
    param($Failure)
    try {
        Write-NorvaneLog ('Exception interface attrapee (app continue) : ' + $Failure.Exception.Message)
    } catch {
        # The net must mark the failure handled whatever happens to its log line.
    }
    $Failure.Handled = $true
}
