BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    $script:RealMove = ${function:Move-OrganizedFile}

    function New-Files {
        param([string]$Folder, [string[]]$Names)
        foreach ($name in $Names) {
            $path = Join-Path $Folder $name
            [void][IO.Directory]::CreateDirectory((Split-Path -Parent $path))
            [IO.File]::WriteAllText($path, "contenu de $name")
        }
    }
    function Get-Tree {
        param([string]$Folder)
        @(Get-ChildItem -LiteralPath $Folder -Recurse -Force -File | ForEach-Object { $_.FullName.Substring($Folder.Length + 1).Replace('\', '/') } | Sort-Object)
    }
    function Read-Journal { [IO.File]::ReadAllText($script:Journal) | ConvertFrom-Json }
}

Describe 'Get-Category' {
    It 'files <Name> under <Category>' -ForEach @(
        @{ Name = 'PHOTO.JPG'; Category = 'Images' }
        @{ Name = 'logo.Svg'; Category = 'Images' }
        @{ Name = 'film.mkv'; Category = 'Vidéos' }
        @{ Name = 'chanson.M4A'; Category = 'Musique' }
        @{ Name = 'notes.md'; Category = 'Documents' }
        @{ Name = 'archive.tar.gz'; Category = 'Archives' }
        @{ Name = 'script.ps1'; Category = 'Programmes' }
        @{ Name = 'README'; Category = 'Autres' }
        @{ Name = '.gitignore'; Category = 'Autres' }
        @{ Name = 'photo.jpg.bak'; Category = 'Autres' }
    ) {
        Get-Category $Name | Should -Be $Category
        Get-Category ([IO.FileInfo](Join-Path ([IO.Path]::GetTempPath()) $Name)) | Should -Be $Category
    }
}

Describe 'Organize-Folder and Undo-Organize' {
    BeforeEach {
        Reset-Standins
        $script:Root = New-TestHome
        $script:Dir = $script:Downloads
    }
    AfterEach { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

    It 'sorts the direct files by type after confirmation, one bubble each, and journals every move' {
        New-Files $script:Dir 'PHOTO.JPG', 'README', 'archive.tar.gz', 'clip.mp4', 'Sous/dedans.txt', 'Images/ancienne.png'
        New-Files $script:Dir '.cache'
        (Test-HiddenItem (Get-Item -Force (Join-Path $script:Dir '.cache'))) | Should -BeTrue

        @(Organize-Folder $script:Dir).Count | Should -Be 0

        Get-Tree $script:Dir | Should -Be @('.cache', 'Archives/archive.tar.gz', 'Autres/README', 'Images/ancienne.png', 'Images/PHOTO.JPG', 'Sous/dedans.txt', 'Vidéos/clip.mp4')
        $r = @(Get-Reactions)
        $r[0] | Should -Be "Confirm: Ranger 4 fichier(s) de :`n$($script:Dir)`n`nPar type (Images, Vidéos, Documents...). Rien ne sera écrasé, et tu pourras annuler."
        $r[1] | Should -Be 'Anim ranger Je range tes fichiers...'
        $r[2..5] | Should -Be @('Say:    archive.tar.gz → Archives/', 'Say:    clip.mp4 → Vidéos/', 'Say:    PHOTO.JPG → Images/', 'Say:    README → Autres/')
        $r[6] | Should -Be "Say: 4 fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis."
        $r.Count | Should -Be 7

        [IO.File]::ReadAllBytes($script:Journal)[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        $j = Read-Journal
        [IO.File]::ReadAllText($script:Journal) | Should -Match '"date":\s*"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d"'
        @($j.moves).Count | Should -Be 4
        $j.moves[2].de | Should -Be (Join-Path $script:Dir 'PHOTO.JPG')
        $j.moves[2].vers | Should -Be (Join-Path (Join-Path $script:Dir 'Images') 'PHOTO.JPG')
    }

    It 'never overwrites: a clash gets the next free number' {
        New-Files $script:Dir 'Images/photo.jpg', 'photo.jpg'
        Organize-Folder $script:Dir
        New-Files $script:Dir 'photo.jpg'
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @('Images/photo (1).jpg', 'Images/photo (2).jpg', 'Images/photo.jpg')
        [IO.File]::ReadAllText((Join-Path $script:Dir 'Images/photo.jpg')) | Should -Be 'contenu de Images/photo.jpg'
        (Get-Reactions)[-2] | Should -Be 'Say:    photo.jpg → Images/'
    }

    It 'stops with its reply and writes nothing: <Case>' -ForEach @(
        @{ Case = 'missing folder'; Setup = { Join-Path $script:Root 'absent' }; Reply = { "Say: Dossier introuvable : $(Join-Path $script:Root 'absent')" } }
        @{ Case = 'only subfolders'; Setup = { New-Files $script:Dir 'A/a.txt'; $script:Dir }; Reply = { "Say: Rien à ranger dans $($script:Dir)." } }
        @{ Case = 'only hidden files'; Setup = { New-Files $script:Dir '.secret'; $script:Dir }; Reply = { "Say: Rien à ranger dans $($script:Dir)." } }
    ) {
        $folder = & $Setup
        Organize-Folder $folder
        (Get-Reactions) -join "`n" | Should -Be (& $Reply)
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'does nothing on No' {
        New-Files $script:Dir 'a.txt'
        $script:ConfirmAnswer = $false
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @('a.txt')
        @(Get-Reactions).Count | Should -Be 1
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'leaves a file whose move fails in place, out of the journal, and sorts the rest' {
        New-Files $script:Dir 'a.txt', 'b.txt', 'c.txt'
        function Move-OrganizedFile { param($From, $To) if ($From -like '*b.txt') { throw 'fichier en cours d utilisation' }; & $script:RealMove $From $To }
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @('b.txt', 'Documents/a.txt', 'Documents/c.txt')
        @((Read-Journal).moves | ForEach-Object { Split-Path -Leaf $_.de }) | Should -Be @('a.txt', 'c.txt')
        $r = @(Get-Reactions)
        $r | Should -Contain 'Log: Rangement ignore pour b.txt : fichier en cours d utilisation'
        $r | Should -Not -Contain 'Say:    b.txt → Documents/'
        $r[-1] | Should -Match '^Say: 2 fichier\(s\) rangé\(s\)\.'
    }

    It 'undoes only the last sort, last move first, then says so once' {
        New-Files $script:Dir 'premier.txt'
        Organize-Folder $script:Dir
        New-Files $script:Dir 'second.png', 'troisieme.png'
        Organize-Folder $script:Dir
        $script:Events.Clear()

        @(Undo-Organize).Count | Should -Be 0
        Get-Tree $script:Dir | Should -Be @('Documents/premier.txt', 'second.png', 'troisieme.png')
        [IO.Directory]::Exists((Join-Path $script:Dir 'Images')) | Should -BeTrue
        (Get-Reactions) -join "`n" | Should -Be "Anim generique Je remets tout en place...`nSay: ↩ 2 fichier(s) remis à leur place."
        Test-Path $script:Journal | Should -BeFalse

        $script:Events.Clear()
        Undo-Organize
        (Get-Reactions) | Should -Be 'Say: Aucun rangement à annuler.'
    }

    It 'skips a file moved away and a file whose old place is taken again' {
        New-Files $script:Dir 'parti.txt', 'occupe.txt', 'rentre.txt'
        Organize-Folder $script:Dir
        Move-Item -LiteralPath (Join-Path $script:Dir 'Documents/parti.txt') -Destination (Join-Path $script:Root 'parti.txt')
        New-Files $script:Dir 'occupe.txt'
        $script:Events.Clear()

        Undo-Organize
        Get-Tree $script:Dir | Should -Be @('Documents/occupe.txt', 'occupe.txt', 'rentre.txt')
        [IO.File]::ReadAllText((Join-Path $script:Dir 'occupe.txt')) | Should -Be 'contenu de occupe.txt'
        (Get-Reactions)[-1] | Should -Be 'Say: ↩ 1 fichier(s) remis à leur place.'
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'moves nothing and keeps an unreadable journal' {
        New-Files $script:Dir 'Documents/a.txt'
        [IO.File]::WriteAllText($script:Journal, '{"moves": [ {"de": ')
        Undo-Organize
        Get-Tree $script:Dir | Should -Be @('Documents/a.txt')
        Test-Path $script:Journal | Should -BeTrue
        $r = @(Get-Reactions)
        $r[-1] | Should -Be "Say: Je n'arrive pas à lire le journal du dernier rangement : rien n'a été remis en place."
        $r[0] | Should -Match '^Log: Journal de rangement illisible : '
    }
}
