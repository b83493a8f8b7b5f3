# The file organizer: sorts a folder into category subfolders. Its journal, and the
# undo from it, are in sort-journal.ps1.

# Extension (with its point, in any case) -> category, from $script:Categories;
# built once, read only.
function Get-CategoryTable {
    if ($null -ne $script:CategoryTable) { return , $script:CategoryTable }
    $table = New-Object 'System.Collections.Generic.Dictionary[string,string]' ([StringComparer]::OrdinalIgnoreCase)
    foreach ($cat in $script:Categories.Keys) {
        foreach ($ext in $script:Categories[$cat]) { $table[$ext] = $cat }
    }
    $script:CategoryTable = $table
    return , $table
}

# Names of the regular, non-hidden files lying directly in the folder, in name
# order, as one list. Names only: a sort of many files holds nothing else per file.
function Get-SortableFileNames {
    param([string]$Folder)
    $names = New-Object 'System.Collections.Generic.List[string]'
    $hidden = [IO.FileAttributes]::Hidden
    foreach ($file in ([IO.DirectoryInfo]$Folder).EnumerateFiles()) {
        if (($file.Attributes -band $hidden) -eq 0) { $names.Add($file.Name) }
    }
    $names.Sort([StringComparer]::CurrentCultureIgnoreCase)
    return , $names
}

# The same names, one by one on the pipeline.
function Get-SortableFiles {
    param([string]$Folder)
    return (Get-SortableFileNames $Folder).ToArray()
}

# The names, in the sorted folder, that belong to the running launcher: its exe
# and the files it reads and writes beside itself. Moving them would cost the
# next start its sign-in configuration and its log.
function Get-LauncherFileNames {
    param([string]$Folder)
    $names = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
    $here = [IO.Path]::GetFullPath($Folder).TrimEnd('\', '/')
    $exe = $env:NORVANE_EXE
    if (-not [string]::IsNullOrEmpty($exe)) {
        $exeDir = [IO.Path]::GetDirectoryName([IO.Path]::GetFullPath($exe))
        if ([string]::Equals($exeDir.TrimEnd('\', '/'), $here, [StringComparison]::OrdinalIgnoreCase)) {
            foreach ($name in @([IO.Path]::GetFileName($exe), 'google-client-id.txt', 'google-client-secret.txt', 'Norvane-log.txt')) {
                [void]$names.Add($name)
            }
        }
    }
    if (-not [string]::IsNullOrEmpty($script:NorvaneLog)) {
        $logDir = [IO.Path]::GetDirectoryName([IO.Path]::GetFullPath($script:NorvaneLog))
        if ([string]::Equals($logDir.TrimEnd('\', '/'), $here, [StringComparison]::OrdinalIgnoreCase)) {
            [void]$names.Add([IO.Path]::GetFileName($script:NorvaneLog))
        }
    }
    return , $names
}

# The exception of a failed move: .NET's own, without PowerShell's wrappers around it.
function Get-MoveError {
    param($ErrorRecord)
    $e = $ErrorRecord.Exception
    while ($e -is [Management.Automation.RuntimeException] -and $null -ne $e.InnerException) { $e = $e.InnerException }
    return $e
}

# Why a move failed, for the reply: 'utilise' (another program holds the
# file), 'long' (a path too long) or 'autre'.
function Get-MoveFailureKind {
    param([Exception]$Exception)
    if ($Exception -is [IO.PathTooLongException]) { return 'long' }
    if ($Exception -is [IO.IOException]) {
        $code = $Exception.HResult -band 0xFFFF
        if ($code -eq 32 -or $code -eq 33) { return 'utilise' } # sharing or lock violation
    }
    return 'autre'
}

# A few names for the reply: up to three, then "…".
function Get-NameSample {
    param($Names)
    $shown = @($Names | Select-Object -First 3)
    $text = $shown -join ', '
    if ($Names.Count -gt 3) { $text += '…' }
    return $text
}

# The bubble that accounts for every file the sort left, by reason; nothing
# when it left none.
function Get-LeftFilesText {
    param($Left, $Blocked)
    $count = 0
    foreach ($kind in $Left.Keys) { $count += $Left[$kind].Count }
    foreach ($cat in $Blocked.Keys) { $count += $Blocked[$cat].Count }
    if ($count -eq 0) { return $null }
    $lines = @("$count fichier(s) laissé(s) à leur place :")
    foreach ($cat in $Blocked.Keys) {
        $lines += "• $($Blocked[$cat].Count) pour « $cat » : un fichier porte déjà ce nom, je ne peux pas créer le dossier."
    }
    if ($Left['utilise'].Count -gt 0) {
        $lines += "• $($Left['utilise'].Count) en cours d'utilisation ($(Get-NameSample $Left['utilise'])) : ferme le programme qui s'en sert, puis relance le rangement."
    }
    if ($Left['long'].Count -gt 0) {
        $lines += "• $($Left['long'].Count) au nom trop long pour leur dossier de destination ($(Get-NameSample $Left['long']))."
    }
    if ($Left['autre'].Count -gt 0) {
        $lines += "• $($Left['autre'].Count) que je n'ai pas pu déplacer ($(Get-NameSample $Left['autre'])) : le détail est dans le journal de Norvane."
    }
    return ($lines -join "`n")
}

function Organize-Folder {
    param([string]$Folder)
    if ($null -ne $script:OrganizerWork) {
        $null = Say $script:OrganizerBusyText
        return
    }
    if ([string]::IsNullOrEmpty($Folder) -or -not [IO.Directory]::Exists($Folder)) {
        $null = Say "Dossier introuvable : $Folder"
        return
    }
    $root = ([IO.DirectoryInfo]$Folder).FullName
    $launcher = Get-LauncherFileNames $root
    $files = New-Object 'System.Collections.Generic.List[string]'
    $kept = New-Object 'System.Collections.Generic.List[string]'
    foreach ($name in (Get-SortableFileNames $root)) {
        if ($launcher.Contains($name)) { $kept.Add($name) } else { $files.Add($name) }
    }
    $keptText = $null
    if ($kept.Count -gt 0) {
        $keptText = if ($kept.Count -eq 1) { "Je laisse $($kept[0]) à sa place" } else {
            "Je laisse $(@($kept)[0..($kept.Count - 2)] -join ', ') et $($kept[$kept.Count - 1]) à leur place"
        }
        $keptText += " : Norvane s'en sert dans ce dossier."
    }
    if ($files.Count -eq 0) {
        $null = Say "Rien à ranger dans $Folder."
        if ($keptText) { $null = Say $keptText }
        return
    }
    # The moves' thread and the animation get ready while the question is read.
    if ($script:MainWindowLive) {
        Start-OrganizerThreadReady
        Request-ActionAnimationAhead 'ranger' 'Je range tes fichiers...'
    }
    $question = "Ranger $($files.Count) fichier(s) de :`n$Folder`n`nPar type (Images, Vidéos, Documents...). Rien ne sera écrasé, et tu pourras annuler."
    if (-not (Confirm $question)) { return }
    Start-OrganizerStallProbe
    Show-ActionAnimation 'ranger' 'Je range tes fichiers...'

    $plan = @{ Root = $root; Files = $files; Table = (Get-CategoryTable); Journal = $script:Journal; KeptText = $keptText }
    if ($script:MainWindowLive) {
        Start-OrganizerWork @{ Kind = 'sort'; Plan = $plan } $files.Count
        return
    }
    foreach ($text in (Get-SortTexts $plan (Invoke-SortMoves $plan $script:OrganizerMove))) { $null = Say $text }
}

# The moves of a sort and its journal, without a word: on the interface thread
# without the window, on the organizer's own with it. Control.Stop, set by the
# stop button, ends it after the file being moved; Control.Moves is the record
# of the moves as they are made. If the journal cannot be written, every file
# goes back at once.
function Invoke-SortMoves {
    param($Plan, $Move, $Control)
    if ($null -eq $Control) { $Control = @{ Stop = $false; Done = 0 } }
    $root = $Plan.Root
    $files = $Plan.Files
    $table = $Plan.Table
    # The longest full path that Windows PowerShell's file calls accept.
    $maxPath = 259
    # category -> its folder, '' when it cannot be made
    $folders = New-Object 'System.Collections.Generic.Dictionary[string,string]'
    $blocked = [ordered]@{}  # category -> names left because a file holds the folder's name
    $left = @{}
    foreach ($kind in 'utilise', 'long', 'autre') { $left[$kind] = New-Object 'System.Collections.Generic.List[string]' }
    $moves = New-OrganizerMoves $root $files
    $result = @{ Moves = $moves; Left = $left; Blocked = $blocked; Stopped = $false; JournalFailed = $false; Back = 0 }

    $Control.Moves = $moves
    $sep = [string][IO.Path]::DirectorySeparatorChar
    $rootSep = $root
    if (-not $root.EndsWith($sep)) { $rootSep = $root + $sep }
    $count = $files.Count
    $clock = [Diagnostics.Stopwatch]::StartNew()
    # The compiled loop moves every file it can; this one takes each other.
    $kernel = $null
    if ($files -is [System.Collections.Generic.IList[string]] -and $table -is [System.Collections.Generic.Dictionary[string, string]] -and $Move -is [Action[string, string]]) {
        $kernel = (Get-OrganizerKernels).Sort
        $kargs = [object[]]@($files, 0, $rootSep, $table, $folders, $maxPath, $moves.Index, $moves.Folder, $Control, $Move, $null)
    }
    for ($i = 0; $i -lt $count; $i++) {
        if ($null -ne $kernel) {
            $kargs[1] = $i
            $i = $kernel.Invoke($kargs)
            if ($i -ge $count) { break }
        }
        if ($Control.Stop) {
            $result.Stopped = $true
            break
        }
        $name = $files[$i]
        $category = $table[[IO.Path]::GetExtension($name)]
        if ($null -eq $category) { $category = 'Autres' }
        # The category's folder with its separator, '' when it cannot be made.
        $target = $null
        if (-not $folders.TryGetValue($category, [ref]$target)) {
            $target = $rootSep + $category
            if ([IO.File]::Exists($target)) {
                $target = ''
                $blocked[$category] = New-Object 'System.Collections.Generic.List[string]'
            } elseif (-not [IO.Directory]::Exists($target)) {
                try {
                    [void][IO.Directory]::CreateDirectory($target)
                } catch {
                    Write-NorvaneLog ("Dossier de rangement non cree : " + $target + " : " + $_.Exception.Message)
                    $target = ''
                }
            }
            if ($target.Length -gt 0) { $target += $sep }
            $folders[$category] = $target
        }
        if ($target.Length -eq 0) {
            if ($blocked.Contains($category)) { $blocked[$category].Add($name) } else { $left['autre'].Add($name) }
            continue
        }
        $dest = $target + $name
        if ($dest.Length -gt $maxPath) {
            $left['long'].Add($name)
            continue
        }
        # File.Move never replaces what lies at its target: the move itself is
        # the test that the name is free, and only a failed one looks for a clash.
        # A move the compiled loop tried already is not tried again.
        $failed = $null
        if ($null -ne $kernel) { $failed = $kargs[10]; $kargs[10] = $null }
        try {
            if ($null -ne $failed) { throw $failed }
            $Move.Invoke($rootSep + $name, $dest)
        } catch {
            $e = Get-MoveError $_
            $taken = [IO.File]::Exists($dest) -or [IO.Directory]::Exists($dest)
            if ($taken -and [IO.File]::Exists($rootSep + $name)) {
                $dest = Get-FreeFilePath $target $name
                if ($dest.Length -gt $maxPath) {
                    $left['long'].Add($name)
                    continue
                }
                try {
                    $Move.Invoke($rootSep + $name, $dest)
                    $e = $null
                } catch {
                    $e = Get-MoveError $_
                }
            }
            if ($null -ne $e) {
                # The file stays where it was and is left out of the journal; the sort goes on.
                $left[(Get-MoveFailureKind $e)].Add($name)
                Write-NorvaneLog ("Rangement ignore pour " + $name + " : " + $e.Message)
                continue
            }
            $moves.Renamed[$i] = [IO.Path]::GetFileName($dest)
        }
        $moves.Index.Add($i)
        $moves.Folder.Add($category)
    }

    $moved = $clock.Elapsed.TotalMilliseconds
    try {
        Write-OrganizerJournal $Plan.Journal $moves
        $result.Times = 'deplacements ' + [int]$moved + ' ms, journal ' + [int]($clock.Elapsed.TotalMilliseconds - $moved) + ' ms'
    } catch {
        # Without its journal the sort could never be undone: every file goes back at once.
        Write-NorvaneLog ("Journal de rangement non ecrit : " + $_.Exception.Message)
        $paths = Get-OrganizerMovePaths $moves
        $result.JournalFailed = $true
        $result.Back = Restore-OrganizedMoves $paths.From $paths.To 'Remise en place ignoree pour ' $Move
    }
    return $result
}

# ---- The per-file loops, compiled.

# The sort's moves, its journal's lines and the undo's moves back, each as a
# loop compiled once per process from an expression tree: per file, a
# PowerShell loop costs as much as the move. Each takes its values in an
# object array, runs while everything is plain, and returns the position of
# the first item that is not (a folder to make, a clash, a failed move, a name
# to escape, a stop), which the PowerShell loop then takes in hand.
function Get-OrganizerKernels {
    if ($null -eq $script:OrganizerKernels) { $script:OrganizerKernels = New-OrganizerKernels }
    return $script:OrganizerKernels
}

function New-OrganizerKernels {
    $E = [System.Linq.Expressions.Expression]
    $int = [int]
    $str = [string]
    $arr = $E::Parameter([object[]], 'a')
    $ret = $E::Label($int, 'fin')
    $fn = [Func[object[], int]]
    $unwrap = [Management.Automation.LanguagePrimitives].GetMethod('ConvertTo', [type[]]@([object], [type]))
    # The value at a position of the array, as a local of its type.
    $take = {
        param([int]$At, [type]$Type, [string]$Name)
        $v = $E::Variable($Type, $Name)
        $vars.Add($v)
        # PowerShell may hand an object in its wrapper: unwrapped by its conversion.
        $value = $E::Call($unwrap, $E::ArrayIndex($arr, $E::Constant($At)), $E::Constant($Type, [type]))
        $body.Add($E::Assign($v, $E::Convert($value, $Type)))
        return $v
    }
    $stop = {
        param($Control)
        $E::Call([object].GetMethod('Equals', [type[]]@([object], [object])), $E::Property($Control, 'Item', [System.Linq.Expressions.Expression[]]@($E::Convert($E::Constant('Stop'), [object]))), $E::Convert($E::Constant($true), [object]))
    }
    $concat = [string].GetMethod('Concat', [type[]]@([string], [string]))
    $exception = [Exception]
    $kernels = @{}
    # A move that fails: its exception goes to the array at Slot for the
    # PowerShell loop, which takes the file without trying its move again.
    $tryMove = {
        param($Call, [int]$Slot)
        $failure = $E::Variable($exception, 'failure')
        $E::TryCatch($E::Block([void], [System.Linq.Expressions.Expression[]]@($Call)),
            [System.Linq.Expressions.CatchBlock[]]@($E::Catch($failure, $E::Block([void], [System.Linq.Expressions.Expression[]]@(
                            $E::Assign($E::ArrayAccess($arr, $E::Constant($Slot)), $E::Convert($failure, [object])),
                            $E::Assign($ok, $E::Constant($false)))))))
    }

    # A kernel's locals and the steps before its loop.
    $vars = New-Object 'System.Collections.Generic.List[System.Linq.Expressions.ParameterExpression]'
    $body = New-Object 'System.Collections.Generic.List[System.Linq.Expressions.Expression]'
    # One kernel: $Item once per pass until it returns, over the locals and
    # the values taken so far; they are cleared for the next kernel.
    $compile = {
        param([System.Linq.Expressions.Expression[]]$Item)
        $body.Add($E::Loop($E::Block([void], $Item)))
        $body.Add($E::Label($ret, $E::Constant(0)))
        $kernel = $E::Lambda($fn, $E::Block($int, $vars, $body), [System.Linq.Expressions.ParameterExpression[]]@($arr)).Compile()
        $vars.Clear()
        $body.Clear()
        return $kernel
    }

    # The sort: names[i..], each to its category's folder, made already.
    $names = & $take 0 ([System.Collections.Generic.IList[string]]) 'names'
    $i = & $take 1 $int 'i'
    $rootSep = & $take 2 $str 'rootSep'
    $table = & $take 3 ([System.Collections.Generic.Dictionary[string, string]]) 'table'
    $folders = & $take 4 ([System.Collections.Generic.Dictionary[string, string]]) 'folders'
    $maxPath = & $take 5 $int 'maxPath'
    $index = & $take 6 ([System.Collections.Generic.List[int]]) 'index'
    $folder = & $take 7 ([System.Collections.Generic.List[string]]) 'folder'
    $control = & $take 8 ([hashtable]) 'control'
    $mover = & $take 9 ([Action[string, string]]) 'move'
    $count = $E::Variable($int, 'count'); $vars.Add($count)
    $name = $E::Variable($str, 'name'); $vars.Add($name)
    $cat = $E::Variable($str, 'cat'); $vars.Add($cat)
    $target = $E::Variable($str, 'target'); $vars.Add($target)
    $dest = $E::Variable($str, 'dest'); $vars.Add($dest)
    $ok = $E::Variable([bool], 'ok'); $vars.Add($ok)
    $body.Add($E::Assign($count, $E::Property($names, [System.Collections.Generic.ICollection[string]].GetProperty('Count'))))
    $item = [System.Linq.Expressions.Expression[]]@(
        $E::IfThen($E::GreaterThanOrEqual($i, $count), $E::Return($ret, $count)),
        $E::IfThen((& $stop $control), $E::Return($ret, $i)),
        $E::Assign($name, $E::Property($names, [System.Collections.Generic.IList[string]].GetProperty('Item'), [System.Linq.Expressions.Expression[]]@($i))),
        $E::Assign($ok, $E::Constant($true)),
        $E::TryCatch(
            $E::Block([void],
                [System.Linq.Expressions.Expression[]]@(
                    $E::IfThen($E::Not($E::Call($table, 'TryGetValue', $null, [System.Linq.Expressions.Expression[]]@($E::Call([IO.Path].GetMethod('GetExtension', [type[]]@([string])), $name), $cat))), $E::Assign($cat, $E::Constant('Autres'))),
                    $E::IfThenElse($E::OrElse($E::Not($E::Call($folders, 'TryGetValue', $null, [System.Linq.Expressions.Expression[]]@($cat, $target))), $E::Equal($E::Property($target, 'Length'), $E::Constant(0))),
                        $E::Assign($ok, $E::Constant($false)),
                        $E::Block([void], [System.Linq.Expressions.Expression[]]@(
                                $E::Assign($dest, $E::Call($concat, $target, $name)),
                                $E::IfThenElse($E::GreaterThan($E::Property($dest, 'Length'), $maxPath),
                                    $E::Assign($ok, $E::Constant($false)),
                                    (& $tryMove ($E::Invoke($mover, [System.Linq.Expressions.Expression[]]@($E::Call($concat, $rootSep, $name), $dest))) 10)))))
                )),
            [System.Linq.Expressions.CatchBlock[]]@($E::Catch($exception, $E::Block([void], [System.Linq.Expressions.Expression[]]@($E::Assign($ok, $E::Constant($false))))))),
        $E::IfThen($E::Not($ok), $E::Return($ret, $i)),
        $E::Call($index, 'Add', $null, [System.Linq.Expressions.Expression[]]@($i)),
        $E::Call($folder, 'Add', $null, [System.Linq.Expressions.Expression[]]@($cat)),
        $E::PreIncrementAssign($i)
    )
    $kernels.Sort = & $compile $item

    # The journal's lines: moves k.. whose names need no escape.
    $names = & $take 0 ([System.Collections.Generic.IList[string]]) 'names'
    $index = & $take 1 ([System.Collections.Generic.List[int]]) 'index'
    $folder = & $take 2 ([System.Collections.Generic.List[string]]) 'folder'
    $renamed = & $take 3 ([System.Collections.Generic.Dictionary[int, string]]) 'renamed'
    $cats = & $take 4 ([System.Collections.Generic.Dictionary[string, string]]) 'cats'
    $writer = & $take 5 ([IO.TextWriter]) 'writer'
    $de = & $take 6 $str 'de'
    $vers = & $take 7 $str 'vers'
    $special = & $take 8 ([char[]]) 'special'
    $k = & $take 9 $int 'k'
    $count = $E::Variable($int, 'count'); $vars.Add($count)
    $at = $E::Variable($int, 'at'); $vars.Add($at)
    $name = $E::Variable($str, 'name'); $vars.Add($name)
    $dest = $E::Variable($str, 'dest'); $vars.Add($dest)
    $numbered = $E::Variable($str, 'numbered'); $vars.Add($numbered)
    $cat = $E::Variable($str, 'cat'); $vars.Add($cat)
    $body.Add($E::Assign($count, $E::Property($index, 'Count')))
    $write = [IO.TextWriter].GetMethod('Write', [type[]]@([string]))
    $plain = { param($Text) $E::LessThan($E::Call($Text, [string].GetMethod('IndexOfAny', [type[]]@([char[]])), $special), $E::Constant(0)) }
    $item = [System.Linq.Expressions.Expression[]]@(
        $E::IfThen($E::GreaterThanOrEqual($k, $count), $E::Return($ret, $count)),
        $E::Assign($at, $E::Property($index, 'Item', [System.Linq.Expressions.Expression[]]@($k))),
        $E::Assign($name, $E::Property($names, [System.Collections.Generic.IList[string]].GetProperty('Item'), [System.Linq.Expressions.Expression[]]@($at))),
        $E::IfThen($E::Not((& $plain $name)), $E::Return($ret, $k)),
        $E::Assign($dest, $name),
        $E::IfThen($E::AndAlso($E::GreaterThan($E::Property($renamed, 'Count'), $E::Constant(0)), $E::Call($renamed, 'TryGetValue', $null, [System.Linq.Expressions.Expression[]]@($at, $numbered))),
            $E::Block([void], [System.Linq.Expressions.Expression[]]@($E::IfThen($E::Not((& $plain $numbered)), $E::Return($ret, $k)), $E::Assign($dest, $numbered)))),
        $E::IfThen($E::Not($E::Call($cats, 'TryGetValue', $null, [System.Linq.Expressions.Expression[]]@($E::Property($folder, 'Item', [System.Linq.Expressions.Expression[]]@($k)), $cat))), $E::Return($ret, $k)),
        $E::Call($writer, $write, $E::Condition($E::Equal($k, $E::Constant(0)), $E::Constant("`r`n"), $E::Constant(",`r`n"))),
        $E::Call($writer, $write, $de),
        $E::Call($writer, $write, $name),
        $E::Call($writer, $write, $vers),
        $E::Call($writer, $write, $cat),
        $E::Call($writer, $write, $dest),
        $E::Call($writer, $write, $E::Constant('" }')),
        $E::PreIncrementAssign($k)
    )
    $kernels.Journal = & $compile $item

    # The undo: the pieces of a journal block from k down, each move matching
    # both patterns put back; counts[0] the moves put back, [1] those refused,
    # [2] those seen. Returns below 1 once the block is done.
    $pieces = & $take 0 ([string[]]) 'pieces'
    $k = & $take 1 $int 'k'
    $fromRx = & $take 2 ([regex]) 'fromRx'
    $toRx = & $take 3 ([regex]) 'toRx'
    $control = & $take 4 ([hashtable]) 'control'
    $counts = & $take 5 ([int[]]) 'counts'
    $mover = & $take 6 ([Action[string, string]]) 'move'
    $back = $E::Variable($str, 'back'); $vars.Add($back)
    $now = $E::Variable($str, 'now'); $vars.Add($now)
    $ok = $E::Variable([bool], 'ok'); $vars.Add($ok)
    $isMatch = [regex].GetMethod('IsMatch', [type[]]@([string]))
    $bump = { param([int]$At) $E::PreIncrementAssign($E::ArrayAccess($counts, $E::Constant($At))) }
    $item = [System.Linq.Expressions.Expression[]]@(
        $E::IfThen($E::LessThan($k, $E::Constant(1)), $E::Return($ret, $k)),
        $E::Assign($back, $E::ArrayIndex($pieces, $k)),
        $E::Assign($now, $E::ArrayIndex($pieces, $E::Add($k, $E::Constant(1)))),
        $E::IfThenElse($E::Not($E::AndAlso($E::Call($fromRx, $isMatch, $back), $E::Call($toRx, $isMatch, $now))),
            $E::Block([void], [System.Linq.Expressions.Expression[]]@((& $bump 1), (& $bump 2))),
            $E::Block([void], [System.Linq.Expressions.Expression[]]@(
                    $E::IfThen((& $stop $control), $E::Return($ret, $k)),
                    $E::Assign($ok, $E::Constant($true)),
                    (& $tryMove ($E::Invoke($mover, [System.Linq.Expressions.Expression[]]@($now, $back))) 7),
                    $E::IfThen($E::Not($ok), $E::Return($ret, $k)),
                    (& $bump 0), (& $bump 2)))),
        $E::SubtractAssign($k, $E::Constant(3))
    )
    $kernels.Undo = & $compile $item
    return $kernels
}

# What the sort says once its moves are done, one text per bubble: up to 40
# files one each, beyond, the first 30 and a count; the files left and why;
# the summary.
function Get-SortTexts {
    param($Plan, $Result)
    $texts = New-Object 'System.Collections.Generic.List[string]'
    $moves = $Result.Moves
    if ($Result.JournalFailed) {
        $texts.Add("Je n'ai pas pu écrire le journal du rangement, donc j'ai remis $($Result.Back) fichier(s) à leur place.")
        return , $texts
    }
    $moved = $moves.Index.Count
    $shown = if ($Plan.Files.Count -gt 40) { 30 } else { $Plan.Files.Count }
    if ($shown -gt $moved) { $shown = $moved }
    for ($k = 0; $k -lt $shown; $k++) {
        $texts.Add("   " + $Plan.Files[$moves.Index[$k]] + " → " + $moves.Folder[$k] + "/")
    }
    if ($moved -gt $shown) {
        $texts.Add("   … et $($moved - $shown) autre(s) fichier(s) rangé(s) de la même façon.")
    }
    $leftText = Get-LeftFilesText $Result.Left $Result.Blocked
    if ($leftText) { $texts.Add($leftText) }
    if ($Plan.KeptText) { $texts.Add($Plan.KeptText) }
    if ($Result.Stopped) {
        $texts.Add("Rangement arrêté : $moved fichier(s) rangé(s) sur $($Plan.Files.Count), les autres sont restés à leur place. Bouton « Annuler le rangement » si tu changes d'avis.")
    } else {
        $texts.Add("$moved fichier(s) rangé(s). Bouton « Annuler le rangement » si tu changes d'avis.")
    }
    return , $texts
}

# Moves files back, last first, only where the file still exists and its old
# place is free; returns how many went back. $From and $To are the paths of
# the sort: each file goes from $To[i] back to $From[i].
function Restore-OrganizedMoves {
    param($From, $To, [string]$FailurePrefix, $Move)
    if ($null -eq $Move) { $Move = $script:OrganizerMove }
    $count = 0
    for ($i = $From.Count - 1; $i -ge 0; $i--) {
        $now = $To[$i]
        $back = $From[$i]
        # An empty or missing path is no file: Exists says false for it.
        if (-not [IO.File]::Exists($now) -or $back.Length -eq 0 -or [IO.File]::Exists($back) -or [IO.Directory]::Exists($back)) { continue }
        try {
            $Move.Invoke($now, $back)
            $count++
        } catch {
            $e = Get-MoveError $_
            Write-NorvaneLog ($FailurePrefix + $now + " : " + $e.Message)
        }
    }
    return $count
}

# ---- The sort and the undo on their own thread, with the window up.

# What the organizer's thread runs, and every function they call: found once
# per process, since walking them costs a tenth of a second, and so is the key
# of their runspace.
function Get-OrganizerFunctions {
    if ($null -eq $script:OrganizerFunctions) {
        $script:OrganizerFunctions = Get-BackgroundFunctions @('Invoke-OrganizerThreadWork', 'Write-NorvaneLog')
        $script:OrganizerKey = Get-BackgroundKey $script:OrganizerFunctions 'MTA'
    }
    return , $script:OrganizerFunctions
}

# Readies the organizer while the user reads the question or watches the
# animation: opens its thread, then rehearses a sort and its undo of a few
# hundred files in a temporary folder, on that thread and through the same
# steps of this one as the real work, without a word. PowerShell compiles a
# line and binds its calls the first time it runs: rehearsed, the real work
# after the animation pays none of that.
function Start-OrganizerThreadReady {
    if ($script:OrganizerReady -and $null -eq $script:OrganizerWork) {
        Invoke-BestEffort 'preparation du rangement' { Start-OrganizerParked }
        return
    }
    if ($script:OrganizerReady -or $null -ne $script:OrganizerWarmup) { return }
    Invoke-BestEffort 'preparation du rangement' {
        $functions = Get-OrganizerFunctions
        Open-BackgroundAhead $functions
        $script:OrganizerWarmup = @{ Functions = $functions; Key = $script:OrganizerKey; Work = $null; Dir = $null; Rehearsal = $null; Phase = 'open' }
        Start-OrganizerWarmupTimer
    }
}

function Start-OrganizerWarmupTimer {
    $timer = New-PollingTimer 50 'Preparation du rangement' { Request-OrganizerWarmupStep } { Skip-OrganizerWarmupAfterFault }
    $timer.Start()
}

# The readying's steps run once the window has nothing more urgent to do:
# after input, its frames and its timers, the overlay's first frame above all.
# True while the readying goes on.
function Request-OrganizerWarmupStep {
    $state = $script:OrganizerWarmup
    if ($null -eq $state) { return $false }
    if ($state.Queued) { return $true }
    if ($null -eq $script:MainWindow) { return (Step-OrganizerWarmup) }
    $state.Queued = $true
    [void]$script:MainWindow.Dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::ContextIdle, [Action] {
            $state = $script:OrganizerWarmup
            if ($null -eq $state) { return }
            $state.Queued = $false
            try { [void](Step-OrganizerWarmup) } catch {
                Write-NorvaneLog ('Preparation du rangement : ' + $_.Exception.Message)
                [void](Skip-OrganizerWarmupAfterFault)
            }
        })
    return $true
}

# True while the runspace of that key, opened ahead, is still opening: taking it
# now would wait for it on this thread.
function Test-OrganizerThreadOpening {
    param([string]$Key)
    $idle = $script:BackgroundIdle[$Key]
    return [bool]($idle -and $idle.Count -gt 0 -and [string]$idle[$idle.Count - 1].RunspaceStateInfo.State -eq 'Opening')
}

# One tick of the readying; true while it goes on. Its phases: the thread
# opens, writes the rehearsal's files, then the rehearsed sort, then its undo.
function Step-OrganizerWarmup {
    $state = $script:OrganizerWarmup
    if ($null -eq $state) { return $false }
    if ($state.Phase -eq 'open') {
        if (Test-OrganizerThreadOpening $state.Key) { return $true }
        $argument = @{ Kind = 'warm'; Log = $script:NorvaneLog; Files = $script:OrganizerWarmupFiles }
        $state.Work = Start-BackgroundWork $state.Functions $script:OrganizerScript $argument 'MTA' $state.Key
        $state.Phase = 'files'
    }
    if ($state.Phase -eq 'files') {
        if (-not (Test-BackgroundWorkEnded $state.Work)) { return $true }
        $made = $null
        foreach ($report in (Receive-BackgroundWork $state.Work)) { $made = $report }
        $broken = Close-BackgroundWork $state.Work
        $state.Work = $null
        if ($null -eq $made -or $made.kind -ne 'files') {
            if ($null -ne $made) { $broken = $made.message }
            Write-NorvaneLog ('Preparation du rangement : ' + $broken)
            return (Complete-OrganizerWarmup $state)
        }
        $state.Dir = $made.dir
        # The real work waits for the readying: what is left of it is given up.
        if ($state.Hurry) { return (Complete-OrganizerWarmup $state) }
        Start-OrganizerParked
        $plan = @{ Root = $made.dir; Files = $made.names; Table = (Get-CategoryTable); Journal = [IO.Path]::Combine($made.dir, 'journal.json'); KeptText = $null }
        $state.Phase = 'sort'
        Start-OrganizerWork @{ Kind = 'sort'; Plan = $plan } $made.names.Count -Quiet
    }
    if (Step-OrganizerState $state.Rehearsal) { return $true }
    if ($state.Phase -eq 'sort') {
        if ($state.Hurry) { return (Complete-OrganizerWarmup $state) }
        $categories = @($script:Categories.Keys) + 'Autres'
        $journal = [IO.Path]::Combine($state.Dir, 'journal.json')
        if (-not [IO.File]::Exists($journal)) { return (Complete-OrganizerWarmup $state) }
        $state.Phase = 'undo'
        Start-OrganizerParked
        # The thread removes the rehearsal's folder once its undo is over.
        Start-OrganizerWork @{ Kind = 'undo'; Journal = $journal; Categories = $categories; BlockBytes = $script:OrganizerWarmupBlockBytes; Remove = $state.Dir } (Read-JournalHead $journal).Total -Quiet
        $state.Dir = $null
        if (Step-OrganizerState $state.Rehearsal) { return $true }
    }
    return (Complete-OrganizerWarmup $state)
}

# The readying over, or given up: its folder goes, the thread is ready.
function Complete-OrganizerWarmup {
    param($State)
    if ($null -ne $State.Dir) {
        # Off this thread: removing a few hundred files holds it a tenth of a second.
        Invoke-BestEffort 'dossier de preparation du rangement' { Remove-FolderInBackground $State.Dir }
    }
    if ([object]::ReferenceEquals($script:OrganizerWarmup, $State)) { $script:OrganizerWarmup = $null }
    $script:OrganizerReady = $true
    Start-OrganizerParked
    return $false
}

# Removes a folder and all it holds on a pool thread, its errors ignored,
# through a delegate compiled from an expression tree: that thread has no
# PowerShell to run a script block.
function Remove-FolderInBackground {
    param([string]$Path)
    if ($null -eq $script:OrganizerRemover) {
        $E = [System.Linq.Expressions.Expression]
        $folder = $E::Parameter([object], 'dossier')
        $delete = $E::Call([IO.Directory].GetMethod('Delete', [type[]]@([string], [bool])), $E::Convert($folder, [string]), $E::Constant($true))
        $body = $E::TryCatch($E::Block([void], [System.Linq.Expressions.Expression[]]@($delete)), [System.Linq.Expressions.CatchBlock[]]@($E::Catch([Exception], $E::Empty())))
        $script:OrganizerRemover = $E::Lambda([Threading.WaitCallback], $body, [System.Linq.Expressions.ParameterExpression[]]@($folder)).Compile()
    }
    [void][Threading.ThreadPool]::QueueUserWorkItem($script:OrganizerRemover, $Path)
}

# A tick of the readying that failed: what it runs is stopped, its folder
# removed, and the real work starts without it.
function Skip-OrganizerWarmupAfterFault {
    $state = $script:OrganizerWarmup
    if ($null -eq $state) { return $false }
    foreach ($work in @($state.Work, $(if ($null -ne $state.Rehearsal) { $state.Rehearsal.Work }))) {
        if ($null -ne $work) { Invoke-BestEffort 'arret de la preparation du rangement' { Stop-BackgroundWork $work; [void](Close-BackgroundWork $work) } }
    }
    return (Complete-OrganizerWarmup $state)
}

# Starts a sort or an undo on the organizer's thread; a polling timer follows
# it, shows its progress above a few hundred files and says its outcome.
# Quiet, for the rehearsal: its record is the readying's, and nothing is
# shown, said or probed, but every step is the same.
function Start-OrganizerWork {
    param($Argument, [int]$Total, [switch]$Quiet)
    $Argument.Log = $script:NorvaneLog
    $state = @{
        Kind = $Argument.Kind; Argument = $Argument; Functions = (Get-OrganizerFunctions); Key = $script:OrganizerKey
        Work = $null; Total = $Total; Progress = ($Quiet -or $Total -ge $script:OrganizerProgressFrom); Shown = -1; Said = $null
        Quiet = [bool]$Quiet; Stop = $false
    }
    if ($Quiet) { $script:OrganizerWarmup.Rehearsal = $state } else { $script:OrganizerWork = $state }
    if ($state.Progress -and -not $Quiet) {
        if ($null -ne $script:MainWindow -and $script:MainWindowLive) {
            # A step of its own for the window's thread: its layout is not added to the start's.
            [void]$script:MainWindow.Dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::Background, [Action[object]] { param($n) Show-ActionProgress ([int]$n) }, $Total)
        } else {
            Show-ActionProgress $Total
        }
    }
    Add-OrganizerCloseGuard
    Add-OrganizerProbeMark 'debut' $state
    [void](Step-OrganizerState $state)
    # The readying's own timer steps the rehearsal.
    if (-not $Quiet) { Start-OrganizerTimer }
}

function Start-OrganizerTimer {
    $timer = New-PollingTimer $script:OrganizerPollMs 'Rangement' { Step-OrganizerWork } { Skip-OrganizerWorkAfterFault }
    $timer.Start()
}

# Parks the organizer's thread: its work runs at once, already started, when
# the sort or the undo is handed to it, and costs no start after the Yes.
function Start-OrganizerParked {
    if ($null -ne $script:OrganizerParked -or $null -eq $script:OrganizerKey -or (Test-OrganizerThreadOpening $script:OrganizerKey)) { return }
    $jobs = New-Object 'System.Collections.Concurrent.BlockingCollection[object]'
    $argument = @{ Kind = 'wait'; Jobs = $jobs; WaitMs = $script:OrganizerParkMs; Log = $script:NorvaneLog }
    $script:OrganizerParked = @{ Work = (Start-BackgroundWork (Get-OrganizerFunctions) $script:OrganizerScript $argument 'MTA' $script:OrganizerKey); Jobs = $jobs }
}

# The parked thread's work record, once the work is handed to it; nothing
# when none is parked or it has stopped waiting.
function Use-OrganizerParked {
    param($Argument)
    $parked = $script:OrganizerParked
    if ($null -eq $parked) { return $null }
    $script:OrganizerParked = $null
    if (-not $parked.Work.Handle.IsCompleted) {
        try {
            $parked.Jobs.Add($Argument)
            return $parked.Work
        } catch [InvalidOperationException] { }
    }
    [void](Close-BackgroundWork $parked.Work)
    return $null
}

# Lets a parked thread end now (the window closes).
function Stop-OrganizerParked {
    $parked = $script:OrganizerParked
    if ($null -eq $parked) { return }
    $script:OrganizerParked = $null
    Invoke-BestEffort 'fin du rangement en attente' { $parked.Jobs.CompleteAdding() }
}

# One tick of the sort or undo under way.
function Step-OrganizerWork {
    $state = $script:OrganizerWork
    if ($null -eq $state) { return $false }
    return (Step-OrganizerState $state)
}

# One tick of a sort or an undo: starts the work once its thread is open
# (opening it would hold the window), shows how far it is, then says its
# outcome a few bubbles per tick. True while there is more to do.
function Step-OrganizerState {
    param($State)
    $quiet = $State.Quiet
    if ($null -ne $State.Said) {
        # The rehearsal comes this far too, so that the real work's last steps
        # run already bound; it says nothing.
        $end = [Math]::Min($State.Said.Count, $State.SaidAt + $script:OrganizerBubblesPerTick)
        for (; $State.SaidAt -lt $end; $State.SaidAt++) { if (-not $quiet) { $null = Say $State.Said[$State.SaidAt] } }
        if ($State.SaidAt -lt $State.Said.Count) { return $true }
        Complete-OrganizerState $State
        return $false
    }
    if ($null -eq $State.Work) {
        # The thread being readied is taken once it is ready.
        if (-not $quiet -and $null -ne $script:OrganizerWarmup) {
            # A readying that fails is given up: the work goes on without it.
            $readying = $false
            $script:OrganizerWarmup.Hurry = $true
            try { $readying = Step-OrganizerWarmup } catch {
                Write-NorvaneLog ('Preparation du rangement : ' + $_.Exception.Message)
                $readying = Skip-OrganizerWarmupAfterFault
            }
            if ($readying) { return $true }
        }
        if (Test-OrganizerThreadOpening $State.Key) { return $true }
        Add-OrganizerProbeMark 'lance' $State
        $State.Work = Use-OrganizerParked $State.Argument
        if ($null -eq $State.Work) { $State.Work = Start-BackgroundWork $State.Functions $script:OrganizerScript $State.Argument 'MTA' $State.Key }
        Add-OrganizerProbeMark 'parti' $State
        if ($State.Stop) { Stop-BackgroundWork $State.Work }
    }
    $work = $State.Work
    $ended = Test-BackgroundWorkEnded $work
    if ($State.Progress) {
        $done = [int]$work.Control.Done
        # The sort counts its moves as it makes them; the undo, a block of its journal at a time.
        if ($null -ne $work.Control.Moves) { $done = $work.Control.Moves.Index.Count }
        if ($done -ne $State.Shown) {
            $State.Shown = $done
            if (-not $quiet) { Set-ActionProgress $done $State.Total }
        }
    }
    if (-not $ended) { return $true }
    Add-OrganizerProbeMark 'fini' $State
    $outcome = $null
    foreach ($report in (Receive-BackgroundWork $work)) { $outcome = $report }
    Add-OrganizerProbeMark 'recu' $State
    if ($null -ne $outcome -and $null -ne $outcome.result) { Add-OrganizerProbeMark ('(' + $outcome.result.Times + ')') $State }
    $broken = Close-BackgroundWork $work
    Add-OrganizerProbeMark 'ferme' $State
    if ($State.Progress -and -not $quiet) { Close-ActionAnimWindow }
    Add-OrganizerProbeMark 'cache' $State
    if ($null -eq $outcome -or $outcome.kind -ne 'done') {
        $why = [string]$broken
        if ($null -ne $outcome) { $why = [string]$outcome.message }
        if ($quiet) {
            Write-NorvaneLog ('Preparation du rangement : ' + $why)
            return $false
        }
        Complete-OrganizerState $State
        Write-NorvaneLog ('Rangement interrompu : ' + $why)
        $null = Say "Le rangement s'est interrompu : le détail est dans le journal de Norvane. Bouton « Annuler le rangement » pour remettre en place ce qui a bougé."
        return $false
    }
    $State.Said = $outcome.texts
    $State.SaidAt = 0
    if (-not $quiet -and $null -ne $script:MainWindow -and $script:MainWindowLive) {
        # Each bubble its own step of the window's thread, below input: they
        # come one after the other at once, and a click or a key goes between.
        $dispatcher = $script:MainWindow.Dispatcher
        foreach ($text in $State.Said) {
            [void]$dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::Background, [Action[object]] { param($t) $null = Say ([string]$t) }, $text)
        }
        $State.SaidAt = $State.Said.Count
        $last = [Action[object]] { param($what) Stop-OrganizerStallProbe ([string]$what) }
        [void]$dispatcher.BeginInvoke([Windows.Threading.DispatcherPriority]::Background, $last, ($State.Kind + ', ' + $State.Total + ' fichier(s)'))
        if ([object]::ReferenceEquals($script:OrganizerWork, $State)) { $script:OrganizerWork = $null }
        Add-OrganizerProbeMark 'bulles' $State
        return $false
    }
    Add-OrganizerProbeMark 'bulles' $State
    return (Step-OrganizerState $State)
}

# The work of that record is over: a next one may start.
function Complete-OrganizerState {
    param($State)
    if (-not [object]::ReferenceEquals($script:OrganizerWork, $State)) { return }
    $script:OrganizerWork = $null
    Stop-OrganizerStallProbe ($State.Kind + ', ' + $State.Total + ' fichier(s)')
}

# The organizer's thread: a sort or an undo, and the texts it says once over;
# or, for the readying (Kind 'warm'), the files of its rehearsal.
function Invoke-OrganizerThreadWork {
    param($Sink, $Control, $Argument)
    # Parked: the work is handed over once it is known.
    if ($Argument.Kind -eq 'wait') {
        $Argument = Wait-OrganizerJob $Argument.Jobs $Argument.WaitMs
        if ($null -eq $Argument) { return }
    }
    $global:NorvaneLog = $Argument.Log
    if ($null -eq $global:OrganizerThreadMove) {
        $global:OrganizerThreadMove = [Delegate]::CreateDelegate([Action[string, string]], [IO.File].GetMethod('Move', [type[]]@([string], [string])))
    }
    $move = $global:OrganizerThreadMove
    try {
        if ($Argument.Kind -eq 'sort') {
            $result = Invoke-SortMoves $Argument.Plan $move $Control
            $Sink.Enqueue(@{ kind = 'done'; result = $result; texts = (Get-SortTexts $Argument.Plan $result) })
        } elseif ($Argument.Kind -eq 'undo') {
            $result = Invoke-JournalUndo $Argument.Journal $Argument.Categories $move $Control ([int]$Argument.BlockBytes)
            if ($null -ne $Argument.Remove) { try { [IO.Directory]::Delete($Argument.Remove, $true) } catch { } }
            $Sink.Enqueue(@{ kind = 'done'; result = $result; texts = (Get-UndoTexts $result) })
        } else {
            $Sink.Enqueue((New-OrganizerWarmupFiles $Argument.Files $move))
        }
    } catch {
        $Sink.Enqueue(@{ kind = 'fail'; message = [string]$_.Exception.Message })
    }
}

# The work handed to a parked thread, or nothing once it has waited long
# enough: then nothing more can be handed to it, and one handed just before
# is still taken.
function Wait-OrganizerJob {
    param($Jobs, [int]$WaitMs)
    $job = $null
    if ($Jobs.TryTake([ref]$job, $WaitMs)) { return $job }
    $Jobs.CompleteAdding()
    if ($Jobs.TryTake([ref]$job)) { return $job }
    return $null
}

# The rehearsal's folder in the temporary folder, with files of two
# categories: enough for the loops to be compiled, not only interpreted, and
# for the undo to read its journal in more than one block.
function New-OrganizerWarmupFiles {
    param([int]$Count, $Move)
    # Compiled here, on the organizer's thread, while the user reads.
    [void](Get-OrganizerKernels)
    $dir = [IO.Path]::Combine([IO.Path]::GetTempPath(), 'norvane-tri-' + [guid]::NewGuid().ToString('N').Substring(0, 12))
    [void][IO.Directory]::CreateDirectory($dir)
    $names = New-Object 'System.Collections.Generic.List[string]'
    try {
        for ($i = 0; $i -lt $Count; $i++) {
            $name = 'fichier-de-preparation-' + $i + @('.txt', '')[$i % 2]
            [IO.File]::WriteAllText([IO.Path]::Combine($dir, $name), $name)
            $names.Add($name)
        }
        if ($null -ne $Move) { Invoke-OrganizerWarmupUndo $dir $Move }
    } catch {
        try { [IO.Directory]::Delete($dir, $true) } catch { }
        throw
    }
    $names.Sort([StringComparer]::CurrentCultureIgnoreCase)
    return @{ kind = 'files'; dir = $dir; names = $names }
}

# A journal of two moves written and undone in a folder of its own: the
# undo's first calls (its reader, its patterns, the JSON check) are paid here,
# so an undo that starts before the rehearsal reaches its own finds them made.
function Invoke-OrganizerWarmupUndo {
    param([string]$Dir, $Move)
    $box = [IO.Path]::Combine($Dir, 'essai')
    [void][IO.Directory]::CreateDirectory([IO.Path]::Combine($box, 'Documents'))
    $names = New-Object 'System.Collections.Generic.List[string]'
    $moves = New-OrganizerMoves $box $names
    foreach ($name in 'a.txt', 'b.txt') {
        [IO.File]::WriteAllText([IO.Path]::Combine($box, 'Documents', $name), $name)
        $moves.Index.Add($names.Count)
        $moves.Folder.Add('Documents')
        $names.Add($name)
    }
    $journal = [IO.Path]::Combine($Dir, 'essai.json')
    Write-OrganizerJournal $journal $moves
    $undo = Invoke-JournalUndo $journal @('Documents') $Move $null
    [IO.Directory]::Delete($box, $true)
    if ($undo.Count -ne 2) { throw 'essai d''annulation incomplet' }
}

# A tick that failed: the work is stopped and forgotten, so a next sort can start.
function Skip-OrganizerWorkAfterFault {
    $state = $script:OrganizerWork
    $script:OrganizerWork = $null
    if ($null -ne $state -and $null -ne $state.Work) {
        Invoke-BestEffort 'arret du rangement' { Stop-BackgroundWork $state.Work }
    }
    Close-ActionAnimWindow
    return $false
}

# The stop button: the work ends after the file it is moving.
function Stop-OrganizerWork {
    $state = $script:OrganizerWork
    if ($null -eq $state) { return }
    $state.Stop = $true
    if ($null -ne $state.Work) { Stop-BackgroundWork $state.Work }
}

# Closing the window during a sort stops it after the current file and waits
# for its journal: the files it moved can be put back at the next start.
function Add-OrganizerCloseGuard {
    if ($script:OrganizerCloseGuard -or $null -eq $script:MainWindow) { return }
    Invoke-BestEffort 'garde du rangement a la fermeture' {
        $script:MainWindow.Add_Closing({
                param($sender, $e)
                Stop-OrganizerParked
                $state = $script:OrganizerWork
                if ($null -eq $state -or $null -eq $state.Work -or $null -ne $state.Said) { return }
                Invoke-BestEffort 'fin du rangement a la fermeture' {
                    Stop-BackgroundWork $state.Work
                    [void]$state.Work.Handle.AsyncWaitHandle.WaitOne(30000)
                }
            })
        $script:OrganizerCloseGuard = $true
    }
}

# For the window benchmark (NORVANE_STALL_PROBE set): a timer of the interface
# thread that ticks every 10 ms from the Yes to the last bubble, and logs the
# longest gap between its ticks, the longest the window could not answer.
function Start-OrganizerStallProbe {
    if ([string]::IsNullOrEmpty($env:NORVANE_STALL_PROBE) -or -not $script:MainWindowLive) { return }
    Invoke-BestEffort 'sonde du rangement' {
        $probe = @{ Clock = [Diagnostics.Stopwatch]::StartNew(); Last = 0.0; Longest = 0.0; At = 0.0; Ticks = 0; Marks = '' }
        $timer = New-UiTimer 10 $probe {
            param($sender, $e)
            $p = $sender.Tag
            $now = $p.Clock.Elapsed.TotalMilliseconds
            if ($now - $p.Last -gt $p.Longest) { $p.Longest = $now - $p.Last; $p.At = $now }
            if ($now - $p.Last -gt 60) { $p.Marks += ' attente ' + [int]($now - $p.Last) + '@' + [int]$now }
            $p.Last = $now
            $p.Ticks++
        }
        $probe.Timer = $timer
        $script:OrganizerStallProbe = $probe
        $timer.Start()
    }
}

function Stop-OrganizerStallProbe {
    param([string]$What)
    $probe = $script:OrganizerStallProbe
    if ($null -eq $probe) { return }
    $script:OrganizerStallProbe = $null
    Invoke-BestEffort 'sonde du rangement' {
        $probe.Timer.Stop()
        $now = $probe.Clock.Elapsed.TotalMilliseconds
        if ($now - $probe.Last -gt $probe.Longest) { $probe.Longest = $now - $probe.Last }
        Write-NorvaneLog ('Sonde du rangement (' + $What + ') : plus longue attente de l''interface ' + [int]$probe.Longest + ' ms, finie a ' + [int]$probe.At +
            ' ms, ' + $probe.Ticks + ' ticks en ' + [int]$now + ' ms;' + $probe.Marks)
    }
}

# A moment of the sort or the undo, for the probe's log line; none of the rehearsal's.
function Add-OrganizerProbeMark {
    param([string]$Name, $State)
    $probe = $script:OrganizerStallProbe
    if ($null -ne $probe -and -not ($null -ne $State -and $State.Quiet)) { $probe.Marks += ' ' + $Name + ' ' + [int]$probe.Clock.Elapsed.TotalMilliseconds }
}
