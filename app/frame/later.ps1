# The sources the app needs only after the splash wait in the joined script as one
# block comment, from a "<# later" line to a "#>" line. PowerShell skips a comment
# almost for free, so the splash does not wait for them; they are parsed while it
# shows, and the start-up sequence defines them once it has closed.

# The block's text with as many line breaks in front as lines before it, so that
# every position PowerShell reports in it is the joined script's own line. Nothing
# when the script has no such block.
function Get-LaterSourceText {
    param([string]$ScriptPath)
    $lines = [IO.File]::ReadAllLines($ScriptPath)
    $start = [Array]::IndexOf($lines, '<# later')
    if ($start -lt 0) { return $null }
    $end = [Array]::IndexOf($lines, '#>', $start + 1)
    if ($end -lt 0) { return $null }
    # No cmdlets: this also runs in the background parse's runspace, which has none.
    $text = [System.Text.StringBuilder]::new()
    [void]$text.Append([char]10, $start + 1)
    for ($i = $start + 1; $i -lt $end; $i++) { [void]$text.Append($lines[$i]).Append("`n") }
    return $text.ToString()
}

# Starts reading and parsing the later sources on a thread of its own, so that the
# splash's animation goes on meanwhile: the file is read there too, since slicing the
# block out of the joined script holds the thread that draws the splash. A runspace
# with no commands: the reader and the parser are all it runs. Read-LaterScript takes
# the result (no syntax tree when the script has no block).
function Request-LaterScriptParse {
    param([string]$ScriptPath)
    if ($null -ne $script:LaterScript -or $null -ne $script:LaterRead) { return }
    $iss = [System.Management.Automation.Runspaces.InitialSessionState]::Create()
    $iss.LanguageMode = [System.Management.Automation.PSLanguageMode]::FullLanguage
    $ps = [powershell]::Create($iss)
    $result = [hashtable]::Synchronized(@{})
    [void]$ps.AddScript({
            param($Reader, $Path, $Result)
            $Result.Thread = [Threading.Thread]::CurrentThread.ManagedThreadId
            $text = & ([scriptblock]::Create($Reader)) $Path
            if ($null -eq $text) { return }
            $tokens = $null
            $errors = $null
            $Result.Ast = [System.Management.Automation.Language.Parser]::ParseInput($text, $Path, [ref]$tokens, [ref]$errors)
            $Result.Errors = $errors
        }.ToString()).AddArgument(${function:Get-LaterSourceText}.ToString()).AddArgument($ScriptPath).AddArgument($result)
    $script:LaterRead = @{ PowerShell = $ps; Handle = $ps.BeginInvoke(); Result = $result }
}

# Whether the later sources are ready to define without a wait: parsed, or not being parsed.
function Test-LaterScriptReady {
    $read = $script:LaterRead
    return ($null -eq $read -or $read.Handle.IsCompleted)
}

# The parse started by Request-LaterScriptParse, waited for; nothing when none was started.
function Receive-LaterScriptRead {
    $read = $script:LaterRead
    if ($null -eq $read) { return $null }
    $script:LaterRead = $null
    # A failed background parse is done again here, where its error reaches the start-up.
    try {
        [void]$read.PowerShell.EndInvoke($read.Handle)
        if ($read.PowerShell.Streams.Error.Count -gt 0) { throw [string]$read.PowerShell.Streams.Error[0] }
    } catch {
        Write-NorvaneLog ('Lecture de la suite en arriere-plan refusee : ' + $_.Exception.Message)
        return $null
    } finally {
        Invoke-Cosmetic { $read.PowerShell.Dispose() }
    }
    if ($null -eq $read.Result.Ast) { return $null }
    return $read.Result
}

# The later sources as one script block, parsed once (by the background read when one
# was started, else here). The caller dot-sources it where it should define them.
function Read-LaterScript {
    param([string]$ScriptPath)
    if ($null -ne $script:LaterScript) { return $script:LaterScript }
    $parsed = Receive-LaterScriptRead
    if ($null -eq $parsed) {
        $text = Get-LaterSourceText $ScriptPath
        if ($null -eq $text) { throw ('Suite du script introuvable dans ' + $ScriptPath) }
        $tokens = $null
        $errors = $null
        $ast = [System.Management.Automation.Language.Parser]::ParseInput($text, $ScriptPath, [ref]$tokens, [ref]$errors)
        $parsed = @{ Ast = $ast; Errors = $errors }
    }
    $errors = @($parsed.Errors)
    if ($errors.Count -gt 0) {
        throw ('Suite du script illisible, ligne ' + $errors[0].Extent.StartLineNumber + ' : ' + $errors[0].Message)
    }
    $script:LaterScript = $parsed.Ast.GetScriptBlock()
    return $script:LaterScript
}
