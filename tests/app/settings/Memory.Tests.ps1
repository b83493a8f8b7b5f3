BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:LogLines = New-Object System.Collections.ArrayList
    function Write-NorvaneLog { param($message) [void]$script:LogLines.Add([string]$message) }

    $script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-mem-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:TempRoot)
    $script:Bom = New-Object System.Text.UTF8Encoding($true)
    $script:NoBom = New-Object System.Text.UTF8Encoding($false)

    function Use-FreshDataDir {
        Reset-AppState
        $script:DataFolder = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($script:DataFolder)
        $script:Downloads = Join-Path $script:TempRoot 'Downloads'
        $script:LogLines.Clear()
    }
    function Get-MemoryFile { Join-Path $script:DataFolder 'memoire.json' }
    function Write-MemoryFile([string]$text, $encoding = $script:Bom) {
        [IO.File]::WriteAllText((Get-MemoryFile), $text, $encoding)
    }
    function Set-MemorySwitch([bool]$on) { (Get-Settings).memoireActive = $on }
}

AfterAll {
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}

Describe 'Memory store' {
    BeforeEach { Use-FreshDataDir }

    It 'starts from the defaults when there is no file, and creates none' {
        $m = Get-AgentMemory
        $m.prenom | Should -Be ''
        @($m.dossiersFavoris).Count | Should -Be 0
        $m.habitudes.Count | Should -Be 0
        @($m.dernieresActions).Count | Should -Be 0
        @($m.notes).Count | Should -Be 0
        Test-Path (Get-MemoryFile) | Should -BeFalse
        $script:LogLines.Count | Should -Be 0
    }

    It 'reads a file <name>' -ForEach @(
        @{ name = 'with a byte-order mark'; bom = $true }
        @{ name = 'without a byte-order mark'; bom = $false }
    ) {
        $encoding = $script:NoBom
        if ($bom) { $encoding = $script:Bom }
        Write-MemoryFile '{"prenom":"Léa","notes":["une"],"dossiersFavoris":["D:\\Jeux"],"dernieresActions":["2024-05-06 10:00 - x"],"habitudes":{"capture d''ecran":3}}' $encoding
        $m = Get-AgentMemory
        $m.prenom | Should -Be 'Léa'
        @($m.notes) | Should -Be @('une')
        @($m.dossiersFavoris) | Should -Be @('D:\Jeux')
        @($m.dernieresActions) | Should -Be @('2024-05-06 10:00 - x')
        $m.habitudes["capture d'ecran"] | Should -Be 3
        $script:LogLines.Count | Should -Be 0
    }

    It 'ignores extra members, which are gone after the next save' {
        Write-MemoryFile '{"prenom":"Léa","couleur":"bleu","notes":["a"]}'
        $m = Get-AgentMemory
        $m.Contains('couleur') | Should -BeFalse
        Save-AgentMemory $m
        $saved = [IO.File]::ReadAllText((Get-MemoryFile)) | ConvertFrom-Json
        @($saved.PSObject.Properties.Name | Sort-Object) | Should -Be @('dernieresActions', 'dossiersFavoris', 'habitudes', 'notes', 'prenom')
        $saved.prenom | Should -Be 'Léa'
    }

    It 'logs one line for a damaged file (<name>), reads the defaults and leaves the file alone' -ForEach @(
        @{ name = 'empty'; text = '' }
        @{ name = 'truncated'; text = '{"prenom":"Léa","notes":["a",' }
        @{ name = 'a JSON array'; text = '[{"prenom":"Léa"}]' }
    ) {
        Write-MemoryFile $text
        $before = [IO.File]::ReadAllBytes((Get-MemoryFile))
        $m = Get-AgentMemory
        $m.prenom | Should -Be ''
        @($m.notes).Count | Should -Be 0
        $script:LogLines.Count | Should -Be 1
        $script:LogLines[0] | Should -BeLike 'Memoire illisible : *'
        [IO.File]::ReadAllBytes((Get-MemoryFile)) | Should -Be $before
    }

    It 'defaults only the field of the wrong form (<name>), names it in one line, and keeps the rest through the next save' -ForEach @(
        @{ name = 'a name that is not text'; field = '"prenom":12'; prenom = ''; notes = @('a', 'b'); favs = @('D:\Jeux'); habits = 'x=3' }
        @{ name = 'notes that are not a list'; field = '"notes":"a"'; prenom = 'Léa'; notes = @(); favs = @('D:\Jeux'); habits = 'x=3' }
        @{ name = 'favourites as one string'; field = '"dossiersFavoris":"D:\\Jeux"'; prenom = 'Léa'; notes = @('a', 'b'); favs = @(); habits = 'x=3' }
        @{ name = 'a note that is a list'; field = '"notes":["a",["b"],null,"c"]'; prenom = 'Léa'; notes = @('a', 'c'); favs = @('D:\Jeux'); habits = 'x=3' }
        @{ name = 'a habit count that is not a number'; field = '"habitudes":{"x":"beaucoup","y":2}'; prenom = 'Léa'; notes = @('a', 'b'); favs = @('D:\Jeux'); habits = 'y=2' }
        @{ name = 'habits that are a list'; field = '"habitudes":["x"]'; prenom = 'Léa'; notes = @('a', 'b'); favs = @('D:\Jeux'); habits = '' }
    ) {
        # The damaged member comes first, where a throwing reader lost everything after it.
        $good = [ordered]@{ prenom = '"prenom":"Léa"'; notes = '"notes":["a","b"]'; dossiersFavoris = '"dossiersFavoris":["D:\\Jeux"]'; habitudes = '"habitudes":{"x":3}' }
        $key = [regex]::Match($field, '^"(\w+)"').Groups[1].Value
        $good.Remove($key)
        Write-MemoryFile ('{' + $field + ',' + (@($good.Values) -join ',') + '}')
        $m = Get-AgentMemory
        $m.prenom | Should -BeExactly $prenom
        @($m.notes) | Should -Be $notes
        @($m.dossiersFavoris) | Should -Be $favs
        (@($m.habitudes.Keys | ForEach-Object { $_ + '=' + $m.habitudes[$_] }) -join ',') | Should -BeExactly $habits
        $script:LogLines | Should -Be @('Memoire illisible : valeurs ignorees pour ' + $key)

        Record-AgentAction 'capture'
        $script:MemoryCache = $null
        $back = Get-AgentMemory
        $back.prenom | Should -BeExactly $prenom
        @($back.notes) | Should -Be $notes
        @($back.dossiersFavoris) | Should -Be $favs
        $back.habitudes['capture'] | Should -Be 1
    }

    It 'takes a count of <count> as <expected>' -ForEach @(
        @{ count = '2.5'; expected = 2 }
        @{ count = '"4"'; expected = 4 }
        @{ count = '3.0'; expected = 3 }
    ) {
        Write-MemoryFile ('{"habitudes":{"capture":' + $count + '},"notes":["a"]}')
        $m = Get-AgentMemory
        $m.habitudes['capture'] | Should -BeExactly $expected
        @($m.notes) | Should -Be @('a')
        $script:LogLines.Count | Should -Be 0
    }

    It 'keeps the notes of a damaged file out of the log, even where the parser repeats its input (<name>)' -ForEach @(
        @{ name = 'English'; head = "Invalid object passed in, ':' or '}' expected. (31): "; logged = "Memoire illisible : Invalid object passed in, ':' or '}' expected. (31)" }
        @{ name = 'French'; head = "Objet non valide passé, ':' ou '}' attendu. (31): "; logged = "Memoire illisible : Objet non valide passé, ':' ou '}' attendu. (31)" }
    ) {
        # Windows PowerShell's own parser, as it words its failures.
        function ConvertFrom-Json { param($InputObject, $ErrorAction) throw (New-Object ArgumentException ($head + $InputObject)) }
        Write-MemoryFile "{`"prenom`":`"Léa`",`"notes`":[`"le code du portail est 1234`"`n"
        (Get-AgentMemory).prenom | Should -Be ''
        $script:LogLines | Should -Be @($logged)
    }

    It 'reads binary garbage as the defaults' {
        [IO.File]::WriteAllBytes((Get-MemoryFile), [byte[]](0, 255, 254, 7, 123, 0, 34))
        (Get-AgentMemory).prenom | Should -Be ''
        $script:LogLines.Count | Should -Be 1
    }

    It 'writes the whole record with a byte-order mark, and reads it back identical' {
        $m = Get-AgentMemory
        $m.prenom = 'Jean-Pierre'
        $m.notes = @('le code du portail est 1234')
        $m.dossiersFavoris = @('C:\Jeux', 'D:\Photos')
        $m.habitudes['ménage complet'] = 2
        $m.dernieresActions = @('2024-05-06 10:00 - ménage complet')
        Save-AgentMemory $m
        $bytes = [IO.File]::ReadAllBytes((Get-MemoryFile))
        $bytes[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        $script:MemoryCache = $null
        $r = Get-AgentMemory
        $r.prenom | Should -Be 'Jean-Pierre'
        @($r.notes) | Should -Be @('le code du portail est 1234')
        @($r.dossiersFavoris) | Should -Be @('C:\Jeux', 'D:\Photos')
        $r.habitudes['ménage complet'] | Should -Be 2
        @($r.dernieresActions) | Should -Be @('2024-05-06 10:00 - ménage complet')
    }

    It 'returns the live cached record and does not read the file again' {
        Write-MemoryFile '{"prenom":"Léa"}'
        $m = Get-AgentMemory
        Write-MemoryFile '{"prenom":"Autre"}'
        $m.prenom = 'Zoé'
        (Get-AgentMemory).prenom | Should -Be 'Zoé'
    }

    It 'raises a failed write to the caller' {
        $script:DataFolder = Join-Path $script:DataFolder 'fichier'
        [IO.File]::WriteAllText($script:DataFolder, 'x')
        { Save-AgentMemory (Get-AgentMemory) } | Should -Throw
    }
}

Describe 'First name and recorded actions' {
    BeforeEach { Use-FreshDataDir }

    It 'takes the settings name first, then the memory name, else nothing' -ForEach @(
        @{ settings = 'Léa'; memory = 'Zoé'; expected = 'Léa' }
        @{ settings = ''; memory = 'Zoé'; expected = 'Zoé' }
        @{ settings = ''; memory = ''; expected = '' }
    ) {
        (Get-Settings).prenom = $settings
        (Get-AgentMemory).prenom = $memory
        Get-UserFirstName | Should -BeExactly $expected
    }

    It 'keeps the last twelve actions, oldest first, and never trims the counts' {
        1..13 | ForEach-Object { Record-AgentAction ('action ' + $_) }
        $m = Get-AgentMemory
        @($m.dernieresActions).Count | Should -Be 12
        $m.dernieresActions[0] | Should -Match '^\d{4}-\d{2}-\d{2} \d{2}:\d{2} - action 2$'
        $m.dernieresActions[11] | Should -Match ' - action 13$'
        $m.habitudes.Count | Should -Be 13
        $script:MemoryCache = $null
        @((Get-AgentMemory).dernieresActions).Count | Should -Be 12
    }

    It 'counts "Capture" and "capture" as one habit' {
        Record-AgentAction 'Capture'
        Record-AgentAction 'capture'
        $m = Get-AgentMemory
        $m.habitudes.Count | Should -Be 1
        $m.habitudes['Capture'] | Should -Be 2
        $script:MemoryCache = $null
        (Get-AgentMemory).habitudes['capture'] | Should -Be 2
    }

    It 'keeps the last ten notes' {
        1..11 | ForEach-Object { Add-AgentNote ('note ' + $_) }
        $notes = @((Get-AgentMemory).notes)
        $notes.Count | Should -Be 10
        $notes[0] | Should -Be 'note 2'
        $notes[9] | Should -Be 'note 11'
    }

    It 'adds a favourite folder once whatever its letter case' {
        Add-AgentFavoriteFolder 'D:\Jeux'
        Add-AgentFavoriteFolder 'd:\jeux'
        @((Get-AgentMemory).dossiersFavoris) | Should -Be @('D:\Jeux')
    }

    It 'changes nothing with the memory switch off, not even in memory, and leaves the file as it was' {
        Record-AgentAction 'capture'
        $before = [IO.File]::ReadAllBytes((Get-MemoryFile))
        Set-MemorySwitch $false
        Record-AgentAction 'capture'
        Record-AgentAction 'autre'
        $m = Get-AgentMemory
        $m.habitudes['capture'] | Should -Be 1
        $m.habitudes.Contains('autre') | Should -BeFalse
        @($m.dernieresActions).Count | Should -Be 1
        $other = New-AgentMemory
        $other.prenom = 'Zoé'
        Save-AgentMemory $other
        [object]::ReferenceEquals((Get-AgentMemory), $m) | Should -BeTrue
        [IO.File]::ReadAllBytes((Get-MemoryFile)) | Should -Be $before
    }

    It 'still reads an earlier file with the switch off, and keeps changes made by callers in memory only' {
        Write-MemoryFile '{"prenom":"Léa"}'
        Set-MemorySwitch $false
        $m = Get-AgentMemory
        $m.prenom | Should -Be 'Léa'
        $m.prenom = 'Zoé'
        Save-AgentMemory $m
        (Get-AgentMemory).prenom | Should -Be 'Zoé'
        [IO.File]::ReadAllText((Get-MemoryFile)) | Should -Be '{"prenom":"Léa"}'
    }

    It 'logs a failed recording and does not raise' {
        $script:DataFolder = Join-Path $script:DataFolder 'fichier'
        [IO.File]::WriteAllText($script:DataFolder, 'x')
        { Record-AgentAction 'capture' } | Should -Not -Throw
        @($script:LogLines | Where-Object { $_ -like 'Memoire action refusee : *' }).Count | Should -Be 1
    }
}

Describe 'Erasing the memory' {
    BeforeEach { Use-FreshDataDir }

    It 'removes the file and the cache and clears both first names' {
        $s = Get-Settings
        $s.prenom = 'Léa'
        Save-Settings $s
        $m = Get-AgentMemory
        $m.prenom = 'Léa'
        $m.notes = @('une note')
        Save-AgentMemory $m
        Clear-AgentMemory
        Test-Path (Get-MemoryFile) | Should -BeFalse
        Get-UserFirstName | Should -Be ''
        @((Get-AgentMemory).notes).Count | Should -Be 0
        $script:SettingsCache = $null
        (Get-Settings).prenom | Should -Be ''
    }

    It 'succeeds quietly when there is no file, even with the switch off' {
        Set-MemorySwitch $false
        { Clear-AgentMemory } | Should -Not -Throw
        $script:LogLines.Count | Should -Be 0
    }
}
