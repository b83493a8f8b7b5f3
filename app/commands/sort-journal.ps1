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
        $writer.Write("{`r`n    ""date"": """ + (Get-Date).ToString('yyyy-MM-ddTHH:mm:ss') + """,`r`n    ""moves"": [")
        # Inline: a function call per move would cost more than the whole write.
        $control = [regex]'[\x00-\x1f]'
        $root = $Moves.Root
        for ($k = 0; $k -lt $Moves.Index.Count; $k++) {
            $i = $Moves.Index[$k]
            $name = $Moves.Names[$i]
            $dest = $name
            if ($Moves.Renamed.ContainsKey($i)) { $dest = $Moves.Renamed[$i] }
            $from = [IO.Path]::Combine($root, $name)
            $to = [IO.Path]::Combine($root, $Moves.Folder[$k], $dest)
            $de = $from.Replace('\', '\\').Replace('"', '\"')
            $vers = $to.Replace('\', '\\').Replace('"', '\"')
            if ($control.IsMatch($de)) { $de = ConvertTo-JsonString $from } else { $de = '"' + $de + '"' }
            if ($control.IsMatch($vers)) { $vers = ConvertTo-JsonString $to } else { $vers = '"' + $vers + '"' }
            $sep = if ($k -eq 0) { "`r`n" } else { ",`r`n" }
            $writer.Write($sep + '        { "de": ' + $de + ', "vers": ' + $vers + ' }')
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

# Puts back the moves of a journal, last move first, only where the file
# still exists and its old place is free; returns how many went back. The
# file is read backwards a block at a time, so nothing per move is held; a
# move is "de" then "vers", on one line as the sort writes them or on lines
# of their own as earlier versions did.
function Restore-JournalMoves {
    param([string]$Path, [string]$FailurePrefix)
    # Split keeps the two strings of each move: text, de, vers, text, de, vers, ..., text.
    $pairRx = [regex]'"de"\s*:\s*"([^"\\]*(?:\\.[^"\\]*)*)"\s*,\s*"vers"\s*:\s*"([^"\\]*(?:\\.[^"\\]*)*)"'
    $utf8 = New-Object System.Text.UTF8Encoding($false)
    $move = $script:OrganizerMove
    $count = 0
    # 32 KB: the block's bytes and its text stay below the size at which .NET
    # puts them on the large-object heap, collected only rarely.
    $size = 32768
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
            if ($start -gt 0 -or $pos -eq 0) { $parts = $pairRx.Split($utf8.GetString($buffer, $start, $length - $start)) }
            if ($pos -gt 0 -and ($null -eq $parts -or $parts.Length -eq 1)) {
                # No whole move in the block: read it again, twice as long.
                $size *= 2
                $buffer = New-Object byte[] $size
                continue
            }
            # One unescape for the whole block rather than two per move: NUL is
            # raw in no JSON text and in no path, so it keeps the pieces apart.
            # A block where an escape gave one is unescaped piece by piece.
            $plain = [regex]::Unescape([string]::Join("`0", $parts)).Split([char]0)
            if ($plain.Length -ne $parts.Length) { $plain = @(foreach ($part in $parts) { [regex]::Unescape($part) }) }
            for ($k = $plain.Length - 3; $k -ge 1; $k -= 3) {
                $back = $plain[$k]
                if ($back.Length -eq 0) { continue }
                $now = $plain[$k + 1]
                # File.Move never replaces what lies at its target, so the move
                # itself is the test that the old place is free; the checks run
                # only when it fails, to skip without a word a file that is gone
                # or whose place is taken.
                try {
                    $move.Invoke($now, $back)
                    $count++
                } catch {
                    $e = Get-MoveError $_
                    if ([IO.File]::Exists($now) -and -not [IO.File]::Exists($back) -and -not [IO.Directory]::Exists($back)) {
                        Write-NorvaneLog ($FailurePrefix + $now + " : " + $e.Message)
                    }
                }
            }
            # The block before ends where the line of this block's first move
            # begins: a move cut by this block's start is read whole with it.
            $end = 0
            if ($pos -gt 0) { $end = $pos + $start + $utf8.GetByteCount($parts[0].Substring(0, $parts[0].LastIndexOf([char]10) + 1)) }
        }
    } finally {
        $stream.Dispose()
    }
    return $count
}

function Undo-Organize {
    if ([string]::IsNullOrEmpty($script:Journal) -or -not [IO.File]::Exists($script:Journal)) {
        $null = Say 'Aucun rangement à annuler.'
        return
    }
    try {
        Assert-JournalJson $script:Journal
    } catch {
        # Kept as it is: nothing can be put back from it, and nothing is moved.
        Write-NorvaneLog ("Journal de rangement illisible : " + $_.Exception.Message)
        $null = Say "Je n'arrive pas à lire le journal du dernier rangement : rien n'a été remis en place."
        return
    }

    try {
        $count = Restore-JournalMoves $script:Journal 'Annulation ignoree pour '
    } catch {
        # Kept: what is left of it can still be put back by a second undo.
        Write-NorvaneLog ("Journal de rangement illisible : " + $_.Exception.Message)
        $null = Say "Je n'arrive pas à lire le journal du dernier rangement : rien n'a été remis en place."
        return
    }
    try { [IO.File]::Delete($script:Journal) } catch { Write-NorvaneLog ("Journal non supprime : " + $_.Exception.Message) }
    Show-ActionAnimation 'generique' 'Je remets tout en place...'
    $null = Say "↩ $count fichier(s) remis à leur place."
}
