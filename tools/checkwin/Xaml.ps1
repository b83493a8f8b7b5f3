using namespace System.Management.Automation.Language
# XAML: every markup text the scripts load, written out or built by their own
# functions, checked by the helper as WPF on .NET Framework 4.8 would load it.

$PresentationNs = 'http://schemas.microsoft.com/winfx/2006/xaml/presentation'
$Markups = [Collections.Generic.List[object]]::new()       # every markup text the scripts parse
$MarkupByLiteral = @{}                                       # literal offset key -> markup
$BuilderMarkup = @{}                                         # function name -> markup built by calling it
$Assignments = @{}                                           # variable key -> RHS asts

function Get-NodeKey($s, [Ast]$n) { return $s.Path + ':' + $n.Extent.StartOffset }

function Get-VarKey([VariableExpressionAst]$v) {
    $path = $v.VariablePath
    $name = $path.UserPath -replace '^(script|global|local|private):', ''
    if ($path.IsScript -or $path.IsGlobal) { return "script:$name" }
    $fn = Get-EnclosingFunction $v
    if ($fn) { return "fn:$($fn.Name):$name" }
    return "script:$name"
}

function Test-IsFragment([Ast]$lit) {
    if ($lit -is [ExpandableStringExpressionAst] -and $lit.NestedExpressions.Count -gt 0) { return $true }
    $p = $lit.Parent
    while ($p -is [ParenExpressionAst] -or $p -is [PipelineAst] -or ($p -is [CommandExpressionAst])) {
        if ($p -is [CommandExpressionAst] -and $p.Parent -isnot [PipelineAst]) { break }
        $p = $p.Parent
    }
    if ($p -is [BinaryExpressionAst] -and $p.Operator -in 'Plus', 'Format', 'Join') { return $true }
    if ($p -is [InvokeMemberExpressionAst] -and $p.Member.Value -in 'Append', 'AppendLine', 'Insert', 'AppendFormat') { return $true }
    return $false
}

function Find-StyleSet {
    foreach ($s in $Scripts) {
        # The first assignment in the file that gives it a value (the index keeps
        # document order); a cache emptied with $null is built later.
        $a = $null
        foreach ($n in (Get-Nodes $s 'AssignmentStatementAst')) {
            if ($n.Left -is [VariableExpressionAst] -and ($n.Left.VariablePath.UserPath -replace '^script:', '') -eq 'XamlStyles' -and
                $n.Right.Extent.Text -ne '$null') { $a = $n; break }
        }
        if (-not $a) { continue }
        $rhs = if ($a.Right -is [CommandExpressionAst]) { $a.Right.Expression } else { $null }
        $text = if ($rhs) { Get-ConstantText $rhs } else { $null }
        if ($null -ne $text -and -not (Test-IsFragment $rhs)) {
            return [pscustomobject]@{ Text = $text; Script = $s; StartLine = (Get-TextStartLine $rhs); Exact = $true; Extent = $a.Extent }
        }
        # Built by code: evaluate the right-hand side among the scripts' definitions.
        try {
            $out = Invoke-Sandbox { param($ps) [void]$ps.AddScript($a.Right.Extent.Text) }
            $text = ($out | ForEach-Object { [string]$_ }) -join "`n"
            $fnName = ($a.Right.FindAll({ $args[0] -is [CommandAst] }, $true) | ForEach-Object { $_.GetCommandName() } |
                    Where-Object { $_ -and $DefinedFunctions.ContainsKey($_) } | Select-Object -First 1)
            $extent = if ($fnName) { $DefinedFunctions[$fnName].Extent } else { $a.Extent }
            $owner = if ($fnName) { $Scripts | Where-Object { $_.Path -eq $DefinedFunctions[$fnName].Extent.File } | Select-Object -First 1 } else { $s }
            if (-not $owner) { $owner = $s }
            return [pscustomobject]@{ Text = $text; Script = $owner; StartLine = $extent.StartLineNumber; Exact = $false; Extent = $extent }
        } catch {
            [Console]::Error.WriteLine("check-windows: could not build the style set ($($s.Name):$($a.Extent.StartLineNumber)): $_")
            return $null
        }
    }
    return $null
}

# Values to call a markup-building function with: each label its switches test a parameter against.
function Get-BuilderVariants([FunctionDefinitionAst]$fn) {
    $params = @()
    if ($fn.Body.ParamBlock) { $params = @($fn.Body.ParamBlock.Parameters) } elseif ($fn.Parameters) { $params = @($fn.Parameters) }
    $defaults = [ordered]@{}
    $choices = @{}
    foreach ($p in $params) {
        $n = $p.Name.VariablePath.UserPath
        $t = $p.StaticType
        $defaults[$n] = if ($t -eq [string] -or $t -eq [object]) { 'Norvane' } elseif ($t -in [int], [long], [double], [single], [decimal]) { 1 } elseif ($t -eq [bool]) { $false } else { $null }
        $labels = foreach ($sw in $fn.Body.FindAll({ $args[0] -is [SwitchStatementAst] }, $true)) {
            $c = $sw.Condition.PipelineElements[0]
            if ($c -is [CommandExpressionAst] -and $c.Expression -is [VariableExpressionAst] -and $c.Expression.VariablePath.UserPath -eq $n) {
                foreach ($clause in $sw.Clauses) { if ($clause.Item1 -is [StringConstantExpressionAst]) { $clause.Item1.Value } }
            }
        }
        if ($labels) { $choices[$n] = @($labels | Select-Object -Unique) }
    }
    $variants = [Collections.Generic.List[object]]::new()
    $variants.Add($defaults)
    foreach ($n in $choices.Keys) {
        foreach ($v in $choices[$n]) {
            $h = [ordered]@{}; foreach ($k in $defaults.Keys) { $h[$k] = $defaults[$k] }
            $h[$n] = $v; $variants.Add($h)
        }
    }
    return $variants | Select-Object -First 30
}

function Add-XamlSources {
    foreach ($s in $Scripts) {
        $lits = foreach ($n in (Get-Nodes $s 'StringConstantExpressionAst', 'ExpandableStringExpressionAst')) { if ($n.Value -and $n.Value.Contains($PresentationNs)) { $n } }
        foreach ($lit in $lits) {
            if ($lit.Parent -is [ExpandableStringExpressionAst]) { continue }
            if (-not (Test-IsFragment $lit)) {
                $m = [pscustomobject]@{ Script = $s; Literal = $lit; Builder = $null; StartLine = (Get-TextStartLine $lit)
                    Texts = @($lit.Value); Queries = @(); Names = $null; Failed = $false }
                $Markups.Add($m); $MarkupByLiteral[(Get-NodeKey $s $lit)] = $m
                continue
            }
            $fn = Get-EnclosingFunction $lit
            if (-not $fn) {
                [Console]::Error.WriteLine("check-windows: $($s.Name):$($lit.Extent.StartLineNumber): markup assembled outside a function is not checked")
                continue
            }
            if ($BuilderMarkup.ContainsKey($fn.Name)) { $MarkupByLiteral[(Get-NodeKey $s $lit)] = $BuilderMarkup[$fn.Name]; continue }
            $texts = [Collections.Generic.List[string]]::new()
            foreach ($v in (Get-BuilderVariants $fn)) {
                try {
                    $out = Invoke-Sandbox { param($ps) [void]$ps.AddCommand($fn.Name); foreach ($k in $v.Keys) { if ($null -ne $v[$k]) { [void]$ps.AddParameter($k, $v[$k]) } } }
                    $texts.Add((($out | ForEach-Object { [string]$_ }) -join "`n"))
                } catch {
                    [Console]::Error.WriteLine("check-windows: $($s.Name):$($fn.Extent.StartLineNumber): could not build the markup of $($fn.Name): $_")
                }
            }
            $m = [pscustomobject]@{ Script = $s; Literal = $lit; Builder = $fn; StartLine = $fn.Extent.StartLineNumber
                Texts = @($texts | Select-Object -Unique); Queries = @(); Names = $null; Failed = $false }
            $Markups.Add($m); $BuilderMarkup[$fn.Name] = $m; $MarkupByLiteral[(Get-NodeKey $s $lit)] = $m
        }
        foreach ($a in (Get-Nodes $s 'AssignmentStatementAst')) {
            if ($a.Left -isnot [VariableExpressionAst]) { continue }
            $k = Get-VarKey $a.Left
            if (-not $Assignments.ContainsKey($k)) { $Assignments[$k] = [Collections.Generic.List[object]]::new() }
            $Assignments[$k].Add([pscustomobject]@{ Script = $s; Ast = $a.Right })
        }
    }
}

# Which markups an expression can carry: literals in it, variables given markup, functions returning it.
# The questions for the helper: each text of each markup, with the style set
# put in where the markup asks for it.
$XamlQueries = [Collections.Generic.List[object]]::new()
function Add-XamlQueries {
    $script:StyleSet = Find-StyleSet
    Add-XamlSources
    foreach ($m in $Markups) {
        foreach ($t in $m.Texts) {
            $usesStyles = $t -match '(?m)^\s*__STYLES__\s*$'
            $m.Queries += $XamlQueries.Count
            $XamlQueries.Add(@{ markup = $t; styles = $(if ($usesStyles -and $StyleSet) { $StyleSet.Text } else { $null }) })
        }
    }
}

function Add-XamlFindings($answer) {
    foreach ($m in $Markups) {
        $names = [Collections.Generic.List[string]]::new()
        foreach ($qi in $m.Queries) {
            $a = $answer.xaml[$qi]
            $text = $XamlQueries[$qi].markup
            foreach ($e in $a.errors) {
                if ($e.part -eq 'styles') {
                    $ss = $StyleSet
                    $line = if ($ss.Exact) { $ss.StartLine + $e.line - 1 } else { Find-SourceLine $ss.Script $ss.Extent.StartLineNumber $ss.Extent.EndLineNumber $ss.Text $e.line $e.col }
                    Add-Finding $ss.Script.Name $line 'xaml' ("style set: " + $e.message)
                } elseif ($m.Builder) {
                    $line = Find-SourceLine $m.Script $m.Builder.Extent.StartLineNumber $m.Builder.Extent.EndLineNumber $text $e.line $e.col
                    Add-Finding $m.Script.Name $line 'xaml' ("markup built by $($m.Builder.Name): " + $e.message)
                } else {
                    Add-Finding $m.Script.Name ($m.StartLine + $e.line - 1) 'xaml' $e.message
                }
                if ($e.message -like 'markup is not well-formed*') { $m.Failed = $true }
            }
            foreach ($n in $a.names) { $names.Add($n) }
        }
        $m.Names = if ($m.Queries.Count -gt 0) { $names.ToArray() } else { $null }
    }
}

# Line in a script that best matches a place in built markup: the source line holding the same text.
function Find-SourceLine($s, [int]$from, [int]$to, [string]$text, [int]$line, [int]$col) {
    $lines = $text.Replace("`r", '').Split("`n")
    if ($line -lt 1 -or $line -gt $lines.Count) { return $from }
    $l = $lines[$line - 1]
    $start = [Math]::Max(0, [Math]::Min($col - 2, $l.Length))
    $snippet = $l.Substring($start).Trim()
    if (-not $snippet) { $snippet = $l.Trim() }
    $src = [IO.File]::ReadAllLines($s.Path)
    for ($len = [Math]::Min(40, $snippet.Length); $len -ge 6; $len -= 4) {
        $needle = $snippet.Substring(0, $len)
        for ($i = $from; $i -le [Math]::Min($to, $src.Count); $i++) {
            if ($src[$i - 1].Contains($needle)) { return $i }
        }
    }
    return $from
}
