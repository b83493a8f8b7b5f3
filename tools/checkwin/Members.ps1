using namespace System.Management.Automation.Language
# Instance members: string overloads that only .NET Core has, recognised by
# the arguments whatever the receiver.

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
                Add-Finding $s.Name $line 'type' ("String.Split with the string '" + ($first -replace "`r", '`r' -replace "`n", '`n') + "': .NET Framework 4.8 splits on each of its characters; use -split or [string[]]")
            }
        } elseif (($mv -eq 'Contains' -and $args_.Count -eq 2) -or ($mv -eq 'Replace' -and $args_.Count -eq 3)) {
            if (Test-IsStringComparison $args_[$args_.Count - 1]) {
                Add-Finding $s.Name $line 'type' "String.$mv with a StringComparison does not exist on .NET Framework 4.8"
            }
        } elseif ($mv -in 'IndexOf', 'LastIndexOf' -and $args_.Count -eq 2 -and (Test-IsStringComparison $args_[1]) -and
            $args_[0] -is [ConvertExpressionAst] -and $args_[0].Type.TypeName.FullName -in 'char', 'System.Char') {
            Add-Finding $s.Name $line 'type' "String.$mv([char], StringComparison) does not exist on .NET Framework 4.8 (its ($mv(char, int) would take the comparison as a start index); pass a string"
        }
    }
}
