# Requests to the two backends: a local Ollama server and OpenAI-compatible chat APIs.

function Get-AIMessageList {
    param([string]$userText, $forTest)
    $list = New-Object System.Collections.ArrayList
    [void]$list.Add([ordered]@{ role = 'system'; content = (Get-AISystemText) })
    if (-not $forTest) {
        $history = @($script:ChatHistory | Where-Object { $null -ne $_ })
        $start = [Math]::Max(0, $history.Count - 8)
        for ($i = $start; $i -lt $history.Count; $i++) {
            [void]$list.Add([ordered]@{ role = [string]$history[$i].role; content = [string]$history[$i].content })
        }
    }
    [void]$list.Add([ordered]@{ role = 'user'; content = $userText })
    return , $list.ToArray()
}

function Get-AIBaseText {
    param($baseUrl)
    $base = ([string]$baseUrl).Trim()
    return $base.TrimEnd('/')
}

function Get-OllamaBaseUrl {
    param($baseUrl)
    $base = Get-AIBaseText $baseUrl
    if (-not $base -or $base -match 'openai') { return (Get-OllamaDefaultUrl) }
    return $base
}

function Get-OpenAIChatUrl {
    param($baseUrl)
    $base = Get-AIBaseText $baseUrl
    if (-not $base) { $base = Get-OpenAIDefaultUrl }
    if ($base -match '/chat/completions$') { return $base }
    return $base + '/chat/completions'
}

# Status code, response body and message of a failed request, from either the
# Windows PowerShell 5.1 client (WebException with a readable Response stream)
# or PowerShell 7 (HttpResponseException, body in ErrorDetails).
function Get-HttpErrorInfo {
    param($err)
    $ex = $null
    $body = ''
    if ($err -is [Management.Automation.ErrorRecord]) {
        $ex = $err.Exception
        if ($err.ErrorDetails -and $err.ErrorDetails.Message) { $body = [string]$err.ErrorDetails.Message }
    } elseif ($err -is [Exception]) {
        $ex = $err
    }
    $message = ''
    if ($ex) { $message = [string]$ex.Message } else { $message = [string]$err }
    $status = 0
    $e = $ex
    while ($e) {
        $prop = $e.PSObject.Properties['Response']
        if ($prop -and $null -ne $prop.Value) {
            $resp = $prop.Value
            try { $status = [int]$resp.StatusCode } catch { }
            if (-not $body -and $resp -is [Net.WebResponse]) {
                try {
                    $stream = $resp.GetResponseStream()
                    if ($stream.CanSeek) { $stream.Position = 0 }
                    $reader = New-Object System.IO.StreamReader($stream, [Text.Encoding]::UTF8)
                    $buffer = New-Object char[] 65536
                    $body = New-Object string($buffer, 0, [Math]::Max(0, $reader.Read($buffer, 0, $buffer.Length)))
                    $reader.Close()
                } catch { }
            }
            break
        }
        $e = $e.InnerException
    }
    if ($status -gt 0 -and $message -notmatch [string]$status) { $message = $message + ' (HTTP ' + $status + ')' }
    [pscustomobject]@{ StatusCode = $status; Body = ([string]$body).Trim(); Message = $message }
}

# Bounds on one reply, whatever the backend sends: characters read from it, characters
# of answer kept (one bubble), characters of an error body read.
$script:AIReadLimit = 4000000
$script:AIReplyLimit = 20000
$script:AIErrorBodyLimit = 65536
# Waits in milliseconds: the model list, then an answer's first byte and every gap
# between two pieces of it.
$script:AITimeouts = @{ Tags = 10000; Ollama = 120000; OpenAI = 60000 }
$script:AITimeoutMessage = "L'opération a expiré."
$script:AICutNote = "`n(Réponse coupée : elle était trop longue.)"

# What one question sends and where, decided before any connection is made.
# Throws the local-mode and missing-key failures.
function New-AIRequestPlan {
    param([string]$userText, $cfg = $null, $forTest = $false)
    if ($null -eq $cfg) { $cfg = Get-AIConfig }
    $provider = [string]$cfg.provider
    $plan = [pscustomobject]@{
        Protocol = ''; Url = ''; TagsUrl = ''; Model = ''; Messages = (Get-AIMessageList $userText $forTest)
        Key = ''; TimeoutMs = 0; TagsTimeoutMs = [int]$script:AITimeouts.Tags
        ReadLimit = [int]$script:AIReadLimit; ReplyLimit = [int]$script:AIReplyLimit; ErrorBodyLimit = [int]$script:AIErrorBodyLimit
        TimeoutMessage = $script:AITimeoutMessage
    }
    if ($provider -eq 'ollama') {
        $base = Get-OllamaBaseUrl $cfg.baseUrl
        $plan.Protocol = 'ollama'
        $plan.Url = $base + '/api/chat'
        $plan.Model = ([string]$cfg.model).Trim()
        if (-not $plan.Model) { $plan.TagsUrl = $base + '/api/tags' }
        $plan.TimeoutMs = [int]$script:AITimeouts.Ollama
    } elseif ($provider -eq 'openai') {
        $key = Unprotect-AIKey ([string]$cfg.apiKeyEncrypted)
        if (-not $key) { throw "Aucune clé API enregistrée. Ouvre Réglages IA et colle ta clé." }
        $plan.Protocol = 'openai'
        $plan.Url = Get-OpenAIChatUrl $cfg.baseUrl
        $plan.Model = ([string]$cfg.model).Trim()
        if (-not $plan.Model) { $plan.Model = 'gpt-4o-mini' }
        $plan.Key = $key
        $plan.TimeoutMs = [int]$script:AITimeouts.OpenAI
    } else {
        throw "Aucune IA connectée n'est activée (mode IA locale)."
    }
    return $plan
}

function Get-AIRequestBody {
    param($Plan)
    if ($Plan.Protocol -eq 'ollama') {
        return [ordered]@{ model = $Plan.Model; messages = $Plan.Messages; stream = $true }
    }
    return [ordered]@{ model = $Plan.Model; messages = $Plan.Messages; temperature = 0.7; stream = $true }
}

# A text cut to its first 220 characters and "…", as every server text the user reads.
function Get-AIShortText {
    param([string]$Text)
    if ($null -eq $Text) { return '' }
    if ($Text.Length -gt 220) { return $Text.Substring(0, 220) + '…' }
    return $Text
}

# ---------------------------------------------------------------- reading a reply
# A reply is read as text in pieces of any size. Ollama streams one JSON object per
# line; an OpenAI-compatible API streams server-sent events ("data: {...}" lines and
# "data: [DONE]"). A backend that does not stream sends one JSON document, possibly
# over several lines: that is kept whole and read at the end.

function New-AIStreamState {
    param([string]$Protocol, [int]$ReadLimit = 4000000, [int]$ReplyLimit = 20000)
    [pscustomobject]@{
        Protocol = $Protocol; Mode = ''; Pending = (New-Object System.Text.StringBuilder)
        Whole = (New-Object System.Text.StringBuilder); Read = 0; Length = 0
        ReadLimit = $ReadLimit; ReplyLimit = $ReplyLimit; Done = $false; Cut = $false
    }
}

function ConvertFrom-AIJsonText {
    param([string]$Text)
    try {
        return (ConvertFrom-Json -InputObject $Text -ErrorAction Stop)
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
                try { $first = ConvertFrom-Json -InputObject $trimmed -ErrorAction Stop } catch { $first = $null }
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
        Add-AIStreamPiece $State (Get-AIObjectText (ConvertFrom-AIJsonText $data)) $Out
        return
    }
    $object = ConvertFrom-AIJsonText $trimmed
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
        if ($text.Trim()) { Add-AIStreamPiece $State (Get-AIObjectText (ConvertFrom-AIJsonText $text)) $out }
    }
    $State.Done = $true
    return , $out.ToArray()
}

# ---------------------------------------------------------------- the request
# Everything below also runs on a background thread: it reports into $Sink (a
# thread-safe queue) and reads $Control.Stop, and touches nothing of the interface.

# The exception that says what went wrong, without the task and call wrappers.
function Get-AIInnerException {
    param($ErrorObject)
    $ex = $ErrorObject
    if ($ex -is [System.Management.Automation.ErrorRecord]) { $ex = $ex.Exception }
    while ($ex -and $ex.InnerException -and (($ex -is [System.Management.Automation.MethodInvocationException]) -or ($ex -is [AggregateException]) -or ($ex.GetType() -eq [System.Management.Automation.RuntimeException]))) {
        $ex = $ex.InnerException
    }
    return $ex
}

# Waits for a task while watching the stop flag; 'done', 'stop' or 'timeout'.
function Wait-AITask {
    param($Task, [int]$TimeoutMs, $Control)
    $deadline = [DateTime]::UtcNow.AddMilliseconds($TimeoutMs)
    while ([Threading.Tasks.Task]::WaitAny([Threading.Tasks.Task[]]@($Task), 50) -lt 0) {
        if ($Control -and $Control.Stop) { return 'stop' }
        if ([DateTime]::UtcNow -ge $deadline) { return 'timeout' }
    }
    if ($Control -and $Control.Stop) { return 'stop' }
    return 'done'
}

function Read-AIErrorBody {
    param($Response, [int]$Limit)
    try {
        $reader = New-Object System.IO.StreamReader($Response.GetResponseStream(), [Text.Encoding]::UTF8)
        $buffer = New-Object char[] ([Math]::Min($Limit, 65536))
        $sb = New-Object System.Text.StringBuilder
        while ($sb.Length -lt $Limit) {
            $n = $reader.Read($buffer, 0, [Math]::Min($buffer.Length, $Limit - $sb.Length))
            if ($n -le 0) { break }
            [void]$sb.Append($buffer, 0, $n)
        }
        $reader.Close()
        return $sb.ToString().Trim()
    } catch {
        return ''
    }
}

# A failure report: the client's message, the status and the error body, key hidden.
function New-AIFailureEvent {
    param($ErrorObject, [string]$Secret, [int]$BodyLimit)
    $ex = Get-AIInnerException $ErrorObject
    $message = ''
    if ($ex) { $message = [string]$ex.Message } else { $message = [string]$ErrorObject }
    $status = 0
    $body = ''
    if ($ex -is [Net.WebException] -and $null -ne $ex.Response) {
        try { $status = [int]$ex.Response.StatusCode } catch { }
        $body = Read-AIErrorBody $ex.Response $BodyLimit
        try { $ex.Response.Close() } catch { }
    }
    if ($status -gt 0 -and $message -notmatch [string]$status) { $message = $message + ' (HTTP ' + $status + ')' }
    if ($Secret) {
        $message = $message.Replace($Secret, '***')
        $body = $body.Replace($Secret, '***')
    }
    return @{ kind = 'fail'; message = $message; body = $body; status = $status }
}

# One HTTP exchange up to the response headers. Stop aborts the request: the peer
# sees its connection closed.
function Open-AIHttpResponse {
    param([string]$Url, [string]$Method, $Body, [string]$Key, [int]$TimeoutMs, $Control, [string]$TimeoutMessage)
    $request = [Net.HttpWebRequest]::Create($Url)
    $request.Method = $Method
    $request.Timeout = $TimeoutMs
    $request.ReadWriteTimeout = $TimeoutMs
    $request.KeepAlive = $false
    # The key header must not follow a redirect to another address.
    if ($Key) {
        $request.AllowAutoRedirect = $false
        $request.Headers.Add('Authorization', 'Bearer ' + $Key)
    }
    $Control.Request = $request
    if ($null -ne $Body) {
        $json = ConvertTo-Json -InputObject $Body -Depth 8 -Compress
        $bytes = [Text.Encoding]::UTF8.GetBytes($json)
        $request.ContentType = 'application/json; charset=utf-8'
        $request.ContentLength = $bytes.Length
        $stream = $request.GetRequestStream()
        try { $stream.Write($bytes, 0, $bytes.Length) } finally { $stream.Close() }
    }
    $pending = $request.GetResponseAsync()
    $outcome = Wait-AITask $pending $TimeoutMs $Control
    if ($outcome -ne 'done') {
        try { $request.Abort() } catch { }
        if ($outcome -eq 'stop') { return $null }
        throw (New-Object Net.WebException($TimeoutMessage, [Net.WebExceptionStatus]::Timeout))
    }
    if ($pending.IsFaulted) { throw (Get-AIInnerException $pending.Exception) }
    $response = $pending.Result
    $code = [int]$response.StatusCode
    if ($code -ge 300) {
        $response.Close()
        throw ("Réponse inattendue du serveur (HTTP " + $code + ").")
    }
    return $response
}

# The models the server lists; the first one's name.
function Get-AIFirstModel {
    param($Plan, $Control)
    $response = Open-AIHttpResponse -Url $Plan.TagsUrl -Method 'GET' -TimeoutMs $Plan.TagsTimeoutMs -Control $Control -TimeoutMessage $Plan.TimeoutMessage
    if ($null -eq $response) { return $null }
    try {
        $reader = New-Object System.IO.StreamReader($response.GetResponseStream(), [Text.Encoding]::UTF8)
        $buffer = New-Object char[] 65536
        $sb = New-Object System.Text.StringBuilder
        while ($true) {
            $n = $reader.Read($buffer, 0, $buffer.Length)
            if ($n -le 0) { break }
            [void]$sb.Append($buffer, 0, $n)
            if ($sb.Length -gt $Plan.ReadLimit) { throw "La liste des modèles d'Ollama est trop longue." }
        }
    } finally {
        $response.Close()
    }
    $tags = $null
    if ($sb.ToString().Trim()) { $tags = ConvertFrom-AIJsonText $sb.ToString() }
    $models = @(Get-AIMember $tags 'models' | Where-Object { $null -ne $_ })
    if ($models.Count -eq 0) { throw "Ollama tourne mais aucun modèle n'est installé. Installe-en un, par exemple : ollama pull llama3.1" }
    return [string](Get-AIMember $models[0] 'name')
}

# Runs one planned question to its end and reports into $Sink, in order:
# {kind='text'; text} for each new piece of the answer, then one of
# {kind='end'; cut; stopped} or {kind='fail'; message; body; status}.
function Invoke-AIStreamRequest {
    param($Plan, $Sink, $Control)
    $response = $null
    try {
        try { [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12 } catch { }
        if ($Plan.TagsUrl -and -not $Plan.Model) {
            $Plan.Model = Get-AIFirstModel $Plan $Control
            if ($Control.Stop) { $Sink.Enqueue(@{ kind = 'end'; cut = $false; stopped = $true }); return }
        }
        $response = Open-AIHttpResponse -Url $Plan.Url -Method 'POST' -Body (Get-AIRequestBody $Plan) -Key $Plan.Key `
            -TimeoutMs $Plan.TimeoutMs -Control $Control -TimeoutMessage $Plan.TimeoutMessage
        if ($null -eq $response) { $Sink.Enqueue(@{ kind = 'end'; cut = $false; stopped = $true }); return }
        $state = New-AIStreamState $Plan.Protocol $Plan.ReadLimit $Plan.ReplyLimit
        $stream = $response.GetResponseStream()
        # Replies are UTF-8 whatever charset the server names.
        $decoder = [Text.Encoding]::UTF8.GetDecoder()
        $bytes = New-Object byte[] 16384
        $chars = New-Object char[] 16385
        $stopped = $false
        while (-not $state.Done) {
            $read = $stream.ReadAsync($bytes, 0, $bytes.Length)
            $outcome = Wait-AITask $read $Plan.TimeoutMs $Control
            if ($outcome -eq 'stop') { $stopped = $true; break }
            if ($outcome -eq 'timeout') { throw (New-Object Net.WebException($Plan.TimeoutMessage, [Net.WebExceptionStatus]::Timeout)) }
            if ($read.IsFaulted) { throw (Get-AIInnerException $read.Exception) }
            $n = $read.Result
            if ($n -le 0) { break }
            $count = $decoder.GetChars($bytes, 0, $n, $chars, 0)
            foreach ($piece in (Add-AIStreamChars $state (New-Object string($chars, 0, $count)))) {
                $Sink.Enqueue(@{ kind = 'text'; text = $piece })
            }
        }
        if (-not $stopped) {
            foreach ($piece in (Complete-AIStreamState $state)) { $Sink.Enqueue(@{ kind = 'text'; text = $piece }) }
        }
        $Sink.Enqueue(@{ kind = 'end'; cut = [bool]$state.Cut; stopped = $stopped })
    } catch {
        if ($Control.Stop) {
            $Sink.Enqueue(@{ kind = 'end'; cut = $false; stopped = $true })
        } else {
            $Sink.Enqueue((New-AIFailureEvent $_ $Plan.Key $Plan.ErrorBodyLimit))
        }
    } finally {
        # Abort, not Close: a reply still coming must not be read to its end first.
        if ($Control.Request) { try { $Control.Request.Abort() } catch { } }
        if ($response) { try { $response.Close() } catch { } }
    }
}

# The error record a failed request raises: the message, and the body as its detail.
function New-AIErrorRecord {
    param([string]$Message, [string]$Body)
    $record = New-Object System.Management.Automation.ErrorRecord((New-Object System.Exception($Message)), 'AIChatFailed', 'NotSpecified', $null)
    if ($Body) { $record.ErrorDetails = New-Object System.Management.Automation.ErrorDetails($Body) }
    return $record
}

# The answer of a finished request from what it reported: the trimmed text, or a
# raised record. A stopped request gives what had arrived.
function Get-AIReportedAnswer {
    param([object[]]$Events)
    $sb = New-Object System.Text.StringBuilder
    $cut = $false
    foreach ($report in $Events) {
        if ($report.kind -eq 'text') { [void]$sb.Append([string]$report.text) }
        if ($report.kind -eq 'end' -and $report.cut) { $cut = $true }
        if ($report.kind -eq 'fail') { throw (New-AIErrorRecord $report.message $report.body) }
    }
    $text = $sb.ToString().Trim()
    if (-not $text) { throw "L'IA a répondu vide. Réessaie." }
    if ($cut) { $text = $text + $script:AICutNote }
    return $text
}

# One question, answered on this thread (the AI settings window's test and hosts
# without a window).
function Invoke-AIChat {
    param([string]$userText, $cfg = $null, $forTest = $false)
    $plan = New-AIRequestPlan $userText $cfg $forTest
    $sink = New-Object 'System.Collections.Concurrent.ConcurrentQueue[object]'
    $control = [hashtable]::Synchronized(@{ Stop = $false; Request = $null })
    Invoke-AIStreamRequest $plan $sink $control
    return (Get-AIReportedAnswer $sink.ToArray())
}

function Get-AIErrorText {
    param($err)
    $info = Get-HttpErrorInfo $err
    $msg = $info.Message
    $detail = $info.Body
    if ($detail) {
        if ($detail.Length -gt 220) { $detail = $detail.Substring(0, 220) + '…' }
        $msg = $msg + ' — ' + $detail
    }
    # Whole numbers only: a port such as 40107 in a refused connection is no 401.
    if ($msg -match '\b(401|403)\b|invalid.*key|incorrect.*key') {
        $msg = $msg + "`nVérifie ta clé API dans Réglages IA (et que ton compte fournisseur a du crédit)."
    }
    if ($msg -match 'connexion|connect|refused|Impossible de se connecter') {
        $msg = $msg + "`nSi c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve)."
    }
    return $msg
}
