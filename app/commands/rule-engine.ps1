# The rule tables: rules in order, indexed by the keyword groups that can make them
# hold, and the first rule that holds acts.

# An ordered table of rules, with each group's rules listed so that a request only
# tries the rules its words can make hold.
function New-RuleTable {
    param($Rules)
    $index = @{}
    $always = New-Object 'System.Collections.Generic.List[int]'
    for ($i = 0; $i -lt $Rules.Count; $i++) {
        $on = $Rules[$i].On
        if ($null -eq $on) { $always.Add($i); continue }
        foreach ($k in $on) {
            if (-not $index.ContainsKey($k)) { $index[$k] = New-Object 'System.Collections.Generic.List[int]' }
            $index[$k].Add($i)
        }
    }
    return [pscustomobject]@{ Rules = $Rules; Index = $index; Always = $always.ToArray() }
}

# The rules of an ordered table tried on a request: the first that holds acts and ends
# the request, unless its Run returns $false (a rule that may go on). A rule holds when
# one of its On groups is there (two of them for Several), all of its All groups, none
# of its None groups, a negation for Negated, its Test, and, for a guarded rule, when
# the request is not a question, a search, a note, a folder name or a negation. A
# dangerous rule reached only through a typo asks first whether that was meant. True
# when a rule acted.
function Invoke-RuleTable {
    param($Table, $Req)
    $hits = $Req.Hits
    $index = $Table.Index
    $candidates = [System.Collections.Generic.List[int]]::new($Table.Always)
    foreach ($k in $hits.Keys) {
        $list = $index[$k]
        if ($null -ne $list) { $candidates.AddRange($list) }
    }
    $candidates.Sort()
    $rules = $Table.Rules
    $previous = -1
    foreach ($i in $candidates) {
        if ($i -eq $previous) { continue }
        $previous = $i
        $rule = $rules[$i]
        if ($rule.Guard -and $Req.Guarded) { continue }
        if ($rule.Negated -and -not $Req.Negated) { continue }
        if ($rule.Several) {
            $n = 0
            foreach ($k in $rule.On) { if ($hits.ContainsKey($k)) { $n++ } }
            if ($n -lt 2) { continue }
        }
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

# A rule of a table; see Invoke-RuleTable.
function New-Rule {
    param([string]$Name, [string[]]$On, [scriptblock]$Run, [string[]]$All, [string[]]$None, [scriptblock]$Test,
        [switch]$Guard, [switch]$GoOn, [string]$Meaning, [switch]$Negated, [switch]$Several)
    $m = $null
    if ($Meaning) { $m = $Meaning }
    return [pscustomobject]@{
        Name = $Name; On = $On; All = $All; None = $None; Test = $Test; Run = $Run; Guard = [bool]$Guard; GoOn = [bool]$GoOn
        Meaning = $m; Negated = [bool]$Negated; Several = [bool]$Several
    }
}
