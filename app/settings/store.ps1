# The settings store. Records are ordered dictionaries so callers can use $s.key
# and change it in place.

function Get-SettingsPath { return (Join-Path $script:JournalDir 'parametres.json') }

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
    }
}

function Read-SettingsFile {
    $s = Get-SettingsDefaults
    try {
        $obj = Read-SettingsJsonObject (Get-SettingsPath)
        if ($null -ne $obj) {
            # Taken as written; readers convert where they use a value.
            foreach ($key in @($s.Keys)) {
                $value = Get-SettingsJsonMember $obj $key
                if ($null -ne $value) { $s[$key] = $value }
            }
        }
    } catch {
        Write-NorvaneLog ('Parametres illisibles, defauts : ' + $_.Exception.Message)
        $s = Get-SettingsDefaults
    }
    return $s
}

# A flag read from the record: a file edited by hand may hold "false" or 0,
# which a plain [bool] cast would take as on.
function ConvertTo-SettingFlag($value) {
    if ($value -is [bool]) { return $value }
    if ($null -eq $value) { return $false }
    $text = ([string]$value).Trim().ToLowerInvariant()
    return ($text -eq 'true' -or $text -eq '1' -or $text -eq 'oui' -or $text -eq 'yes')
}

function ConvertTo-SettingInteger($value, [int]$default) {
    if ($null -eq $value -or $value -is [bool]) { return $default }
    try { $n = [double]$value } catch { return $default }
    if ([double]::IsNaN($n) -or $n -gt [int]::MaxValue -or $n -lt [int]::MinValue) { return $default }
    return [int][Math]::Round($n)
}

function Get-Settings {
    if ($null -eq $script:SettingsCache) { $script:SettingsCache = Read-SettingsFile }
    return $script:SettingsCache
}

function Save-Settings($s) {
    # The file always holds the types of the defaults, whatever the record was given.
    $defaults = Get-SettingsDefaults
    $out = [ordered]@{}
    foreach ($key in @($defaults.Keys)) {
        $value = $s.$key
        if ($defaults[$key] -is [bool]) { $value = ConvertTo-SettingFlag $value }
        elseif ($defaults[$key] -is [int]) { $value = ConvertTo-SettingInteger $value $defaults[$key] }
        elseif ($null -eq $value) { $value = $defaults[$key] }
        else { $value = [string]$value }
        $out[$key] = $value
    }
    Write-SettingsJsonFile (Get-SettingsPath) $out
    $script:SettingsCache = $s
}
