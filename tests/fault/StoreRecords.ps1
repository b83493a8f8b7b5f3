# One big record per store and marker, saved through the store's own writer,
# and the check that a store reads back as one of them, whole.

# The one big value of a record: the marker repeated; the accounts file stays
# within what the protection takes.
function Get-TestStoreValue {
    param([string]$Store, [string]$Marker, [int]$Size)
    if ($Store -eq 'comptes-google.json') { $Size = [Math]::Min([int]($Size / 5), 12000) }
    $unit = $Marker + 'é'
    return ($unit * [int]($Size / $unit.Length))
}

# The memory keeps its big value as four notes.
function Get-TestMemoryNotes {
    param([string]$Value)
    $part = $Value.Substring(0, [int][Math]::Floor($Value.Length / 4))
    return @($part, $part, $part, $part)
}

function Save-TestStoreRecord {
    param([string]$Store, [string]$Marker, [int]$Size)
    $value = Get-TestStoreValue $Store $Marker $Size
    switch ($Store) {
        'parametres.json' {
            $s = Get-Settings
            $s.dossierSurveille = $value
            $s.prenom = $Marker
            Save-Settings $s
        }
        'memoire.json' {
            $m = New-AgentMemory
            $m.prenom = $Marker
            $m.notes = @(Get-TestMemoryNotes $value)
            Save-AgentMemory $m
        }
        'ia-config.json' { Save-AIConfig (New-AIConfigRecord -provider 'ollama' -model $value -baseUrl ('http://127.0.0.1:9/' + $Marker)) }
        'comptes-google.json' {
            $record = [pscustomobject]@{ email = "$Marker@example.com"; name = $value; picture = ''; lastUsed = '2026-01-01 10:00'; refreshToken = '' }
            Save-AccountsStore ([pscustomobject]@{ accounts = @($record); lastEmail = "$Marker@example.com" })
        }
        'journal.json' {
            # The organizer's own call for its journal.
            Write-StoreRecord $script:Journal ([ordered]@{ date = '2026-01-01T10:00:00'; moves = @([ordered]@{ de = $value; vers = $Marker }) })
        }
        default { throw "unknown store $Store" }
    }
}

# The marker of the record that the store reads back as, or a text that says
# what was wrong: missing, unreadable, defaults, or a record cut short.
function Get-TestStoreMarker {
    param([string]$Store, [int]$Size)
    $path = Join-Path $script:DataFolder $Store
    if (-not [IO.File]::Exists($path)) { return 'missing' }
    $script:SettingsCache = $null
    $script:MemoryCache = $null
    $script:AIConfigCache = $null
    $logged = $script:LogLines.Count
    switch ($Store) {
        'parametres.json' { $r = Get-Settings; $marker = [string]$r.prenom; $value = [string]$r.dossierSurveille }
        'memoire.json' { $r = Get-AgentMemory; $marker = [string]$r.prenom; $value = (@($r.notes) -join '') }
        'ia-config.json' { $r = Get-AIConfig; $marker = ([string]$r.baseUrl).Replace('http://127.0.0.1:9/', ''); $value = [string]$r.model }
        'comptes-google.json' { $r = Get-AccountsStore; $marker = ([string]$r.lastEmail).Replace('@example.com', ''); $value = [string]@($r.accounts)[0].name }
        'journal.json' {
            try { $r = Read-StoreObject $path } catch { return 'unreadable: ' + $_.Exception.Message }
            $marker = [string]@($r.moves)[0].vers; $value = [string]@($r.moves)[0].de
        }
    }
    if ($script:LogLines.Count -gt $logged) { return 'unreadable: ' + $script:LogLines[$script:LogLines.Count - 1] }
    if (-not $marker) { return 'defaults' }
    $expected = Get-TestStoreValue $Store $marker $Size
    if ($Store -eq 'memoire.json') { $expected = (Get-TestMemoryNotes $expected) -join '' }
    if ($value -cne $expected) { return "record $marker cut short" }
    return $marker
}
