# A request corrected or taken back as it was written: "éteins le pc, non attends",
# "ouvre youtube euh non netflix", "minuteur 10 minutes non 15". What follows the last
# correction word is what is meant: an action of its own, a thing for the first part's
# verb, a number for the first part's number, or nothing at all. True when handled.
function Invoke-CorrectedRequest {
    param($Req, $Lexicon, $Rules)
    if ($Req.Text.Length -gt 400) { return $false }
    $m = $null
    foreach ($x in $script:CommandCorrection.Matches($Req.Text)) { $m = $x }
    if ($null -eq $m -or $m.Index -eq 0) { return $false }
    $before = New-CommandRequest $Req.Text.Substring(0, $m.Index) $Lexicon
    if ($before.Guarded -or -not (Test-CompoundAction $before)) { return $false }
    $rest = $Req.Text.Substring($m.Index)
    $rest = $rest.Substring($script:CommandCorrectionLead.Match($rest).Length).Trim()
    if (-not $rest -or $script:CommandRetraction.IsMatch($rest)) {
        # "range le bureau, non ?" asks for agreement, "baisse le son plutôt" insists:
        # neither takes anything back.
        if (-not $rest -and ($Req.Text.TrimEnd().EndsWith('?') -or -not $script:CommandTakeBack.IsMatch($m.Value))) { return $false }
        $null = Say "D'accord, je ne fais rien. Dis-moi quand tu veux."
        return $true
    }
    $meant = Get-CorrectedText $before $rest $Lexicon
    if (-not $meant) { return $false }
    $req = New-CommandRequest $meant $Lexicon
    if ((Test-CompoundCandidate $req) -and (Invoke-CompoundRequest $req $Lexicon)) { return $true }
    if (-not (Invoke-RuleTable $Rules $req)) { Say-NotUnderstood }
    return $true
}

# The request meant by a correction, or nothing when the correction says too little.
function Get-CorrectedText {
    param($Before, [string]$Rest, $Lexicon)
    $after = New-CommandRequest $Rest $Lexicon
    if ($after.Negated -or $after.Question) { return '' }
    if ((Test-CompoundBare $after) -and (Test-CompoundObject $after)) {
        $verb = Get-CompoundVerb $Before
        if ($verb) { return ($verb + ' ' + $Rest) }
        return ''
    }
    if (Test-CompoundAction $after) { return $Rest }
    # "à 40 %", "dans trente": the first part again with its last number changed.
    $number = Get-NumberSpans $Rest
    $numbers = Get-NumberSpans $Before.Text
    if ($number.Count -eq 0 -or $numbers.Count -eq 0) { return '' }
    $last = $numbers[$numbers.Count - 1]
    return ($Before.Text.Substring(0, $last.Start) + $number[0].Value + $Before.Text.Substring($last.End))
}

# The numbers of a text, in digits or in words ("vingt-cinq"), with where they stand.
# "un" and "une" start none: they are articles more often than numbers.
function Get-NumberSpans {
    param([string]$Text)
    $spans = New-Object System.Collections.Generic.List[object]
    $n = Remove-Accents $Text.ToLower()
    if ($n.Length -ne $Text.Length) { return , $spans }
    $tokens = @($script:RequestWordToken.Matches($n))
    $words = [System.Collections.Generic.List[string]]::new()
    foreach ($t in $tokens) { $words.Add($t.Value) }
    $i = 0
    while ($i -lt $words.Count) {
        $num = $null
        if ($words[$i] -ne 'un' -and $words[$i] -ne 'une') { $num = Read-NumberAt $words $i }
        if ($null -eq $num) { $i++; continue }
        $end = [int]$num[1] - 1
        $spans.Add([pscustomobject]@{ Start = $tokens[$i].Index; End = $tokens[$end].Index + $tokens[$end].Length; Value = ([double]$num[0]).ToString([Globalization.CultureInfo]::InvariantCulture) })
        $i = $end + 1
    }
    return , $spans
}
