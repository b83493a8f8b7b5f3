# Whether an AI is configured, the ready badge and the status reply.

function Test-AIConfigured {
    param($cfg)
    if ($null -eq $cfg) { return $false }
    $provider = [string]$cfg.provider
    if ($provider -eq 'ollama') { return $true }
    if ($provider -eq 'openai' -and (Unprotect-AIKey ([string]$cfg.apiKeyEncrypted))) { return $true }
    return $false
}

function Test-OllamaLocal {
    $client = $null
    try {
        $client = New-Object System.Net.Sockets.TcpClient
        $pending = $client.BeginConnect('127.0.0.1', 11434, $null, $null)
        if (-not $pending.AsyncWaitHandle.WaitOne(300)) { return $false }
        $client.EndConnect($pending)
        return [bool]$client.Connected
    } catch {
        return $false
    } finally {
        # Closing a probe socket that never opened.
        if ($client) { try { $client.Close() } catch { } }
    }
}

# Whether an Ollama server answers on this PC, for the badge and the status reply: the
# probe of Test-OllamaLocal without holding the window, its connection polled by a
# timer for up to 300 ms, and the badge following its answer.
function Start-OllamaProbe {
    $client = $null
    try {
        $client = New-Object System.Net.Sockets.TcpClient
        $pending = $client.BeginConnect('127.0.0.1', 11434, $null, $null)
    } catch {
        if ($client) { Invoke-Cosmetic { $client.Close() } }
        return
    }
    $script:OllamaProbe = @{ Client = $client; Pending = $pending; Until = [DateTime]::UtcNow.AddMilliseconds(300) }
    $timer = New-PollingTimer 25 'Detection Ollama' { Step-OllamaProbe } { Stop-OllamaProbe $false; return $false }
    $timer.Start()
}

# One tick of the probe: true while the connection is still pending.
function Step-OllamaProbe {
    $probe = $script:OllamaProbe
    if ($null -eq $probe) { return $false }
    if (-not $probe.Pending.IsCompleted) {
        if ([DateTime]::UtcNow -lt $probe.Until) { return $true }
        Stop-OllamaProbe $false
        return $false
    }
    $found = $false
    try {
        $probe.Client.EndConnect($probe.Pending)
        $found = [bool]$probe.Client.Connected
    } catch {
        $found = $false
    }
    Stop-OllamaProbe $found
    return $false
}

function Stop-OllamaProbe {
    param([bool]$Found)
    $probe = $script:OllamaProbe
    $script:OllamaProbe = $null
    if ($null -ne $probe) { Invoke-Cosmetic { $probe.Client.Close() } }
    if ($Found -ne [bool]$script:OllamaDetected) {
        $script:OllamaDetected = $Found
        Update-AIBadge
    }
}

function Get-AIStatusText {
    $cfg = Get-AIConfig
    if ([string]$cfg.provider -eq 'ollama') { return 'IA connectée · Ollama local' }
    if ([string]$cfg.provider -eq 'openai' -and (Test-AIConfigured $cfg)) { return 'IA connectée · API' }
    if ($script:OllamaDetected) { return 'IA locale · Ollama détecté' }
    return 'IA locale'
}

function Get-AIBadgeColor {
    if (Test-AIConfigured (Get-AIConfig)) { return Get-AccentBlue }
    if ($script:OllamaDetected) { return '#F59E0B' }
    return '#22C55E'
}

function Update-AIBadge {
    Invoke-BestEffort 'badge IA' {
        $text = Get-AIStatusText
        $color = Get-AIBadgeColor
        $script:MainControls.ReadyText.Text = $text
        $script:MainControls.ReadyDot.Fill = Get-Brush $color
    }
}

function Get-AIStatusReply {
    if (Test-AIConfigured (Get-AIConfig)) {
        return "Je suis en " + (Get-AIStatusText) + " : pose-moi de vraies questions, je réponds avec le modèle branché. Les actions PC restent exécutées par l'app."
    }
    if ($script:OllamaDetected) {
        return "Je suis en IA locale pour l'instant, mais j'ai détecté Ollama sur ce PC ! Ouvre « Réglages IA » dans la barre de gauche, choisis Ollama, Tester, Enregistrer : vraie IA gratuite, tout reste sur ton PC."
    }
    return "Je suis en IA locale : commandes PC + questions simples, gratuit et sans clé. Pour une vraie IA qui répond à tout : « Réglages IA » à gauche → Ollama gratuit sur ton PC, ou clé API d'un fournisseur (payant à l'usage)."
}

function Say-AIStatus { $null = Say (Get-AIStatusReply) }
