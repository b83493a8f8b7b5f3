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
