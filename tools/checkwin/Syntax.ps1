using namespace System.Management.Automation.Language
# Syntax: what needs PowerShell 6 or 7 to parse, or that 5.1 reads otherwise.

function Test-Syntax($s) {
    foreach ($e in $s.Errors) {
        Add-Finding $s.Name $e.Extent.StartLineNumber 'syntax' ("does not parse: " + $e.Message)
    }
    foreach ($n in (Get-Nodes $s 'TernaryExpressionAst')) { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'the ternary operator ?: needs PowerShell 7; use if/else' }
    foreach ($n in (Get-Nodes $s 'PipelineChainAst')) {
        Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'pipeline chains (&& and ||) need PowerShell 7; use if ($?)'
        if ($n.Background) { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'a trailing & (background job) needs PowerShell 7; use Start-Job' }
    }
    foreach ($n in (Get-Nodes $s 'PipelineAst')) {
        if ($n.Background) { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'a trailing & (background job) needs PowerShell 7; use Start-Job' }
    }
    foreach ($n in (Get-Nodes $s 'AssignmentStatementAst')) {
        if ($n.Operator -eq 'QuestionQuestionEquals') { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'the ??= operator needs PowerShell 7' }
    }
    foreach ($n in (Get-Nodes $s 'MemberExpressionAst', 'InvokeMemberExpressionAst')) {
        if ($n.NullConditional) { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'null-conditional member access ?. needs PowerShell 7' }
        if ($n -is [InvokeMemberExpressionAst] -and $n.GenericTypeArguments -and $n.GenericTypeArguments.Count -gt 0) {
            Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'generic method type arguments need PowerShell 7.3'
        }
    }
    foreach ($n in (Get-Nodes $s 'IndexExpressionAst')) {
        if ($n.NullConditional) { Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' 'null-conditional index ?[] needs PowerShell 7' }
    }
    foreach ($n in (Get-Nodes $s 'ScriptBlockAst')) {
        if ($n.CleanBlock) { Add-Finding $s.Name $n.CleanBlock.Extent.StartLineNumber 'syntax' 'clean blocks need PowerShell 7.3' }
    }
    foreach ($n in (Get-Nodes $s 'BinaryExpressionAst')) {
        $line = $n.Extent.StartLineNumber
        $op = $n.Operator
        if ($op -eq 'QuestionQuestion') { Add-Finding $s.Name $line 'syntax' 'the null-coalescing operator ?? needs PowerShell 7' }
        elseif ($op -eq 'DotDot') {
            foreach ($side in $n.Left, $n.Right) {
                $isChar = ($side -is [StringConstantExpressionAst] -and $side.Value.Length -eq 1 -and -not [char]::IsDigit($side.Value[0])) -or
                    ($side -is [ConvertExpressionAst] -and $side.Type.TypeName.FullName -in 'char', 'System.Char')
                if ($isChar) { Add-Finding $s.Name $line 'syntax' 'character ranges (''a''..''z'') need PowerShell 7; 5.1 reads the ends as numbers'; break }
            }
        } elseif ($op -in 'Ireplace', 'Creplace' -and $n.Right -is [ArrayLiteralAst] -and $n.Right.Elements.Count -ge 2 -and $n.Right.Elements[1] -is [ScriptBlockExpressionAst]) {
            Add-Finding $s.Name $line 'syntax' '-replace with a script block needs PowerShell 6.1; 5.1 inserts the block''s text'
        }
    }
    foreach ($n in (Get-Nodes $s 'VariableExpressionAst')) {
        if ($n.VariablePath.IsUnqualified -and $Ps7OnlyVariables -contains $n.VariablePath.UserPath) {
            Add-Finding $s.Name $n.Extent.StartLineNumber 'syntax' ('$' + $n.VariablePath.UserPath + ' is an automatic variable of PowerShell 6+; it is empty in 5.1')
        }
    }
    foreach ($t in (Get-AllTokens $s.Tokens)) {
        if ($t -is [NumberToken]) {
            $text = $t.Text
            if ($text -match '^0[bB][01]') { Add-Finding $s.Name $t.Extent.StartLineNumber 'syntax' "binary literal $text needs PowerShell 7" }
            elseif ($text -match '(?i)^(0x[0-9a-f]+|[0-9]*\.?[0-9]+(e[+-]?[0-9]+)?)(uy|us|ul|u|y|s|n)(kb|mb|gb|tb|pb)?$') {
                Add-Finding $s.Name $t.Extent.StartLineNumber 'syntax' "number suffix in $text needs PowerShell 7"
            }
        } elseif ($t.Kind -in 'StringExpandable', 'HereStringExpandable') {
            $text = $t.Text
            for ($i = 0; $i -lt $text.Length - 1; $i++) {
                if ($text[$i] -ne '`') { continue }
                $next = $text[$i + 1]
                $lineAt = $t.Extent.StartLineNumber + ($text.Substring(0, $i).Split("`n").Count - 1)
                if ($next -ceq 'u' -and $i + 2 -lt $text.Length -and $text[$i + 2] -eq '{') {
                    Add-Finding $s.Name $lineAt 'syntax' 'the `u{...} escape needs PowerShell 6; 5.1 prints "u{...}"'
                } elseif ($next -ceq 'e') {
                    Add-Finding $s.Name $lineAt 'syntax' 'the `e escape needs PowerShell 6; 5.1 prints "e"; use [char]27'
                }
                $i++
            }
        }
    }
}

function Get-AllTokens($tokens) {
    foreach ($t in $tokens) {
        $t
        if ($t -is [StringExpandableToken] -and $t.NestedTokens) { Get-AllTokens $t.NestedTokens }
    }
}
