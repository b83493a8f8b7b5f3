# AI replies: the configuration store, the protected key, the two HTTP backends
# (a local Ollama server and OpenAI-compatible chat APIs), the ready badge and
# the AI settings window. Only definitions here; nothing runs at load time.

$script:AIConfigCache = $null
$script:OllamaDetected = $false
$script:AIClearKey = $false

function Get-OpenAIDefaultUrl { 'https://api.openai.com/v1' }
function Get-OllamaDefaultUrl { 'http://localhost:11434' }

function Get-AISystemText {
    "Tu es Norvane, l'assistant personnel de l'utilisateur sur son PC Windows. " +
    "Réponds en français, de façon claire, courte et utile. " +
    "Tu réponds aux questions et tu discutes. Les actions sur le PC (ranger, ouvrir, éteindre...) " +
    "sont exécutées par l'app quand l'utilisateur tape la commande exacte, par exemple " +
    "« range mes téléchargements », « ouvre youtube », « éteins le pc » : si on te demande une action, " +
    "indique cette commande exacte au lieu de prétendre l'avoir faite. " +
    "Ne prétends jamais avoir accès à ce que tu n'as pas (écran, fichiers, internet en direct)."
}

# ---------------------------------------------------------------- store

function New-AIConfigRecord {
    param([string]$provider = 'local', [string]$baseUrl = (Get-OpenAIDefaultUrl), [string]$model = '', [string]$apiKeyEncrypted = '')
    [pscustomobject][ordered]@{
        provider        = $provider
        baseUrl         = $baseUrl
        model           = $model
        apiKeyEncrypted = $apiKeyEncrypted
    }
}

function Get-AIConfigPath { Join-Path ([string]$script:JournalDir) 'ia-config.json' }

# The file's one JSON object, or nothing when there is no file; throws when it holds
# anything else. The messages never quote the file: it may hold the protected key.
function Read-AIConfigObject {
    param([string]$Path)
    if (-not [IO.File]::Exists($Path)) { return $null }
    $text = [IO.File]::ReadAllText($Path, [Text.Encoding]::UTF8)
    if ([string]::IsNullOrWhiteSpace($text)) { throw 'fichier vide' }
    # Checked on the text: pwsh unrolls a top-level array, Windows PowerShell does not.
    if (-not $text.TrimStart().StartsWith('{', [StringComparison]::Ordinal)) { throw 'pas un objet JSON' }
    try {
        $data = ConvertFrom-Json -InputObject $text -ErrorAction Stop
    } catch {
        throw 'JSON invalide'
    }
    if (-not ($data -is [Management.Automation.PSCustomObject])) { throw 'pas un objet JSON' }
    return $data
}

function Get-AIConfig {
    if ($null -ne $script:AIConfigCache) { return $script:AIConfigCache }
    $cfg = New-AIConfigRecord
    try {
        $data = Read-AIConfigObject (Get-AIConfigPath)
        if ($null -ne $data) {
            $p = $data.PSObject.Properties
            if ($p['provider'] -and [string]$p['provider'].Value) { $cfg.provider = [string]$p['provider'].Value }
            if ($p['baseUrl'] -and [string]$p['baseUrl'].Value) { $cfg.baseUrl = [string]$p['baseUrl'].Value }
            if ($p['model'] -and $null -ne $p['model'].Value) { $cfg.model = [string]$p['model'].Value }
            if ($p['apiKeyEncrypted'] -and [string]$p['apiKeyEncrypted'].Value) { $cfg.apiKeyEncrypted = [string]$p['apiKeyEncrypted'].Value }
        }
    } catch {
        $cfg = New-AIConfigRecord
        Write-NorvaneLog ("Config IA illisible, retour IA locale : " + $_.Exception.Message)
    }
    $script:AIConfigCache = $cfg
    return $cfg
}

function Save-AIConfig {
    param($cfg)
    $record = [ordered]@{
        provider        = [string]$cfg.provider
        baseUrl         = [string]$cfg.baseUrl
        model           = [string]$cfg.model
        apiKeyEncrypted = [string]$cfg.apiKeyEncrypted
    }
    [void][IO.Directory]::CreateDirectory([string]$script:JournalDir)
    $json = ConvertTo-Json -InputObject $record -Depth 2
    [IO.File]::WriteAllText((Get-AIConfigPath), $json, (New-Object System.Text.UTF8Encoding($true)))
    $script:AIConfigCache = $cfg
}

# ---------------------------------------------------------------- protected text

# DPAPI for the current user through the secure-string cmdlets, so the hex form
# stays the one Windows PowerShell writes and reads without a key.
function Protect-AIKey {
    param([string]$plain)
    if (-not $plain) { return '' }
    try {
        $secure = ConvertTo-SecureString -String $plain -AsPlainText -Force -ErrorAction Stop
        return [string](ConvertFrom-SecureString -SecureString $secure -ErrorAction Stop)
    } catch {
        # The message must never carry the key itself.
        throw ("Protection de la clé impossible : " + ([string]$_.Exception.Message).Replace($plain, '***'))
    }
}

function Unprotect-AIKey {
    param([string]$text)
    if (-not $text) { return '' }
    $ptr = [IntPtr]::Zero
    try {
        $secure = ConvertTo-SecureString -String $text -ErrorAction Stop
        $ptr = [Runtime.InteropServices.Marshal]::SecureStringToBSTR($secure)
        $plain = [Runtime.InteropServices.Marshal]::PtrToStringBSTR($ptr)
        if ($null -eq $plain) { return '' }
        return [string]$plain
    } catch {
        return ''
    } finally {
        if ($ptr -ne [IntPtr]::Zero) { [Runtime.InteropServices.Marshal]::ZeroFreeBSTR($ptr) }
    }
}

# ---------------------------------------------------------------- state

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
        if ($client) { try { $client.Close() } catch { } }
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
    if (Test-AIConfigured (Get-AIConfig)) { return '#2563EB' }
    if ($script:OllamaDetected) { return '#F59E0B' }
    return '#22C55E'
}

function Update-AIBadge {
    try {
        $text = Get-AIStatusText
        $color = Get-AIBadgeColor
        $script:ReadyText.Text = $text
        $script:ReadyDot.Fill = Get-Brush $color
    } catch { }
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

function Remove-Accents {
    param([string]$text)
    if (-not $text) { return '' }
    # Normalize throws on half a surrogate pair (a broken paste) and on U+FFFE/U+FFFF.
    $text = [regex]::Replace($text, '[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]', [string][char]0xFFFD)
    $decomposed = $text.Normalize([Text.NormalizationForm]::FormD)
    $sb = New-Object System.Text.StringBuilder
    foreach ($ch in $decomposed.ToCharArray()) {
        if ([Globalization.CharUnicodeInfo]::GetUnicodeCategory($ch) -ne [Globalization.UnicodeCategory]::NonSpacingMark) {
            [void]$sb.Append($ch)
        }
    }
    return $sb.ToString().Normalize([Text.NormalizationForm]::FormC)
}

# ---------------------------------------------------------------- requests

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

# ---------------------------------------------------------------- AI settings window

function Get-AISettingsXaml {
    $xaml = @'
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Réglages IA" Width="580" Height="760" ResizeMode="NoResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="#EEF3FB">
__STYLES__
  <ScrollViewer VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled">
    <Border Margin="24" CornerRadius="20" Background="#FFFFFF" BorderBrush="#DDE6F2" BorderThickness="1" Padding="32,28,32,28">
      <Border.Effect>
        <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#000000"/>
      </Border.Effect>
      <StackPanel x:Name="AIStack">
        <TextBlock Text="Réglages IA" FontSize="24" FontWeight="SemiBold" Foreground="#171A21"/>
        <TextBlock Text="Sans clé, je réponds en IA locale (gratuit, limité). Pour une vraie IA qui répond à tout : Ollama gratuit sur ce PC, ou une clé API d'un fournisseur (payant à l'usage, selon le fournisseur)."
                   FontSize="13.5" Foreground="#6B7280" TextWrapping="Wrap" LineHeight="19" Margin="0,8,0,0"/>
        <TextBlock Text="FOURNISSEUR" FontSize="11" FontWeight="SemiBold" Foreground="#9CA3AF" Margin="0,24,0,8"/>
        <ComboBox x:Name="AIProviderBox" FontSize="14.5" Padding="12,9,12,9" Height="44">
          <ComboBoxItem Content="IA locale — gratuite, sans clé (limitée)"/>
          <ComboBoxItem Content="Ollama local — gratuit si installé sur ce PC"/>
          <ComboBoxItem Content="API compatible OpenAI — avec ta clé"/>
        </ComboBox>
        <TextBlock x:Name="AIHintText" FontSize="13" Foreground="#374151" TextWrapping="Wrap" LineHeight="18" Margin="0,12,0,0"/>
        <TextBlock Text="URL DE BASE" FontSize="11" FontWeight="SemiBold" Foreground="#9CA3AF" Margin="0,20,0,8"/>
        <Border CornerRadius="10" Background="#FFFFFF" BorderBrush="#E5E7EB" BorderThickness="1">
          <TextBox x:Name="AIBaseBox" BorderThickness="0" Background="Transparent" Foreground="#171A21" CaretBrush="#2563EB"
                   FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="MODÈLE (VIDE = AUTOMATIQUE)" FontSize="11" FontWeight="SemiBold" Foreground="#9CA3AF" Margin="0,18,0,8"/>
        <Border CornerRadius="10" Background="#FFFFFF" BorderBrush="#E5E7EB" BorderThickness="1">
          <TextBox x:Name="AIModelBox" BorderThickness="0" Background="Transparent" Foreground="#171A21" CaretBrush="#2563EB"
                   FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="CLÉ API (FOURNISSEUR API UNIQUEMENT)" FontSize="11" FontWeight="SemiBold" Foreground="#9CA3AF" Margin="0,18,0,8"/>
        <Border CornerRadius="10" Background="#FFFFFF" BorderBrush="#E5E7EB" BorderThickness="1">
          <PasswordBox x:Name="AIKeyBox" BorderThickness="0" Background="Transparent" Foreground="#171A21" CaretBrush="#2563EB"
                       FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="Ta clé est stockée chiffrée sur ce PC (compte Windows) et envoyée uniquement au fournisseur choisi. Laisse vide pour garder la clé déjà enregistrée. Ne colle ta clé que si l'URL de base est bien celle de ton fournisseur."
                   FontSize="12" Foreground="#9CA3AF" TextWrapping="Wrap" LineHeight="16" Margin="0,8,0,0"/>
        <TextBlock x:Name="AIStatusText" FontSize="13" Foreground="#374151" TextWrapping="Wrap" LineHeight="18" Margin="0,16,0,0" MinHeight="36"/>
        <StackPanel Orientation="Horizontal" Margin="0,8,0,0">
          <Button x:Name="AITestBtn" Content="Tester" Style="{StaticResource ChipBtn}" Margin="0,0,8,0"/>
          <Button x:Name="AIClearKeyBtn" Content="Effacer la clé" Style="{StaticResource ChipBtn}" Margin="0"/>
        </StackPanel>
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Right" Margin="0,16,0,0">
          <Button x:Name="AICancelBtn" Content="Annuler" Style="{StaticResource ChipBtn}" Margin="0,0,8,0"/>
          <Button x:Name="AISaveBtn" Content="Enregistrer" Style="{StaticResource ChipBtn}" Margin="0" Background="#2563EB" Foreground="#FFFFFF"/>
        </StackPanel>
      </StackPanel>
    </Border>
  </ScrollViewer>
</Window>
'@
    return $xaml.Replace('__STYLES__', [string]$script:XamlStyles)
}

function Get-AIProviderValue {
    param([int]$index)
    switch ($index) { 1 { return 'ollama' } 2 { return 'openai' } default { return 'local' } }
}

function Get-AIProviderIndex {
    param($cfg)
    $provider = [string]$cfg.provider
    if ($provider -eq 'ollama') { return 1 }
    if ($provider -eq 'openai') { return 2 }
    return 0
}

# Hint for the selected entry and the base address to show: only an empty or
# default-looking address is replaced, so a custom one survives a switch.
function Get-AIHintUpdate {
    param([int]$index, [string]$baseText)
    $base = $baseText
    if ($index -eq 1) {
        $hint = "Ollama : installe-le depuis ollama.com, puis un modèle, par exemple « ollama pull llama3.1 ». Tout reste sur ton PC, gratuit. URL habituelle : " + (Get-OllamaDefaultUrl) + " — modèle vide = premier modèle installé."
        if (-not $base -or $base -match 'openai') { $base = Get-OllamaDefaultUrl }
    } elseif ($index -eq 2) {
        $hint = "API compatible OpenAI : crée un compte chez le fournisseur, génère une clé API, colle-la ci-dessous. C'est souvent payant à l'usage (petits montants par message, selon le modèle) : vérifie les prix et mets une limite de dépense chez le fournisseur. Tes messages partent chez ce fournisseur."
        if (-not $base -or $base -match 'localhost') { $base = Get-OpenAIDefaultUrl }
    } else {
        $hint = "IA locale : je comprends les commandes PC et je réponds aux questions simples, sans internet et sans clé. Pour les vraies questions ouvertes, active Ollama ou une clé API."
    }
    [pscustomobject]@{ Hint = $hint; Base = $base }
}

# The configuration the window would save: an empty key box keeps the stored
# key, "Effacer la clé" drops it, a typed key wins over both.
function New-AICandidateConfig {
    param([int]$providerIndex, [string]$baseText, [string]$modelText, [string]$keyText, $clearKey, $savedCfg)
    $encrypted = ''
    if ($savedCfg) { $encrypted = [string]$savedCfg.apiKeyEncrypted }
    if ($clearKey) { $encrypted = '' }
    # Pasted keys often drag a blank along; no key contains one.
    $typed = ([string]$keyText).Trim()
    if ($typed) { $encrypted = Protect-AIKey $typed }
    New-AIConfigRecord -provider (Get-AIProviderValue $providerIndex) -baseUrl ([string]$baseText).Trim() `
        -model ([string]$modelText).Trim() -apiKeyEncrypted $encrypted
}

function Test-AIBaseUrlValid {
    param([string]$baseUrl)
    $uri = $null
    if (-not [Uri]::TryCreate($baseUrl, [UriKind]::Absolute, [ref]$uri)) { return $false }
    return ($uri.Scheme -eq 'http' -or $uri.Scheme -eq 'https')
}

# The status line that stops "Tester" before any request, or '' to go on.
function Get-AITestPrecheck {
    param($cand)
    if ([string]$cand.provider -eq 'local') {
        return "Mode IA locale : rien à tester, ça marche déjà. Choisis Ollama ou API pour tester une vraie IA connectée."
    }
    if ([string]$cand.provider -eq 'openai' -and -not (Unprotect-AIKey ([string]$cand.apiKeyEncrypted))) {
        return "Colle d'abord ta clé API, puis Tester."
    }
    return ''
}

function Get-AITestResultText {
    param($cand)
    try {
        $answer = Invoke-AIChat "Dis bonjour en une seule phrase courte." $cand $true
        return "Ça marche ! Réponse de l'IA : « " + $answer + " »`nClique Enregistrer pour l'activer."
    } catch {
        return "Test échoué : " + (Get-AIErrorText $_)
    }
}

# The status line that refuses a save, or '' when the candidate may be saved.
function Get-AISaveProblem {
    param($cand)
    if ([string]$cand.provider -eq 'local') { return '' }
    if (-not (Test-AIBaseUrlValid ([string]$cand.baseUrl))) {
        return "URL de base invalide : elle doit commencer par http:// ou https://"
    }
    if ([string]$cand.provider -eq 'openai' -and -not (Unprotect-AIKey ([string]$cand.apiKeyEncrypted))) {
        return "Il manque la clé API pour le fournisseur API. Colle-la, ou choisis Ollama / IA locale."
    }
    return ''
}

# Validates and saves; the window closes and says ChatText only when Saved.
function Invoke-AISettingsSave {
    param($cand)
    $problem = Get-AISaveProblem $cand
    if ($problem) { return [pscustomobject]@{ Saved = $false; Status = $problem; ChatText = '' } }
    try {
        Save-AIConfig $cand
    } catch {
        return [pscustomobject]@{ Saved = $false; Status = ("Enregistrement impossible : " + $_.Exception.Message); ChatText = '' }
    }
    Update-AIBadge
    if ([string]$cand.provider -eq 'local') {
        $chat = "IA locale activée : gratuit, sans clé. Je comprends les commandes PC et les questions simples."
    } else {
        $chat = "IA connectée activée (" + (Get-AIStatusText) + "). Pose-moi une vraie question !"
    }
    return [pscustomobject]@{ Saved = $true; Status = ''; ChatText = $chat }
}

function Update-AISettingsHint {
    $index = [int]$script:AIProviderBox.SelectedIndex
    $update = Get-AIHintUpdate $index ([string]$script:AIBaseBox.Text)
    $script:AIHintText.Text = $update.Hint
    if ($update.Base -ne [string]$script:AIBaseBox.Text) { $script:AIBaseBox.Text = $update.Base }
}

function Show-AISettings {
    $window = ConvertFrom-Xaml (Get-AISettingsXaml)
    $script:AIWindow = $window
    $script:AIProviderBox = $window.FindName('AIProviderBox')
    $script:AIBaseBox = $window.FindName('AIBaseBox')
    $script:AIModelBox = $window.FindName('AIModelBox')
    $script:AIKeyBox = $window.FindName('AIKeyBox')
    $script:AIHintText = $window.FindName('AIHintText')
    $script:AIStatusText = $window.FindName('AIStatusText')
    $script:AIClearKey = $false
    $script:AIBuildCfg = {
        New-AICandidateConfig ([int]$script:AIProviderBox.SelectedIndex) ([string]$script:AIBaseBox.Text) `
            ([string]$script:AIModelBox.Text) ([string]$script:AIKeyBox.Password) $script:AIClearKey (Get-AIConfig)
    }

    $cfg = Get-AIConfig
    $script:AIProviderBox.SelectedIndex = Get-AIProviderIndex $cfg
    $script:AIBaseBox.Text = [string]$cfg.baseUrl
    $script:AIModelBox.Text = [string]$cfg.model
    if ([string]$cfg.apiKeyEncrypted) { $script:AIStatusText.Text = "Une clé API est déjà enregistrée (chiffrée sur ce PC)." }
    Update-AISettingsHint
    $script:AIProviderBox.Add_SelectionChanged({ Update-AISettingsHint })

    $window.FindName('AITestBtn').Add_Click({
        try {
            $cand = & $script:AIBuildCfg
            $stop = Get-AITestPrecheck $cand
            if ($stop) { $script:AIStatusText.Text = $stop; return }
            $script:AIStatusText.Text = "Test en cours… (l'IA réfléchit, ça peut prendre quelques secondes)"
            try {
                $script:AIWindow.UpdateLayout()
                # Let the dispatcher render the line before the request blocks it.
                $script:AIWindow.Dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::Render)
            } catch { }
            $script:AIStatusText.Text = Get-AITestResultText $cand
        } catch {
            $script:AIStatusText.Text = "Test échoué : " + $_.Exception.Message
        }
    })
    $window.FindName('AIClearKeyBtn').Add_Click({
        $script:AIClearKey = $true
        $script:AIKeyBox.Clear()
        $script:AIStatusText.Text = "La clé sera effacée quand tu cliqueras Enregistrer."
    })
    $window.FindName('AICancelBtn').Add_Click({ $script:AIWindow.Close() })
    $window.FindName('AISaveBtn').Add_Click({
        try {
            $result = Invoke-AISettingsSave (& $script:AIBuildCfg)
        } catch {
            $script:AIStatusText.Text = "Enregistrement impossible : " + $_.Exception.Message
            return
        }
        if ($result.Saved) {
            $script:AIWindow.Close()
            $null = Say $result.ChatText
        } else {
            $script:AIStatusText.Text = $result.Status
        }
    })

    try { $window.Owner = $script:MainWindow } catch { }
    Start-Stagger $window.FindName('AIStack') 30
    Prepare-VisibleWindow $window 'reglages IA'
    [void]$window.ShowDialog()
}
