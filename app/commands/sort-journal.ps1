# The journal of the last sort: the moves written as the sort goes, read back from
# the end, and the undo that puts the files back from it.

# A JSON string literal; file names rarely hold anything to escape but "\".
function ConvertTo-JsonString {
    param([string]$Text)
    $t = $Text.Replace('\', '\\').Replace('"', '\"')
    if ($t -match '[\x00-\x1f]') {
        $t = [regex]::Replace($t, '[\x00-\x1f]', { param($m) '\u{0:x4}' -f [int][char]$m.Value })
    }
    return '"' + $t + '"'
}

# The moves of a sort, kept small: the sorted names, and per move the index
# of its name, its category folder's name (one shared string per category) and,
# only for a clash, the numbered name it was given.
function New-OrganizerMoves {
    param([string]$Root, $Names)
    return @{
        Root    = $Root
        Names   = $Names
        Index   = New-Object 'System.Collections.Generic.List[int]'
        Folder  = New-Object 'System.Collections.Generic.List[string]'
        Renamed = New-Object 'System.Collections.Generic.Dictionary[int,string]'
    }
}

# The full paths of the moves, de and vers, as two lists.
function Get-OrganizerMovePaths {
    param($Moves)
    $from = New-Object 'System.Collections.Generic.List[string]'
    $to = New-Object 'System.Collections.Generic.List[string]'
    for ($k = 0; $k -lt $Moves.Index.Count; $k++) {
        $i = $Moves.Index[$k]
        $name = $Moves.Names[$i]
        $dest = $name
        if ($Moves.Renamed.ContainsKey($i)) { $dest = $Moves.Renamed[$i] }
        $from.Add([IO.Path]::Combine($Moves.Root, $name))
        $to.Add([IO.Path]::Combine($Moves.Root, $Moves.Folder[$k], $dest))
    }
    return @{ From = $from; To = $to }
}

# Writes the journal of a sort, one move per line, as the stores are written:
# into a temporary file of the same folder, flushed to the disk, then put in
# the journal's place in one step, so an earlier journal stays whole until the
# new one is complete. It is written as it goes, never built whole in memory.
function Write-OrganizerJournal {
    param([string]$Path, $Moves)
    Write-StoreFile $Path {
        param($stream)
        $writer = New-Object IO.StreamWriter($stream, (New-Object System.Text.UTF8Encoding($true)))
        # The sorted folder and the count first: the undo reads them without the moves.
        $writer.Write("{`r`n    ""date"": """ + (Get-Date).ToString('yyyy-MM-ddTHH:mm:ss') + """,`r`n    ""dossier"": " + (ConvertTo-JsonString $Moves.Root) +
            ",`r`n    ""fichiers"": " + $Moves.Index.Count + ",`r`n    ""moves"": [")
        # Inline: a function call per move would cost more than the whole write.
        # The folder and each category are escaped once; a name only when it
        # holds a character to escape.
        $special = [char[]](@([char]'"', [char]'\') + @(0..31 | ForEach-Object { [char]$_ }))
        $sep = [string][IO.Path]::DirectorySeparatorChar
        $rootSep = $Moves.Root
        if (-not $rootSep.EndsWith($sep)) { $rootSep += $sep }
        $escRoot = ConvertTo-JsonString $rootSep
        $escRoot = $escRoot.Substring(0, $escRoot.Length - 1)
        $de = '        { "de": ' + $escRoot
        $vers = '", "vers": ' + $escRoot
        $cats = New-Object 'System.Collections.Generic.Dictionary[string,string]'
        $names = $Moves.Names
        $index = $Moves.Index
        $folder = $Moves.Folder
        $renamed = $Moves.Renamed
        $count = $index.Count
        # The compiled loop writes every line it can; this one each other.
        $kernel = $null
        if ($names -is [System.Collections.Generic.IList[string]]) {
            $kernel = (Get-OrganizerKernels).Journal
            $kargs = [object[]]@($names, $index, $folder, $renamed, $cats, $writer, $de, $vers, $special, 0)
        }
        for ($k = 0; $k -lt $count; $k++) {
            if ($null -ne $kernel) {
                $kargs[9] = $k
                $k = $kernel.Invoke($kargs)
                if ($k -ge $count) { break }
            }
            $i = $index[$k]
            $name = $names[$i]
            if ($name.IndexOfAny($special) -ge 0) { $name = ConvertTo-JsonString $name; $name = $name.Substring(1, $name.Length - 2) }
            $dest = $name
            if ($renamed.Count -gt 0 -and $renamed.ContainsKey($i)) {
                $dest = $renamed[$i]
                if ($dest.IndexOfAny($special) -ge 0) { $dest = ConvertTo-JsonString $dest; $dest = $dest.Substring(1, $dest.Length - 2) }
            }
            $cat = $null
            if (-not $cats.TryGetValue($folder[$k], [ref]$cat)) {
                $cat = ConvertTo-JsonString ($folder[$k] + $sep)
                $cat = $cat.Substring(1, $cat.Length - 2)
                $cats[$folder[$k]] = $cat
            }
            if ($k -eq 0) { $writer.Write("`r`n") } else { $writer.Write(",`r`n") }
            $writer.Write($de + $name + $vers + $cat + $dest + '" }')
        }
        $writer.Write("`r`n    ]`r`n}`r`n")
        # Flushed, not disposed: the stream is closed by the store writer.
        $writer.Flush()
    }
}

# Throws unless the file holds one whole JSON object; reads it as a stream.
# Each distinct call costs a fresh process a few milliseconds to bind, as
# much as a hundred moves: the undo's path keeps them few.
function Assert-JournalJson {
    param([string]$Path)
    if (-not ('System.Runtime.Serialization.Json.JsonReaderWriterFactory' -as [type])) { Add-Type -AssemblyName System.Runtime.Serialization }
    $stream = [IO.File]::OpenRead($Path)
    try {
        # The reader takes no byte-order mark.
        if (-not ($stream.ReadByte() -eq 0xEF -and $stream.ReadByte() -eq 0xBB -and $stream.ReadByte() -eq 0xBF)) { $stream.Position = 0 }
        $reader = [System.Runtime.Serialization.Json.JsonReaderWriterFactory]::CreateJsonReader($stream, [System.Xml.XmlDictionaryReaderQuotas]::Max)
        [void]$reader.MoveToContent()
        if ($reader.GetAttribute('type') -ne 'object') { throw 'pas un objet JSON' }
        $reader.Skip()
    } finally {
        $stream.Dispose()
    }
}

# The sorted folder and the count of moves the sort wrote at the head of its
# journal; nothing for a journal of an earlier version, which had neither.
function Read-JournalHead {
    param([string]$Path)
    $head = @{ Root = $null; Total = 0 }
    $stream = [IO.File]::OpenRead($Path)
    try {
        $buffer = New-Object byte[] 8192
        $read = $stream.Read($buffer, 0, $buffer.Length)
        $text = (New-Object System.Text.UTF8Encoding($false)).GetString($buffer, 0, $read)
    } finally {
        $stream.Dispose()
    }
    # Only what comes before the moves is the head.
    $moves = $text.IndexOf('"moves"')
    if ($moves -ge 0) { $text = $text.Substring(0, $moves) }
    $m = [regex]::Match($text, '"dossier"\s*:\s*"([^"\\]*(?:\\.[^"\\]*)*)"')
    if ($m.Success) { $head.Root = [regex]::Unescape($m.Groups[1].Value) }
    $m = [regex]::Match($text, '"fichiers"\s*:\s*(\d{1,9})\b')
    if ($m.Success) { $head.Total = [int]$m.Groups[1].Value }
    return $head
}

# The two patterns a move back must match: from <folder>/<category>/<name> to
# <folder>/<name>, the folder absolute and normalised, the names plain. A folder
# that is not such a path gets patterns that match nothing.
function Set-UndoFolder {
    param($Undo, [string]$Root)
    $Undo.Root = $Root
    $never = [regex]'(?!)'
    $Undo.FromRx = $never
    $Undo.ToRx = $never
    if ([string]::IsNullOrEmpty($Root) -or -not [IO.Path]::IsPathRooted($Root)) { return }
    try { $full = [IO.Path]::GetFullPath($Root) } catch { return }
    if ($full -cne $Root) { return }
    $sep = [IO.Path]::DirectorySeparatorChar
    $rootSep = $Root
    if (-not $Root.EndsWith([string]$sep)) { $rootSep = $Root + $sep }
    $bad = New-Object System.Text.StringBuilder
    foreach ($c in [IO.Path]::GetInvalidFileNameChars()) { [void]$bad.Append('\u').Append(([int]$c).ToString('x4')) }
    # A name of dots and spaces alone is no file name Windows keeps.
    $name = '(?![. ]*$)[^' + $bad.ToString() + ']+$'
    $cats = @($Undo.Categories | ForEach-Object { [regex]::Escape($_) }) -join '|'
    $options = [Text.RegularExpressions.RegexOptions]::CultureInvariant
    if ($sep -eq '\') { $options = $options -bor [Text.RegularExpressions.RegexOptions]::IgnoreCase }
    $Undo.FromRx = New-Object Text.RegularExpressions.Regex(('^' + [regex]::Escape($rootSep) + $name), $options)
    $Undo.ToRx = New-Object Text.RegularExpressions.Regex(('^' + [regex]::Escape($rootSep) + '(?:' + $cats + ')' + [regex]::Escape([string]$sep) + $name), $options)
}

# Puts back the moves of a list laid out as a split of the journal gives them
# (text, de, vers, text, de, vers, ..., text), last first. A move that does not
# lead from a category folder of the sorted folder back into it is counted and
# left; the sorted folder, when the journal does not name it, is the one of the
# first move taken.
function Restore-MovePieces {
    param($Plain, $Undo)
    $move = $Undo.Move
    $control = $Undo.Control
    $prefix = $Undo.Prefix
    $count = $Undo.Count
    $rejected = $Undo.Rejected
    $seen = $Undo.Seen
    $fromRx = $Undo.FromRx
    $toRx = $Undo.ToRx
    # The compiled loop puts back every move it can, once the sorted folder is
    # known; this one takes each other.
    $kernel = $null
    if ($move -is [Action[string, string]]) { $kernel = (Get-OrganizerKernels).Undo }
    $counts = New-Object int[] 3
    $kargs = [object[]]@($Plain, 0, $fromRx, $toRx, $control, $counts, $move, $null)
    try {
        for ($k = $Plain.Length - 3; $k -ge 1; $k -= 3) {
            if ($null -ne $kernel -and $null -ne $Undo.Root) {
                $kargs[1] = $k
                $kargs[2] = $fromRx
                $kargs[3] = $toRx
                $counts[0] = $count
                $counts[1] = $rejected
                $counts[2] = $seen
                $k = $kernel.Invoke($kargs)
                $count = $counts[0]
                $rejected = $counts[1]
                $seen = $counts[2]
                if ($k -lt 1) { break }
            }
            $back = $Plain[$k]
            $now = $Plain[$k + 1]
            $seen++
            if ($null -eq $Undo.Root) {
                $dir = $null
                try { $dir = [IO.Path]::GetDirectoryName($back) } catch { }
                Set-UndoFolder $Undo ([string]$dir)
                $fromRx = $Undo.FromRx
                $toRx = $Undo.ToRx
            }
            if (-not ($fromRx.IsMatch($back) -and $toRx.IsMatch($now))) {
                $rejected++
                continue
            }
            if ($control.Stop) {
                $Undo.Stopped = $true
                return
            }
            # File.Move never replaces what lies at its target, so the move
            # itself is the test that the old place is free; the checks run
            # only when it fails, to skip without a word a file that is gone
            # or whose place is taken.
            # A move back the compiled loop tried already is not tried again.
            $failed = $kargs[7]
            $kargs[7] = $null
            try {
                if ($null -ne $failed) { throw $failed }
                $move.Invoke($now, $back)
                $count++
            } catch {
                $e = Get-MoveError $_
                if ([IO.File]::Exists($now) -and -not [IO.File]::Exists($back) -and -not [IO.Directory]::Exists($back)) {
                    Write-NorvaneLog ($prefix + $now + " : " + $e.Message)
                }
            }
        }
    } finally {
        $Undo.Count = $count
        $Undo.Rejected = $rejected
        $Undo.Seen = $seen
        $control.Done = $count
    }
}

# The journal read whole by a JSON reader, in any member order and layout:
# the sorted folder it names and its moves as Restore-MovePieces takes them.
# Slower than the block reader, and it holds every path: only for journals
# that the sort did not write.
function Read-JournalMovesAnyOrder {
    param([string]$Path)
    if (-not ('System.Runtime.Serialization.Json.JsonReaderWriterFactory' -as [type])) { Add-Type -AssemblyName System.Runtime.Serialization }
    $pieces = New-Object 'System.Collections.Generic.List[string]'
    $pieces.Add('')
    $root = $null
    $stream = [IO.File]::OpenRead($Path)
    try {
        if (-not ($stream.ReadByte() -eq 0xEF -and $stream.ReadByte() -eq 0xBB -and $stream.ReadByte() -eq 0xBF)) { $stream.Position = 0 }
        $reader = [System.Runtime.Serialization.Json.JsonReaderWriterFactory]::CreateJsonReader($stream, [System.Xml.XmlDictionaryReaderQuotas]::Max)
        [void]$reader.MoveToContent()
        $inMoves = $false
        $item = $null
        while (-not $reader.EOF) {
            if ($reader.NodeType -ne [System.Xml.XmlNodeType]::Element) { [void]$reader.Read(); continue }
            $depth = $reader.Depth
            $name = $reader.LocalName
            $isText = $reader.GetAttribute('type') -eq 'string' -or $null -eq $reader.GetAttribute('type')
            if ($depth -eq 1) {
                $inMoves = $name -eq 'moves'
                if ($name -eq 'dossier' -and $isText) { $root = $reader.ReadElementContentAsString(); continue }
            } elseif ($depth -eq 2 -and $inMoves) {
                if ($null -ne $item) { $pieces.Add($item.de); $pieces.Add($item.vers); $pieces.Add('') }
                $item = @{ de = ''; vers = '' }
            } elseif ($depth -eq 3 -and $inMoves -and $null -ne $item -and ($name -eq 'de' -or $name -eq 'vers') -and $isText) {
                $item[$name] = $reader.ReadElementContentAsString()
                continue
            }
            [void]$reader.Read()
        }
        if ($null -ne $item) { $pieces.Add($item.de); $pieces.Add($item.vers); $pieces.Add('') }
    } finally {
        $stream.Dispose()
    }
    return @{ Root = $root; Pieces = $pieces.ToArray() }
}

# Puts back the moves of the sort's own journal, read backwards a block at a
# time, so nothing per move is held; a move is {"de", "vers"}, on one line as
# the sort writes them or on lines of their own as earlier versions did.
# Returns false, at the first block that holds a move of any other shape.
function Restore-JournalBlocks {
    param([string]$Path, $Undo)
    # Split keeps the two strings of each move: text, de, vers, text, de, vers, ..., text.
    # A key of a move outside the pairs: a move in another order, or with other members.
    # Both run over the whole journal: compiled, once per process.
    if ($null -eq $script:JournalPairRx) {
        $compiled = [Text.RegularExpressions.RegexOptions]::Compiled
        $script:JournalPairRx = New-Object Text.RegularExpressions.Regex('\{\s*"de"\s*:\s*"([^"\\]*(?:\\.[^"\\]*)*)"\s*,\s*"vers"\s*:\s*"([^"\\]*(?:\\.[^"\\]*)*)"\s*\}', $compiled)
        $script:JournalKeyRx = New-Object Text.RegularExpressions.Regex('"(?:de|vers)"\s*:', $compiled)
    }
    $pairRx = $script:JournalPairRx
    $keyRx = $script:JournalKeyRx
    $utf8 = New-Object System.Text.UTF8Encoding($false)
    # 32 KB: the block's bytes and its text stay below the size at which .NET
    # puts them on the large-object heap, collected only rarely. The rehearsal
    # reads its short journal in small blocks: this loop goes round as often
    # as for thousands of files, and PowerShell compiles it then, not in the
    # real undo.
    $size = 32768
    if ($Undo.BlockBytes -gt 0) { $size = [int]$Undo.BlockBytes }
    $buffer = New-Object byte[] $size
    $stream = [IO.File]::OpenRead($Path)
    try {
        $end = $stream.Length
        while ($end -gt 0) {
            $pos = $end - $size
            if ($pos -lt 0) { $pos = 0 }
            $length = [int]($end - $pos)
            $stream.Position = $pos
            $read = 0
            while ($read -lt $length) {
                $n = $stream.Read($buffer, $read, $length - $read)
                if ($n -le 0) { throw 'journal raccourci pendant la lecture' }
                $read += $n
            }
            # Whole lines only: what comes before the first line break may
            # belong to a line of the block before.
            $start = 0
            if ($pos -gt 0) { $start = [Array]::IndexOf($buffer, [byte]10, 0, $length) + 1 }
            $parts = $null
            $text = $null
            if ($start -gt 0 -or $pos -eq 0) {
                $text = $utf8.GetString($buffer, $start, $length - $start)
                $parts = $pairRx.Split($text)
            }
            if ($pos -gt 0 -and ($null -eq $parts -or $parts.Length -eq 1)) {
                # No whole move in the block: read it again, twice as long.
                $size *= 2
                $buffer = New-Object byte[] $size
                continue
            }
            # What comes before the first move's line is read again with the block before.
            $lineStart = 0
            if ($pos -gt 0) { $lineStart = $parts[0].LastIndexOf([char]10) + 1 }
            if ($keyRx.Matches($text, $lineStart).Count -ne 2 * (($parts.Length - 1) / 3)) { return $false }
            # One unescape for the whole block rather than two per move: NUL is
            # raw in no JSON text and in no path, so it keeps the pieces apart.
            # A block where an escape gave one is unescaped piece by piece.
            $plain = [regex]::Unescape([string]::Join("`0", $parts)).Split([char]0)
            if ($plain.Length -ne $parts.Length) { $plain = @(foreach ($part in $parts) { [regex]::Unescape($part) }) }
            Restore-MovePieces $plain $Undo
            if ($Undo.Stopped) { return $true }
            # The block before ends where the line of this block's first move
            # begins: a move cut by this block's start is read whole with it.
            $end = 0
            if ($pos -gt 0) { $end = $pos + $start + $utf8.GetByteCount($parts[0].Substring(0, $lineStart)) }
        }
    } finally {
        $stream.Dispose()
    }
    return $true
}

# Puts back the moves of a journal, last move first, only where the file
# still exists, its old place is free and the move leads from a category
# folder of the sorted folder back into it. Returns the undo's record: how
# many went back (Count), how many moves were refused (Rejected), whether a
# stop came first (Stopped). The journal's own layout is read as a stream;
# any other goes through a JSON reader.
function Restore-JournalMoves {
    param([string]$Path, [string]$FailurePrefix, [string[]]$Categories, $Move, $Control, [int]$BlockBytes)
    if ($null -eq $Move) { $Move = $script:OrganizerMove }
    if ($null -eq $Control) { $Control = @{ Stop = $false; Done = 0 } }
    if ($null -eq $Categories) { $Categories = @($script:Categories.Keys) + 'Autres' }
    $head = Read-JournalHead $Path
    $undo = @{
        Root = $null; FromRx = $null; ToRx = $null; Categories = $Categories
        Move = $Move; Control = $Control; Prefix = $FailurePrefix
        Count = 0; Rejected = 0; Seen = 0; Stopped = $false; Total = $head.Total; BlockBytes = $BlockBytes
    }
    if ($null -ne $head.Root) { Set-UndoFolder $undo $head.Root }
    if (Restore-JournalBlocks $Path $undo) { return $undo }
    # Another writer's layout. The moves already put back are gone from their
    # category folders, so reading all of them again skips them.
    $any = Read-JournalMovesAnyOrder $Path
    $undo.Rejected = 0
    $undo.Seen = 0
    if ($null -eq $head.Root) {
        $undo.Root = $null
        if ($null -ne $any.Root) { Set-UndoFolder $undo $any.Root }
    }
    Restore-MovePieces $any.Pieces $undo
    return $undo
}

# The whole undo of the journal at Path, without a word: the record of
# Restore-JournalMoves, with Unreadable set when the journal cannot be read
# (nothing moved then) and Kept when it stays for another undo. A journal with
# moves of which none went back is kept, and so is one whose undo was stopped.
function Invoke-JournalUndo {
    param([string]$Path, [string[]]$Categories, $Move, $Control, [int]$BlockBytes)
    $clock = [Diagnostics.Stopwatch]::StartNew()
    try {
        Assert-JournalJson $Path
        $checked = $clock.Elapsed.TotalMilliseconds
        $undo = Restore-JournalMoves $Path 'Annulation ignoree pour ' $Categories $Move $Control $BlockBytes
        $undo.Times = 'lecture ' + [int]$checked + ' ms, remise ' + [int]($clock.Elapsed.TotalMilliseconds - $checked) + ' ms'
    } catch {
        # Kept: what is left of it can still be put back by a second undo.
        Write-NorvaneLog ("Journal de rangement illisible : " + $_.Exception.Message)
        return @{ Unreadable = $true; Count = 0; Rejected = 0; Stopped = $false; Kept = $true }
    }
    $undo.Unreadable = $false
    $undo.Kept = $undo.Stopped -or ($undo.Count -eq 0 -and $undo.Seen -gt 0)
    if ($undo.Rejected -gt 0) { Write-NorvaneLog ("Annulation : " + $undo.Rejected + " deplacement(s) du journal refuse(s), hors du dossier range ou chemin invalide") }
    if (-not $undo.Kept) {
        try { [IO.File]::Delete($Path) } catch { Write-NorvaneLog ("Journal non supprime : " + $_.Exception.Message) }
    }
    return $undo
}

# What the undo says once it is over, one text per bubble.
function Get-UndoTexts {
    param($Undo)
    if ($Undo.Unreadable) {
        return , @("Je n'arrive pas à lire le journal du dernier rangement : rien n'a été remis en place.")
    }
    $text = "↩ $($Undo.Count) fichier(s) remis à leur place."
    if ($Undo.Stopped) {
        $text = "Annulation arrêtée : $($Undo.Count) fichier(s) remis à leur place. Les autres sont encore rangés : redemande l'annulation pour les remettre aussi."
    }
    if ($Undo.Rejected -gt 0) {
        $text += "`n$($Undo.Rejected) ligne(s) du journal ignorée(s) : elles ne ramenaient pas un fichier d'un dossier de rangement vers le dossier rangé."
    }
    return , @($text)
}

function Undo-Organize {
    if ($null -ne $script:OrganizerWork) {
        $null = Say $script:OrganizerBusyText
        return
    }
    if ([string]::IsNullOrEmpty($script:Journal) -or -not [IO.File]::Exists($script:Journal)) {
        $null = Say 'Aucun rangement à annuler.'
        return
    }
    $categories = @($script:Categories.Keys) + 'Autres'
    if ($script:MainWindowLive) {
        # The moves' thread gets ready while the animation plays.
        Start-OrganizerThreadReady
        Start-OrganizerStallProbe
        # Read while nothing waits for it: after the animation, only the start is left.
        $argument = @{ Kind = 'undo'; Journal = $script:Journal; Categories = $categories }
        $total = (Read-JournalHead $script:Journal).Total
        Show-ActionAnimation 'generique' 'Je remets tout en place...'
        Start-OrganizerWork $argument $total
        return
    }
    $undo = Invoke-JournalUndo $script:Journal $categories $script:OrganizerMove
    if (-not $undo.Unreadable) { Show-ActionAnimation 'generique' 'Je remets tout en place...' }
    foreach ($text in (Get-UndoTexts $undo)) { $null = Say $text }
}
