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
                    $body = $reader.ReadToEnd()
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

# One JSON request; the reply is decoded as UTF-8 whatever charset the server
# names (5.1 would otherwise read a charset-less reply as Latin-1).
function Invoke-AIJsonRequest {
    param([string]$Uri, [string]$Method = 'GET', $Body = $null, [int]$TimeoutSec = 60, $Headers = $null, [switch]$NoRedirect)
    # The progress display slows Windows PowerShell's client down for nothing.
    $ProgressPreference = 'SilentlyContinue'
    $params = @{ Uri = $Uri; Method = $Method; TimeoutSec = $TimeoutSec; UseBasicParsing = $true; ErrorAction = 'Stop' }
    if ($null -ne $Body) {
        $json = ConvertTo-Json -InputObject $Body -Depth 8 -Compress
        $params.Body = [Text.Encoding]::UTF8.GetBytes($json)
        $params.ContentType = 'application/json; charset=utf-8'
    }
    if ($Headers) { $params.Headers = $Headers }
    # The key header must not follow a redirect to another address.
    if ($NoRedirect) { $params.MaximumRedirection = 0 }
    $resp = Invoke-WebRequest @params
    $code = [int]$resp.StatusCode
    if ($code -ge 300) { throw ("Réponse inattendue du serveur (HTTP " + $code + ").") }
    $text = [Text.Encoding]::UTF8.GetString($resp.RawContentStream.ToArray())
    if (-not $text.Trim()) { return $null }
    return (ConvertFrom-Json -InputObject $text -ErrorAction Stop)
}

function Invoke-AIChat {
    param([string]$userText, $cfg = $null, $forTest = $false)
    if ($null -eq $cfg) { $cfg = Get-AIConfig }
    try { [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12 } catch { }
    $messages = Get-AIMessageList $userText $forTest
    $provider = [string]$cfg.provider
    $key = ''
    $answer = $null
    try {
        if ($provider -eq 'ollama') {
            $base = Get-OllamaBaseUrl $cfg.baseUrl
            $model = ([string]$cfg.model).Trim()
            if (-not $model) {
                $tags = Invoke-AIJsonRequest -Uri ($base + '/api/tags') -Method GET -TimeoutSec 10
                $models = @()
                if ($tags -and $tags.PSObject.Properties['models']) { $models = @($tags.models | Where-Object { $null -ne $_ }) }
                if ($models.Count -eq 0) { throw "Ollama tourne mais aucun modèle n'est installé. Installe-en un, par exemple : ollama pull llama3.1" }
                $model = [string]$models[0].name
            }
            $body = [ordered]@{ model = $model; messages = $messages; stream = $false }
            $reply = Invoke-AIJsonRequest -Uri ($base + '/api/chat') -Method POST -Body $body -TimeoutSec 120
            if ($reply -and $reply.message) { $answer = $reply.message.content }
        } elseif ($provider -eq 'openai') {
            $key = Unprotect-AIKey ([string]$cfg.apiKeyEncrypted)
            if (-not $key) { throw "Aucune clé API enregistrée. Ouvre Réglages IA et colle ta clé." }
            $url = Get-OpenAIChatUrl $cfg.baseUrl
            $model = ([string]$cfg.model).Trim()
            if (-not $model) { $model = 'gpt-4o-mini' }
            $body = [ordered]@{ model = $model; messages = $messages; temperature = 0.7 }
            $reply = Invoke-AIJsonRequest -Uri $url -Method POST -Body $body -TimeoutSec 60 -Headers @{ Authorization = ('Bearer ' + $key) } -NoRedirect
            if ($reply -and $reply.choices) {
                $first = @($reply.choices)[0]
                if ($first -and $first.message) { $answer = $first.message.content }
            }
        } else {
            throw "Aucune IA connectée n'est activée (mode IA locale)."
        }
    } catch {
        $info = Get-HttpErrorInfo $_
        $message = $info.Message
        $detail = $info.Body
        if ($key) {
            $message = $message.Replace($key, '***')
            $detail = $detail.Replace($key, '***')
        }
        $record = New-Object System.Management.Automation.ErrorRecord((New-Object System.Exception($message)), 'AIChatFailed', 'NotSpecified', $null)
        if ($detail) { $record.ErrorDetails = New-Object System.Management.Automation.ErrorDetails($detail) }
        throw $record
    }
    $text = ''
    if ($null -ne $answer) { $text = ([string]$answer).Trim() }
    if (-not $text) { throw "L'IA a répondu vide. Réessaie." }
    return $text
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
