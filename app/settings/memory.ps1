# The agent's memory of the user.

# A plain join: Join-Path, a provider cmdlet, costs more than the rest of a read.
function Get-MemoryPath { return [IO.Path]::Combine([string]$script:DataFolder, 'memoire.json') }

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
    # Drops nulls: @($null) would otherwise be a list of one. A loop, not a pipeline:
    # every action the agent records goes through here.
    $list = foreach ($item in @($items)) { if ($null -ne $item) { [string]$item } }
    return @($list)
}

function Find-HabitKey($habits, [string]$name) {
    foreach ($key in @($habits.Keys)) {
        if ([string]::Equals([string]$key, $name, [StringComparison]::OrdinalIgnoreCase)) { return $key }
    }
    return $null
}

# Counts by action name, merged without regard to case; a count that is no
# number is left out and noted, the others kept.
function ConvertFrom-MemoryHabits($Value, $Faults) {
    if (-not ($Value -is [System.Management.Automation.PSCustomObject])) { throw 'objet attendu' }
    $habits = (New-AgentMemory).habitudes
    foreach ($prop in $Value.PSObject.Properties) {
        $count = ConvertFrom-StoreInteger $prop.Value
        if ($null -eq $count) { $Faults.Add('habitudes'); continue }
        $key = Find-HabitKey $habits $prop.Name
        if ($null -eq $key) { $habits[$prop.Name] = $count } else { $habits[$key] = [int]$habits[$key] + $count }
    }
    if ($habits.Count -eq 0) { return $null }
    return , $habits
}

function Get-MemoryFields {
    $list = {
        param($v, $faults, $name)
        $items = ConvertFrom-StoreTextList $v $faults $name
        if ($items.Length -eq 0) { return $null }
        return , $items
    }
    return [ordered]@{
        prenom           = {
            param($v)
            if (-not ($v -is [string])) { throw 'texte attendu' }
            if ($v.Length -eq 0) { return $null }
            return $v
        }
        dossiersFavoris  = $list
        notes            = $list
        dernieresActions = $list
        habitudes        = ${function:ConvertFrom-MemoryHabits}
    }
}

function Read-AgentMemoryFile {
    return (Read-StoreRecord -Path (Get-MemoryPath) -New ${function:New-AgentMemory} -Fields (Get-MemoryFields) -LogPrefix 'Memoire illisible : ')
}

# A file that another program kept closed to us gives defaults that are not
# cached, so they never pass for its content.
function Get-AgentMemory {
    if ($null -eq $script:MemoryCache) {
        $read = Read-AgentMemoryFile
        if (Test-StoreHeld (Get-MemoryPath)) { return $read }
        $script:MemoryCache = $read
    }
    return $script:MemoryCache
}

function Save-AgentMemory($m) {
    if (-not (ConvertTo-SettingFlag (Get-Settings).memoireActive)) { return }
    $habits = [System.Collections.Specialized.OrderedDictionary]::new()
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
    Write-StoreRecord (Get-MemoryPath) $out
    $script:MemoryCache = $m
}

# The one writer of the first name: the settings' name always (empty clears it),
# the memory's only for a name, so that an empty box leaves the memory its own.
# $SettingsSaved tells a caller whose other settings went into the same save.
function Set-UserFirstName {
    param([string]$Name, [ref]$SettingsSaved)
    $s = Get-Settings
    $s.prenom = $Name
    Save-Settings $s
    if ($SettingsSaved) { $SettingsSaved.Value = $true }
    if ($Name.Length -gt 0) {
        $m = Get-AgentMemory
        $m.prenom = $Name
        Save-AgentMemory $m
    }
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
        $line = [DateTime]::Now.ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture) + ' - ' + $name
        $recent = @(@(ConvertTo-MemoryStringList $m.dernieresActions) + $line)
        if ($recent.Count -gt 12) { $recent = $recent[($recent.Count - 12)..($recent.Count - 1)] }
        $m.dernieresActions = $recent
        Save-AgentMemory $m
    } catch {
        Write-NorvaneLog ('Memoire action refusee : ' + (Get-StoreFailureDetail $_))
        Send-StoreNotice $null ("Je n'ai pas pu enregistrer tes habitudes dans ma mémoire : " + (Get-StoreFailureReason $_) + '.')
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
        Clear-StoreState $path
    } catch { $failure = New-StoreError (Get-StoreFailureReason $_) $_ }
    $script:MemoryCache = $null
    Set-UserFirstName ''
    if ($null -ne $failure) { throw $failure }
}
