# One request as the rules see it: the text as typed, its lower-case and accent-free
# forms and its words, with the keyword groups that its words hold. Keywords are whole
# words (never a piece of a longer word); one typo in a keyword of five letters or more
# is forgiven, and the rules know when a keyword came only through such a typo.

# Expands "rang(e|er|ement)" into range, ranger, rangement; one group per word,
# every word of a phrase expanded on its own.
function Expand-KeywordForms {
    param([string]$Written)
    $out = [System.Collections.Generic.List[string]]::new()
    $open = $Written.IndexOf('(')
    if ($open -lt 0) { $out.Add($Written); return , $out }
    $close = $Written.IndexOf(')', $open)
    $head = $Written.Substring(0, $open)
    $tail = $Written.Substring($close + 1)
    foreach ($alt in $Written.Substring($open + 1, $close - $open - 1).Split('|')) {
        foreach ($rest in (Expand-KeywordForms ($alt + $tail))) { $out.Add($head + $rest) }
    }
    return , $out
}

# The lexicon: each word form to its groups, each phrase by its first word, every word
# that is never taken for a typo, and the index of typos (see New-TypoIndex).
# Groups is an ordered map: group name -> forms separated by ';'. Built once; kept to
# plain loops, since it is built while the user waits for the first answer.
function New-Lexicon {
    param($Groups, [string[]]$KnownWords, [string[]]$NoTypoGroups)
    $single = @{}
    $phrase = @{}
    $known = [System.Collections.Generic.HashSet[string]]::new()
    $noTypo = [System.Collections.Generic.HashSet[string]]::new()
    foreach ($g in $NoTypoGroups) { [void]$noTypo.Add($g) }
    # The words a typo may stand for, in the order they first come.
    $typoWords = [System.Collections.Generic.List[string]]::new()
    $typoSeen = [System.Collections.Generic.HashSet[string]]::new()
    foreach ($group in $Groups.Keys) {
        $typoOk = -not $noTypo.Contains($group)
        foreach ($written in ([string]$Groups[$group]).Split(';')) {
            $written = $written.Trim()
            if ($written.Length -eq 0) { continue }
            foreach ($form in (Expand-KeywordForms $written)) {
                $words = [System.Collections.Generic.List[string]]::new()
                foreach ($w in $script:RequestWordSplit.Split($form)) { if ($w.Length -gt 0) { $words.Add($w); [void]$known.Add($w) } }
                if ($words.Count -eq 1) {
                    $w = $words[0]
                    $list = $single[$w]
                    if ($null -eq $list) { $list = [System.Collections.Generic.List[string]]::new(); $single[$w] = $list }
                    if (-not $list.Contains($group)) { $list.Add($group) }
                    if ($typoOk -and $w.Length -ge 5 -and $typoSeen.Add($w)) { $typoWords.Add($w) }
                } elseif ($words.Count -gt 1) {
                    $list = $phrase[$words[0]]
                    if ($null -eq $list) { $list = [System.Collections.Generic.List[object]]::new(); $phrase[$words[0]] = $list }
                    $words.RemoveAt(0)
                    $list.Add([pscustomobject]@{ Group = $group; Rest = $words.ToArray() })
                }
            }
        }
    }
    foreach ($w in $KnownWords) { [void]$known.Add($w) }
    $typos = New-TypoIndex $single $typoWords $noTypo
    # One typo adds one letter at most: a longer word is no keyword's typo, and is not
    # searched (the search costs the square of the word's length).
    $longest = 0
    foreach ($w in $typoWords) { if ($w.Length -gt $longest) { $longest = $w.Length } }
    return [pscustomobject]@{ Single = $single; Phrase = $phrase; Known = $known; Typo = $typos.Typo; TypoGroups = $typos.TypoGroups; TypoLongest = $longest + 1 }
}

# The request record. Text: as typed; Lower: lower-case and trimmed; N: Lower without
# accents; Words: the words of N (digits and letters apart: "18h30" is 18 h 30);
# Hits: group -> index of its first word; Last: group -> index of its last word; Dir:
# the direction asked for a volume or a brightness;
# Typos: group -> the typed word, for groups found only through a typo; Filler: the
# indexes of polite and filler words; Clean: the words without them.
function New-CommandRequest {
    param([string]$Text, $Lexicon)
    $lower = $Text.ToLower().Trim()
    # Remove-Accents, written out: it runs for every request.
    $n = $lower
    if ($script:TextNonAscii.IsMatch($n)) {
        $n = $script:TextBrokenUnicode.Replace($n, [string][char]0xFFFD).Normalize([Text.NormalizationForm]::FormD)
        $n = $script:TextMarks.Replace($n, '').Normalize([Text.NormalizationForm]::FormC)
    }
    # "1/4 d'heure" is a quarter of an hour, not 1 and 4.
    $spoken = $n
    if ($n.IndexOf('/') -ge 0) { $spoken = $script:RequestHourFraction.Replace($n, { param($m) ' ' + $script:RequestFractionWords[$m.Groups[1].Value + '/' + $m.Groups[2].Value] + ' ' }) }
    $edged = $script:RequestDigitEdge.Replace($spoken, ' ')
    $split = $script:RequestWordSplit.Split($edged)
    $words = [System.Collections.Generic.List[string]]::new($split.Length)
    foreach ($w in $split) { if ($w.Length -gt 0) { $words.Add($w) } }
    # Most requests hold no comma or full stop: no clause to look for, no call.
    if ($edged.IndexOfAny($script:RequestClauseSigns) -lt 0) { $breaks = [System.Collections.Generic.List[int]]::new() } else { $breaks = Get-RequestClauseBreaks $edged }
    $hits = @{}
    $last = @{}
    $typos = @{}
    $filler = @{}
    $single = $Lexicon.Single
    $phrase = $Lexicon.Phrase
    $count = $words.Count
    $typoLongest = $Lexicon.TypoLongest
    $soft = $script:RequestSoftWords
    $softSkips = $script:RequestSoftSkips
    if ($null -eq $typoLongest) { $typoLongest = [int]::MaxValue }
    for ($i = 0; $i -lt $count; $i++) {
        $w = $words[$i]
        $groups = $single[$w]
        if ($null -ne $groups) {
            foreach ($g in $groups) {
                if (-not $hits.ContainsKey($g)) { $hits[$g] = $i } elseif ($typos.ContainsKey($g)) { $hits[$g] = $i; $typos.Remove($g) }
                $last[$g] = $i
            }
        } elseif ($i -lt $script:RequestTypoWords -and $w.Length -ge 4 -and $w.Length -le $typoLongest -and -not $Lexicon.Known.Contains($w) -and -not [char]::IsDigit($w[0])) {
            $form = Find-TypoForm $w $Lexicon
            if ($null -ne $form) {
                foreach ($g in $Lexicon.TypoGroups[$form]) {
                    if (-not $hits.ContainsKey($g)) { $hits[$g] = $i; $typos[$g] = $w }
                    $last[$g] = $i
                }
                $words[$i] = $form
                $w = $form
            }
        }
        $entries = $phrase[$w]
        if ($null -ne $entries) {
            foreach ($e in $entries) {
                $rest = $e.Rest
                if ($i + $rest.Length -ge $count) { continue }
                # Word by word, over a few small words in between.
                $ok = $true
                $k = $i + 1
                $skips = 0
                for ($j = 0; $j -lt $rest.Length; $j++) {
                    while ($k -lt $count -and $words[$k] -cne $rest[$j] -and $skips -lt $softSkips -and $soft.Contains($words[$k])) { $k++; $skips++ }
                    if ($k -ge $count -or $words[$k] -cne $rest[$j]) { $ok = $false; break }
                    $k++
                }
                if (-not $ok) { continue }
                $end = $k - 1
                $g = $e.Group
                if ($g -eq 'filler') {
                    for ($j = $i; $j -le $end; $j++) { $filler[$j] = $true }
                    continue
                }
                if (-not $hits.ContainsKey($g)) { $hits[$g] = $i }
                $last[$g] = $end
            }
        }
        if ($null -ne $groups -and $groups.Contains('filler')) { $filler[$i] = $true }
    }
    $clean = [System.Collections.Generic.List[string]]::new($count)
    $firstIndex = -1
    for ($i = 0; $i -lt $count; $i++) {
        if ($filler.ContainsKey($i)) { continue }
        if ($firstIndex -lt 0) { $firstIndex = $i }
        $clean.Add($words[$i])
    }
    # A question about an action, a search, a note or a folder name, or a negation: the
    # guarded rules (the PC actions) stand aside, the words are not an order.
    $question = $hits.ContainsKey('ask') -or ($hits.ContainsKey('ask-start') -and $hits['ask-start'] -eq $firstIndex)
    $literal = $hits.ContainsKey('literal') -and $hits['literal'] -eq $firstIndex
    $neNot = $hits.ContainsKey('ne') -and $hits.ContainsKey('not') -and $hits['ne'] -lt $last['not'] -and $last['not'] - $hits['ne'] -le 3
    $at = Get-RequestActionIndex $hits
    # "n'oublie pas de me rappeler": a negation among the polite words is politeness.
    if ($neNot -and $filler.ContainsKey([int]$hits['ne']) -and $filler.ContainsKey([int]$last['not'])) { $neNot = $false }
    # "on n'entend rien", "j'y vois pas": a complaint's own negation asks for the action.
    $negWords = $words
    foreach ($j in $filler.Keys) {
        if ([object]::ReferenceEquals($negWords, $words)) { $negWords = [System.Collections.Generic.List[string]]::new($words) }
        $negWords[[int]$j] = ''
    }
    foreach ($c in 'up-complaint', 'down-complaint') {
        if (-not $hits.ContainsKey($c)) { continue }
        if ([object]::ReferenceEquals($negWords, $words)) { $negWords = [System.Collections.Generic.List[string]]::new($words) }
        for ($j = [int]$hits[$c]; $j -le [int]$last[$c]; $j++) { $negWords[$j] = '' }
        if ($neNot -and $hits['ne'] -ge $hits[$c] -and $hits['ne'] -le $last[$c]) { $neNot = $false }
    }
    $negated = $neNot -or ($at -ge 0 -and (Test-RequestNegated $negWords $hits $at $breaks))
    if (-not $question) { $question = Test-RequestQuestion $lower $words $filler }
    $hasDigit = $n.IndexOfAny($script:RequestDigits) -ge 0
    if ($hasDigit) { $hits['digit'] = 0 }
    # +1 to turn up, -1 to turn down, 0 when nothing says. A verb decides first, then a
    # complaint ("trop fort" turns down), then "plus fort"/"plus bas", then a lone word;
    # at one level the first word said wins.
    $dir = 0
    foreach ($level in $script:RequestDirections) {
        $up = $hits.ContainsKey($level[0])
        $down = $hits.ContainsKey($level[1])
        if ($up -and $down) { if ($hits[$level[0]] -lt $hits[$level[1]]) { $dir = 1 } else { $dir = -1 }; break }
        if ($up) { $dir = 1; break }
        if ($down) { $dir = -1; break }
    }
    # A question is no statement ("c'est quoi mon processeur"); it never acts either way.
    $statement = (-not $question) -and $at -ge 0 -and (Test-RequestStatement $words $hits $at $filler $single $breaks)
    # A reminder, a note or a search before the action word holds it as text.
    $quoted = $false
    foreach ($g in $script:SentenceQuoteGroups) {
        if (-not $hits.ContainsKey($g)) { continue }
        foreach ($a in $script:SentenceActionGroups) { if ($a -ne 'timer' -and $last.ContainsKey($a) -and $last[$a] -gt $hits[$g]) { $quoted = $true } }
    }
    # A thing of the house and nothing of the PC: no PC action is meant.
    $household = $hits.ContainsKey('household') -and -not (Test-RequestNamesPC $hits)
    return @{
        Text = $Text; Lower = $lower; Dir = $dir; T = ' ' + $lower + ' '; N = $n
        Words = $words; Clean = $clean; Breaks = $breaks; Hits = $hits; Last = $last; Typos = $typos; Filler = $filler
        HasDigit = $hasDigit
        First = $firstIndex; Question = $question; Literal = $literal; Negated = $negated; NeNot = $neNot; Statement = $statement
        Household = $household
        Guarded = ($question -or $literal -or $negated -or $statement -or $quoted -or $household)
    }
}

# True when a word of group A stands before a word of group B.
function Test-HitOrder {
    param($Req, [string]$A, [string]$B)
    return ($Req.Hits.ContainsKey($A) -and $Req.Last.ContainsKey($B) -and $Req.Hits[$A] -lt $Req.Last[$B])
}

# True when a request names the PC or something on it: the PC, its screen or sound, a
# folder of it, a site or a program.
function Test-RequestNamesPC {
    param($Hits)
    foreach ($k in $Hits.Keys) {
        if ($k.StartsWith('site:') -or $k.StartsWith('app:') -or $script:RequestPCThings -contains $k) { return $true }
    }
    return $false
}

# The indexes of the words that start a new clause (after a comma, a full stop...), in
# order; empty when the text has no such sign.
function Get-RequestClauseBreaks {
    param([string]$Text)
    $breaks = [System.Collections.Generic.List[int]]::new()
    if ($Text.IndexOfAny($script:RequestClauseSigns) -lt 0) { return , $breaks }
    $index = 0
    foreach ($m in $script:RequestWordRun.Matches($Text)) {
        # A run of signs between two words; one at the very start opens no clause.
        if ($m.Index -eq 0) { continue }
        if ($m.Index + $m.Length -ge $Text.Length) { break }
        $index++
        if ($m.Value.IndexOfAny($script:RequestClauseSigns) -ge 0) { $breaks.Add($index) }
    }
    return , $breaks
}

# The first and last word of the clause that holds word At.
function Get-RequestClause {
    param($Breaks, [int]$At, [int]$Count)
    $from = 0
    $to = $Count - 1
    if ($null -ne $Breaks) {
        foreach ($b in $Breaks) {
            if ($b -le $At) { $from = $b } elseif ($b - 1 -lt $to) { $to = $b - 1; break }
        }
    }
    return @($from, $to)
}
