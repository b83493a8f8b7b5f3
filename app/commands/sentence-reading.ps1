# Reading a request as a sentence before the rules: is it an order, a statement about
# what happened, or a question, and is it negated? A statement or a negated order never
# acts; a question about an action is answered, not done. Each test looks at the words
# around the first word that names an action, so that a second clause ("ferme firefox,
# il arrête pas de planter") does not undo the first.

# The index of the first word that names an action, or -1.
function Get-RequestActionIndex {
    param($Hits)
    $at = -1
    foreach ($g in $script:SentenceActionGroups) {
        if ($Hits.ContainsKey($g)) { $i = [int]$Hits[$g]; if ($at -lt 0 -or $i -lt $at) { $at = $i } }
    }
    return $at
}

# A negation near the action: "ne … pas/plus/rien/jamais/aucun" around it, the SMS
# "ferme pas", "pas éteindre", or a phrase before it ("pas la peine de", "évite de",
# "hors de question de", "sans éteindre").
function Test-RequestNegated {
    param($Words, $Hits, [int]$At, $Breaks)
    if ($At -lt 0) { return $false }
    $count = $Words.Count
    if ($Hits.ContainsKey('neg-phrase') -and [int]$Hits['neg-phrase'] -le $At) { return $true }
    # Within the action's clause: "t'inquiète pas, éteins le pc" orders.
    if ($Breaks.Count -eq 0) { $clause = @(0, ($count - 1)) } else { $clause = Get-RequestClause $Breaks $At $count }
    $from = [Math]::Max($clause[0], $At - 4)
    $to = [Math]::Min($clause[1], $At + 3)
    $ne = $false
    for ($i = $from; $i -le $to; $i++) {
        $w = $Words[$i]
        if ($w -eq 'ne' -or ($w -eq 'n' -and $i + 1 -lt $count -and $Words[$i + 1] -ne 'importe')) { $ne = $true; continue }
        if ($w -eq 'sans' -and $i -eq $At - 1) { return $true }
        if ($script:SentenceNegWords.Contains($w)) {
            $next = ''
            if ($i + 1 -lt $count) { $next = $Words[$i + 1] }
            if ($w -eq 'pas' -and $script:SentenceNotNegAfterPas.Contains($next)) { continue }
            if ($w -eq 'plus' -and -not $ne) { continue }
            return $true
        }
    }
    # "je ne veux pas que tu éteignes", "il ne faut pas fermer": the whole negation
    # stands before the action, however far.
    $neAt = -1
    for ($i = $clause[0]; $i -lt $At; $i++) {
        $w = $Words[$i]
        if ($w -eq 'ne' -or ($w -eq 'n' -and $Words[$i + 1] -ne 'importe')) { $neAt = $i; continue }
        if ($neAt -ge 0 -and $w -ne 'plus' -and $script:SentenceNegWords.Contains($w)) { return $true }
    }
    # "ne" before the action and its "pas" further on: "ne la ferme surtout pas".
    if ($ne) {
        for ($i = $to + 1; $i -lt [Math]::Min($clause[1] + 1, $At + 6); $i++) { if ($script:SentenceNegWords.Contains($Words[$i])) { return $true } }
    }
    return $false
}

# A question: an interrogative word anywhere ("ça sert à quoi", "c'est combien"),
# "est-ce que" that is not a polite order, or a final "?" without a polite form.
function Test-RequestQuestion {
    param([string]$Lower, $Words, $Filler)
    $count = $Words.Count
    for ($i = 0; $i -lt $count; $i++) {
        if ($Filler.ContainsKey($i)) { continue }
        $w = $Words[$i]
        if ($script:SentenceAskWords.Contains($w)) { return $true }
        if ($w -eq 'qui' -and ($i -eq 0 -or $script:SentenceWhoLead.Contains($Words[$i - 1]))) { return $true }
        if ($w -eq 'est' -and $i + 2 -lt $count -and $Words[$i + 1] -eq 'ce' -and ($Words[$i + 2] -eq 'que' -or $Words[$i + 2] -eq 'qu')) { return $true }
    }
    return ($Lower.TrimEnd().EndsWith('?') -and $Filler.Count -eq 0)
}

# A statement: the action told of, a word that tells (a subject or an auxiliary: "mon
# fils a éteint la télé", "j'ai mis mon tel en veille", "le pc est en veille") among the
# five words before it, or a subject of its own ("ma fille ferme chrome"), or a thing the
# request names said to be in some state ("la corbeille est pleine"). A complaint ("le
# son est trop fort") and "il faut" ask for the action.
function Test-RequestStatement {
    param($Words, $Hits, [int]$At, $Filler, $Single, $Breaks)
    if ($At -lt 0) { return $false }
    if ($Hits.ContainsKey('up-complaint') -or $Hits.ContainsKey('down-complaint') -or $Hits.ContainsKey('must')) { return $false }
    $count = $Words.Count
    # Within the action's clause: "bon, je vais me coucher, éteins le pc" orders.
    if ($Breaks.Count -eq 0) { $clause = @(0, ($count - 1)) } else { $clause = Get-RequestClause $Breaks $At $count }
    # "mon petit-fils m'a dit de nettoyer": what someone told the user to do is asked.
    $from = [Math]::Max($clause[0], $At - 6)
    if ($At -ge 4 -and ($Words[$At - 1] -eq 'de' -or $Words[$At - 1] -eq 'd') -and $script:SentenceAdviceWords.Contains($Words[$At - 2]) -and $Words[$At - 3] -eq 'a' -and ($Words[$At - 4] -eq 'm' -or $Words[$At - 4] -eq 'nous')) { $from = $At }
    for ($i = $from; $i -lt $At; $i++) {
        if ($Filler.ContainsKey($i)) { continue }
        $w = $Words[$i]
        # "je cherche un film" asks for a search.
        if ($w -eq 'je' -and $i -eq $At - 1 -and $Hits.ContainsKey('search') -and $Hits['search'] -eq $At) { continue }
        if ($script:SentenceTellWords.Contains($w)) { return $true }
        if ($w -eq 'a' -and $i + 1 -lt $count) {
            # "à 18h", "à éteindre" are no auxiliary.
            $next = $Words[$i + 1]
            if ([char]::IsDigit($next[0]) -or $script:SentenceInfinitive.IsMatch($next) -or $script:NumberWords.ContainsKey($next)) { continue }
            return $true
        }
    }
    for ($i = $clause[0]; $i -le $clause[1]; $i++) {
        $w = $Words[$i]
        if ($script:SentenceNarrativeWords.Contains($w)) { return $true }
        if ($i -gt 0 -and $script:SentenceAloneWords.Contains($w) -and $script:SentenceAllWords.Contains($Words[$i - 1])) { return $true }
    }
    if ($At -ge $clause[0] + 2 -and $script:SentencePossessives.Contains($Words[$At - 2]) -and -not $Filler.ContainsKey($At - 1)) {
        # "ma fille ferme chrome", "l'ordi redémarre": a subject before the verb.
        $noun = $Words[$At - 1]
        if ((-not $Single.ContainsKey($noun) -or $script:SentencePCNouns.Contains($noun)) -and $noun.Length -gt 2) { return $true }
    }
    # "la mise en veille bug": the action as a noun, the subject of what follows.
    if ($At -ge $clause[0] + 3 -and $script:SentencePossessives.Contains($Words[$At - 3]) -and $Words[$At - 2] -eq 'mise' -and $Words[$At - 1] -eq 'en') { return $true }
    # What the named thing did or is: "le minuteur du four a sonné", "la corbeille est pleine".
    # After a search's verb the words are what to look for: "je cherche un plombier à lyon".
    if ($Hits.ContainsKey('search') -and $Hits['search'] -eq $At) { return $false }
    for ($i = $At + 1; $i -lt [Math]::Min($clause[1], $At + 5); $i++) {
        # A new subject starts another clause ("trie le bureau, il est plein").
        if ($script:SentenceClauseStart.Contains($Words[$i])) { break }
        if (-not $script:SentenceStateVerbs.Contains($Words[$i])) { continue }
        $next = $Words[$i + 1]
        if ([char]::IsDigit($next[0]) -or $script:NumberWords.ContainsKey($next) -or $script:SentenceInfinitive.IsMatch($next) -or $script:SentenceLevelWords.Contains($next)) { continue }
        return $true
    }
    return $false
}
