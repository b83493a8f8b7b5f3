# The HTTP request of one question, run on a background thread: every function here is
# sent to the request's runspace (Get-BackgroundFunctions), where the app's log and
# Invoke-BestEffort do not exist. It reports into $Sink (a thread-safe queue), reads
# $Control.Stop, and touches nothing of the interface.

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

# The forms in which a server may echo the key: as typed, JSON-escaped (any character
# as \uXXXX, hex in either case) and URL-encoded, in any mix. Whole finds them all; Tail
# finds one that has begun at the very end of a text still growing. Null without a key.
function New-AIKeyMask {
    param([string]$Secret)
    if (-not $Secret) { return $null }
    $full = New-Object System.Collections.ArrayList
    $partial = New-Object System.Collections.ArrayList
    $longest = 0
    foreach ($ch in $Secret.ToCharArray()) {
        $code = [int]$ch
        $forms = New-Object System.Collections.ArrayList
        [void]$forms.Add([string]$ch)
        [void]$forms.Add('\u' + $code.ToString('x4'))
        if ($ch -eq '/') { [void]$forms.Add('\/') }
        if (-not [char]::IsSurrogate($ch)) {
            [void]$forms.Add((@([Text.Encoding]::UTF8.GetBytes([string]$ch) | ForEach-Object { '%' + $_.ToString('x2') }) -join ''))
        }
        $starts = New-Object System.Collections.ArrayList
        $size = 0
        foreach ($form in $forms) {
            $size = [Math]::Max($size, $form.Length)
            for ($n = 1; $n -lt $form.Length; $n++) { [void]$starts.Add([regex]::Escape($form.Substring(0, $n))) }
        }
        $longest += $size
        [void]$full.Add('(?:' + (@($forms | ForEach-Object { [regex]::Escape($_) }) -join '|') + ')')
        if ($starts.Count) { [void]$partial.Add('(?:' + ($starts -join '|') + ')') } else { [void]$partial.Add('(?!)') }
    }
    # From the last character back: what is left of the text is a proper start of the rest.
    $tail = $partial[$full.Count - 1]
    for ($i = $full.Count - 2; $i -ge 0; $i--) { $tail = '(?:' + $full[$i] + '(?:' + $tail + ')?|' + $partial[$i] + ')' }
    $options = [Text.RegularExpressions.RegexOptions]'IgnoreCase, CultureInvariant'
    return [pscustomobject]@{
        Whole = (New-Object regex(($full -join ''), $options))
        Tail = (New-Object regex(($tail + '\z'), $options))
        Longest = $longest
    }
}

function Hide-AIKey {
    param([string]$Text, $Mask)
    if ($null -eq $Mask -or -not $Text) { return $Text }
    return $Mask.Whole.Replace($Text, '***')
}

# Where the start of a key may be coming at the end of a text, or its length.
function Get-AIKeyTailStart {
    param([string]$Text, $Mask)
    if ($null -eq $Mask -or -not $Text) { return $Text.Length }
    $found = $Mask.Tail.Match($Text, [Math]::Max(0, $Text.Length - $Mask.Longest))
    if ($found.Success) { return $found.Index }
    return $Text.Length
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
        # A response without a readable status leaves it at 0: the message still says what failed.
        try { $status = [int]$ex.Response.StatusCode } catch { }
        $body = Read-AIErrorBody $ex.Response $BodyLimit
        # Releasing a response already gone.
        try { $ex.Response.Close() } catch { }
    }
    if ($status -gt 0 -and $message -notmatch [string]$status) { $message = $message + ' (HTTP ' + $status + ')' }
    $mask = New-AIKeyMask $Secret
    $message = Hide-AIKey $message $mask
    $body = Hide-AIKey $body $mask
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
        # Aborting a request that has just ended on its own.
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
    if ($sb.ToString().Trim()) { $tags = ConvertFrom-AIJsonText $sb.ToString() (Get-AIJsonOptions) }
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
        # A runtime that refuses the setting keeps its own protocols, which the request then uses.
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
        # Abort, not Close: a reply still coming must not be read to its end first. Either
        # may find the request or the response already gone.
        if ($Control.Request) { try { $Control.Request.Abort() } catch { } }
        if ($response) { try { $response.Close() } catch { } }
    }
}
