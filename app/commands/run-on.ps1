# Requests said in one breath, without "et" or a comma between the actions ("vide la
# corbeille nettoie les fichiers temporaires", "ferme chrome ouvre firefox"), as
# dictation writes them.

# The imperatives of the action verbs, and the everyday verbs that start an order.
function Get-CommandOrderWords {
    $orders = [System.Collections.Generic.HashSet[string]]::new()
    $forms = Get-CommandLexiconForms
    foreach ($group in $forms.Keys) {
        if (-not $forms[$group].Contains('imperative')) { continue }
        foreach ($form in $forms[$group]['imperative'].Split(';')) {
            $form = $form.Trim()
            if ($form.Length -ge 3 -and $form.IndexOf(' ') -lt 0) { [void]$orders.Add($form) }
        }
    }
    foreach ($w in 'vide', 'videz', 'mets', 'mettez', 'lance', 'lancez', 'fais', 'faites', 'prends', 'prenez', 'ouvre', 'ouvrez', 'baisse', 'baissez', 'monte', 'montez', 'coupe', 'coupez', 'remets', 'allume', 'allumez', 'affiche', 'affichez', 'programme', 'demarre', 'demarrez') {
        [void]$orders.Add($w)
    }
    return , $orders
}

# The pieces of a piece said in one breath: cut before each order word that starts an
# action of its own, when what stands before it is an action too. A piece that holds
# text to keep (a note, a search, a reminder) or a choice is never cut.
function Split-RunOnRequest {
    param([string]$Piece, $Lexicon)
    $out = New-Object System.Collections.Generic.List[string]
    $orders = $script:CommandOrderWords
    if ($null -eq $orders -or $Piece.IndexOf(' ') -lt 0) { $out.Add($Piece); return , $out }
    $words = $script:RequestWordToken.Matches((Remove-Accents $Piece.ToLower()))
    $any = $false
    for ($i = 1; $i -lt $words.Count; $i++) { if ($orders.Contains($words[$i].Value)) { $any = $true; break } }
    if (-not $any) { $out.Add($Piece); return , $out }
    $req = New-CommandRequest $Piece $Lexicon
    if ($null -eq $orders -or $req.N.Length -ne $Piece.Length -or (Get-CompoundActionCount $req) -lt 2 -or $req.Hits.ContainsKey('literal')) {
        $out.Add($Piece)
        return , $out
    }
    foreach ($g in $script:SentenceQuoteGroups) { if ($req.Hits.ContainsKey($g)) { $out.Add($Piece); return , $out } }
    # "éteins ou redémarre": a choice to ask, not two actions.
    if ($req.Words.Contains('ou')) { $out.Add($Piece); return , $out }
    # A piece that tells or asks is one sentence: "le pc s'éteint quand je ferme le couvercle".
    if ($req.Statement -or $req.Question -or $req.Household) { $out.Add($Piece); return , $out }
    $start = 0
    $previous = ''
    foreach ($m in $script:RequestWordToken.Matches($req.N)) {
        $word = $previous
        $previous = $m.Value
        if ($m.Index -le $start -or -not $orders.Contains($m.Value) -or $script:SentenceTellWords.Contains($word)) { continue }
        $head = $Piece.Substring($start, $m.Index - $start).Trim()
        $tail = $Piece.Substring($m.Index).Trim()
        $first = New-CommandRequest $head $Lexicon
        if (-not (Test-CompoundAction $first) -or $first.Statement -or $first.Question) { continue }
        $next = New-CommandRequest $tail $Lexicon
        if (-not (Test-CompoundAction $next) -or $next.Guarded) { continue }
        $out.Add($head)
        $start = $m.Index
    }
    $out.Add($Piece.Substring($start).Trim())
    return , $out
}

# True when a request may hold several actions: joined by a word or a comma, or two
# actions said in one breath.
function Test-CompoundCandidate {
    param($Req)
    if ($Req.Hits.ContainsKey('and')) { return $true }
    $n = 0
    $actions = $script:CommandActionGroupSet
    foreach ($g in $Req.Hits.Keys) {
        if (-not $actions.Contains($g)) { continue }
        $n++
        if ($Req.Last[$g] -ne $Req.Hits[$g]) { $n++ }
    }
    $comma = $Req.Text.IndexOf(',') -ge 0
    # "ferme spotify, discord, chrome", "ouvre word excel": one verb, a list of names.
    if ($n -eq 1) {
        foreach ($k in $Req.Hits.Keys) { if ($k.StartsWith('site:') -or $k.StartsWith('app:')) { $n++ } }
        if ($n -ge 3) { return $true }
    }
    if ($n -lt 2) { return $false }
    return ($comma -or (Test-RunOnOrder $Req.Words))
}

# True when an order word stands after the first word, not after a subject ("quand je
# ferme" tells): where a second action may start.
function Test-RunOnOrder {
    param($Words)
    $orders = $script:CommandOrderWords
    if ($null -eq $orders) { return $false }
    for ($i = 1; $i -lt $Words.Count; $i++) {
        if ($orders.Contains($Words[$i]) -and -not $script:SentenceTellWords.Contains($Words[$i - 1])) { return $true }
    }
    return $false
}

# How many action groups a request names.
function Get-CompoundActionCount {
    param($Req)
    $n = 0
    foreach ($g in $script:CommandActionGroups) { if ($Req.Hits.ContainsKey($g)) { $n++ } }
    return $n
}

# "ouvre word excel": one verb and names one after the other, each its own part; or
# nothing when the part is not just that.
function Split-NameList {
    param($Part, $Lexicon)
    $verb = $null
    foreach ($g in 'open', 'close', 'visit') { if ($Part.Hits.ContainsKey($g)) { $verb = $g; break } }
    if ($null -eq $verb) { return $null }
    $at = [int]$Part.Hits[$verb]
    $spans = New-Object System.Collections.Generic.List[object]
    foreach ($k in $Part.Hits.Keys) {
        if ($k.StartsWith('site:') -or $k.StartsWith('app:')) { $spans.Add(@([int]$Part.Hits[$k], [int]$Part.Last[$k])) }
    }
    if ($spans.Count -lt 2) { return $null }
    $sorted = @($spans | Sort-Object { $_[0] })
    # Every word after the verb is a name, an article or a polite word.
    $covered = @{}
    foreach ($span in $sorted) { for ($j = $span[0]; $j -le $span[1]; $j++) { $covered[$j] = $true } }
    for ($j = $at + 1; $j -lt $Part.Words.Count; $j++) {
        if ($covered.ContainsKey($j) -or $Part.Filler.ContainsKey($j) -or $script:NameListLinks.Contains($Part.Words[$j])) { continue }
        return $null
    }
    $verbWord = $Part.Words[$at]
    $out = New-Object System.Collections.Generic.List[object]
    foreach ($span in $sorted) {
        if ($span[0] -le $at) { return $null }
        $name = ($Part.Words.GetRange($span[0], $span[1] - $span[0] + 1)) -join ' '
        $out.Add((New-CommandRequest ($verbWord + ' ' + $name) $Lexicon))
    }
    return , $out
}
