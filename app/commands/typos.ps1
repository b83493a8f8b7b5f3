# Typos forgiven in a keyword of five letters or more: a letter added, missing,
# changed, or two neighbours swapped, never the first letter. The lexicon holds the
# index built here; a request looks its unknown words up in it.

# The typo index of a lexicon. Typo: for each keyword form with a letter removed (key:
# the form without it) or changed (key: the same, with its place), the forms it may be;
# TypoGroups: each form a typo may stand for, to its groups. Words: the forms in the
# order they first come in the lexicon, which decides between forms of one meaning.
function New-TypoIndex {
    param($Single, $Words, $NoTypo)
    $typo = @{}
    foreach ($w in $Words) {
        for ($i = 1; $i -lt $w.Length; $i++) {
            $d = $w.Remove($i, 1)
            foreach ($key in $d, ($d + '|' + $i)) {
                $list = $typo[$key]
                if ($null -eq $list) { $list = [System.Collections.Generic.List[string]]::new(); $typo[$key] = $list }
                if (-not $list.Contains($w)) { $list.Add($w) }
            }
        }
    }
    $typoGroups = @{}
    foreach ($w in $Single.Keys) {
        if ($w.Length -lt 5) { continue }
        $g = [System.Collections.Generic.List[string]]::new()
        foreach ($x in $Single[$w]) { if (-not $NoTypo.Contains($x)) { $g.Add($x) } }
        if ($g.Count -gt 0) { $typoGroups[$w] = $g.ToArray() }
    }
    return @{ Typo = $typo; TypoGroups = $typoGroups }
}

# The keyword form an unknown word stands for through one typo, or nothing. Two
# readings with other meanings give none.
function Find-TypoForm {
    param([string]$Word, $Lexicon)
    $w = $Word
    $typoIndex = $Lexicon.Typo
    $typoForms = $Lexicon.TypoGroups
    $form = $null
    $seen = $null
    $len = $w.Length
    for ($k = 0; $k -lt $len -and $seen -ne '?'; $k++) {
        $cands = $null
        $extra = $null
        if ($k -eq 0) {
            $cands = $typoIndex[$w]
        } else {
            $d = $w.Remove($k, 1)
            if ($typoForms.ContainsKey($d)) { $extra = $d }
            $cands = $typoIndex[$d + '|' + $k]
            if ($k -lt $len - 1) {
                $swapped = $w.Substring(0, $k) + $w[$k + 1] + $w[$k] + $w.Substring($k + 2)
                if ($typoForms.ContainsKey($swapped)) {
                    $meaning = $typoForms[$swapped] -join '|'
                    if ($null -eq $form) { $form = $swapped; $seen = $meaning } elseif ($meaning -ne $seen) { $seen = '?' }
                }
            }
        }
        if ($null -ne $extra) {
            $meaning = $typoForms[$extra] -join '|'
            if ($null -eq $form) { $form = $extra; $seen = $meaning } elseif ($meaning -ne $seen) { $seen = '?' }
        }
        if ($null -ne $cands) {
            foreach ($c in $cands) {
                $meaning = $typoForms[$c] -join '|'
                if ($null -eq $form) { $form = $c; $seen = $meaning } elseif ($meaning -ne $seen) { $seen = '?' }
            }
        }
    }
    if ($seen -eq '?') { return $null }
    return $form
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

# The text as typed without the word read through a typo as the group's keyword (the
# verb "ferm" of "ferm chrome" is no part of the program's name).
function Remove-TypoWord {
    param($Req, [string]$Group)
    if (-not $Req.Typos.ContainsKey($Group)) { return $Req.Text }
    $word = [regex]::Escape([string]$Req.Typos[$Group])
    return [regex]::Replace($Req.Text, '(?i)(?<![\p{L}\p{N}])' + $word + '(?![\p{L}\p{N}])', ' ')
}
