using namespace System.Management.Automation.Language
# Cmdlets: commands 5.1 lacks, parameters it does not have, too many
# positional arguments, and values its enumerated parameters refuse.

function Get-MaxPositional([string]$cmdlet, $boundNames) {
    $params = $CmdletsCI[$cmdlet].parameters
    $sets = [Collections.Generic.HashSet[string]]::new()
    foreach ($p in $params.Values) { foreach ($s in $p.sets) { if ($s -ne '(All)') { [void]$sets.Add($s) } } }
    if ($sets.Count -eq 0) { [void]$sets.Add('(All)') }
    $max = 0
    foreach ($set in $sets) {
        $n = 0
        foreach ($p in $params.Keys) {
            $m = $params[$p]
            if ($m.position -eq 'Named' -or $null -eq $m.position) { continue }
            if ($boundNames -contains $p) { continue }
            if ($m.sets -contains $set -or $m.sets -contains '(All)') { $n++ }
        }
        if ($n -gt $max) { $max = $n }
    }
    return $max
}

function Test-EnumeratedValue($s, [string]$cmdlet, $info, $argAst, [int]$line) {
    $accepted = @($info.Meta.accepted)
    if (-not $argAst -or $accepted.Count -eq 0 -or -not $accepted[0]) { return }
    $values = @()
    if ($argAst -is [StringConstantExpressionAst]) { $values = @($argAst.Value) }
    elseif ($argAst -is [ArrayLiteralAst] -and -not ($argAst.Elements | Where-Object { $_ -isnot [StringConstantExpressionAst] })) { $values = $argAst.Elements.Value }
    else { return }
    $splitter = if ($info.Meta.type -like '*FlagsExpression*') { '[,+!\s]+' } else { '\s*,\s*' }
    foreach ($v in $values) {
        foreach ($part in ($v -split $splitter)) {
            if (-not $part -or $part -match '^-?\d+$') { continue }
            if (-not ($accepted | Where-Object { $_ -eq $part })) {
                Add-Finding $s.Name $line 'cmdlet' ("-$($info.Name) '$part' is not accepted by $cmdlet in 5.1 (accepted: " + ($accepted -join ', ') + ')')
            }
        }
    }
}

function Test-Cmdlets($s) {
    foreach ($cmd in (Get-Nodes $s 'CommandAst')) {
        $raw = $cmd.GetCommandName()
        if (-not $raw) { continue }
        $line = $cmd.Extent.StartLineNumber
        $r = $null
        if (-not $CommandNameCache.TryGetValue($raw, [ref]$r)) { $r = Resolve-CommandName $raw }
        if ($r.Kind -eq 'unknown') {
            if ($raw -match '^[A-Za-z]+-[A-Za-z][A-Za-z0-9]*$') {
                Add-Finding $s.Name $line 'cmdlet' "$raw is not a Windows PowerShell 5.1 cmdlet and no scanned script defines it"
            }
            continue
        }
        if ($r.Kind -ne 'cmdlet') { continue }
        $cmdlet = $CanonicalCmdlet[$r.Name]
        $bound = [Collections.Generic.List[string]]::new()
        $positional = 0; $splat = $false
        $els = $cmd.CommandElements
        for ($i = 1; $i -lt $els.Count; $i++) {
            $e = $els[$i]
            if ($e -is [CommandParameterAst]) {
                $res = Resolve-Parameter $cmdlet $e.ParameterName
                if ($res.Error) {
                    Add-Finding $s.Name $e.Extent.StartLineNumber 'cmdlet' $res.Error
                    if (-not $e.Argument -and $i + 1 -lt $els.Count -and $els[$i + 1] -isnot [CommandParameterAst]) { $i++ }
                    continue
                }
                $info = $res.Info
                $bound.Add($info.Name)
                $argAst = $e.Argument
                if (-not $argAst -and -not $info.Switch -and $i + 1 -lt $els.Count -and $els[$i + 1] -isnot [CommandParameterAst]) {
                    $argAst = $els[$i + 1]; $i++
                }
                Test-EnumeratedValue $s $cmdlet $info $argAst $e.Extent.StartLineNumber
            } elseif ($e -is [VariableExpressionAst] -and $e.Splatted) {
                $splat = $true
            } else {
                $positional++
            }
        }
        if (-not $splat -and $positional -gt 0 -and $Ps51RemainingArgs -notcontains $cmdlet) {
            $max = Get-MaxPositional $cmdlet $bound
            if ($positional -gt $max) {
                Add-Finding $s.Name $line 'cmdlet' "$cmdlet takes at most $max positional argument(s) in 5.1; this call passes $positional"
            }
        }
    }
}
