using namespace System.Management.Automation.Language
# FindName and control maps: the names code looks up in a window must be in that window's markup.

$MarkupCache = @{}
function Get-ExprMarkups($s, [Ast]$expr, [int]$depth = 0) {
    $found = [Collections.Generic.List[object]]::new()
    if ($depth -gt 6 -or -not $expr) { return , $found }
    $lits = [Collections.Generic.List[object]]::new(); $vars = [Collections.Generic.List[object]]::new(); $cmds = [Collections.Generic.List[object]]::new()
    foreach ($n in (Get-AllNodes $expr)) {
        if ($n -is [StringConstantExpressionAst] -or $n -is [ExpandableStringExpressionAst]) { $lits.Add($n) }
        elseif ($n -is [VariableExpressionAst]) { $vars.Add($n) }
        elseif ($n -is [CommandAst]) { $cmds.Add($n) }
    }
    foreach ($lit in $lits) {
        $m = $MarkupByLiteral[(Get-NodeKey $s $lit)]
        if ($m -and -not $found.Contains($m)) { $found.Add($m) }
    }
    foreach ($v in $vars) {
        $k = Get-VarKey $v
        $keys = @($k); if ($k -like 'fn:*') { $keys += 'script:' + ($k -replace '^fn:[^:]+:', '') }
        foreach ($key in $keys) {
            if (-not $Assignments.ContainsKey($key)) { continue }
            $ck = "v|$key"
            if (-not $MarkupCache.ContainsKey($ck)) {
                $MarkupCache[$ck] = [Collections.Generic.List[object]]::new()
                $acc = [Collections.Generic.List[object]]::new()
                foreach ($rhs in $Assignments[$key]) { foreach ($m in (Get-ExprMarkups $rhs.Script $rhs.Ast ($depth + 1))) { if (-not $acc.Contains($m)) { $acc.Add($m) } } }
                $MarkupCache[$ck] = $acc
            }
            foreach ($m in $MarkupCache[$ck]) { if (-not $found.Contains($m)) { $found.Add($m) } }
            break
        }
    }
    foreach ($c in $cmds) {
        $n = $c.GetCommandName()
        if (-not $n -or $n -eq 'ConvertFrom-Xaml' -or -not $DefinedFunctions.ContainsKey($n)) { continue }
        $ck = "f|$n"
        if (-not $MarkupCache.ContainsKey($ck)) {
            $MarkupCache[$ck] = [Collections.Generic.List[object]]::new()
            $fn = $DefinedFunctions[$n]
            $fs = $Scripts | Where-Object { $_.Path -eq $fn.Extent.File } | Select-Object -First 1
            $MarkupCache[$ck] = Get-ExprMarkups $fs $fn.Body ($depth + 1)
        }
        foreach ($m in $MarkupCache[$ck]) { if (-not $found.Contains($m)) { $found.Add($m) } }
    }
    return , $found
}

# Where code builds a window from markup, which variables then hold that window,
# and which names it looks up in it.
function Test-FindNames {
    $windows = @{}   # variable key -> markups
    foreach ($s in $Scripts) {
        # Loops rather than Where-Object: these walk every call of every script.
        $sites = foreach ($n in (Get-Nodes $s 'CommandAst', 'InvokeMemberExpressionAst')) {
            if (($n -is [CommandAst] -and $n.GetCommandName() -eq 'ConvertFrom-Xaml') -or
                ($n -is [InvokeMemberExpressionAst] -and $n.Static -and $n.Expression -is [TypeExpressionAst] -and
                $n.Expression.TypeName.Name -match 'XamlReader$' -and $n.Member.Value -in 'Load', 'Parse')) { $n }
        }
        foreach ($site in $sites) {
            $argAsts = if ($site -is [CommandAst]) { $site.CommandElements | Select-Object -Skip 1 } else { $site.Arguments }
            $ms = [Collections.Generic.List[object]]::new()
            foreach ($a in $argAsts) { foreach ($m in (Get-ExprMarkups $s $a)) { if (-not $ms.Contains($m)) { $ms.Add($m) } } }
            if ($ms.Count -eq 0) { continue }
            $p = $site.Parent
            while ($p -and $p -isnot [AssignmentStatementAst] -and $p -isnot [StatementBlockAst] -and $p -isnot [NamedBlockAst]) { $p = $p.Parent }
            if ($p -is [AssignmentStatementAst] -and $p.Left -is [VariableExpressionAst]) {
                $k = Get-VarKey $p.Left
                if (-not $windows.ContainsKey($k)) { $windows[$k] = [Collections.Generic.List[object]]::new() }
                foreach ($m in $ms) { if (-not $windows[$k].Contains($m)) { $windows[$k].Add($m) } }
            }
        }
    }
    # A window handed on to another variable ($script:MainWindow = $window) is the same window.
    for ($round = 0; $round -lt 3; $round++) {
        foreach ($k in @($Assignments.Keys)) {
            foreach ($rhs in $Assignments[$k]) {
                $e = if ($rhs.Ast -is [CommandExpressionAst]) { $rhs.Ast.Expression } else { $null }
                if ($e -isnot [VariableExpressionAst]) { continue }
                $src = Get-VarKey $e
                if (-not $windows.ContainsKey($src)) { continue }
                if (-not $windows.ContainsKey($k)) { $windows[$k] = [Collections.Generic.List[object]]::new() }
                foreach ($m in $windows[$src]) { if (-not $windows[$k].Contains($m)) { $windows[$k].Add($m) } }
            }
        }
    }
    foreach ($s in $Scripts) {
        $calls = foreach ($n in (Get-Nodes $s 'InvokeMemberExpressionAst')) {
            if (-not $n.Static -and $n.Member -is [StringConstantExpressionAst] -and $n.Member.Value -eq 'FindName' -and
                $n.Arguments -and $n.Arguments.Count -eq 1 -and $n.Expression -is [VariableExpressionAst]) { $n }
        }
        foreach ($call in $calls) {
            $k = Get-VarKey $call.Expression
            $ms = $windows[$k]
            if (-not $ms -and $k -like 'fn:*' -and -not (Test-IsLocal $call.Expression)) { $ms = $windows['script:' + ($k -replace '^fn:[^:]+:', '')] }
            if (-not $ms -or ($ms | Where-Object { $_.Failed -or $null -eq $_.Names })) { continue }
            $names = Get-LookedUpNames $call.Arguments[0]
            foreach ($n in $names) {
                if (-not ($ms | Where-Object { $_.Names -ccontains $n })) {
                    $where = ($ms | ForEach-Object { "$($_.Script.Name):$($_.StartLine)" }) -join ', '
                    Add-Finding $s.Name $call.Extent.StartLineNumber 'xaml' "FindName('$n'): no element of that name in the window's markup ($where)"
                }
            }
        }
    }
}

# A variable that the enclosing function declares as a parameter or assigns itself.
function Test-IsLocal([VariableExpressionAst]$v) {
    $fn = Get-EnclosingFunction $v
    if (-not $fn) { return $false }
    $name = $v.VariablePath.UserPath
    $params = @(if ($fn.Body.ParamBlock) { $fn.Body.ParamBlock.Parameters } elseif ($fn.Parameters) { $fn.Parameters })
    if ($params | Where-Object { $_.Name.VariablePath.UserPath -eq $name }) { return $true }
    return $Assignments.ContainsKey("fn:$($fn.Name):$name")
}

# The names a FindName argument stands for: a literal, or each value of a foreach over a fixed list.
function Get-LookedUpNames([Ast]$arg) {
    $c = Get-ConstantText $arg
    if ($null -ne $c) { return @($c) }
    if ($arg -isnot [VariableExpressionAst]) { return @() }
    $name = $arg.VariablePath.UserPath
    for ($p = $arg.Parent; $p; $p = $p.Parent) {
        if ($p -is [FunctionDefinitionAst]) { break }
        if ($p -is [ForEachStatementAst] -and $p.Variable.VariablePath.UserPath -eq $name) {
            if ($p.Condition.FindAll({ $args[0] -is [VariableExpressionAst] }, $true)) { return @() }
            try {
                $out = Invoke-Sandbox { param($ps) [void]$ps.AddScript($p.Condition.Extent.Text) }
                return @($out | ForEach-Object { [string]$_ })
            } catch { return @() }
        }
    }
    return @()
}

# Control maps: Read-XamlWindow returns the window and its control map (.Controls),
# which holds every name of the markup. A name read from a map, $controls.OkBtn or
# $script:MainControls['OkBtn'], must be in the markup of the window it was built from.
$MapMembers = 'Count', 'Keys', 'Values', 'Item', 'IsReadOnly', 'SyncRoot'
function Test-ControlMapNames {
    $built = @{}   # variable key -> markups of the window built into it
    $maps = @{}    # variable key -> markups whose control map it holds
    $add = { param($table, $key, $ms)
        if (-not $table.ContainsKey($key)) { $table[$key] = [Collections.Generic.List[object]]::new() }
        foreach ($m in $ms) { if (-not $table[$key].Contains($m)) { $table[$key].Add($m) } }
    }
    foreach ($s in $Scripts) {
        foreach ($site in (Get-Nodes $s 'CommandAst')) {
            if ($site.GetCommandName() -ne 'Read-XamlWindow' -or $site.CommandElements.Count -lt 2) { continue }
            $ms = Get-ExprMarkups $s $site.CommandElements[1]
            if ($ms.Count -eq 0) { continue }
            # The result kept whole, or its map taken at once: (Read-XamlWindow ...).Controls.
            $isMap = $false
            $p = $site.Parent
            while ($p -and $p -isnot [AssignmentStatementAst] -and $p -isnot [StatementBlockAst] -and $p -isnot [NamedBlockAst]) {
                if ($p -is [MemberExpressionAst] -and $p -isnot [InvokeMemberExpressionAst] -and $p.Member.Value -eq 'Controls') { $isMap = $true }
                $p = $p.Parent
            }
            if ($p -is [AssignmentStatementAst] -and $p.Left -is [VariableExpressionAst]) {
                if ($isMap) { & $add $maps (Get-VarKey $p.Left) $ms } else { & $add $built (Get-VarKey $p.Left) $ms }
            }
        }
    }
    # $map = $built.Controls, and a map handed on to another variable, hold the same names.
    for ($round = 0; $round -lt 3; $round++) {
        foreach ($k in @($Assignments.Keys)) {
            foreach ($rhs in $Assignments[$k]) {
                $e = if ($rhs.Ast -is [CommandExpressionAst]) { $rhs.Ast.Expression } else { $null }
                if ($e -is [MemberExpressionAst] -and $e -isnot [InvokeMemberExpressionAst] -and $e.Expression -is [VariableExpressionAst] -and
                    $e.Member.Value -eq 'Controls' -and $built.ContainsKey((Get-VarKey $e.Expression))) {
                    & $add $maps $k $built[(Get-VarKey $e.Expression)]
                } elseif ($e -is [VariableExpressionAst] -and $maps.ContainsKey((Get-VarKey $e))) {
                    & $add $maps $k $maps[(Get-VarKey $e)]
                }
            }
        }
    }
    foreach ($s in $Scripts) {
        foreach ($n in (Get-Nodes $s 'MemberExpressionAst', 'IndexExpressionAst')) {
            $var = if ($n -is [IndexExpressionAst]) { $n.Target } else { $n.Expression }
            if ($var -isnot [VariableExpressionAst]) { continue }
            $k = Get-VarKey $var
            $ms = $maps[$k]
            if (-not $ms -and $k -like 'fn:*' -and -not (Test-IsLocal $var)) { $ms = $maps['script:' + ($k -replace '^fn:[^:]+:', '')] }
            if (-not $ms -or ($ms | Where-Object { $_.Failed -or $null -eq $_.Names })) { continue }
            $name = if ($n -is [IndexExpressionAst]) { Get-ConstantText $n.Index } elseif ($n.Member -is [StringConstantExpressionAst]) { $n.Member.Value } else { $null }
            if (-not $name -or ($n -is [MemberExpressionAst] -and $name -in $MapMembers)) { continue }
            if (-not ($ms | Where-Object { $_.Names -ccontains $name })) {
                $where = ($ms | ForEach-Object { "$($_.Script.Name):$($_.StartLine)" }) -join ', '
                Add-Finding $s.Name $n.Extent.StartLineNumber 'xaml' "control map '$name': no element of that name in the window's markup ($where)"
            }
        }
    }
}
