# What one question to the AI sends and where: the messages, the address of either
# backend (a local Ollama server or an OpenAI-compatible chat API) and the request body.

# The system text, the last eight entries of the conversation and the question; the
# Tester button's question goes without the conversation.
function Get-AIMessageList {
    param([string]$userText, [bool]$FromTester)
    $list = New-Object System.Collections.ArrayList
    [void]$list.Add([ordered]@{ role = 'system'; content = (Get-AISystemText) })
    if (-not $FromTester) {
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

# Whether an address names this very PC: plain HTTP to it never leaves the machine.
function Test-AILocalHost {
    param([Uri]$Uri)
    $name = $Uri.Host.Trim('[', ']')
    if ($name -eq 'localhost') { return $true }
    $ip = $null
    if ([Net.IPAddress]::TryParse($name, [ref]$ip)) { return [Net.IPAddress]::IsLoopback($ip) }
    return $false
}

# Why a request may not go to this address, or ''. Only http(s): another scheme would
# let the client write the body to a file or an FTP server. A key goes in clear only
# to this PC.
function Get-AIAddressProblem {
    param([string]$Url, [bool]$WithKey)
    $uri = $null
    if (-not [Uri]::TryCreate($Url, [UriKind]::Absolute, [ref]$uri)) { return $script:AIBadUrlText }
    if ($uri.Scheme -ne 'http' -and $uri.Scheme -ne 'https') { return $script:AIBadUrlText }
    if ($WithKey -and $uri.Scheme -eq 'http' -and -not (Test-AILocalHost $uri)) { return $script:AIPlainKeyText }
    return ''
}

# What one question sends and where, decided before any connection is made.
# Throws the local-mode and missing-key failures.
function New-AIRequestPlan {
    param([string]$userText, $cfg = $null, [bool]$FromTester = $false)
    if ($null -eq $cfg) { $cfg = Get-AIConfig }
    $provider = [string]$cfg.provider
    $plan = [pscustomobject]@{
        Protocol = ''; Url = ''; TagsUrl = ''; Model = ''; Messages = (Get-AIMessageList $userText $FromTester)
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
    # Also for a configuration saved before keys over plain HTTP were refused.
    $problem = Get-AIAddressProblem $plan.Url ([bool]$plan.Key)
    if ($problem) { throw $problem }
    return $plan
}

function Get-AIRequestBody {
    param($Plan)
    if ($Plan.Protocol -eq 'ollama') {
        return [ordered]@{ model = $Plan.Model; messages = $Plan.Messages; stream = $true }
    }
    return [ordered]@{ model = $Plan.Model; messages = $Plan.Messages; temperature = 0.7; stream = $true }
}
