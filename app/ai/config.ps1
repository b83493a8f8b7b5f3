# The AI configuration store and its defaults.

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

function Get-AIConfigPath { Join-Path ([string]$script:DataFolder) 'ia-config.json' }

# Each member converted to text; an empty one keeps its default, except the
# model, for which empty means automatic. A list or an object has the wrong form.
function Get-AIConfigFields {
    $text = { param($v) if (Test-StoreScalar $v) { return [string]$v }; throw 'texte attendu' }
    $filled = { param($v) if (-not (Test-StoreScalar $v)) { throw 'texte attendu' }; if ([string]$v) { return [string]$v }; return $null }
    return [ordered]@{ provider = $filled; baseUrl = $filled; model = $text; apiKeyEncrypted = $filled }
}

# The log line never quotes the file: it may hold the protected key.
function Get-AIConfig {
    if ($null -ne $script:AIConfigCache) { return $script:AIConfigCache }
    $script:AIConfigCache = Read-StoreRecord -Path (Get-AIConfigPath) -New ${function:New-AIConfigRecord} -Fields (Get-AIConfigFields) -LogPrefix 'Config IA illisible, retour IA locale : ' -Secret
    return $script:AIConfigCache
}

function Save-AIConfig {
    param($cfg)
    $record = [ordered]@{
        provider        = [string]$cfg.provider
        baseUrl         = [string]$cfg.baseUrl
        model           = [string]$cfg.model
        apiKeyEncrypted = [string]$cfg.apiKeyEncrypted
    }
    Write-StoreRecord (Get-AIConfigPath) $record
    $script:AIConfigCache = $cfg
}

# The API key as the store holds it, protected for this Windows account.
function Protect-AIKey { param([string]$plain) return (Protect-StoreText $plain) }
function Unprotect-AIKey { param([string]$text) return (Unprotect-StoreText $text) }
