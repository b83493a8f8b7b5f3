# One request as the rules see it: the text as typed, its lower-case and accent-free
# forms and its words, with the keyword groups that its words hold. Keywords are whole
# words (never a piece of a longer word); one typo in a keyword of five letters or more
# is forgiven, and the rules know when a keyword came only through such a typo.

# Patterns used on every request, built once. None of them can backtrack over the text:
# each runs in time linear in its length.
$script:RequestWordSplit = New-Object System.Text.RegularExpressions.Regex('[^\p{L}\p{N}]+')
$script:RequestDigitEdge = New-Object System.Text.RegularExpressions.Regex('(?<=\p{N})(?=\p{L})|(?<=\p{L})(?=\p{N})')
$script:RequestSpaces = New-Object System.Text.RegularExpressions.Regex('\s+')

# Typos are looked for only in the first words: a long pasted text is not a command.
$script:RequestTypoWords = 64

# Expands "rang(e|er|ement)" into range, ranger, rangement; one group per word,
# every word of a phrase expanded on its own.
function Expand-KeywordForms {
    param([string]$Spec)
    $out = New-Object 'System.Collections.Generic.List[string]'
    $m = [regex]::Match($Spec, '^([^()]*)\(([^()]*)\)(.*)$')
    if (-not $m.Success) { $out.Add($Spec); return $out }
    foreach ($alt in $m.Groups[2].Value.Split('|')) {
        foreach ($rest in (Expand-KeywordForms ($alt + $m.Groups[3].Value))) { $out.Add($m.Groups[1].Value + $rest) }
    }
    return $out
}

# One edit apart (a letter added, missing, changed, or two neighbours swapped).
function Test-OneEdit {
    param([string]$A, [string]$B)
    if ($A -ceq $B) { return $false }
    $la = $A.Length
    $lb = $B.Length
    if ([Math]::Abs($la - $lb) -gt 1) { return $false }
    if ($la -lt $lb) { $s = $B; $t = $A } else { $s = $A; $t = $B }
    $i = 0
    while ($i -lt $t.Length -and $s[$i] -ceq $t[$i]) { $i++ }
    if ($s.Length -ne $t.Length) { return ($s.Substring($i + 1) -ceq $t.Substring($i)) }
    if ($s.Substring($i + 1) -ceq $t.Substring($i + 1)) { return $true }
    return ($i + 1 -lt $s.Length -and $s[$i] -ceq $t[$i + 1] -and $s[$i + 1] -ceq $t[$i] -and $s.Substring($i + 2) -ceq $t.Substring($i + 2))
}

# The lexicon: each word form to its groups, each phrase by its first word, every word
# that is never taken for a typo, and an index of each form with one letter deleted.
# Groups is an ordered map: group name -> specs separated by ';'.
function New-Lexicon {
    param($Groups, [string[]]$KnownWords, [string[]]$NoTypoGroups)
    $single = @{}
    $phrase = @{}
    $known = New-Object 'System.Collections.Generic.HashSet[string]'
    $typo = @{}
    foreach ($group in $Groups.Keys) {
        foreach ($spec in ([string]$Groups[$group]).Split(';')) {
            $spec = $spec.Trim()
            if (-not $spec) { continue }
            foreach ($form in (Expand-KeywordForms $spec)) {
                $words = @($script:RequestWordSplit.Split($form) | Where-Object { $_ })
                foreach ($w in $words) { [void]$known.Add($w) }
                if ($words.Count -eq 1) {
                    $w = $words[0]
                    if (-not $single.ContainsKey($w)) { $single[$w] = New-Object 'System.Collections.Generic.List[string]' }
                    if (-not $single[$w].Contains($group)) { $single[$w].Add($group) }
                    if ($w.Length -ge 5 -and $NoTypoGroups -notcontains $group) {
                        for ($i = 0; $i -lt $w.Length; $i++) {
                            $d = $w.Remove($i, 1)
                            if (-not $typo.ContainsKey($d)) { $typo[$d] = New-Object 'System.Collections.Generic.List[string]' }
                            if (-not $typo[$d].Contains($w)) { $typo[$d].Add($w) }
                        }
                    }
                } elseif ($words.Count -gt 1) {
                    if (-not $phrase.ContainsKey($words[0])) { $phrase[$words[0]] = New-Object 'System.Collections.Generic.List[object]' }
                    $phrase[$words[0]].Add([pscustomobject]@{ Group = $group; Rest = [string[]]@($words | Select-Object -Skip 1) })
                }
            }
        }
    }
    foreach ($w in $KnownWords) { [void]$known.Add($w) }
    $typoGroups = @{}
    foreach ($w in $single.Keys) { if ($w.Length -ge 5) { $typoGroups[$w] = @($single[$w] | Where-Object { $NoTypoGroups -notcontains $_ }) } }
    return [pscustomobject]@{ Single = $single; Phrase = $phrase; Known = $known; Typo = $typo; TypoGroups = $typoGroups }
}

# The keyword form a typed word stands for through one typo, or nothing when no form
# or more than one reading fits. The first letter must be right.
function Find-TypoForm {
    param($Lexicon, [string]$Word)
    $found = $null
    $candidates = New-Object 'System.Collections.Generic.List[string]'
    if ($Lexicon.Typo.ContainsKey($Word)) { $candidates.AddRange($Lexicon.Typo[$Word]) }
    for ($i = 0; $i -lt $Word.Length; $i++) {
        $d = $Word.Remove($i, 1)
        if ($Lexicon.TypoGroups.ContainsKey($d)) { $candidates.Add($d) }
        if ($Lexicon.Typo.ContainsKey($d)) { $candidates.AddRange($Lexicon.Typo[$d]) }
    }
    foreach ($form in $candidates) {
        if ($form -ceq $found -or $form[0] -cne $Word[0] -or -not $Lexicon.TypoGroups.ContainsKey($form)) { continue }
        if (@($Lexicon.TypoGroups[$form]).Count -eq 0) { continue }
        if (-not (Test-OneEdit $form $Word)) { continue }
        if ($null -ne $found) {
            # Two readings: unless they mean the same groups, nothing is guessed.
            if ((@($Lexicon.TypoGroups[$found]) -join '|') -ne (@($Lexicon.TypoGroups[$form]) -join '|')) { return $null }
            continue
        }
        $found = $form
    }
    return $found
}

# The request record. Text: as typed; Lower: lower-case and trimmed; N: Lower without
# accents; Words: the words of N (digits and letters apart: "18h30" is 18 h 30);
# Hits: group -> index of its first word; Last: group -> index of its last word;
# Typos: group -> the typed word, for groups found only through a typo; Filler: the
# indexes of polite and filler words; Clean: the words without them.
function New-CommandRequest {
    param([string]$Text, $Lexicon)
    $lower = $Text.ToLower().Trim()
    $n = [string](Remove-Accents $lower)
    $split = $script:RequestWordSplit.Split($script:RequestDigitEdge.Replace($n, ' '))
    $words = New-Object 'System.Collections.Generic.List[string]'
    foreach ($w in $split) { if ($w.Length -gt 0) { $words.Add($w) } }
    $hits = @{}
    $last = @{}
    $typos = @{}
    $filler = @{}
    $single = $Lexicon.Single
    $phrase = $Lexicon.Phrase
    $count = $words.Count
    for ($i = 0; $i -lt $count; $i++) {
        $w = $words[$i]
        $groups = $single[$w]
        if ($null -ne $groups) {
            foreach ($g in $groups) {
                if (-not $hits.ContainsKey($g)) { $hits[$g] = $i } elseif ($typos.ContainsKey($g)) { $hits[$g] = $i; $typos.Remove($g) }
                $last[$g] = $i
            }
        } elseif ($i -lt $script:RequestTypoWords -and $w.Length -ge 4 -and -not $Lexicon.Known.Contains($w) -and -not [char]::IsDigit($w[0])) {
            $form = Find-TypoForm $Lexicon $w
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
                $ok = $true
                for ($j = 0; $j -lt $rest.Length; $j++) {
                    if ($words[$i + 1 + $j] -cne $rest[$j]) { $ok = $false; break }
                }
                if (-not $ok) { continue }
                $g = $e.Group
                if ($g -eq 'filler') {
                    for ($j = 0; $j -le $rest.Length; $j++) { $filler[$i + $j] = $true }
                    continue
                }
                if (-not $hits.ContainsKey($g)) { $hits[$g] = $i }
                $last[$g] = $i + $rest.Length
            }
        }
        if ($null -ne $groups -and $groups.Contains('filler')) { $filler[$i] = $true }
    }
    $clean = New-Object 'System.Collections.Generic.List[string]'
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
    $negated = $hits.ContainsKey('ne') -and $hits.ContainsKey('not') -and $hits['ne'] -lt $last['not'] -and $last['not'] - $hits['ne'] -le 3
    return @{
        Text = $Text; Lower = $lower; T = ' ' + $lower + ' '; N = $n
        Words = $words; Clean = $clean; Hits = $hits; Last = $last; Typos = $typos; Filler = $filler
        HasDigit = ($n.IndexOfAny([char[]]'0123456789') -ge 0)
        First = $firstIndex; Question = $question; Literal = $literal; Negated = $negated
        Guarded = ($question -or $literal -or $negated)
    }
}

# True when a word of group A stands before a word of group B.
function Test-HitOrder {
    param($Req, [string]$A, [string]$B)
    return ($Req.Hits.ContainsKey($A) -and $Req.Last.ContainsKey($B) -and $Req.Hits[$A] -lt $Req.Last[$B])
}

# The rules of an ordered table tried on a request: the first that holds acts and ends
# the request, unless its Run returns $false (a rule that may go on). A rule holds when
# one of its On groups is there (or it has none), all of its All groups, none of its
# None groups, its Test, and, for a guarded rule, when the request is not a question,
# a search, a note, a folder name or a negation about it. A dangerous rule reached
# only through a typo asks first whether that was meant. True when a rule acted.
function Invoke-RuleTable {
    param($Rules, $Req)
    $hits = $Req.Hits
    foreach ($rule in $Rules) {
        $on = $rule.On
        if ($null -ne $on) {
            $found = $false
            foreach ($k in $on) { if ($hits.ContainsKey($k)) { $found = $true; break } }
            if (-not $found) { continue }
        }
        if ($rule.Guard -and $Req.Guarded) { continue }
        if ($null -ne $rule.All) {
            $found = $true
            foreach ($k in $rule.All) { if (-not $hits.ContainsKey($k)) { $found = $false; break } }
            if (-not $found) { continue }
        }
        if ($null -ne $rule.None) {
            $found = $false
            foreach ($k in $rule.None) { if ($hits.ContainsKey($k)) { $found = $true; break } }
            if ($found) { continue }
        }
        if ($null -ne $rule.Test -and -not (& $rule.Test $Req)) { continue }
        if ($null -ne $rule.Meaning -and $Req.Typos.Count -gt 0) {
            $typed = Get-TypoOnlyWord $rule $Req
            if ($null -ne $typed) {
                if (-not (Confirm ("Je ne suis pas sûr d'avoir bien lu « $typed ». Tu veux " + $rule.Meaning + ' ?'))) { return $true }
            }
        }
        if ($rule.GoOn) {
            if ((& $rule.Run $Req) -eq $false) { continue }
        } else {
            $null = & $rule.Run $Req
        }
        return $true
    }
    return $false
}

# The typed word when every group that made the rule hold came only through a typo.
function Get-TypoOnlyWord {
    param($Rule, $Req)
    $typed = $null
    foreach ($k in @($Rule.On) + @($Rule.All)) {
        if ($null -eq $k -or -not $Req.Hits.ContainsKey($k)) { continue }
        if (-not $Req.Typos.ContainsKey($k)) { return $null }
        $typed = $Req.Typos[$k]
    }
    return $typed
}

# A rule of a table; see Invoke-RuleTable.
function New-Rule {
    param([string]$Name, [string[]]$On, [scriptblock]$Run, [string[]]$All, [string[]]$None, [scriptblock]$Test,
        [switch]$Guard, [switch]$GoOn, [string]$Meaning)
    $m = $null
    if ($Meaning) { $m = $Meaning }
    return [pscustomobject]@{ Name = $Name; On = $On; All = $All; None = $None; Test = $Test; Run = $Run; Guard = [bool]$Guard; GoOn = [bool]$GoOn; Meaning = $m }
}
