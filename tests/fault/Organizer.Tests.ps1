# The organizer under faults injected at the moment of a move: every file is
# counted and checksummed before and after, nothing may be lost or
# overwritten, and the undo must put back exactly what the sort moved.

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/FaultCommon.ps1"
    $script:RealMove = $script:OrganizerMove

    # 120 files of every category, a name that clashes with an earlier sort, a hidden
    # file and a subfolder; every file has its own content.
    function New-SortFixture {
        param([string]$Folder)
        $exts = '.jpg', '.PNG', '.mp4', '.mp3', '.pdf', '.docx', '.zip', '.tar.gz', '.exe', '.ps1', '.xyz', ''
        for ($i = 0; $i -lt 120; $i++) {
            $name = ('fichier {0:D3} été{1}' -f $i, $exts[$i % $exts.Count])
            [IO.File]::WriteAllText((Join-Path $Folder $name), "contenu $i $name")
        }
        [void][IO.Directory]::CreateDirectory((Join-Path $Folder 'Images'))
        [IO.File]::WriteAllText((Join-Path $Folder 'Images/fichier 000 été.jpg'), 'trié la semaine dernière')
        [IO.File]::WriteAllText((Join-Path $Folder 'fichier 000 été (1).jpg'), 'même nom que le numéro 1')
        [IO.File]::WriteAllText((Join-Path $Folder '.cache'), 'caché')
        [void][IO.Directory]::CreateDirectory((Join-Path $Folder 'Projet'))
        [IO.File]::WriteAllText((Join-Path $Folder 'Projet/plan.txt'), 'dans un sous-dossier')
    }

    # The same multiset of contents: nothing lost, nothing doubled, nothing overwritten.
    function Get-ContentBag {
        param($Hashes)
        @($Hashes.Values | Sort-Object)
    }

    # Runs one sort with a fault hook called before each move, then the undo with its own hook.
    function Invoke-SortAndUndo {
        param([scriptblock]$BeforeMove, [scriptblock]$BeforeUndoMove)
        $script:MoveCalls = 0
        $script:Phase = 'sort'
        $script:OrganizerMove = [Action[string, string]] {
            param([string]$From, [string]$To)
            $script:MoveCalls++
            $hook = if ($script:Phase -eq 'sort') { $BeforeMove } else { $BeforeUndoMove }
            if ($hook) { & $hook $From $To $script:MoveCalls }
            $script:RealMove.Invoke($From, $To)
        }
        { Organize-Folder $script:Downloads } | Should -Not -Throw
        $script:AfterSort = Get-TreeHashes $script:Downloads
        $script:SortSaid = @($script:Said)
        $script:Journaled = @()
        if ([IO.File]::Exists($script:Journal)) {
            $script:Journaled = @(([IO.File]::ReadAllText($script:Journal) | ConvertFrom-Json).moves)
        }
        $script:Phase = 'undo'
        $script:MoveCalls = 0
        $script:Said.Clear()
        { Undo-Organize } | Should -Not -Throw
        $script:AfterUndo = Get-TreeHashes $script:Downloads
    }

    function Get-Rel([string]$Path) { $Path.Substring($script:Downloads.Length + 1).Replace('\', '/') }
}

AfterAll { Remove-FaultRoot }

Describe 'Organizer under faults' {
    BeforeEach {
        $null = New-FaultHome
        New-SortFixture $script:Downloads
        $script:Before = Get-TreeHashes $script:Downloads
        # Files added by a fault hook, relative path -> hash, are part of what must survive.
        $script:Added = [ordered]@{}
        $script:Gone = New-Object System.Collections.Generic.List[string]
    }

    It 'a file that vanishes just before its move is left out; every other file is sorted and put back' {
        Invoke-SortAndUndo -BeforeMove {
            param($From, $To, $n)
            if ($n -eq 7) { $script:Gone.Add((Get-Rel $From)); [IO.File]::Delete($From) }
        }
        $expected = [ordered]@{}
        foreach ($k in $script:Before.Keys) { if (-not $script:Gone.Contains($k)) { $expected[$k] = $script:Before[$k] } }
        Get-ContentBag $script:AfterSort | Should -Be (Get-ContentBag $expected)
        @($script:Journaled).Count | Should -Be 120 -Because '121 files listed, one vanished'
        ($script:AfterUndo.Keys -join '|') | Should -Be ($expected.Keys -join '|')
        foreach ($k in $expected.Keys) { $script:AfterUndo[$k] | Should -Be $expected[$k] -Because $k }
        $script:Said[-1] | Should -Be '↩ 120 fichier(s) remis à leur place.'
    }

    It 'a file locked during its move stays where it was; the undo restores the others exactly' {
        Invoke-SortAndUndo -BeforeMove {
            param($From, $To, $n)
            # What Windows throws for a file another program holds open: a sharing violation.
            if ($n -in 3, 50) {
                $script:Gone.Add((Split-Path -Leaf $From))
                throw (New-Object IO.IOException("Le processus ne peut pas accéder au fichier '$From' car il est utilisé par un autre processus.", -2147024864))
            }
        }
        Get-ContentBag $script:AfterSort | Should -Be (Get-ContentBag $script:Before)
        @($script:Journaled).Count | Should -Be 119
        # 121 files: the first ones said one by one, the rest as a count; the two held files are
        # not among them, and the reply says why they stayed.
        $said = @($script:SortSaid | Where-Object { $_ -like '   *' })
        $said.Count | Should -Be 31
        $said[-1] | Should -Be '   … et 89 autre(s) fichier(s) rangé(s) de la même façon.'
        foreach ($name in $script:Gone) { $said | Should -Not -Contain "   $name → Images/" }
        $script:SortSaid | Should -Contain ("2 fichier(s) laissé(s) à leur place :`n• 2 en cours d'utilisation ($($script:Gone -join ', ')) : ferme le programme qui s'en sert, puis relance le rangement.")
        $script:SortSaid[-1] | Should -BeLike '119 fichier(s) rangé(s).*'
        @($script:LogLines | Where-Object { $_ -like 'Rangement ignore pour *' }).Count | Should -Be 2
        ($script:AfterUndo.Keys -join '|') | Should -Be ($script:Before.Keys -join '|')
        foreach ($k in $script:Before.Keys) { $script:AfterUndo[$k] | Should -Be $script:Before[$k] -Because $k }
    }

    It 'a destination that appears between the name choice and the move is never overwritten' {
        Invoke-SortAndUndo -BeforeMove {
            param($From, $To, $n)
            if ($n -in 10, 11) {
                [IO.File]::WriteAllText($To, "arrivé entre-temps $n")
                $script:Added[(Get-Rel $To)] = (Get-TreeHashes (Split-Path -Parent $To))[(Split-Path -Leaf $To)]
            }
        }
        $all = [ordered]@{}
        foreach ($k in $script:Before.Keys) { $all[$k] = $script:Before[$k] }
        foreach ($k in $script:Added.Keys) { $all[$k] = $script:Added[$k] }
        Get-ContentBag $script:AfterSort | Should -Be (Get-ContentBag $all)
        foreach ($k in $script:Added.Keys) { $script:AfterSort[$k] | Should -Be $script:Added[$k] -Because "$k keeps what arrived" }
        # The clash of move 10 is tried again under the next free name, which move 11 takes too: that file stays.
        @($script:Journaled).Count | Should -Be 120
        # The undo puts back every original file; the newcomers stay in their category folders.
        foreach ($k in $script:Before.Keys) { $script:AfterUndo[$k] | Should -Be $script:Before[$k] -Because $k }
        foreach ($k in $script:Added.Keys) { $script:AfterUndo[$k] | Should -Be $script:Added[$k] -Because $k }
        $script:AfterUndo.Count | Should -Be ($script:Before.Count + $script:Added.Count)
    }

    It 'a move back that fails during the undo leaves that file sorted, never lost' {
        Invoke-SortAndUndo -BeforeUndoMove {
            param($From, $To, $n)
            if ($n -eq 5) { $script:Gone.Add((Get-Rel $To)); throw [UnauthorizedAccessException]"Accès refusé : '$From'." }
        }
        Get-ContentBag $script:AfterUndo | Should -Be (Get-ContentBag $script:Before)
        foreach ($k in $script:Before.Keys) {
            if (-not $script:Gone.Contains($k)) { $script:AfterUndo[$k] | Should -Be $script:Before[$k] -Because $k }
        }
        $script:Said[-1] | Should -Be '↩ 120 fichier(s) remis à leur place.'
    }

    It 'the journal cannot be written (<Case>): no error escapes, and no file is left where no undo can find it' -ForEach @(
        @{ Case = 'journal folder read-only'; Break = {
                function Write-OrganizerJournal { param($Path, $Moves) throw [UnauthorizedAccessException]"L'accès au chemin '$Path' est refusé." }
            }
        }
        @{ Case = 'a folder in the place of the journal file'; Break = {
                [void][IO.Directory]::CreateDirectory($script:Journal)
            }
        }
    ) {
        . $Break
        { Organize-Folder $script:Downloads } | Should -Not -Throw
        $afterSort = Get-TreeHashes $script:Downloads
        Get-ContentBag $afterSort | Should -Be (Get-ContentBag $script:Before)
        if ([IO.File]::Exists($script:Journal)) { Undo-Organize }
        # Either nothing moved, or the undo can put everything back.
        $final = Get-TreeHashes $script:Downloads
        ($final.Keys -join '|') | Should -Be ($script:Before.Keys -join '|') -Because 'moved files without a journal can never be undone'
        $script:Said[-1] | Should -Not -BeLike '*fichier(s) rangé(s)*' -Because 'the sort must not be reported as undoable'
    }
}
