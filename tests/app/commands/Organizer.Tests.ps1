BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    $script:RealMove = $script:OrganizerMove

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
        ((Get-Item -Force (Join-Path $script:Dir '.cache')).Attributes -band [IO.FileAttributes]::Hidden) | Should -Not -Be 0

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

    It 'files each name by its last extension, in any case' {
        $cases = [ordered]@{
            'PHOTO.JPG' = 'Images'; 'logo.Svg' = 'Images'; 'film.mkv' = 'Vidéos'; 'chanson.M4A' = 'Musique'; 'notes.md' = 'Documents'
            'archive.tar.gz' = 'Archives'; 'script.ps1' = 'Programmes'; 'README' = 'Autres'; 'photo.jpg.bak' = 'Autres'
        }
        New-Files $script:Dir @($cases.Keys)
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @($cases.Keys | ForEach-Object { $cases[$_] + '/' + $_ } | Sort-Object)
    }

    It 'does nothing on No' {
        New-Files $script:Dir 'a.txt'
        $script:ConfirmAnswer = $false
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @('a.txt')
        @(Get-Reactions).Count | Should -Be 1
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'keeps the listing order in the journal and the bubbles around a clash and a new folder in the middle' {
        New-Files $script:Dir 'Documents/b.txt', 'a.txt', 'b.txt', 'c.png', 'd.txt', 'e.png'
        Organize-Folder $script:Dir
        $j = Read-Journal
        @($j.moves | ForEach-Object { $_.vers.Substring($script:Dir.Length + 1).Replace('\', '/') }) |
            Should -Be @('Documents/a.txt', 'Documents/b (1).txt', 'Images/c.png', 'Documents/d.txt', 'Images/e.png')
        @(Get-Reactions | Where-Object { $_ -like 'Say:    *' }) |
            Should -Be @('Say:    a.txt → Documents/', 'Say:    b.txt → Documents/', 'Say:    c.png → Images/', 'Say:    d.txt → Documents/', 'Say:    e.png → Images/')
        Undo-Organize
        Get-Tree $script:Dir | Should -Be @('a.txt', 'b.txt', 'c.png', 'd.txt', 'Documents/b.txt', 'e.png')
    }

    It 'leaves a file whose move fails in place, out of the journal, and sorts the rest' {
        New-Files $script:Dir 'a.txt', 'b.txt', 'c.txt'
        $script:OrganizerMove = [Action[string, string]] { param($From, $To) if ($From -like '*b.txt') { throw 'fichier en cours d utilisation' }; $script:RealMove.Invoke($From, $To) }
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be @('b.txt', 'Documents/a.txt', 'Documents/c.txt')
        @((Read-Journal).moves | ForEach-Object { Split-Path -Leaf $_.de }) | Should -Be @('a.txt', 'c.txt')
        $r = @(Get-Reactions)
        $r | Should -Contain 'Log: Rangement ignore pour b.txt : fichier en cours d utilisation'
        $r | Should -Not -Contain 'Say:    b.txt → Documents/'
        $r | Should -Contain "Say: 1 fichier(s) laissé(s) à leur place :`n• 1 que je n'ai pas pu déplacer (b.txt) : le détail est dans le journal de Norvane."
        $r[-1] | Should -Match '^Say: 2 fichier\(s\) rangé\(s\)\.'
    }

    It 'says why each file stayed, and the confirmation counts what the reply accounts for' {
        # "Autres" is a file, so that folder cannot be made; one name too long once
        # in its folder; one file held open by another program.
        $long = ('n' * (254 - $script:Dir.Length - '.txt'.Length)) + '.txt'
        New-Files $script:Dir 'Autres', 'README', 'occupe.txt', 'a.txt', 'b.png', $long
        $script:OrganizerMove = [Action[string, string]] {
            param($From, $To)
            if ($From -like '*occupe.txt') { throw (New-Object IO.IOException('utilisé par un autre processus', -2147024864)) }
            $script:RealMove.Invoke($From, $To)
        }
        Organize-Folder $script:Dir
        Get-Tree $script:Dir | Should -Be (@('a.txt', 'Autres', 'b.png', 'occupe.txt', 'README', $long) -replace '^(a\.txt)$', 'Documents/$1' -replace '^(b\.png)$', 'Images/$1' | Sort-Object)
        [IO.File]::ReadAllText((Join-Path $script:Dir 'Autres')) | Should -Be 'contenu de Autres'
        $r = @(Get-Reactions)
        $r[0] | Should -BeLike 'Confirm: Ranger 6 fichier(s) de :*'
        $r[-2] | Should -Be ("Say: 4 fichier(s) laissé(s) à leur place :`n" +
            "• 2 pour « Autres » : un fichier porte déjà ce nom, je ne peux pas créer le dossier.`n" +
            "• 1 en cours d'utilisation (occupe.txt) : ferme le programme qui s'en sert, puis relance le rangement.`n" +
            "• 1 au nom trop long pour leur dossier de destination ($long).")
        $r[-1] | Should -Match '^Say: 2 fichier\(s\) rangé\(s\)\.'
        @((Read-Journal).moves).Count | Should -Be 2
    }

    It 'leaves the running launcher and its files where they are: <Case>' -ForEach @(
        @{ Case = 'launcher in the sorted folder'; ExeIn = 'Downloads'; LogIn = 'Downloads'
            Kept = @('google-client-id.txt', 'google-client-secret.txt', 'Norvane-log.txt', 'Norvane.exe')
            # Named in the folder's name order, which is the culture's: Windows sets "-" aside, Linux does not.
            Said = "Je laisse {0}, {1}, {2} et {3} à leur place : Norvane s'en sert dans ce dossier." }
        @{ Case = 'launcher elsewhere, its log in the work folder'; ExeIn = 'Local'; LogIn = 'Roaming'; Kept = @(); Said = $null }
        @{ Case = 'launcher elsewhere, its log in the sorted folder'; ExeIn = 'Local'; LogIn = 'Downloads'; Kept = @('Norvane-log.txt')
            Said = "Je laisse Norvane-log.txt à sa place : Norvane s'en sert dans ce dossier." }
    ) {
        $names = 'Norvane.exe', 'google-client-id.txt', 'google-client-secret.txt', 'Norvane-log.txt', 'photo.jpg'
        New-Files $script:Dir $names
        $saved = $env:NORVANE_EXE, $script:NorvaneLog
        try {
            $env:NORVANE_EXE = Join-Path (Join-Path $script:Root $ExeIn) 'Norvane.exe'
            $script:NorvaneLog = Join-Path (Join-Path $script:Root $LogIn) 'Norvane-log.txt'
            Organize-Folder $script:Dir
        } finally {
            $env:NORVANE_EXE, $script:NorvaneLog = $saved
        }
        $top = @(Get-Tree $script:Dir | Where-Object { $_ -notlike '*/*' })
        $top | Should -Be @($Kept | Sort-Object)
        $r = @(Get-Reactions)
        $r[0] | Should -BeLike "Confirm: Ranger $($names.Count - $Kept.Count) fichier(s) de :*"
        @((Read-Journal).moves).Count | Should -Be ($names.Count - $Kept.Count)
        $inOrder = [Collections.Generic.List[string]]@($Kept)
        $inOrder.Sort([StringComparer]::CurrentCultureIgnoreCase)
        if ($Said) { $r[-2] | Should -Be ("Say: " + ($Said -f $inOrder.ToArray())) } else { $r -join "`n" | Should -Not -Match 'Je laisse' }
        $r[-1] | Should -BeLike "Say: $($names.Count - $Kept.Count) fichier(s) rangé(s).*"
    }

    It 'with only the launcher there is nothing to sort, and it says what it leaves' {
        New-Files $script:Dir 'Norvane.exe'
        $saved = $env:NORVANE_EXE
        try {
            $env:NORVANE_EXE = Join-Path $script:Dir 'Norvane.exe'
            Organize-Folder $script:Dir
        } finally { $env:NORVANE_EXE = $saved }
        (Get-Reactions) | Should -Be @("Say: Rien à ranger dans $($script:Dir).", "Say: Je laisse Norvane.exe à sa place : Norvane s'en sert dans ce dossier.")
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'says <Files> files <Said> by name, then the count of the rest; the journal and the undo keep every file' -ForEach @(
        @{ Files = 40; Said = 40; Rest = $null }
        @{ Files = 41; Said = 30; Rest = '   … et 11 autre(s) fichier(s) rangé(s) de la même façon.' }
    ) {
        New-Files $script:Dir @(1..$Files | ForEach-Object { 'f{0:D3}.txt' -f $_ })
        Organize-Folder $script:Dir
        $r = @(Get-Reactions)
        $bubbles = @($r | Where-Object { $_ -like 'Say:    *' })
        $bubbles.Count | Should -Be ($Said + [int][bool]$Rest)
        $bubbles[0] | Should -Be 'Say:    f001.txt → Documents/'
        $bubbles[$Said - 1] | Should -Be ('Say:    f{0:D3}.txt → Documents/' -f $Said)
        if ($Rest) { $bubbles[-1] | Should -Be "Say: $Rest" }
        $r[-1] | Should -BeLike "Say: $Files fichier(s) rangé(s).*"
        @((Read-Journal).moves).Count | Should -Be $Files
        Undo-Organize
        @(Get-Tree $script:Dir).Count | Should -Be $Files
        (Get-Reactions)[-1] | Should -Be "Say: ↩ $Files fichier(s) remis à leur place."
    }

    It 'journals names that need escaping, and the undo puts each back by its exact name' {
        $names = 'guillemet "dit".txt', 'barre\oblique.txt', 'accent é ü « ».txt', "tab`tulation.txt", 'chemin\u0041.txt'
        # Written as they are: a backslash is no separator here, but one in every Windows path.
        # Windows refuses quotes, backslashes and tabs in a name: there only the names it takes.
        if ([IO.Path]::DirectorySeparatorChar -eq '\') { $names = @($names | Where-Object { $_.IndexOfAny([IO.Path]::GetInvalidFileNameChars()) -lt 0 }) }
        foreach ($name in $names) { [IO.File]::WriteAllText([IO.Path]::Combine($script:Dir, $name), $name) }
        Organize-Folder $script:Dir
        $j = Read-Journal
        @($j.moves | ForEach-Object { [IO.Path]::GetFileName($_.vers) } | Sort-Object) | Should -Be @($names | Sort-Object)
        @([IO.Directory]::GetFiles($script:Dir)).Count | Should -Be 0
        Undo-Organize
        @([IO.Directory]::GetFiles($script:Dir) | ForEach-Object { [IO.Path]::GetFileName($_) } | Sort-Object) | Should -Be @($names | Sort-Object)
        foreach ($name in $names) { [IO.File]::ReadAllText([IO.Path]::Combine($script:Dir, $name)) | Should -Be $name }
    }

    It 'puts back the other moves of a block whose one path holds an escaped NUL, each to its own place' {
        # No path holds a NUL; the reader keeps the moves of such a block apart all the same.
        New-Files $script:Dir 'Documents/a.txt', 'Documents/b.txt', 'Documents/c.txt'
        $moves = foreach ($pair in @(@('a.txt', 'a.txt'), @('b.txt', "b`0.txt"), @('c.txt', 'c.txt'))) {
            '{ "de": ' + (ConvertTo-JsonString (Join-Path $script:Dir $pair[1])) + ', "vers": ' + (ConvertTo-JsonString (Join-Path $script:Dir "Documents/$($pair[0])")) + ' }'
        }
        [IO.File]::WriteAllText($script:Journal, "{`r`n    ""moves"": [`r`n        " + ($moves -join ",`r`n        ") + "`r`n    ]`r`n}`r`n")
        [IO.File]::ReadAllText($script:Journal) | Should -Match '\\u0000'
        Undo-Organize
        Get-Tree $script:Dir | Should -Be @('a.txt', 'c.txt', 'Documents/b.txt')
        (Get-Reactions)[-1] | Should -BeLike "Say: ↩ 2 fichier(s) remis à leur place.`n1 ligne(s) du journal ignorée(s) : *"
    }

    It 'undoes a journal whose moves are written <Shape>, and deletes it only then' -ForEach @(
        @{ Shape = 'vers first'; Line = { param($de, $vers) '{ "vers": ' + $vers + ', "de": ' + $de + ' }' } }
        @{ Shape = 'with a member between'; Line = { param($de, $vers) '{ "de": ' + $de + ', "taille": 12, "vers": ' + $vers + ' }' } }
        @{ Shape = 'with a member after'; Line = { param($de, $vers) '{ "de": ' + $de + ', "vers": ' + $vers + ', "quand": "hier" }' } }
        @{ Shape = 'in the sort''s layout but for one move, vers first'; Line = { param($de, $vers, $n) if ($n -eq 17) { '{"vers":' + $vers + ',"de":' + $de + '}' } else { '{ "de": ' + $de + ', "vers": ' + $vers + ' }' } } }
    ) {
        # Three hundred moves with long names: the journal spans several of the reader's blocks.
        $names = @(0..299 | ForEach-Object { ('{0:D3} ' -f $_) + ('é' * 60) + '.txt' })
        New-Files $script:Dir @($names | ForEach-Object { "Documents/$_" })
        $n = 0
        $lines = foreach ($name in $names) {
            & $Line (ConvertTo-JsonString (Join-Path $script:Dir $name)) (ConvertTo-JsonString (Join-Path (Join-Path $script:Dir 'Documents') $name)) ($n++)
        }
        [IO.File]::WriteAllText($script:Journal, "{`r`n  ""moves"": [`r`n    " + ($lines -join ",`r`n    ") + "`r`n  ],`r`n  ""date"": ""2026-05-01T10:00:00""`r`n}`r`n")
        ([IO.FileInfo]$script:Journal).Length | Should -BeGreaterThan 65536
        Undo-Organize
        (Get-Reactions)[-1] | Should -Be 'Say: ↩ 300 fichier(s) remis à leur place.'
        @(Get-Tree $script:Dir) | Should -Be @($names | Sort-Object)
        Test-Path $script:Journal | Should -BeFalse
    }

    It 'keeps a journal from which nothing could be put back' {
        New-Files $script:Dir 'a.txt'
        Organize-Folder $script:Dir
        Move-Item -LiteralPath (Join-Path $script:Dir 'Documents/a.txt') -Destination (Join-Path $script:Root 'a.txt')
        $script:Events.Clear()
        Undo-Organize
        (Get-Reactions)[-1] | Should -Be 'Say: ↩ 0 fichier(s) remis à leur place.'
        Test-Path $script:Journal | Should -BeTrue
    }

    It 'moves back only from a category folder of the sorted folder into it: <Case> is refused and counted' -ForEach @(
        @{ Case = 'a file outside the sorted folder'; De = { Join-Path $script:Root 'ailleurs.txt' }; Vers = { Join-Path $script:Root 'Documents/ailleurs.txt' } }
        @{ Case = 'a place outside it'; De = { Join-Path $script:Root 'sorti.txt' }; Vers = { Join-Path $script:Dir 'Documents/sorti.txt' } }
        @{ Case = 'a ".." in the old place'; De = { $script:Dir + $sep + '..' + $sep + 'monte.txt' }; Vers = { Join-Path $script:Dir 'Documents/monte.txt' } }
        @{ Case = 'a ".." in the sorted place'; De = { Join-Path $script:Dir 'haut.txt' }; Vers = { $script:Dir + $sep + 'Documents' + $sep + '..' + $sep + '..' + $sep + 'haut.txt' } }
        @{ Case = 'relative paths'; De = { 'rel.txt' }; Vers = { 'Documents' + $sep + 'rel.txt' } }
        @{ Case = 'a folder that is no category'; De = { Join-Path $script:Dir 'plan.txt' }; Vers = { Join-Path $script:Dir 'Projet/plan.txt' } }
        @{ Case = 'a file deeper than a category folder'; De = { Join-Path $script:Dir 'fond.txt' }; Vers = { Join-Path $script:Dir 'Documents/Vieux/fond.txt' } }
        @{ Case = 'a file of the sorted folder itself'; De = { Join-Path $script:Dir 'Documents' }; Vers = { Join-Path $script:Dir 'lui.txt' } }
    ) {
        $sep = [IO.Path]::DirectorySeparatorChar
        New-Files $script:Dir 'bon.png', 'premier.txt'
        Organize-Folder $script:Dir
        $de = & $De
        $vers = & $Vers
        # The file the edited move names exists, and its old place is free.
        $full = [IO.Path]::Combine($script:Dir, $vers)
        [void][IO.Directory]::CreateDirectory([IO.Path]::GetDirectoryName([IO.Path]::GetFullPath($full)))
        [IO.File]::WriteAllText($full, 'pas du rangement')
        $before = @(Get-Tree $script:Root)
        $text = [IO.File]::ReadAllText($script:Journal)
        $edited = '{ "de": ' + (ConvertTo-JsonString $de) + ', "vers": ' + (ConvertTo-JsonString $vers) + ' }'
        # Among the moves of the sort, first and last: the one read first fixes nothing.
        $text = $text.Replace('"moves": [', '"moves": [' + "`r`n        " + $edited + ',').Replace("`r`n    ]", ",`r`n        " + $edited + "`r`n    ]")
        [IO.File]::WriteAllText($script:Journal, $text, (New-Object System.Text.UTF8Encoding($true)))
        $script:Events.Clear()
        Undo-Organize
        (Get-Reactions)[-1] | Should -Be ("Say: ↩ 2 fichier(s) remis à leur place.`n2 ligne(s) du journal ignorée(s) : elles ne ramenaient pas un fichier d'un dossier de rangement vers le dossier rangé.")
        $expected = @($before | Where-Object { $_ -ne 'Ostrelle/journal.json' } | ForEach-Object { $_ -replace '^Downloads/Images/bon\.png$', 'Downloads/bon.png' -replace '^Downloads/Documents/premier\.txt$', 'Downloads/premier.txt' } | Sort-Object)
        @(Get-Tree $script:Root) | Should -Be $expected
        [IO.File]::ReadAllText($full) | Should -Be 'pas du rangement'
    }

    It 'undoes a journal many read blocks long, in <Layout>, last move first and every file exactly' -ForEach @(
        @{ Layout = 'the layout of a sort' }
        @{ Layout = 'the layout earlier versions wrote' }
        @{ Layout = 'one line, as a compact writer puts it' }
    ) {
        # About 150 KB of journal: lines cross the boundaries of the blocks it is read in.
        $names = @(0..599 | ForEach-Object { ('{0:D3} ' -f $_) + ('é' * 60) + '.txt' })
        foreach ($name in $names) { [IO.File]::WriteAllText([IO.Path]::Combine($script:Dir, $name), $name) }
        Organize-Folder $script:Dir
        if ($Layout -ne 'the layout of a sort') {
            # One line has no line break for the reader to start a block at.
            $j = Read-Journal
            $old = [ordered]@{ date = $j.date; moves = @($j.moves | ForEach-Object { [ordered]@{ de = $_.de; vers = $_.vers } }) }
            $compact = $Layout -like 'one line*'
            [IO.File]::WriteAllText($script:Journal, ($old | ConvertTo-Json -Depth 6 -Compress:$compact), (New-Object System.Text.UTF8Encoding($true)))
        }
        ([IO.FileInfo]$script:Journal).Length | Should -BeGreaterThan (2 * 65536)
        $script:Events.Clear()
        $order = New-Object System.Collections.Generic.List[string]
        $script:OrganizerMove = [Action[string, string]] { param($From, $To) $order.Add([IO.Path]::GetFileName($To)); $script:RealMove.Invoke($From, $To) }
        Undo-Organize
        (Get-Reactions)[-1] | Should -Be 'Say: ↩ 600 fichier(s) remis à leur place.'
        @($order) | Should -Be @($names[599..0])
        foreach ($name in $names) { [IO.File]::ReadAllText([IO.Path]::Combine($script:Dir, $name)) | Should -Be $name }
    }

    It 'reads the journal in blocks of <Bytes> bytes, some shorter than a line, and puts back every file, last first' -ForEach @(
        @{ Bytes = 2048 }
        @{ Bytes = 200 }
    ) {
        $names = @(0..99 | ForEach-Object { ('{0:D2} ' -f $_) + ('é' * ($_ % 7 * 20)) + '.txt' })
        foreach ($name in $names) { [IO.File]::WriteAllText([IO.Path]::Combine($script:Dir, $name), $name) }
        Organize-Folder $script:Dir
        $order = New-Object System.Collections.Generic.List[string]
        $move = [Action[string, string]] { param($From, $To) $order.Add([IO.Path]::GetFileName($To)); $script:RealMove.Invoke($From, $To) }
        $undo = Invoke-JournalUndo $script:Journal (@($script:Categories.Keys) + 'Autres') $move $null $Bytes
        $undo.Count | Should -Be 100
        $undo.Rejected | Should -Be 0
        @($order) | Should -Be @($names[99..0])
        foreach ($name in $names) { [IO.File]::ReadAllText([IO.Path]::Combine($script:Dir, $name)) | Should -Be $name }
    }

    It 'undoes a journal in the layout earlier versions wrote' {
        New-Files $script:Dir 'Documents/a.txt', 'Images/b c.png'
        $old = [ordered]@{ date = '2026-01-01T10:00:00'; moves = @(
                [ordered]@{ de = (Join-Path $script:Dir 'a.txt'); vers = (Join-Path $script:Dir 'Documents/a.txt') }
                [ordered]@{ de = (Join-Path $script:Dir 'b c.png'); vers = (Join-Path $script:Dir 'Images/b c.png') }) }
        [IO.File]::WriteAllText($script:Journal, ($old | ConvertTo-Json -Depth 6), (New-Object System.Text.UTF8Encoding($true)))
        Undo-Organize
        Get-Tree $script:Dir | Should -Be @('a.txt', 'b c.png')
        (Get-Reactions)[-1] | Should -Be 'Say: ↩ 2 fichier(s) remis à leur place.'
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

Describe 'The sort and its undo with the window up' {
    BeforeAll {
        function Start-OrganizerTimer { }
        function Start-OrganizerWarmupTimer { }
        function Show-ActionProgress { param($Total) Add-Event "Progress $Total" }
        function Set-ActionProgress { param($Done, $Total) }
        # Steps the work as the window's timer would; Until, when given, runs at each step.
        function Wait-Organizer {
            param([scriptblock]$Until)
            $clock = [Diagnostics.Stopwatch]::StartNew()
            while (Step-OrganizerWork) {
                if ($Until) { & $Until }
                if ($clock.ElapsedMilliseconds -gt 60000) { throw 'the organizer did not end' }
                Start-Sleep -Milliseconds 5
            }
        }
        function Get-Said { @(Get-Reactions | Where-Object { $_ -like 'Say: *' } | ForEach-Object { $_.Substring(5) }) }
    }
    BeforeEach {
        Reset-Standins
        $script:Root = New-TestHome
        $script:Dir = $script:Downloads
        $script:MainWindowLive = $true
    }
    AfterEach {
        $script:MainWindowLive = $false
        Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'moves on the organizer''s thread, shows the progress from a few hundred files, and says what it says without the window' {
        $names = @(1..400 | ForEach-Object { 'f{0:D3}.{1}' -f $_, @('txt', 'png', 'xyz')[$_ % 3] })
        New-Files $script:Dir $names
        Organize-Folder $script:Dir
        Wait-Organizer
        $inWindow = Get-Said
        @(Get-Reactions)[1..2] | Should -Be @('Anim ranger Je range tes fichiers...', 'Progress 400')
        @([IO.Directory]::GetFiles($script:Dir)).Count | Should -Be 0
        @((Read-Journal).moves).Count | Should -Be 400

        $script:Events.Clear()
        Undo-Organize
        Wait-Organizer
        @(Get-Said) | Should -Be @('↩ 400 fichier(s) remis à leur place.')
        @(Get-Tree $script:Dir) | Should -Be @($names | Sort-Object)
        Test-Path $script:Journal | Should -BeFalse

        # The same folder sorted on this thread says the same, bubble for bubble.
        $script:MainWindowLive = $false
        $script:Events.Clear()
        Organize-Folder $script:Dir
        Get-Said | Should -Be $inWindow
    }

    It 'stops after the current file, journals what moved and says how many; the undo stops the same way and a second one puts back the rest' {
        # Stopped halfway, each run still has thousands of files to go: the stop lands
        # before the end however the machine is loaded.
        $total = 6000
        $names = @(1..$total | ForEach-Object { 'f{0:D4}.txt' -f $_ })
        New-Files $script:Dir $names
        Organize-Folder $script:Dir
        Wait-Organizer -Until { if ($null -ne $script:OrganizerWork.Work -and $script:OrganizerWork.Work.Control.Moves.Index.Count -ge 3000) { Stop-OrganizerWork } }
        $moved = @([IO.Directory]::GetFiles((Join-Path $script:Dir 'Documents'))).Count
        $moved | Should -BeGreaterOrEqual 3000
        $moved | Should -BeLessThan $total
        @((Read-Journal).moves).Count | Should -Be $moved
        @(Get-Said)[-1] | Should -Be "Rangement arrêté : $moved fichier(s) rangé(s) sur $total, les autres sont restés à leur place. Bouton « Annuler le rangement » si tu changes d'avis."

        $script:Events.Clear()
        Undo-Organize
        Wait-Organizer -Until { if ($null -ne $script:OrganizerWork.Work -and $script:OrganizerWork.Work.Control.Done -ge 20) { Stop-OrganizerWork } }
        $back = @([IO.Directory]::GetFiles($script:Dir)).Count - ($total - $moved)
        $back | Should -BeGreaterOrEqual 20
        $back | Should -BeLessThan $moved
        @(Get-Said)[-1] | Should -Be "Annulation arrêtée : $back fichier(s) remis à leur place. Les autres sont encore rangés : redemande l'annulation pour les remettre aussi."
        Test-Path $script:Journal | Should -BeTrue

        $script:Events.Clear()
        Undo-Organize
        Wait-Organizer
        @(Get-Said)[-1] | Should -Be "↩ $($moved - $back) fichier(s) remis à leur place."
        @(Get-Tree $script:Dir) | Should -Be $names
    }

    It 'hands the work to the thread parked while the question was up, and starts one of its own once that one stopped waiting' {
        $names = @(1..50 | ForEach-Object { 'f{0:D2}.txt' -f $_ })
        New-Files $script:Dir $names
        # The readying, as its timer steps it while the question is up.
        Start-OrganizerThreadReady
        while (Step-OrganizerWarmup) { Start-Sleep -Milliseconds 5 }
        # The rehearsal goes through every step of a sort and its undo but says nothing.
        @(Get-Reactions) | Should -BeNullOrEmpty
        $script:OrganizerWork | Should -BeNullOrEmpty
        @(Get-ChildItem -LiteralPath ([IO.Path]::GetTempPath()) -Filter 'norvane-tri-*') | Should -BeNullOrEmpty -Because 'the rehearsal removes its folder'
        $parked = $script:OrganizerParked
        $parked | Should -Not -BeNullOrEmpty -Because 'the readying parks the thread for the real work'
        Organize-Folder $script:Dir
        Wait-Organizer
        $parked.Work.Handle.IsCompleted | Should -BeTrue -Because 'the parked thread ran the sort'
        $parked.Jobs.IsAddingCompleted | Should -BeFalse
        @(Get-Said)[-1] | Should -BeLike '50 fichier(s) rangé(s).*'

        # Parked again for the undo, it waits too little: the undo runs all the same.
        $script:OrganizerParkMs = 20
        Start-OrganizerParked
        $late = $script:OrganizerParked
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while (-not $late.Work.Handle.IsCompleted -and $clock.ElapsedMilliseconds -lt 20000) { Start-Sleep -Milliseconds 10 }
        $script:Events.Clear()
        Undo-Organize
        Wait-Organizer
        @(Get-Said) | Should -Be @('↩ 50 fichier(s) remis à leur place.')
        @(Get-Tree $script:Dir) | Should -Be $names
        $late.Jobs.IsAddingCompleted | Should -BeTrue
    }

    It 'steps the readying once the window is idle, one step queued at a time, and gives it up when a step fails' -Tag 'WindowsOnly: the dispatcher''s priorities are a WPF type' {
        Add-Type -AssemblyName WindowsBase
        $queued = New-Object System.Collections.ArrayList
        $dispatcher = [pscustomobject]@{ Queued = $queued } | Add-Member -MemberType ScriptMethod -Name BeginInvoke -Value { param($Priority, $Action) [void]$this.Queued.Add(@($Priority, $Action)) } -PassThru
        $script:MainWindow = [pscustomobject]@{ Dispatcher = $dispatcher }
        try {
            $script:OrganizerWarmup = @{ Phase = 'open'; Key = 'cle'; Work = $null; Dir = $null; Rehearsal = $null }
            Request-OrganizerWarmupStep | Should -BeTrue
            Request-OrganizerWarmupStep | Should -BeTrue
            $queued.Count | Should -Be 1
            [string]$queued[0][0] | Should -Be 'ContextIdle'
            function Step-OrganizerWarmup { throw 'etape en panne' }
            $queued[0][1].Invoke()
            $script:OrganizerWarmup | Should -BeNullOrEmpty
            $script:OrganizerReady | Should -BeTrue
            @(Get-Reactions) | Should -Contain 'Log: Preparation du rangement : etape en panne'
            Request-OrganizerWarmupStep | Should -BeFalse
        } finally {
            $script:MainWindow = $null
            $script:OrganizerParked = $null
        }
    }

    It 'readies the undo on the thread with a trial of its own that leaves only the rehearsal''s files' {
        $made = New-OrganizerWarmupFiles 4 $script:OrganizerMove
        try {
            $made.kind | Should -Be 'files'
            @([IO.Directory]::GetFileSystemEntries($made.dir) | ForEach-Object { [IO.Path]::GetFileName($_) } | Sort-Object) | Should -Be @($made.names | Sort-Object)
            @($made.names).Count | Should -Be 4
        } finally {
            [IO.Directory]::Delete($made.dir, $true)
        }
    }

    It 'removes a folder and what it holds off this thread, and ignores one that is gone' {
        $gone = Join-Path $script:Root 'preparation'
        New-Files $gone 'a.txt', 'Documents/b.txt'
        Remove-FolderInBackground $gone
        Remove-FolderInBackground (Join-Path $script:Root 'absent')
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while ([IO.Directory]::Exists($gone) -and $clock.ElapsedMilliseconds -lt 10000) { Start-Sleep -Milliseconds 20 }
        [IO.Directory]::Exists($gone) | Should -BeFalse
    }

    It 'refuses a second sort or an undo while one runs' {
        New-Files $script:Dir @(1..2000 | ForEach-Object { 'f{0:D4}.txt' -f $_ })
        Organize-Folder $script:Dir
        $script:Events.Clear()
        Organize-Folder $script:Dir
        Undo-Organize
        @(Get-Reactions) | Should -Be @("Say: $($script:OrganizerBusyText)", "Say: $($script:OrganizerBusyText)")
        Wait-Organizer
        @(Get-Said)[-1] | Should -BeLike '2000 fichier(s) rangé(s).*'
    }
}

Describe 'Format-FrenchCount' {
    It 'groups the digits by three with a no-break space: <Value>' -ForEach @(
        @{ Value = 0; Text = '0' }
        @{ Value = 999; Text = '999' }
        @{ Value = 1234; Text = "1`u{00A0}234" }
        @{ Value = 10000; Text = "10`u{00A0}000" }
        @{ Value = 1234567; Text = "1`u{00A0}234`u{00A0}567" }
    ) {
        Format-FrenchCount $Value | Should -BeExactly $Text
    }
}
