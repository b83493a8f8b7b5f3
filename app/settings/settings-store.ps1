# The settings store. Records are ordered dictionaries so callers can use $s.key
# and change it in place.

# A plain join: Join-Path, a provider cmdlet, costs more than the rest of a flag's reading.
function Get-SettingsPath { return [IO.Path]::Combine([string]$script:DataFolder, 'parametres.json') }

function Get-SettingsDefaults {
    return [ordered]@{
        prenom             = ''
        sombre             = $false
        voixReponses       = $false
        voixVitesse        = 0
        demarrageWindows   = $false
        rangementAuto      = 'jamais'
        rangementHeure     = '18:00'
        dossierSurveille   = [string]$script:Downloads
        notifications      = $true
        confirmationsAgent = $true
        memoireActive      = $true
        raccourciGlobal    = 'Ctrl+Alt+N'
        sectionsOuvertes   = 'Actions rapides'
    }
}

# Each value as written when it has its field's form or converts to it (readers
# convert where they use a value); any other value keeps that field's default.
function Get-SettingsFields {
    $text = { param($v) if (Test-StoreScalar $v) { return $v }; throw 'texte attendu' }
    $flag = { param($v) if ($null -ne (ConvertFrom-SettingFlag $v)) { return $v }; throw 'oui ou non attendu' }
    $integer = { param($v) if ($null -ne (ConvertFrom-StoreInteger $v)) { return $v }; throw 'nombre attendu' }
    return [ordered]@{
        prenom             = $text
        sombre             = $flag
        voixReponses       = $flag
        voixVitesse        = $integer
        demarrageWindows   = $flag
        rangementAuto      = $text
        rangementHeure     = $text
        dossierSurveille   = $text
        notifications      = $flag
        confirmationsAgent = $flag
        memoireActive      = $flag
        raccourciGlobal    = $text
        sectionsOuvertes   = $text
    }
}

function Read-SettingsFile {
    return (Read-StoreRecord -Path (Get-SettingsPath) -New ${function:Get-SettingsDefaults} -Fields (Get-SettingsFields) -LogPrefix 'Parametres illisibles, defauts : ')
}

# A flag as true or false, or $null for a value that means neither.
function ConvertFrom-SettingFlag($value) {
    if ($value -is [bool]) { return $value }
    if (-not (Test-StoreScalar $value)) { return $null }
    # Plain comparisons: every flag read and every save of the settings comes here.
    $t = ([string]$value).Trim().ToLowerInvariant()
    if ($t -ceq 'true' -or $t -ceq '1' -or $t -ceq 'oui' -or $t -ceq 'yes') { return $true }
    if ($t -ceq 'false' -or $t -ceq '0' -or $t -ceq 'non' -or $t -ceq 'no') { return $false }
    return $null
}

# A flag read from the record: a file edited by hand may hold "false" or 0,
# which a plain [bool] cast would take as on.
function ConvertTo-SettingFlag($value) {
    return ($true -eq (ConvertFrom-SettingFlag $value))
}

function ConvertTo-SettingInteger($value, [int]$default) {
    $n = ConvertFrom-StoreInteger $value
    if ($null -eq $n) { return $default }
    return $n
}

# A file that another program kept closed to us gives defaults that are not
# cached, so they never pass for its content.
function Get-Settings {
    if ($null -eq $script:SettingsCache) {
        $read = Read-SettingsFile
        if (Test-StoreHeld (Get-SettingsPath)) { return $read }
        $script:SettingsCache = $read
    }
    return $script:SettingsCache
}

function Save-Settings($s) {
    # The file always holds the types of the defaults, whatever the record was given.
    $defaults = Get-SettingsDefaults
    $out = [ordered]@{}
    foreach ($key in @($defaults.Keys)) {
        $value = $s.$key
        # A value already of its type, the usual case, needs no conversion.
        if ($defaults[$key] -is [bool]) { if ($value -isnot [bool]) { $value = ConvertTo-SettingFlag $value } }
        elseif ($defaults[$key] -is [int]) { if ($value -isnot [int]) { $value = ConvertTo-SettingInteger $value $defaults[$key] } }
        elseif ($null -eq $value) { $value = $defaults[$key] }
        else { $value = [string]$value }
        $out[$key] = $value
    }
    Write-StoreRecord (Get-SettingsPath) $out
    $script:SettingsCache = $s
}
