# The agent's memory of the user.

function Get-MemoryPath { return (Join-Path $script:JournalDir 'memoire.json') }

function New-AgentMemory {
    $habits = New-Object System.Collections.Specialized.OrderedDictionary ([StringComparer]::OrdinalIgnoreCase)
    return [ordered]@{
        prenom           = ''
        dossiersFavoris  = @()
        habitudes        = $habits
        dernieresActions = @()
        notes            = @()
    }
}

function ConvertTo-MemoryStringList($items) {
    # Drops nulls: @($null) would otherwise be a list of one.
    return @($items | Where-Object { $null -ne $_ } | ForEach-Object { [string]$_ })
}

function ConvertFrom-MemoryJsonList($value, [string]$name) {
    if (-not ($value -is [array])) { throw ($name + " n'est pas une liste") }
    foreach ($item in $value) {
        if ($null -eq $item -or $item -is [array] -or $item -is [System.Management.Automation.PSCustomObject]) {
            throw ($name + ' contient autre chose que du texte')
        }
    }
    return (ConvertTo-MemoryStringList $value)
}

function Find-HabitKey($habits, [string]$name) {
    foreach ($key in @($habits.Keys)) {
        if ([string]::Equals([string]$key, $name, [StringComparison]::OrdinalIgnoreCase)) { return $key }
    }
    return $null
}

function Read-AgentMemoryFile {
    $m = New-AgentMemory
    try {
        $obj = Read-SettingsJsonObject (Get-MemoryPath)
        if ($null -ne $obj) {
            $name = Get-SettingsJsonMember $obj 'prenom'
            if ($null -ne $name) {
                if (-not ($name -is [string])) { throw "prenom n'est pas un texte" }
                if ($name.Length -gt 0) { $m.prenom = $name }
            }
            foreach ($key in @('dossiersFavoris', 'notes', 'dernieresActions')) {
                $value = Get-SettingsJsonMember $obj $key
                if ($null -eq $value) { continue }
                $list = @(ConvertFrom-MemoryJsonList $value $key)
                if ($list.Count -gt 0) { $m[$key] = $list }
            }
            $habits = Get-SettingsJsonMember $obj 'habitudes'
            if ($null -ne $habits) {
                if (-not ($habits -is [System.Management.Automation.PSCustomObject])) { throw "habitudes n'est pas un objet" }
                foreach ($prop in $habits.PSObject.Properties) {
                    $v = $prop.Value
                    if (-not ((Test-SettingsWholeNumber $v) -or $v -is [string])) { throw ('habitude ' + $prop.Name + " n'est pas un nombre") }
                    $count = [int]$v
                    $key = Find-HabitKey $m.habitudes $prop.Name
                    if ($null -eq $key) { $m.habitudes[$prop.Name] = $count } else { $m.habitudes[$key] = [int]$m.habitudes[$key] + $count }
                }
            }
        }
    } catch {
        Write-NorvaneLog ('Memoire illisible : ' + $_.Exception.Message)
    }
    return $m
}

function Get-AgentMemory {
    if ($null -eq $script:MemoryCache) { $script:MemoryCache = Read-AgentMemoryFile }
    return $script:MemoryCache
}

function Save-AgentMemory($m) {
    if (-not (ConvertTo-SettingFlag (Get-Settings).memoireActive)) { return }
    $habits = New-Object System.Collections.Specialized.OrderedDictionary
    if ($null -ne $m.habitudes) {
        foreach ($key in @($m.habitudes.Keys)) { $habits[[string]$key] = [int]$m.habitudes[$key] }
    }
    $out = [ordered]@{
        prenom           = [string]$m.prenom
        dossiersFavoris  = @(ConvertTo-MemoryStringList $m.dossiersFavoris)
        habitudes        = $habits
        dernieresActions = @(ConvertTo-MemoryStringList $m.dernieresActions)
        notes            = @(ConvertTo-MemoryStringList $m.notes)
    }
    Write-SettingsJsonFile (Get-MemoryPath) $out
    $script:MemoryCache = $m
}

function Get-UserFirstName {
    $name = [string](Get-Settings).prenom
    if ($name.Length -gt 0) { return $name }
    $name = [string](Get-AgentMemory).prenom
    if ($name.Length -gt 0) { return $name }
    return ''
}

function Record-AgentAction($action) {
    try {
        if (-not (ConvertTo-SettingFlag (Get-Settings).memoireActive)) { return }
        $name = [string]$action
        $m = Get-AgentMemory
        if ($null -eq $m.habitudes) { $m.habitudes = (New-AgentMemory).habitudes }
        $key = Find-HabitKey $m.habitudes $name
        if ($null -eq $key) { $key = $name; $m.habitudes[$key] = 0 }
        $m.habitudes[$key] = [int]$m.habitudes[$key] + 1
        $line = (Get-Date).ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture) + ' - ' + $name
        $m.dernieresActions = @(@(ConvertTo-MemoryStringList $m.dernieresActions) + $line | Select-Object -Last 12)
        Save-AgentMemory $m
    } catch {
        Write-NorvaneLog ('Memoire action refusee : ' + $_.Exception.Message)
    }
}

# Keeps the ten latest notes; raises a failed save.
function Add-AgentNote([string]$note) {
    $m = Get-AgentMemory
    $m.notes = @(@(ConvertTo-MemoryStringList $m.notes) + $note | Select-Object -Last 10)
    Save-AgentMemory $m
}

# A folder already listed (in any letter case) is not added again; saved either way.
function Add-AgentFavoriteFolder([string]$folder) {
    $m = Get-AgentMemory
    $list = @(ConvertTo-MemoryStringList $m.dossiersFavoris)
    $known = $false
    foreach ($item in $list) {
        if ([string]::Equals($item, $folder, [StringComparison]::OrdinalIgnoreCase)) { $known = $true }
    }
    if (-not $known) { $list += $folder }
    $m.dossiersFavoris = $list
    Save-AgentMemory $m
}

# Forgets everything, even with the memory switch off, and the settings' first name too.
# A file that cannot be deleted is raised after the rest is done.
function Clear-AgentMemory {
    $failure = $null
    try {
        $path = Get-MemoryPath
        if ([IO.File]::Exists($path)) { [IO.File]::Delete($path) }
    } catch { $failure = $_ }
    $script:MemoryCache = $null
    $s = Get-Settings
    $s.prenom = ''
    Save-Settings $s
    if ($null -ne $failure) { throw $failure }
}
