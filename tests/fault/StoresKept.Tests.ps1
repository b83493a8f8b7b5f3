# What the stores do with a file they cannot take as it is: held by another
# program (waited for, then left alone for the run), damaged (kept aside before
# the first save over it), written in Windows-1252 (read as such), or in the way
# of a save (a French reply instead of an error out of the request).

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/FaultCommon.ps1"

    $script:Utf8Bom = New-Object System.Text.UTF8Encoding($true)
    $script:MemoryText = '{"prenom": "Zoé", "dossiersFavoris": [], "habitudes": {"ménage complet": 2}, "dernieresActions": [], "notes": ["acheter du café"]}'

    # Holds $Path open without sharing from another thread for $Milliseconds;
    # returns once it is held. Stop-Holder waits for the release.
    function Start-Holder {
        param([string]$Path, [int]$Milliseconds)
        $ps = [PowerShell]::Create()
        [void]$ps.AddScript({
                param($Path, $Milliseconds, $Flag)
                $stream = [IO.File]::Open($Path, [IO.FileMode]::Open, [IO.FileAccess]::ReadWrite, [IO.FileShare]::None)
                [IO.File]::WriteAllText($Flag, 'ok')
                try { Start-Sleep -Milliseconds $Milliseconds } finally { $stream.Dispose() }
            }).AddArgument($Path).AddArgument($Milliseconds).AddArgument($Path + '.held-flag')
        $handle = $ps.BeginInvoke()
        for ($i = 0; $i -lt 200 -and -not [IO.File]::Exists($Path + '.held-flag'); $i++) { Start-Sleep -Milliseconds 20 }
        [IO.File]::Delete($Path + '.held-flag')
        return @{ PS = $ps; Handle = $handle }
    }
    function Stop-Holder($Holder) {
        $Holder.PS.EndInvoke($Holder.Handle)
        $Holder.PS.Dispose()
    }

    function Get-Bytes([string]$Path) { return [BitConverter]::ToString([IO.File]::ReadAllBytes($Path)) }
    function Get-Aside([string]$Path) {
        $name = [IO.Path]::GetFileName($Path) + '.abime-'
        return @([IO.Directory]::GetFiles([IO.Path]::GetDirectoryName($Path)) | Where-Object { [IO.Path]::GetFileName($_).StartsWith($name) } | Sort-Object)
    }
}

AfterAll { Remove-FaultRoot }

Describe 'A store held by another program' {
    BeforeEach {
        $null = New-FaultHome
        $script:MemPath = Join-Path $script:DataFolder 'memoire.json'
        [IO.File]::WriteAllText($script:MemPath, $script:MemoryText, $script:Utf8Bom)
    }

    It 'is waited for while another program holds it for 1.5 s, then read whole' {
        $holder = Start-Holder $script:MemPath 1500
        try { $m = Get-AgentMemory } finally { Stop-Holder $holder }
        $m.prenom | Should -BeExactly 'Zoé'
        @($m.notes) | Should -Be @('acheter du café')
        $script:MemoryCache | Should -Be $m
        $script:LogLines | Should -BeNullOrEmpty
        $script:Said | Should -BeNullOrEmpty
    }

    It 'is left alone for the run when it stays held: defaults not cached, saves refused in French, the file kept, said once' {
        $setPath = Join-Path $script:DataFolder 'parametres.json'
        [IO.File]::WriteAllText($setPath, '{"prenom": "Zoé", "sombre": true}', $script:Utf8Bom)
        $before = Get-Bytes $script:MemPath
        $settingsBefore = Get-Bytes $setPath
        $holders = @((Start-Holder $script:MemPath 9000), (Start-Holder $setPath 9000))
        try {
            $m = Get-AgentMemory
            $s = Get-Settings
            $m.prenom | Should -BeExactly ''
            $s.prenom | Should -BeExactly ''
            $script:MemoryCache | Should -BeNullOrEmpty -Because 'defaults never pass for the content of the file'
            $script:SettingsCache | Should -BeNullOrEmpty
            $script:LogLines.Count | Should -Be 2
            $script:LogLines[0] | Should -BeLike 'Memoire illisible : *'
            $script:LogLines[1] | Should -BeLike 'Parametres illisibles, defauts : *'
            $script:Said.Count | Should -Be 2
            $script:Said[0] | Should -BeLike "Je n'arrive pas à ouvrir le fichier de ta mémoire (memoire.json) : un autre programme garde le fichier ouvert. Je n'y touche pas*"
            $script:Said[1] | Should -BeLike "Je n'arrive pas à ouvrir le fichier de tes paramètres (parametres.json) : *"
        } finally { foreach ($h in $holders) { Stop-Holder $h } }

        # Released now, but this run read defaults: it must not write them over the files.
        $clock = [Diagnostics.Stopwatch]::StartNew()
        $null = Get-AgentMemory
        $null = Get-Settings
        $clock.ElapsedMilliseconds | Should -BeLessThan 500 -Because 'a held store is not waited for twice'
        $script:LogLines.Clear(); $script:Said.Clear()
        { Run-Command 'retiens que le rendez-vous est mardi' } | Should -Not -Throw
        { Run-Command "je m'appelle Léa" } | Should -Not -Throw
        $refusal = "je n'ai pas pu ouvrir le fichier tout à l'heure, alors je n'y écris rien avant le prochain démarrage de Norvane."
        $script:Said | Should -Be @(("Je n'ai pas pu enregistrer ta note : " + $refusal), ("Je n'ai pas pu enregistrer ton prénom : " + $refusal))
        $script:LogLines.Count | Should -Be 2
        Record-AgentAction "capture d'ecran"
        { Save-AgentMemory (Get-AgentMemory) } | Should -Throw
        Get-Bytes $script:MemPath | Should -Be $before
        Get-Bytes $setPath | Should -Be $settingsBefore

        # The next run reads them again.
        Reset-AppState
        $script:DataFolder = Split-Path -Parent $script:MemPath
        (Get-AgentMemory).prenom | Should -BeExactly 'Zoé'
        (Get-Settings).sombre | Should -BeTrue
    }

    It 'keeps the accounts file when it is held during a sign-in' {
        $path = Join-Path $script:DataFolder 'comptes-google.json'
        Save-AccountsStore ([pscustomobject]@{ accounts = @([pscustomobject]@{ email = 'zoe@example.com'; name = 'Zoé'; picture = ''; lastUsed = '2026-01-01 10:00'; refreshToken = 'jeton' }); lastEmail = 'zoe@example.com' })
        $before = Get-Bytes $path
        $holder = Start-Holder $path 7000
        try { $null = Remember-GoogleAccount 'autre@example.com' 'Autre' '' 'jeton2' } finally { Stop-Holder $holder }
        Get-Bytes $path | Should -Be $before
        $null = Remember-GoogleAccount 'autre@example.com' 'Autre' '' 'jeton2'
        Get-Bytes $path | Should -Be $before -Because 'the file is not saved over for the rest of the run'
        @($script:Said | Where-Object { $_ -like "Je n'ai pas pu enregistrer tes comptes Google : *" }).Count | Should -Be 2
    }
}

Describe 'Telling a file held from a damaged one' {
    It '<Case> is <Kind>' -ForEach @(
        @{ Case = 'a Windows sharing violation'; Ex = { New-Object IO.IOException('x', [int]0x80070020) }; Kind = 'held' }
        @{ Case = 'a Windows lock violation'; Ex = { New-Object IO.IOException('x', [int]0x80070021) }; Kind = 'held' }
        @{ Case = 'a Linux lock'; Ex = { New-Object IO.IOException('x', 11) }; Kind = 'held' }
        @{ Case = 'a full disk'; Ex = { New-Object IO.IOException('x', [int]0x80070070) }; Kind = 'other' }
        @{ Case = 'a missing file'; Ex = { New-Object IO.FileNotFoundException('x') }; Kind = 'other' }
        @{ Case = 'access denied'; Ex = { New-Object UnauthorizedAccessException('x') }; Kind = 'other' }
    ) {
        $held = Test-StoreSharingFailure (& $Ex)
        $held | Should -Be ($Kind -eq 'held')
    }
}

Describe 'A damaged store' {
    BeforeEach { $null = New-FaultHome }

    It '<Store> (<Case>) is kept aside once, before the first save over it, and the chat says where' -ForEach @(
        @{ Store = 'memoire.json'; Case = 'truncated'; Text = '{"prenom": "Zoé", "notes": ["acheter'; Read = { Get-AgentMemory }; Save = { Save-AgentMemory (Get-AgentMemory) } }
        @{ Store = 'memoire.json'; Case = 'a field of the wrong type'; Text = '{"prenom": "Zoé", "notes": {"a": 1}}'; Read = { Get-AgentMemory }; Save = { Save-AgentMemory (Get-AgentMemory) } }
        @{ Store = 'parametres.json'; Case = 'not JSON'; Text = 'prenom=Zoé'; Read = { Get-Settings }; Save = { Save-Settings (Get-Settings) } }
        @{ Store = 'comptes-google.json'; Case = 'neither protected nor JSON'; Text = 'zzzz'; Read = { Get-AccountsStore }; Save = { Save-AccountsStore (Get-AccountsStore) } }
        # Its copy is protected: the damaged file shows a token in the clear.
        @{ Store = 'comptes-google.json'; Case = 'truncated, a token in the clear'; Text = '{"accounts": [{"email": "zoe@example.com", "refreshToken": "rt-en-clair'; Read = { Get-AccountsStore }; Save = { Save-AccountsStore (Get-AccountsStore) } }
    ) {
        $path = Join-Path $script:DataFolder $Store
        [IO.File]::WriteAllText($path, $Text, $script:Utf8Bom)
        $original = Get-Bytes $path
        $null = & $Read
        @(Get-Aside $path) | Should -BeNullOrEmpty -Because 'reading alone keeps nothing aside'
        $script:LogLines.Clear()
        & $Save
        & $Save
        $aside = @(Get-Aside $path)
        $aside.Count | Should -Be 1
        [IO.Path]::GetFileName($aside[0]) | Should -Match ('^' + [regex]::Escape($Store) + '\.abime-\d{4}-\d\d-\d\d-\d{6}$')
        if ($Store -eq 'comptes-google.json') {
            $copy = [IO.File]::ReadAllText($aside[0])
            $copy | Should -Not -Match 'rt-en-clair|zoe@'
            Unprotect-StoreText $copy.Trim() | Should -BeExactly $Text
        } else {
            Get-Bytes $aside[0] | Should -Be $original
        }
        Get-Bytes $path | Should -Not -Be $original
        # The accounts store is read anew by its save, which logs the damage once more.
        @($script:LogLines | Where-Object { -not $_.StartsWith('Comptes Google illisibles : ') }) | Should -Be @('Fichier abime mis de cote : ' + $aside[0])
        @($script:Said | Where-Object { $_ -like "*était abîmé*" }) | Should -Be @($script:Said)
        $script:Said.Count | Should -Be 1
        $script:Said[0] | Should -BeLike ('*' + $aside[0])
    }

    It 'keeps the three latest copies of a store, the oldest removed, and nothing for a healthy file' {
        $path = Join-Path $script:DataFolder 'memoire.json'
        $old = foreach ($stamp in '2025-01-01-080000', '2026-03-04-101010', '2026-12-31-235959') { $f = $path + '.abime-' + $stamp; [IO.File]::WriteAllText($f, 'ancien'); $f }
        $other = Join-Path $script:DataFolder 'parametres.json.abime-2020-01-01-000000'
        [IO.File]::WriteAllText($other, 'autre')
        [IO.File]::WriteAllText($path, '{"prenom": ', $script:Utf8Bom)
        Save-AgentMemory (Get-AgentMemory)
        $aside = @(Get-Aside $path)
        $aside.Count | Should -Be 3
        $aside[0..1] | Should -Be @($old[1], $old[2])
        [IO.File]::Exists($other) | Should -BeTrue -Because "each store prunes only its own copies"

        $null = New-FaultHome
        $path = Join-Path $script:DataFolder 'memoire.json'
        [IO.File]::WriteAllText($path, $script:MemoryText, $script:Utf8Bom)
        Save-AgentMemory (Get-AgentMemory)
        @(Get-Aside $path) | Should -BeNullOrEmpty
        $script:Said | Should -BeNullOrEmpty
    }
}

Describe 'A store in Windows-1252' {
    BeforeEach { $null = New-FaultHome }

    It 'reads its accents and writes them back in UTF-8' {
        $path = Join-Path $script:DataFolder 'memoire.json'
        $text = '{"prenom": "Zoé", "notes": ["Œuvre — 20 € « café »", "naïve"]}'
        # Windows-1252 by hand: the bytes an older editor wrote.
        $map = @{ [char]'é' = 0xE9; [char]'Œ' = 0x8C; [char]'—' = 0x97; [char]'€' = 0x80; [char]'«' = 0xAB; [char]'»' = 0xBB; [char]'ï' = 0xEF }
        $bytes = [byte[]]@(foreach ($c in $text.ToCharArray()) { if ($map.ContainsKey($c)) { $map[$c] } else { [byte][int]$c } })
        [IO.File]::WriteAllBytes($path, $bytes)
        $m = Get-AgentMemory
        $m.prenom | Should -BeExactly 'Zoé'
        @($m.notes) | Should -Be @('Œuvre — 20 € « café »', 'naïve')
        $script:LogLines | Should -BeNullOrEmpty
        Save-AgentMemory $m
        [IO.File]::ReadAllText($path, $script:Utf8Bom) | Should -Match 'Œuvre — 20 € « café »'
    }

    It '<Case>' -ForEach @(
        @{ Case = 'UTF-8 with its mark stays UTF-8'; Bytes = @(0xEF, 0xBB, 0xBF, 0x5A, 0x6F, 0xC3, 0xA9); Text = 'Zoé' }
        @{ Case = 'UTF-8 without a mark stays UTF-8'; Bytes = @(0x5A, 0x6F, 0xC3, 0xA9); Text = 'Zoé' }
        @{ Case = 'a lone é byte is Windows-1252'; Bytes = @(0x5A, 0x6F, 0xE9); Text = 'Zoé' }
        @{ Case = 'an undefined 1252 byte keeps its place'; Bytes = @(0x61, 0x81, 0x9D, 0x62); Text = "a$([char]0x81)$([char]0x9D)b" }
        @{ Case = 'UTF-16 with its mark'; Bytes = @(0xFF, 0xFE, 0x5A, 0x00, 0xE9, 0x00); Text = 'Zé' }
    ) {
        ConvertFrom-StoreBytes ([byte[]]$Bytes) | Should -BeExactly $Text
    }
}

Describe 'A save that fails from a request' {
    BeforeEach { $null = New-FaultHome }

    It '<Request> with <Obstacle> ends in one French reply and one log line' -ForEach @(
        @{ Request = 'retiens que le code est 1234'; Store = 'memoire.json'; Obstacle = 'a read-only file'; Reply = "Je n'ai pas pu enregistrer ta note : le fichier memoire.json est en lecture seule." }
        @{ Request = "je m'appelle Zoé"; Store = 'parametres.json'; Obstacle = 'a read-only file'; Reply = "Je n'ai pas pu enregistrer ton prénom : le fichier parametres.json est en lecture seule." }
        @{ Request = 'mon dossier favori est C:\Photos'; Store = 'memoire.json'; Obstacle = 'a folder in its place'; Reply = "Je n'ai pas pu enregistrer ton dossier favori : un dossier porte le nom du fichier memoire.json." }
        @{ Request = "je m'appelle Zoé"; Store = 'memoire.json'; Obstacle = 'a folder in its place'; Reply = "Je n'ai pas pu enregistrer ton prénom : un dossier porte le nom du fichier memoire.json." }
    ) {
        $path = Join-Path $script:DataFolder $Store
        if ($Obstacle -eq 'a folder in its place') {
            [void][IO.Directory]::CreateDirectory($path)
        } else {
            [IO.File]::WriteAllText($path, '{}', $script:Utf8Bom)
            [IO.File]::SetAttributes($path, [IO.FileAttributes]::ReadOnly)
        }
        try {
            { Run-Command $Request } | Should -Not -Throw
            $script:Said | Should -Be @($Reply)
            $folderLine = @()
            if ($Obstacle -eq 'a folder in its place') { $folderLine = @($script:LogLines | Where-Object { $_ -like '*illisible*un dossier porte le nom du fichier' }) }
            $folderLine.Count | Should -Be $(if ($Obstacle -eq 'a folder in its place') { 1 } else { 0 }) -Because 'the folder is logged when it is read'
            @($script:LogLines | Where-Object { $_ -like 'Enregistrement refuse *' }).Count | Should -Be 1
            $script:LogLines.Count | Should -Be (1 + $folderLine.Count) -Because ($script:LogLines -join ' | ')
        } finally {
            if ([IO.File]::Exists($path)) { [IO.File]::SetAttributes($path, [IO.FileAttributes]::Normal) }
        }
    }

    It 'a habit or an account that cannot be saved is logged and said, the action goes on' {
        $mem = Join-Path $script:DataFolder 'memoire.json'
        $accounts = Join-Path $script:DataFolder 'comptes-google.json'
        foreach ($p in $mem, $accounts) { [void][IO.Directory]::CreateDirectory($p) }
        { Record-AgentAction "capture d'ecran" } | Should -Not -Throw
        $null = Remember-GoogleAccount 'zoe@example.com' 'Zoé' '' ''
        $script:Said | Should -Be @(
            "Je n'ai pas pu enregistrer tes habitudes dans ma mémoire : un dossier porte le nom du fichier memoire.json."
            "Je n'ai pas pu enregistrer tes comptes Google : un dossier porte le nom du fichier comptes-google.json."
        )
        @($script:LogLines | Where-Object { $_ -like 'Memoire action refusee : *' -or $_ -like 'Comptes Google non enregistres : *' }).Count | Should -Be 2
    }

    It 'news that come before the chat wait for it' {
        function Say { param($msg) throw 'pas encore de fenêtre' }
        Send-StoreNotice 'k' 'une nouvelle'
        Send-StoreNotice 'k' 'une nouvelle'
        $script:StoreNotices | Should -Be @('une nouvelle')
        function Say { param($msg) $script:Said.Add([string]$msg) }
        Show-StoreNotices
        $script:Said | Should -Be @('une nouvelle')
        $script:StoreNotices.Count | Should -Be 0
    }
}
