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
        # "range le bureau, non ?" asks for agreement, it takes nothing back.
        if (-not $rest -and $Req.Text.TrimEnd().EndsWith('?')) { return $false }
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
    # "à 40 %", "15": the first part again with its last number changed.
    $number = $script:CommandNumber.Match($Rest)
    $numbers = $script:CommandNumber.Matches($Before.Text)
    if ($number.Success -and $numbers.Count -gt 0 -and (Test-CompoundBare $after)) {
        $last = $numbers[$numbers.Count - 1]
        return ($Before.Text.Substring(0, $last.Index) + $number.Value + $Before.Text.Substring($last.Index + $last.Length))
    }
    return ''
}
