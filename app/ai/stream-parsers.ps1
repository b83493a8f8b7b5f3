# The stream parsers: a reply of either backend read as bytes in pieces of any size.
# Ollama streams one JSON object per line and ends with "done": true; an
# OpenAI-compatible API streams server-sent events and ends with a finish_reason or
# "data: [DONE]". A backend that does not stream sends one JSON document, possibly over
# several lines: that is kept whole and read at the end. A reply whose backend never
# said it was done is cut, whatever was read of it.
# These run on the request's background thread (see http.ps1).

# A text cut to its first 220 characters and "…", as every server text the user reads.
function Get-AIShortText {
    param([string]$Text)
    if ($null -eq $Text) { return '' }
    if ($Text.Length -gt 220) { return $Text.Substring(0, 220) + '…' }
    return $Text
}

# Cut: '' while whole, 'limit' (past the reply limit), 'length' (the model hit its own
# limit) or 'early' (the reply ended before the backend said it was done). Fault: the
# failure that ended the reading, after the pieces before it.
function New-AIStreamState {
    param([string]$Protocol, [int]$ReadLimit = 4000000, [int]$ReplyLimit = 20000)
    [pscustomobject]@{
        Protocol = $Protocol; Mode = ''; Pending = (New-Object System.Text.StringBuilder)
        Whole = (New-Object System.Text.StringBuilder); Read = 0; Length = 0
        ReadLimit = $ReadLimit; ReplyLimit = $ReplyLimit; Done = $false; Cut = ''; Finished = $false; Fault = $null
        EventType = ''; EventData = (New-Object System.Text.StringBuilder); EventHasData = $false
        Decoder = [Text.Encoding]::UTF8.GetDecoder(); JsonOptions = (Get-AIJsonOptions)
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

# A failure the user may read as it is; Log, when given, is the raw text for the log only.
function New-AIFault {
    param([string]$Message, [string]$Log = '')
    $fault = New-Object System.Exception($Message)
    $fault.Data['AIFault'] = $true
    $fault.Data['AILog'] = $Log
    return $fault
}

function Test-AIFault { param($Exception) return ($null -ne $Exception -and $Exception -is [Exception] -and $Exception.Data['AIFault'] -eq $true) }

# What a body that is not JSON is, said in French: a web page, compressed or binary
# data, or some other text.
function Get-AIUnreadableText {
    param([string]$Text)
    $start = ([string]$Text).TrimStart([char]0xFEFF, ' ', "`t", "`r", "`n")
    # Gzip starts with the bytes 1F 8B, which UTF-8 reads as U+001F and a replacement.
    if ($start.Length -ge 2 -and [int]$start[0] -eq 0x1F -and ([int]$start[1] -eq 0xFFFD -or [int]$start[1] -eq 0x8B)) {
        return "Le serveur a renvoyé des données compressées (gzip) au lieu d'une réponse de l'IA."
    }
    if ($start -match '^<' -and $start -match '(?i)<(!doctype\s+html|html|head|body|title|div|h1|center|p)\b') {
        return "Le serveur a renvoyé une page web au lieu d'une réponse de l'IA. Vérifie l'URL de base."
    }
    $sample = $start.Substring(0, [Math]::Min(512, $start.Length))
    $odd = 0
    foreach ($ch in $sample.ToCharArray()) {
        $code = [int]$ch
        if (($code -lt 32 -and $code -ne 9 -and $code -ne 10 -and $code -ne 13) -or $code -eq 0xFFFD) { $odd++ }
    }
    if ($odd -gt 0 -and ($odd * 20 -ge $sample.Length -or $sample.IndexOf([char]0) -ge 0)) {
        return "Le serveur a renvoyé des données binaires illisibles au lieu d'une réponse de l'IA."
    }
    if ($start.StartsWith('{') -or $start.StartsWith('[')) {
        return "Réponse illisible de l'IA : son JSON est mal formé."
    }
    $line = ($start -split "`n", 2)[0].Trim()
    if ($line.Length -gt 80) { $line = $line.Substring(0, 80) + '…' }
    return "Réponse illisible de l'IA : ce n'est pas le format attendu (« " + $line + " »)."
}

# The parser's own words go to the log only: they are English and quote the text.
function ConvertFrom-AIJsonText {
    param([string]$Text, $Options = $null)
    if ($null -eq $Options) { $Options = Get-AIJsonOptions }
    try {
        return (ConvertFrom-Json -InputObject $Text -ErrorAction Stop @Options)
    } catch {
        throw (New-AIFault (Get-AIUnreadableText $Text) (Get-AIShortText ([string]$_.Exception.Message)))
    }
}

function Get-AIMember {
    param($Object, [string]$Name)
    if ($null -eq $Object -or $Object -is [string] -or $Object -is [ValueType]) { return $null }
    $prop = $Object.PSObject.Properties[$Name]
    if ($prop) { return $prop.Value }
    return $null
}

# The failure of an error the server sent, with its own text.
function New-AIServerFault {
    param($ErrorValue)
    $text = Get-AIMember $ErrorValue 'message'
    if ($null -eq $text) { $text = $ErrorValue }
    $fault = New-AIFault ('Erreur renvoyée par l''IA : ' + (Get-AIShortText ([string]$text)))
    $fault.Data['AIServer'] = $true
    return $fault
}

# The answer text of one decoded object of either protocol, streamed or whole;
# throws the server's own error text.
function Get-AIObjectText {
    param($Object)
    $err = Get-AIMember $Object 'error'
    if ($null -ne $err) { throw (New-AIServerFault $err) }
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

# Whether an object says the answer is over (Ollama's done, a finish_reason), and
# whether the model stopped at its own length limit.
function Read-AIObjectEnd {
    param($State, $Object)
    $reason = $null
    if ((Get-AIMember $Object 'done') -eq $true) {
        $State.Finished = $true
        $State.Done = $true
        $reason = Get-AIMember $Object 'done_reason'
    }
    $choices = Get-AIMember $Object 'choices'
    if ($null -ne $choices) {
        $finish = Get-AIMember (@($choices)[0]) 'finish_reason'
        # Nothing that matters comes after it; a server that then keeps the connection
        # open must not make a whole answer wait for the time limit.
        if ($null -ne $finish -and [string]$finish) { $State.Finished = $true; $State.Done = $true; $reason = $finish }
    }
    if ([string]$reason -eq 'length' -and -not $State.Cut) { $State.Cut = 'length' }
}

function Read-AIObject {
    param($State, $Object, $Out)
    Add-AIStreamPiece $State (Get-AIObjectText $Object) $Out
    Read-AIObjectEnd $State $Object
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
        $State.Cut = 'limit'
        $State.Done = $true
    }
    $State.Length += $text.Length
    if ($text) { [void]$Out.Add($text) }
}

# One server-sent event, at the blank line that ends it: its data lines joined by line
# breaks. An "error" event, or an error object, is the server's failure; [DONE] ends.
function Send-AIStreamEvent {
    param($State, $Out)
    $type = $State.EventType
    $hasData = $State.EventHasData
    $data = $State.EventData.ToString()
    $State.EventType = ''
    [void]$State.EventData.Clear()
    $State.EventHasData = $false
    if ($type -eq 'error') {
        $value = $data.Trim()
        $options = $State.JsonOptions
        try { $parsed = ConvertFrom-Json -InputObject $value -ErrorAction Stop @options } catch { $parsed = $null }
        if ($null -ne $parsed -and -not ($parsed -is [string])) {
            $inner = Get-AIMember $parsed 'error'
            if ($null -ne $inner) { $parsed = $inner }
            if ($null -ne (Get-AIMember $parsed 'message')) { $value = $parsed }
        }
        if (-not [string]$value) { $value = 'erreur sans détail' }
        throw (New-AIServerFault $value)
    }
    if (-not $hasData) { return }
    if ($data.Trim() -eq '[DONE]') { $State.Finished = $true; $State.Done = $true; return }
    if (-not $data.Trim()) { return }
    if ($data.Contains("`n")) {
        # Some servers leave out the blank line between events: each line is then its own.
        $whole = $null
        $options = $State.JsonOptions
        try { $whole = ConvertFrom-Json -InputObject $data -ErrorAction Stop @options } catch { $whole = $null }
        if ($null -eq $whole) {
            foreach ($line in $data.Split([char]10)) {
                if ($State.Done) { return }
                if ($line.Trim() -eq '[DONE]') { $State.Finished = $true; $State.Done = $true; return }
                if ($line.Trim()) { Read-AIObject $State (ConvertFrom-AIJsonText $line $State.JsonOptions) $Out }
            }
            return
        }
        Read-AIObject $State $whole $Out
        return
    }
    Read-AIObject $State (ConvertFrom-AIJsonText $data $State.JsonOptions) $Out
}

# One line of server-sent events: "field: value" (one blank after the colon is not
# part of the value), ":" starts a comment, a blank line ends the event.
function Read-AIEventLine {
    param($State, [string]$Line, $Out)
    if (-not $Line.Trim()) { Send-AIStreamEvent $State $Out; return }
    if ($Line.StartsWith(':')) { return }
    $colon = $Line.IndexOf(':')
    if ($colon -lt 0) { $field = $Line.Trim(); $value = '' } else {
        $field = $Line.Substring(0, $colon).Trim()
        $value = $Line.Substring($colon + 1)
        if ($value.StartsWith(' ')) { $value = $value.Substring(1) }
    }
    if ($field -eq 'event') { $State.EventType = $value.Trim(); return }
    if ($field -eq 'data') {
        if ($State.EventHasData) { [void]$State.EventData.Append("`n") }
        [void]$State.EventData.Append($value)
        $State.EventHasData = $true
    }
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
    if ($State.Mode -eq 'events') { Read-AIEventLine $State $Line $Out; return }
    if (-not $trimmed) { return }
    Read-AIObject $State (ConvertFrom-AIJsonText $trimmed $State.JsonOptions) $Out
}

# A failure while reading ends the reading; the pieces read before it are kept.
function Set-AIStreamFault {
    param($State, $ErrorRecord)
    $ex = $ErrorRecord.Exception
    if (Test-AIFault $ex) { $State.Fault = $ex }
    else { $State.Fault = New-AIFault "Réponse illisible de l'IA." ([string]$ex.Message) }
    $State.Done = $true
}

# Feeds characters as they arrive; returns the new pieces of answer, in order.
function Add-AIStreamChars {
    param($State, [string]$Chars)
    $out = New-Object System.Collections.ArrayList
    if ($State.Done -or -not $Chars) { return , $out.ToArray() }
    $State.Read += $Chars.Length
    if ($State.Read -gt $State.ReadLimit) {
        $State.Done = $true
        if ($State.Length -gt 0) { $State.Cut = 'limit' }
        else { $State.Fault = New-AIFault ('La réponse de l''IA est trop longue : plus de ' + $State.ReadLimit + ' caractères lus sans texte utilisable.') }
        return , $out.ToArray()
    }
    $start = 0
    try {
        while (($i = $Chars.IndexOf([char]10, $start)) -ge 0) {
            [void]$State.Pending.Append($Chars, $start, $i - $start)
            $line = $State.Pending.ToString().TrimEnd("`r")
            [void]$State.Pending.Clear()
            $start = $i + 1
            Read-AIStreamLine $State $line $out
            if ($State.Done) { return , $out.ToArray() }
        }
    } catch {
        Set-AIStreamFault $State $_
        return , $out.ToArray()
    }
    if ($start -lt $Chars.Length) { [void]$State.Pending.Append($Chars, $start, $Chars.Length - $start) }
    return , $out.ToArray()
}

# Feeds bytes as they arrive: a character split between two reads is kept for the next.
# Replies are UTF-8 whatever charset the server names.
function Add-AIStreamBytes {
    param($State, [byte[]]$Bytes, [int]$Count)
    $chars = New-Object char[] ($Count + 4)
    $n = $State.Decoder.GetChars($Bytes, 0, $Count, $chars, 0)
    return (Add-AIStreamChars $State (New-Object string($chars, 0, $n)))
}

# The end of the reply: a last line without its line break, a last event without its
# blank line, or the whole document. A parsed whole document is complete by itself.
function Complete-AIStreamState {
    param($State)
    $out = New-Object System.Collections.ArrayList
    try {
        if (-not $State.Done -and $State.Pending.Length -gt 0) {
            $line = $State.Pending.ToString().TrimEnd("`r")
            [void]$State.Pending.Clear()
            Read-AIStreamLine $State $line $out
        }
        if ($State.Mode -eq 'events' -and -not $State.Done -and $State.EventHasData) { Send-AIStreamEvent $State $out }
    } catch {
        # A last line that does not parse was cut in the middle: the reply ended early.
        $server = (Test-AIFault $_.Exception) -and $_.Exception.Data['AIServer'] -eq $true
        if (-not $server -and ($State.Mode -eq 'lines' -or $State.Mode -eq 'events')) { $State.Done = $true }
        else { Set-AIStreamFault $State $_ }
    }
    try {
        if ($State.Mode -eq 'whole' -and -not $State.Done) {
            $text = $State.Whole.ToString()
            [void]$State.Whole.Clear()
            if ($text.Trim()) {
                $object = ConvertFrom-AIJsonText $text $State.JsonOptions
                Read-AIObject $State $object $out
                $State.Finished = $true
            }
        }
    } catch {
        Set-AIStreamFault $State $_
    }
    if (-not $State.Fault -and -not $State.Finished -and -not $State.Cut) { $State.Cut = 'early' }
    $State.Done = $true
    return , $out.ToArray()
}
