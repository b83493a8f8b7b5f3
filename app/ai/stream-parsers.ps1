# The stream parsers: a reply of either backend read as text in pieces of any size.
# Ollama streams one JSON object per line; an OpenAI-compatible API streams server-sent
# events ("data: {...}" lines and "data: [DONE]"). A backend that does not stream sends
# one JSON document, possibly over several lines: that is kept whole and read at the end.
# These run on the request's background thread (see http.ps1).

# A text cut to its first 220 characters and "…", as every server text the user reads.
function Get-AIShortText {
    param([string]$Text)
    if ($null -eq $Text) { return '' }
    if ($Text.Length -gt 220) { return $Text.Substring(0, 220) + '…' }
    return $Text
}

function New-AIStreamState {
    param([string]$Protocol, [int]$ReadLimit = 4000000, [int]$ReplyLimit = 20000)
    [pscustomobject]@{
        Protocol = $Protocol; Mode = ''; Pending = (New-Object System.Text.StringBuilder)
        Whole = (New-Object System.Text.StringBuilder); Read = 0; Length = 0
        ReadLimit = $ReadLimit; ReplyLimit = $ReplyLimit; Done = $false; Cut = $false
        JsonOptions = (Get-AIJsonOptions)
    }
}

# PowerShell 7 turns a text that looks like a date into a date, so an answer such as
# "2025-06-04T10:00:00" came back reworded; Windows PowerShell keeps it, and so does
# DateKind String where the parameter exists.
function Get-AIJsonOptions {
    $command = Get-Command ConvertFrom-Json -CommandType Cmdlet -ErrorAction SilentlyContinue
    if ($command -and $command.Parameters.ContainsKey('DateKind')) { return @{ DateKind = 'String' } }
    return @{}
}

function ConvertFrom-AIJsonText {
    param([string]$Text, $Options = $null)
    if ($null -eq $Options) { $Options = Get-AIJsonOptions }
    try {
        return (ConvertFrom-Json -InputObject $Text -ErrorAction Stop @Options)
    } catch {
        # The parser quotes the text it choked on: a huge reply must not become a huge message.
        throw ('Réponse illisible de l''IA : ' + (Get-AIShortText ([string]$_.Exception.Message)))
    }
}

function Get-AIMember {
    param($Object, [string]$Name)
    if ($null -eq $Object -or $Object -is [string] -or $Object -is [ValueType]) { return $null }
    $prop = $Object.PSObject.Properties[$Name]
    if ($prop) { return $prop.Value }
    return $null
}

# The answer text of one decoded object of either protocol, streamed or whole;
# throws the server's own error text.
function Get-AIObjectText {
    param($Object)
    $err = Get-AIMember $Object 'error'
    if ($null -ne $err) {
        $text = Get-AIMember $err 'message'
        if ($null -eq $text) { $text = $err }
        throw ('Erreur renvoyée par l''IA : ' + (Get-AIShortText ([string]$text)))
    }
    $message = Get-AIMember $Object 'message'
    if ($null -ne $message) { return (Get-AIMember $message 'content') }
    $choices = Get-AIMember $Object 'choices'
    if ($null -ne $choices) {
        $first = @($choices)[0]
        $delta = Get-AIMember $first 'delta'
        if ($null -ne $delta) { return (Get-AIMember $delta 'content') }
        $message = Get-AIMember $first 'message'
        if ($null -ne $message) { return (Get-AIMember $message 'content') }
    }
    return $null
}

# Adds a piece of answer under the reply limit; the pieces to show, in order.
function Add-AIStreamPiece {
    param($State, $Piece, $Out)
    if ($null -eq $Piece) { return }
    $text = [string]$Piece
    if (-not $text -or $State.Done) { return }
    $room = $State.ReplyLimit - $State.Length
    # An answer that reaches the limit is taken as cut: what follows is not read.
    if ($text.Length -ge $room) {
        $text = $text.Substring(0, $room)
        $State.Cut = $true
        $State.Done = $true
    }
    $State.Length += $text.Length
    if ($text) { [void]$Out.Add($text) }
}

function Read-AIStreamLine {
    param($State, [string]$Line, $Out)
    $trimmed = $Line.Trim()
    if (-not $State.Mode) {
        if (-not $trimmed) { return }
        if ($State.Protocol -eq 'openai') {
            if ($trimmed -match '^(data|event|id|retry)\s*:' -or $trimmed.StartsWith(':')) { $State.Mode = 'events' } else { $State.Mode = 'whole' }
        } else {
            $State.Mode = 'whole'
            if ($trimmed.StartsWith('{')) {
                $first = $null
                $options = $State.JsonOptions
                try { $first = ConvertFrom-Json -InputObject $trimmed -ErrorAction Stop @options } catch { $first = $null }
                if ($null -ne $first) { $State.Mode = 'lines' }
            }
        }
    }
    if ($State.Mode -eq 'whole') {
        [void]$State.Whole.Append($Line).Append("`n")
        return
    }
    if (-not $trimmed) { return }
    if ($State.Mode -eq 'events') {
        if (-not $trimmed.StartsWith('data:')) { return }
        $data = $trimmed.Substring(5).Trim()
        if ($data -eq '[DONE]') { $State.Done = $true; return }
        Add-AIStreamPiece $State (Get-AIObjectText (ConvertFrom-AIJsonText $data $State.JsonOptions)) $Out
        return
    }
    $object = ConvertFrom-AIJsonText $trimmed $State.JsonOptions
    Add-AIStreamPiece $State (Get-AIObjectText $object) $Out
    if ((Get-AIMember $object 'done') -eq $true) { $State.Done = $true }
}

# Feeds characters as they arrive; returns the new pieces of answer, in order.
function Add-AIStreamChars {
    param($State, [string]$Chars)
    $out = New-Object System.Collections.ArrayList
    if ($State.Done -or -not $Chars) { return , $out.ToArray() }
    $State.Read += $Chars.Length
    if ($State.Read -gt $State.ReadLimit) {
        if ($State.Length -gt 0) { $State.Cut = $true; $State.Done = $true; return , $out.ToArray() }
        throw ('La réponse de l''IA est trop longue : plus de ' + $State.ReadLimit + ' caractères lus sans texte utilisable.')
    }
    $start = 0
    while (($i = $Chars.IndexOf([char]10, $start)) -ge 0) {
        [void]$State.Pending.Append($Chars, $start, $i - $start)
        $line = $State.Pending.ToString().TrimEnd("`r")
        [void]$State.Pending.Clear()
        $start = $i + 1
        Read-AIStreamLine $State $line $out
        if ($State.Done) { return , $out.ToArray() }
    }
    if ($start -lt $Chars.Length) { [void]$State.Pending.Append($Chars, $start, $Chars.Length - $start) }
    return , $out.ToArray()
}

# The end of the reply: a last line without its line break, or the whole document.
function Complete-AIStreamState {
    param($State)
    $out = New-Object System.Collections.ArrayList
    if (-not $State.Done -and $State.Pending.Length -gt 0) {
        $line = $State.Pending.ToString()
        [void]$State.Pending.Clear()
        Read-AIStreamLine $State $line $out
    }
    if ($State.Mode -eq 'whole' -and -not $State.Done) {
        $text = $State.Whole.ToString()
        [void]$State.Whole.Clear()
        if ($text.Trim()) { Add-AIStreamPiece $State (Get-AIObjectText (ConvertFrom-AIJsonText $text $State.JsonOptions)) $out }
    }
    $State.Done = $true
    return , $out.ToArray()
}
