using namespace System.Management.Automation.Language
# Instance members. String overloads that only .NET Core has, recognised by
# the arguments whatever the receiver; and any method called on a value whose
# type the script makes plain, asked of the .NET Framework 4.8 reference
# assemblies by the helper.

# Calls the argument rules below have reported, so that one fault gives one finding.
$ReportedCalls = [Collections.Generic.HashSet[object]]::new()

function Test-IsStringComparison($a) {
    if ($a -is [MemberExpressionAst] -and $a.Static -and $a.Expression -is [TypeExpressionAst] -and
        $a.Expression.TypeName.FullName -match '^(System\.)?StringComparison$') { return $true }
    if ($a -is [StringConstantExpressionAst] -and $a.Value -in 'Ordinal', 'OrdinalIgnoreCase', 'CurrentCulture',
        'CurrentCultureIgnoreCase', 'InvariantCulture', 'InvariantCultureIgnoreCase') { return $true }
    return $false
}

function Test-StringOverloads($s) {
    foreach ($m in (Get-Nodes $s 'InvokeMemberExpressionAst')) {
        if ($m.Static -or $m.Member -isnot [StringConstantExpressionAst] -or -not $m.Arguments) { continue }
        $line = $m.Extent.StartLineNumber
        # String overloads that only .NET Core has, recognised by where the argument stands.
        $mv = $m.Member.Value
        $args_ = $m.Arguments
        if ($mv -eq 'Split') {
            $first = Get-ConstantText $args_[0]
            $countOnly = $args_.Count -eq 2 -and $args_[1] -is [ConstantExpressionAst] -and $args_[1].Value -is [int]
            if ($first -and $first.Length -gt 1 -and ($args_.Count -eq 1 -or $countOnly)) {
                [void]$ReportedCalls.Add($m); Add-Finding $s.Name $line 'type' ("String.Split with the string '" + ($first -replace "`r", '`r' -replace "`n", '`n') + "': .NET Framework 4.8 splits on each of its characters; use -split or [string[]]")
            }
        } elseif (($mv -eq 'Contains' -and $args_.Count -eq 2) -or ($mv -eq 'Replace' -and $args_.Count -eq 3)) {
            if (Test-IsStringComparison $args_[$args_.Count - 1]) {
                [void]$ReportedCalls.Add($m); Add-Finding $s.Name $line 'type' "String.$mv with a StringComparison does not exist on .NET Framework 4.8"
            }
        } elseif ($mv -in 'IndexOf', 'LastIndexOf' -and $args_.Count -eq 2 -and (Test-IsStringComparison $args_[1]) -and
            $args_[0] -is [ConvertExpressionAst] -and $args_[0].Type.TypeName.FullName -in 'char', 'System.Char') {
            [void]$ReportedCalls.Add($m); Add-Finding $s.Name $line 'type' "String.$mv([char], StringComparison) does not exist on .NET Framework 4.8 (its ($mv(char, int) would take the comparison as a start index); pass a string"
        }
    }
}

# ---------------------------------------------------------------- methods of known receivers

$InstanceQueries = [Collections.Generic.List[object]]::new()
$InstanceQueryIndex = @{}
$InstanceUses = [Collections.Generic.List[object]]::new()
# PowerShell's own methods on every value.
$IntrinsicMethods = @('ForEach', 'Where')
# Variables PowerShell itself sets, whatever a script declares.
$AutomaticNames = @('_', 'PSItem', 'this', 'args', 'input')

# Member names the scripts add to objects or types themselves (Add-Member, Update-TypeData).
$AddedMembers = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
function Register-AddedMembers($Scripts) {
    foreach ($s in $Scripts) {
        foreach ($cmdlet in 'Add-Member', 'Update-TypeData') {
            foreach ($c in $s.Calls[$cmdlet]) {
                $a = Get-CommandArguments $c @('PassThru', 'Force')
                foreach ($param in 'Name', 'MemberName') {
                    $b = Get-BoundArgument $cmdlet $a $param
                    if ($b -and $b.Arg) { $t = Get-ConstantText $b.Arg; if ($t) { [void]$AddedMembers.Add($t) } }
                }
                foreach ($p in $a.Positional) { $t = Get-ConstantText $p; if ($t) { [void]$AddedMembers.Add($t) } }
            }
        }
    }
}

function Get-Scope([Ast]$node) {
    $p = $node.Parent
    while ($p -and $p -isnot [ScriptBlockAst]) { $p = $p.Parent }
    return $p
}

# The type constraints each scope puts on its variables: scope -> name ->
# (types written, first offset); and the names constrained anywhere, so that
# most variables are passed over at once.
$ScopeTypes = [Collections.Generic.Dictionary[object, object]]::new()
$TypedNames = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
function Add-ScopeType($scope, [string]$name, $typeName, [int]$offset) {
    $info = $null
    if (-not $ScopeTypes.TryGetValue($scope, [ref]$info)) { $info = @{}; $ScopeTypes[$scope] = $info }
    $k = $name.ToLowerInvariant()
    if (-not $info.ContainsKey($k)) { $info[$k] = [pscustomobject]@{ Types = [Collections.Generic.List[object]]::new(); First = $offset } }
    $info[$k].Types.Add($typeName)
    if ($offset -lt $info[$k].First) { $info[$k].First = $offset }
    if ($typeName) { [void]$TypedNames.Add($name) }
}

function Register-VariableTypes($s) {
    foreach ($p in (Get-Nodes $s 'ParameterAst')) {
        $owner = $p.Parent
        $scope = if ($owner -is [ParamBlockAst]) { $owner.Parent } elseif ($owner -is [FunctionDefinitionAst] -or $owner -is [FunctionMemberAst]) { $owner.Body } else { $null }
        if ($scope -isnot [ScriptBlockAst]) { continue }
        # An untyped parameter gives nothing to know; a later [T]$v = ... still does.
        $typeName = $null; $n = 0
        foreach ($at in $p.Attributes) { if ($at -is [TypeConstraintAst]) { $typeName = $at.TypeName; $n++ } }
        if ($n -eq 1) { Add-ScopeType $scope $p.Name.VariablePath.UserPath $typeName 0 }
    }
    foreach ($a in (Get-Nodes $s 'AssignmentStatementAst')) {
        $left = $a.Left
        if ($left -is [VariableExpressionAst]) { continue }
        $lefts = if ($left -is [ArrayLiteralAst]) { $left.Elements } else { @($left) }
        foreach ($l in $lefts) {
            if ($l -is [ConvertExpressionAst] -and $l.Child -is [VariableExpressionAst]) {
                Add-ScopeType (Get-Scope $a) ($l.Child.VariablePath.UserPath -replace '^local:', '') $l.Type.TypeName $a.Extent.StartOffset
            }
        }
    }
}

# The type a variable is constrained to where it is used: one constraint in
# its own scope (a typed parameter or [T]$v = ...), written before the use.
function Get-VariableTypeName([VariableExpressionAst]$v) {
    $path = $v.VariablePath
    if ($v.Splatted -or -not ($path.IsUnqualified -or $path.IsLocal)) { return $null }
    $name = $path.UserPath -replace '^local:', ''
    if (-not $TypedNames.Contains($name) -or $AutomaticNames -contains $name) { return $null }
    $info = $null
    if (-not $ScopeTypes.TryGetValue((Get-Scope $v), [ref]$info)) { return $null }
    $d = $info[$name.ToLowerInvariant()]
    if (-not $d -or $d.First -ge $v.Extent.StartOffset) { return $null }
    $written = @($d.Types | ForEach-Object { $_.FullName.ToLowerInvariant() } | Select-Object -Unique)
    if ($written.Count -ne 1) { return $null }
    return $d.Types[0]
}

function Get-DeclaredReceiver($typeName, [string[]]$usingNs) {
    if ($typeName -is [ArrayTypeName]) {
        if ($typeName.Rank -ne 1) { return $null }
        return [ordered]@{ array = (Get-DeclaredReceiver $typeName.ElementType $usingNs); cast = $true }
    }
    if ($typeName -is [GenericTypeName]) { return $null }
    $l = Get-TypeLookup $typeName $usingNs $false
    if ($l.Kind -ne 'clr') { return $null }
    return [ordered]@{ type = $l.Candidates }
}

# A receiver as one string, to ask each question once.
function Get-ReceiverKey($r) {
    if ($null -eq $r) { return '?' }
    $parts = foreach ($k in $r.Keys) {
        $v = $r[$k]
        if ($v -is [Collections.Specialized.OrderedDictionary]) { "$k=(" + (Get-ReceiverKey $v) + ')' } else { "$k=$v" }
    }
    return $parts -join ';'
}

# What the helper needs to know the type of an expression, or $null when the
# script does not make it plain.
function Get-Receiver($e, [string[]]$usingNs, [int]$depth) {
    if ($depth -gt 8 -or -not $e) { return $null }
    if ($e -is [ParenExpressionAst]) {
        $els = if ($e.Pipeline -is [PipelineAst]) { $e.Pipeline.PipelineElements } else { @() }
        if ($els.Count -ne 1 -or $els[0] -isnot [CommandExpressionAst] -or $els[0].Redirections.Count -gt 0) { return $null }
        return Get-Receiver $els[0].Expression $usingNs ($depth + 1)
    }
    if ($e -is [StringConstantExpressionAst]) {
        if ($e.StringConstantType -eq 'BareWord') { return $null }
        return [ordered]@{ type = @('System.String') }
    }
    if ($e -is [ExpandableStringExpressionAst]) { return [ordered]@{ type = @('System.String') } }
    if ($e -is [ConstantExpressionAst]) {
        if ($null -eq $e.Value) { return $null }
        return [ordered]@{ type = @($e.Value.GetType().FullName) }
    }
    if ($e -is [ConvertExpressionAst]) { return Get-DeclaredReceiver $e.Type.TypeName $usingNs }
    if ($e -is [VariableExpressionAst]) {
        $tn = Get-VariableTypeName $e
        if ($tn) { return Get-DeclaredReceiver $tn $usingNs }
        return $null
    }
    if ($e -is [ArrayLiteralAst] -or $e -is [ArrayExpressionAst]) {
        $items = $null
        if ($e -is [ArrayLiteralAst]) { $items = $e.Elements }
        else {
            # @(...) of one expression: its elements (an array is flattened into it).
            $st = $e.SubExpression.Statements
            if ($st.Count -eq 1 -and $st[0] -is [PipelineAst] -and $st[0].PipelineElements.Count -eq 1 -and $st[0].PipelineElements[0] -is [CommandExpressionAst]) {
                $inner = $st[0].PipelineElements[0].Expression
                $items = if ($inner -is [ArrayLiteralAst]) { $inner.Elements } else { @($inner) }
            }
        }
        $el = $null
        if ($items) {
            $descs = @(foreach ($i in $items) { Get-Receiver $i $usingNs ($depth + 1) })
            $keys = @(foreach ($d in $descs) { if ($d -and -not $d.Contains('array')) { Get-ReceiverKey $d } else { '?' } }) | Select-Object -Unique
            if ($descs.Count -eq $items.Count -and $keys.Count -eq 1 -and $keys[0] -ne '?') { $el = $descs[0] }
        }
        return [ordered]@{ array = $el }
    }
    if ($e -is [MemberExpressionAst] -and -not $e.NullConditional -and $e.Member -is [StringConstantExpressionAst]) {
        $name = $e.Member.Value
        if ($IntrinsicMethods -contains $name -or $AddedMembers.Contains($name)) { return $null }
        $argc = if ($e -isnot [InvokeMemberExpressionAst]) { -1 } elseif ($e.Arguments) { $e.Arguments.Count } else { 0 }
        if ($e.Static) {
            if ($e.Expression -isnot [TypeExpressionAst]) { return $null }
            $l = Get-TypeLookup $e.Expression.TypeName $usingNs $false
            if ($l.Kind -ne 'clr') { return $null }
            return [ordered]@{ static = $l.Candidates; member = $name; args = $argc }
        }
        $inner = Get-Receiver $e.Expression $usingNs ($depth + 1)
        if (-not $inner) { return $null }
        return [ordered]@{ on = $inner; member = $name; args = $argc }
    }
    return $null
}

function Test-InstanceMembers($s) {
    Register-VariableTypes $s
    $usingNs = @($s.Ast.UsingStatements | Where-Object { $_.UsingStatementKind -eq 'Namespace' } | ForEach-Object { $_.Name.Value })
    foreach ($m in (Get-Nodes $s 'InvokeMemberExpressionAst')) {
        if ($m.Static -or $m.NullConditional -or $m.Member -isnot [StringConstantExpressionAst] -or $ReportedCalls.Contains($m)) { continue }
        $name = $m.Member.Value
        if ($IntrinsicMethods -contains $name -or $AddedMembers.Contains($name)) { continue }
        # Most receivers are untyped variables, or members of them: passed over here, without a call.
        $root = $m.Expression
        while ($root -is [MemberExpressionAst] -and -not $root.Static) { $root = $root.Expression }
        if ($root -is [VariableExpressionAst] -and -not $TypedNames.Contains(($root.VariablePath.UserPath -replace '^local:', ''))) { continue }
        $r = Get-Receiver $m.Expression $usingNs 0
        if (-not $r) { continue }
        $argc = if ($m.Arguments) { $m.Arguments.Count } else { 0 }
        $q = [ordered]@{ receiver = $r; member = $name; args = $argc }
        $key = Get-ReceiverKey $q
        $qi = $InstanceQueryIndex[$key]
        if ($null -eq $qi) {
            $qi = $InstanceQueries.Count; $InstanceQueryIndex[$key] = $qi
            $InstanceQueries.Add($q)
        }
        $InstanceUses.Add([pscustomobject]@{ Query = $qi; File = $s.Name; Line = $m.Extent.StartLineNumber })
    }
}

function Add-InstanceFindings($answer) {
    foreach ($use in $InstanceUses) {
        $a = $answer.instance[$use.Query]
        if (-not $a.ok) { Add-Finding $use.File $use.Line 'type' $a.message }
    }
}
