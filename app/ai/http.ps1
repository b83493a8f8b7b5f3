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
        Longest = $longest; Length = $Secret.Length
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

# What the status of an error response means, in French.
function Get-AIHttpStatusText {
    param([int]$Status)
    $meaning = @{ 400 = 'demande refusée'; 401 = 'clé API refusée ou absente'; 403 = 'accès interdit'
        404 = 'adresse ou modèle introuvable'; 405 = "méthode refusée, vérifie l'URL de base"; 408 = 'délai dépassé'
        413 = 'demande trop longue'; 429 = 'trop de demandes, ou crédit épuisé'; 500 = 'erreur interne du serveur'
        502 = 'serveur indisponible ou surchargé'; 503 = 'serveur indisponible ou surchargé'; 504 = 'serveur indisponible ou surchargé' }
    if ($meaning.ContainsKey($Status)) { return ('Le serveur a répondu par une erreur (HTTP ' + $Status + ' : ' + $meaning[$Status] + ').') }
    return ('Le serveur a répondu par une erreur (HTTP ' + $Status + ').')
}

# What an error response's body says: the message of a JSON error, a web page's
# title, or the text itself; compressed or binary data is not quoted.
function Get-AIErrorDetail {
    param([string]$Body)
    $text = ([string]$Body).Trim()
    if (-not $text) { return '' }
    if ($text.StartsWith('{')) {
        $object = $null
        $options = Get-AIJsonOptions
        try { $object = ConvertFrom-Json -InputObject $text -ErrorAction Stop @options } catch { $object = $null }
        foreach ($value in @((Get-AIMember (Get-AIMember $object 'error') 'message'), (Get-AIMember $object 'error'), (Get-AIMember $object 'message'), (Get-AIMember $object 'detail'))) {
            if ($value -is [string] -and $value.Trim()) { return $value.Trim() }
        }
    }
    $kind = Get-AIUnreadableText $text
    if ($kind -match 'page web') {
        $title = [regex]::Match($text, '(?is)<title[^>]*>(.*?)</title>')
        if ($title.Success -and $title.Groups[1].Value.Trim()) { return ('page web « ' + [regex]::Replace($title.Groups[1].Value.Trim(), '\s+', ' ') + ' »') }
        return 'page web'
    }
    if ($kind -match 'compressées|binaires') { return 'données illisibles' }
    return $text
}

# What went wrong, in French, from the exception itself (its type, its socket error,
# its web status), never from its English words.
function Get-AIFailureMessage {
    param($Exception, [int]$Status, [string]$TimeoutMessage)
    if (Test-AIFault $Exception) { return [string]$Exception.Message }
    if ($Status -gt 0) { return (Get-AIHttpStatusText $Status) }
    $refused = 'Impossible de joindre le serveur (connexion refusée).'
    $unknown = 'Impossible de joindre le serveur (adresse introuvable).'
    $silent = 'Impossible de joindre le serveur (il ne répond pas).'
    $noNetwork = 'Impossible de joindre le serveur (réseau injoignable).'
    $closed = 'Le serveur a fermé la connexion avant la fin de la réponse.'
    $secure = 'Connexion sécurisée impossible : le certificat ou le chiffrement du serveur est refusé.'
    $chain = New-Object System.Collections.ArrayList
    for ($e = $Exception; $null -ne $e; $e = $e.InnerException) { [void]$chain.Add($e) }
    foreach ($e in $chain) {
        if ($e -isnot [Net.Sockets.SocketException]) { continue }
        switch ([string]$e.SocketErrorCode) {
            'ConnectionRefused' { return $refused }
            'HostNotFound' { return $unknown }
            'NoData' { return $unknown }
            'TryAgain' { return $unknown }
            'TimedOut' { return $silent }
            'HostUnreachable' { return $noNetwork }
            'NetworkUnreachable' { return $noNetwork }
            'NetworkDown' { return $noNetwork }
            'ConnectionReset' { return $closed }
            'ConnectionAborted' { return $closed }
            'Shutdown' { return $closed }
        }
    }
    foreach ($e in $chain) {
        if ($e -isnot [Net.WebException]) { continue }
        switch ([string]$e.Status) {
            'Timeout' { return $TimeoutMessage }
            'NameResolutionFailure' { return $unknown }
            'ProxyNameResolutionFailure' { return $unknown }
            'TrustFailure' { return $secure }
            'SecureChannelFailure' { return $secure }
            'ReceiveFailure' { return $closed }
            'ConnectionClosed' { return $closed }
            'KeepAliveFailure' { return $closed }
            'ConnectFailure' { return 'Impossible de joindre le serveur.' }
        }
    }
    foreach ($e in $chain) { if ($e -is [Security.Authentication.AuthenticationException]) { return $secure } }
    foreach ($e in $chain) { if ($e -is [IO.IOException]) { return $closed } }
    foreach ($e in $chain) { if ($e -is [UriFormatException] -or $e -is [NotSupportedException]) { return 'URL de base invalide : elle doit commencer par http:// ou https://' } }
    foreach ($e in $chain) { if ($e -is [Net.WebException] -or $e.GetType().FullName -eq 'System.Net.Http.HttpRequestException') { return 'Impossible de joindre le serveur.' } }
    return "Erreur inattendue pendant la demande à l'IA."
}

# A failure report: the French message, the status, what the error body says and the
# client's own words for the log, key hidden in all.
function New-AIFailureEvent {
    param($ErrorObject, [string]$Secret, [int]$BodyLimit, [string]$TimeoutMessage = "L'opération a expiré.")
    $ex = Get-AIInnerException $ErrorObject
    if ($ex -isnot [Exception]) { $ex = New-Object System.Exception([string]$ErrorObject) }
    $status = 0
    $body = ''
    $web = $null
    for ($e = $ex; $null -ne $e; $e = $e.InnerException) { if ($e -is [Net.WebException] -and $null -ne $e.Response) { $web = $e; break } }
    if ($web) {
        # A response without a readable status leaves it at 0: the message still says what failed.
        try { $status = [int]$web.Response.StatusCode } catch { }
        $body = Read-AIErrorBody $web.Response $BodyLimit
        # Releasing a response already gone.
        try { $web.Response.Close() } catch { }
    }
    $message = Get-AIFailureMessage $ex $status $TimeoutMessage
    if (Test-AIFault $ex) { $log = [string]$ex.Data['AILog'] } else {
        $words = New-Object System.Collections.ArrayList
        for ($e = $ex; $null -ne $e; $e = $e.InnerException) { [void]$words.Add($e.GetType().Name + ': ' + $e.Message) }
        $log = $words -join ' / '
    }
    $mask = New-AIKeyMask $Secret
    return @{ kind = 'fail'; message = (Hide-AIKey $message $mask); body = (Hide-AIKey (Get-AIErrorDetail (Hide-AIKey $body $mask)) $mask)
        status = $status; log = (Hide-AIKey $log $mask) }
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
        throw (New-AIFault ("Réponse inattendue du serveur (HTTP " + $code + ")."))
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
            if ($sb.Length -gt $Plan.ReadLimit) { throw (New-AIFault "La liste des modèles d'Ollama est trop longue.") }
        }
    } finally {
        $response.Close()
    }
    $tags = $null
    if ($sb.ToString().Trim()) { $tags = ConvertFrom-AIJsonText $sb.ToString() (Get-AIJsonOptions) }
    $models = @(Get-AIMember $tags 'models' | Where-Object { $null -ne $_ })
    if ($models.Count -eq 0) { throw (New-AIFault "Ollama tourne mais aucun modèle n'est installé. Installe-en un, par exemple : ollama pull llama3.1") }
    return [string](Get-AIMember $models[0] 'name')
}

# Runs one planned question to its end and reports into $Sink, in order:
# {kind='text'; text} for each new piece of the answer, then one of
# {kind='end'; cut; stopped} (cut: '' for a whole answer, else why it is not) or
# {kind='fail'; message; body; status; log}, after every piece read before the failure.
function Invoke-AIStreamRequest {
    param($Plan, $Sink, $Control)
    $response = $null
    try {
        # A runtime that refuses the setting keeps its own protocols, which the request then uses.
        try { [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12 } catch { }
        if ($Plan.TagsUrl -and -not $Plan.Model) {
            $Plan.Model = Get-AIFirstModel $Plan $Control
            if ($Control.Stop) { $Sink.Enqueue(@{ kind = 'end'; cut = ''; stopped = $true }); return }
        }
        $response = Open-AIHttpResponse -Url $Plan.Url -Method 'POST' -Body (Get-AIRequestBody $Plan) -Key $Plan.Key `
            -TimeoutMs $Plan.TimeoutMs -Control $Control -TimeoutMessage $Plan.TimeoutMessage
        if ($null -eq $response) { $Sink.Enqueue(@{ kind = 'end'; cut = ''; stopped = $true }); return }
        $state = New-AIStreamState $Plan.Protocol $Plan.ReadLimit $Plan.ReplyLimit
        $stream = $response.GetResponseStream()
        $bytes = New-Object byte[] 16384
        $stopped = $false
        while (-not $state.Done) {
            $read = $stream.ReadAsync($bytes, 0, $bytes.Length)
            $outcome = Wait-AITask $read $Plan.TimeoutMs $Control
            if ($outcome -eq 'stop') { $stopped = $true; break }
            if ($outcome -eq 'timeout') { throw (New-Object Net.WebException($Plan.TimeoutMessage, [Net.WebExceptionStatus]::Timeout)) }
            if ($read.IsFaulted) { throw (Get-AIInnerException $read.Exception) }
            $n = $read.Result
            if ($n -le 0) { break }
            foreach ($piece in (Add-AIStreamBytes $state $bytes $n)) {
                $Sink.Enqueue(@{ kind = 'text'; text = $piece })
            }
        }
        if ($stopped) { $Sink.Enqueue(@{ kind = 'end'; cut = ''; stopped = $true }); return }
        foreach ($piece in (Complete-AIStreamState $state)) { $Sink.Enqueue(@{ kind = 'text'; text = $piece }) }
        if ($state.Fault) { throw $state.Fault }
        if ($state.Cut -eq 'early' -and $state.Length -eq 0) { throw (New-AIFault 'Le serveur a fermé la connexion avant la fin de la réponse.') }
        $Sink.Enqueue(@{ kind = 'end'; cut = [string]$state.Cut; stopped = $false })
    } catch {
        if ($Control.Stop) {
            $Sink.Enqueue(@{ kind = 'end'; cut = ''; stopped = $true })
        } else {
            $Sink.Enqueue((New-AIFailureEvent $_ $Plan.Key $Plan.ErrorBodyLimit $Plan.TimeoutMessage))
        }
    } finally {
        # Abort, not Close: a reply still coming must not be read to its end first. Either
        # may find the request or the response already gone.
        if ($Control.Request) { try { $Control.Request.Abort() } catch { } }
        if ($response) { try { $response.Close() } catch { } }
    }
}
