# Every JSON store against one table of damaged files. Whatever the file holds,
# the reader never throws, the app goes on with the store's defaults (or with
# the values when the file is readable after all), logs at most one line, and
# leaves the file as it was until the next save replaces it.

BeforeDiscovery {
    # Kinds: Defaults = defaults and one log line; Values = the valid record, no log line;
    # Either = one of the two, never a mix; Typed = any outcome whose fields have their types.
    $cases = @(
        @{ Case = 'empty file'; Kind = 'Defaults' }
        @{ Case = 'truncated JSON'; Kind = 'Defaults' }
        @{ Case = 'wrong member types'; Kind = 'Typed' }
        @{ Case = 'a JSON array'; Kind = 'Defaults' }
        @{ Case = 'binary garbage'; Kind = 'Defaults' }
        @{ Case = 'a 5 MB file'; Kind = 'Values' }
        @{ Case = 'no byte-order mark'; Kind = 'Values' }
        @{ Case = 'UTF-16 with its byte-order mark'; Kind = 'Either' }
        # An older editor's Windows-1252: the accents are kept, not turned into U+FFFD.
        @{ Case = 'Windows-1252 without a byte-order mark'; Kind = 'Values' }
    )
    $stores = @(
        # The accounts store cannot tell a file of another Windows user from one that is no JSON object:
        # both read as empty, silently.
        @{ Store = 'comptes-google.json'; Silent = @('empty file', 'binary garbage', 'a JSON array'); Lenient = @() }
        @{ Store = 'ia-config.json'; Silent = @(); Lenient = @() }
        @{ Store = 'parametres.json'; Silent = @(); Lenient = @() }
        @{ Store = 'memoire.json'; Silent = @(); Lenient = @() }
        # The journal's own reader: an array holding the journal reads the same on every PowerShell.
        @{ Store = 'journal.json'; Silent = @(); Lenient = @('a JSON array') }
    )
    $script:Matrix = foreach ($s in $stores) {
        foreach ($c in $cases) {
            $kind = $c.Kind
            if ($s.Lenient -contains $c.Case) { $kind = 'Either' }
            @{ Store = $s.Store; Case = $c.Case; Kind = $kind; LogLines = $(if ($s.Silent -contains $c.Case) { 0 } else { 1 }) }
        }
    }
}

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/FaultCommon.ps1"

    $utf8Bom = New-Object System.Text.UTF8Encoding($true)
    $utf8 = New-Object System.Text.UTF8Encoding($false)

    # Per store: its file, log prefix, a valid record with non-default values (accents
    # included), a file of wrong member types, how to read, check, save.
    $script:Stores = @{
        'ia-config.json' = @{
            Prefix = 'Config IA illisible, retour IA locale : '
            Valid  = '{"provider": "ollama", "baseUrl": "http://127.0.0.1:9/été", "model": "llama3.1:8b", "apiKeyEncrypted": ""}'
            Wrong  = '{"provider": ["ollama", "openai"], "baseUrl": {"a": 1}, "model": 12, "apiKeyEncrypted": true}'
            Read   = { $script:AIConfigCache = $null; Get-AIConfig }
            IsValues = { param($r) $r.provider -ceq 'ollama' -and $r.baseUrl -ceq 'http://127.0.0.1:9/été' -and $r.model -ceq 'llama3.1:8b' -and $r.apiKeyEncrypted -ceq '' }
            IsDefaults = { param($r) $r.provider -ceq 'local' -and $r.baseUrl -ceq (Get-OpenAIDefaultUrl) -and $r.model -ceq '' -and $r.apiKeyEncrypted -ceq '' }
            Typed  = {
                param($r)
                foreach ($k in 'provider', 'baseUrl', 'model', 'apiKeyEncrypted') { $r.$k | Should -BeOfType [string] -Because $k }
                $null = Test-AIConfigured $r
                $null = Get-AIStatusText
            }
            Save   = { Save-AIConfig (Get-AIConfig) }
        }
        'parametres.json' = @{
            Prefix = 'Parametres illisibles, defauts : '
            Valid  = '{"prenom": "Zoé", "sombre": true, "voixReponses": true, "voixVitesse": 3, "demarrageWindows": false, "rangementAuto": "quotidien", "rangementHeure": "07:45", "dossierSurveille": "C:\\Données", "notifications": false, "confirmationsAgent": false, "memoireActive": true}'
            Wrong  = '{"prenom": ["Zoé"], "sombre": "false", "voixVitesse": "vite", "rangementAuto": 3, "notifications": {"oui": true}, "memoireActive": null}'
            Read   = { $script:SettingsCache = $null; Get-Settings }
            IsValues = { param($r) $r.prenom -ceq 'Zoé' -and $r.sombre -eq $true -and $r.voixVitesse -eq 3 -and $r.rangementAuto -ceq 'quotidien' -and $r.rangementHeure -ceq '07:45' -and $r.dossierSurveille -ceq 'C:\Données' -and $r.notifications -eq $false -and $r.confirmationsAgent -eq $false }
            IsDefaults = {
                param($r)
                $d = Get-SettingsDefaults
                foreach ($k in @($d.Keys)) { if (-not [object]::Equals($r[$k], $d[$k])) { return $false } }
                return $true
            }
            # Values are taken as written and converted where they are used; a save writes the defaults' types.
            Typed  = {
                param($r)
                Get-UserFirstName | Should -BeOfType [string]
                Save-Settings $r
                $script:SettingsCache = $null
                $d = Get-SettingsDefaults
                $back = Get-Settings
                foreach ($k in @($d.Keys)) {
                    # JSON integers come back as Int64 on pwsh and Int32 on Windows PowerShell.
                    if ($d[$k] -is [int]) { ($back[$k] -is [int] -or $back[$k] -is [long]) | Should -BeTrue -Because $k }
                    else { $back[$k].GetType() | Should -Be $d[$k].GetType() -Because $k }
                }
            }
            Save   = { Save-Settings (Get-Settings) }
        }
        'memoire.json' = @{
            Prefix = 'Memoire illisible : '
            Valid  = '{"prenom": "Zoé", "dossiersFavoris": ["C:\\Photos d''été"], "habitudes": {"ménage complet": 2}, "dernieresActions": ["2025-06-04 10:00 - ménage complet"], "notes": ["acheter du café"]}'
            Wrong  = '{"prenom": 42, "dossiersFavoris": "C:\\Photos", "habitudes": ["ménage"], "dernieresActions": {"a": 1}, "notes": [["x"], {"y": 2}]}'
            Read   = { $script:MemoryCache = $null; Get-AgentMemory }
            IsValues = { param($r) $r.prenom -ceq 'Zoé' -and (@($r.notes) -join '|') -ceq 'acheter du café' -and (@($r.dossiersFavoris) -join '|') -ceq "C:\Photos d'été" -and $r.habitudes['ménage complet'] -eq 2 -and @($r.dernieresActions).Count -eq 1 }
            IsDefaults = { param($r) $r.prenom -ceq '' -and @($r.notes).Count -eq 0 -and @($r.dossiersFavoris).Count -eq 0 -and $r.habitudes.Count -eq 0 -and @($r.dernieresActions).Count -eq 0 }
            Typed  = {
                param($r)
                $r.prenom | Should -BeOfType [string]
                foreach ($k in 'dossiersFavoris', 'dernieresActions', 'notes') { foreach ($item in @($r[$k])) { $item | Should -BeOfType [string] -Because $k } }
                foreach ($v in @($r.habitudes.Values)) { $v | Should -BeOfType [int] }
                $null = Get-UserFirstName
            }
            Save   = { Save-AgentMemory (Get-AgentMemory) }
        }
        'comptes-google.json' = @{
            Prefix = 'Comptes Google illisibles : '
            Valid  = '{"accounts": [{"email": "zoe@example.com", "name": "Zoé Lefèvre", "picture": "", "lastUsed": "2025-06-04 10:00", "refreshToken": ""}], "lastEmail": "zoe@example.com"}'
            Wrong  = '{"accounts": {"email": ["a@example.com"], "name": 5}, "lastEmail": {"x": 1}}'
            Read   = { Get-AccountsStore }
            IsValues = { param($r) @($r.accounts).Count -eq 1 -and $r.accounts[0].email -ceq 'zoe@example.com' -and $r.accounts[0].name -ceq 'Zoé Lefèvre' -and $r.lastEmail -ceq 'zoe@example.com' }
            IsDefaults = { param($r) @($r.accounts).Count -eq 0 -and $r.lastEmail -ceq '' }
            Typed  = {
                param($r)
                $r.lastEmail | Should -BeOfType [string]
                $null = @(Get-LoginCardItems)
            }
            Save   = { Save-AccountsStore (Get-AccountsStore) }
        }
        'journal.json' = @{
            Prefix = 'Journal de rangement illisible : '
            # Paths are filled in per test: one file sorted into Documents.
            Valid  = '{"date": "2025-06-04T10:00:00", "moves": [{"de": "{DE}", "vers": "{VERS}"}]}'
            Wrong  = '{"date": 5, "moves": "{VERS}"}'
            Read   = { Undo-Organize; Get-JournalState }
            IsValues = { param($r) $r -eq 'restored' }
            IsDefaults = { param($r) $r -eq 'kept' }
            Typed  = { param($r) $r | Should -BeIn @('kept', 'skipped') }
            Save   = { [IO.File]::WriteAllText((Join-Path $script:Downloads 'neuf.txt'), 'neuf'); Organize-Folder $script:Downloads }
        }
    }

    # Where the journal's one file ended up after an undo.
    function Get-JournalState {
        $back = [IO.File]::Exists($script:JournalFileDe)
        $sorted = [IO.File]::Exists($script:JournalFileVers)
        if ($back -and -not $sorted) { return 'restored' }
        if ($sorted -and -not $back) { if ($script:Said -contains 'Je n''arrive pas à lire le journal du dernier rangement : rien n''a été remis en place.') { return 'kept' } else { return 'skipped' } }
        throw "file lost or doubled (de=$back vers=$sorted)"
    }

    function Get-StoreText {
        param([string]$Store, [string]$Which)
        $text = $script:Stores[$Store][$Which]
        if ($Store -eq 'journal.json') {
            $text = $text.Replace('{DE}', $script:JournalFileDe.Replace('\', '\\')).Replace('{VERS}', $script:JournalFileVers.Replace('\', '\\'))
        }
        return $text
    }

    function Get-DamagedBytes {
        param([string]$Store, [string]$Case)
        $valid = Get-StoreText $Store 'Valid'
        switch ($Case) {
            'empty file' { return , (New-Object byte[] 0) }
            'truncated JSON' { return $utf8Bom.GetPreamble() + $utf8.GetBytes($valid.Substring(0, [int]($valid.Length / 2))) }
            'wrong member types' { return $utf8Bom.GetPreamble() + $utf8.GetBytes((Get-StoreText $Store 'Wrong')) }
            'a JSON array' { return $utf8Bom.GetPreamble() + $utf8.GetBytes('[' + $valid + ']') }
            'binary garbage' {
                $rng = New-Object System.Random 1234
                $bytes = New-Object byte[] 4096
                $rng.NextBytes($bytes)
                $bytes[0] = 0xFF; $bytes[1] = 0x00
                return $bytes
            }
            'a 5 MB file' {
                # The record's members come after a 5 MB member that no reader knows.
                $padding = '"bourrage": "' + ('é0123456789abcdefghijklmnopqrstuvwxyz' * 140000) + '", '
                return $utf8Bom.GetPreamble() + $utf8.GetBytes('{' + $padding + $valid.Substring(1))
            }
            'no byte-order mark' { return $utf8.GetBytes($valid) }
            'Windows-1252 without a byte-order mark' {
                # The valid records hold only Latin-1 letters, whose Windows-1252 byte is their code.
                return [byte[]]@($valid.ToCharArray() | ForEach-Object { [byte][int]$_ })
            }
            'UTF-16 with its byte-order mark' { return [Text.Encoding]::Unicode.GetPreamble() + [Text.Encoding]::Unicode.GetBytes($valid) }
        }
        throw "unknown case $Case"
    }

    function Get-FileSha([string]$Path) {
        $sha = [Security.Cryptography.SHA256]::Create()
        try { return [BitConverter]::ToString($sha.ComputeHash([IO.File]::ReadAllBytes($Path))) } finally { $sha.Dispose() }
    }
}

AfterAll { Remove-FaultRoot }

Describe 'Damaged store files' {
    BeforeEach {
        $null = New-FaultHome
        # The journal's one sorted file, for the journal cases.
        $script:JournalFileDe = Join-Path $script:Downloads 'lettre.txt'
        $script:JournalFileVers = Join-Path (Join-Path $script:Downloads 'Documents') 'lettre.txt'
        [void][IO.Directory]::CreateDirectory((Split-Path -Parent $script:JournalFileVers))
        [IO.File]::WriteAllText($script:JournalFileVers, 'contenu de la lettre')
    }

    It '<Store>: <Case>' -ForEach $Matrix {
        $def = $script:Stores[$Store]
        $path = Join-Path $script:DataFolder $Store
        [IO.File]::WriteAllBytes($path, [byte[]](Get-DamagedBytes $Store $Case))
        $before = Get-FileSha $path

        $record = & $def.Read

        if ($Store -ne 'journal.json' -or $Kind -eq 'Defaults') {
            # Read again (from the cache or the file): the file is still exactly what it was.
            $logged = @($script:LogLines)
            $null = & $def.Read
            [IO.File]::Exists($path) | Should -BeTrue
            Get-FileSha $path | Should -Be $before -Because 'reading never changes the file'
            $script:LogLines.Clear()
            foreach ($l in $logged) { $script:LogLines.Add($l) }
        }
        $own = @($script:LogLines | Where-Object { $_.StartsWith($def.Prefix) })
        $script:LogLines.Count | Should -Be $own.Count -Because "only the store's own line is logged: $($script:LogLines -join ' | ')"
        $isValues = [bool](& $def.IsValues $record)
        $isDefaults = [bool](& $def.IsDefaults $record)
        switch ($Kind) {
            'Defaults' {
                $isDefaults | Should -BeTrue -Because 'a damaged file gives the defaults'
                $own.Count | Should -Be $LogLines
            }
            'Values' {
                $isValues | Should -BeTrue -Because 'the file is readable'
                $own.Count | Should -Be 0
            }
            'Either' {
                ($isValues -or $isDefaults) | Should -BeTrue -Because 'either the values or the defaults, never a mix'
                $own.Count | Should -Be $(if ($isValues) { 0 } else { $LogLines })
            }
            'Typed' {
                & $def.Typed $record
                $own.Count | Should -BeLessOrEqual 1
            }
        }

        # The next save replaces it with a file that reads back without a log line.
        & $def.Save
        $script:LogLines.Clear()
        if ($Store -eq 'journal.json') { $script:JournalFileDe = Join-Path $script:Downloads 'neuf.txt'; $script:JournalFileVers = Join-Path (Join-Path $script:Downloads 'Documents') 'neuf.txt' }
        Get-FileSha $path | Should -Not -Be $before
        [IO.File]::ReadAllBytes($path)[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        $null = & $def.Read
        $script:LogLines.Count | Should -Be 0 -Because "the saved file is readable: $($script:LogLines -join ' | ')"
    }
}

Describe 'One damaged field' {
    BeforeEach { $null = New-FaultHome }

    # The damaged member comes first, where a reader that gave up at the first
    # fault lost every field after it.
    It '<Store>: <Field> = <Damaged> keeps only its default, the other fields are read and saved back' -ForEach @(
        @{ Store = 'parametres.json'; Field = 'voixVitesse'; Damaged = '"vite"' }
        @{ Store = 'parametres.json'; Field = 'notifications'; Damaged = '{"oui": true}' }
        @{ Store = 'parametres.json'; Field = 'prenom'; Damaged = '["Zoé"]' }
        @{ Store = 'memoire.json'; Field = 'prenom'; Damaged = '42' }
        @{ Store = 'memoire.json'; Field = 'dossiersFavoris'; Damaged = '"C:\\Photos"' }
        @{ Store = 'memoire.json'; Field = 'habitudes'; Damaged = '["ménage"]' }
        @{ Store = 'memoire.json'; Field = 'notes'; Damaged = '{"a": 1}' }
        @{ Store = 'ia-config.json'; Field = 'provider'; Damaged = '["ollama"]' }
        @{ Store = 'ia-config.json'; Field = 'model'; Damaged = '{"nom": "llama"}' }
        @{ Store = 'comptes-google.json'; Field = 'accounts'; Damaged = '"zoe@example.com"' }
        @{ Store = 'comptes-google.json'; Field = 'lastEmail'; Damaged = '{"x": 1}' }
    ) {
        $def = $script:Stores[$Store]
        $valid = ConvertFrom-Json -InputObject $def.Valid
        $ordered = [ordered]@{ $Field = '@@DAMAGED@@' }
        foreach ($p in $valid.PSObject.Properties) { if ($p.Name -ne $Field) { $ordered[$p.Name] = $p.Value } }
        $text = (ConvertTo-Json -InputObject $ordered -Depth 10).Replace('"@@DAMAGED@@"', $Damaged)
        [IO.File]::WriteAllText((Join-Path $script:DataFolder $Store), $text, $utf8Bom)
        $defaults = switch ($Store) {
            'parametres.json' { Get-SettingsDefaults }
            'memoire.json' { New-AgentMemory }
            'ia-config.json' { New-AIConfigRecord }
            'comptes-google.json' { New-AccountsStore }
        }
        $json = { param($v) ConvertTo-Json -InputObject $v -Depth 10 -Compress }

        $record = & $def.Read
        & $json $record.$Field | Should -Be (& $json $defaults.$Field) -Because 'the damaged field keeps its default'
        foreach ($p in $valid.PSObject.Properties) {
            if ($p.Name -ne $Field) { & $json $record.($p.Name) | Should -Be (& $json $p.Value) -Because "$($p.Name) is read" }
        }
        $script:LogLines | Should -Be @($def.Prefix + 'valeurs ignorees pour ' + $Field)

        & $def.Save
        $script:LogLines.Clear()
        $back = & $def.Read
        foreach ($p in $valid.PSObject.Properties) {
            if ($p.Name -ne $Field) { & $json $back.($p.Name) | Should -Be (& $json $p.Value) -Because "$($p.Name) survives the next save" }
        }
        $script:LogLines | Should -BeNullOrEmpty
    }
}
