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
    $text = New-Object System.Text.StringBuilder
    [void]$text.Append([char]10, $start + 1)
    for ($i = $start + 1; $i -lt $end; $i++) { [void]$text.Append($lines[$i]).Append("`n") }
    return $text.ToString()
}

# The later sources as one script block, parsed once. The caller dot-sources it
# where it should define them.
function Read-LaterScript {
    param([string]$ScriptPath)
    if ($null -ne $script:LaterScript) { return $script:LaterScript }
    $text = Get-LaterSourceText $ScriptPath
    if ($null -eq $text) { throw ('Suite du script introuvable dans ' + $ScriptPath) }
    $tokens = $null
    $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseInput($text, $ScriptPath, [ref]$tokens, [ref]$errors)
    if ($errors.Count -gt 0) {
        throw ('Suite du script illisible, ligne ' + $errors[0].Extent.StartLineNumber + ' : ' + $errors[0].Message)
    }
    $script:LaterScript = $ast.GetScriptBlock()
    return $script:LaterScript
}
