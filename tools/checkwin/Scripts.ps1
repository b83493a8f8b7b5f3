using namespace System.Management.Automation.Language
# The scanned scripts: which files, their parse trees indexed by node kind,
# the names they define themselves, and the findings list every rule adds to.

function Get-ScannedFiles {
    param([string[]]$Paths)
    $files = [Collections.Generic.List[string]]::new()
    foreach ($p in $Paths) {
        if (Test-Path -LiteralPath $p -PathType Container) {
            Get-ChildItem -LiteralPath $p -Recurse -File -Include '*.ps1', '*.psm1' | Sort-Object FullName |
                ForEach-Object { $files.Add($_.FullName) }
        } elseif (Test-Path -LiteralPath $p -PathType Leaf) {
            $files.Add((Resolve-Path -LiteralPath $p).Path)
        } else {
            throw "check-windows: no such file or folder: $p"
        }
    }
    return , ($files | Select-Object -Unique)
}

function Get-DisplayPath([string]$full) {
    $rel = [IO.Path]::GetRelativePath((Get-Location).Path, $full)
    if ($rel.StartsWith('..')) { return $full }
    return $rel
}

$Findings = [Collections.Generic.List[object]]::new()
function Add-Finding([string]$File, [int]$Line, [string]$Rule, [string]$Message) {
    $Findings.Add([pscustomobject]@{ File = $File; Line = $Line; Rule = $Rule; Message = $Message })
}

# Every node of a tree, walked by the parser itself (a script-block predicate per node is slow).
function Get-AllNodes([Ast]$ast) {
    $set = [Collections.Generic.HashSet[object]]::new()
    $all = [Delegate]::CreateDelegate([Func[Ast, bool]], $set, [Collections.Generic.HashSet[object]].GetMethod('Add'))
    return $ast.FindAll($all, $true)
}

# Nodes of one script by kind, so that each rule looks only at what it checks.
function Get-NodeIndex([Ast]$ast) {
    $idx = @{}
    foreach ($n in (Get-AllNodes $ast)) {
        $k = $n.GetType().Name
        $l = $idx[$k]
        if ($null -eq $l) { $l = [Collections.Generic.List[object]]::new(); $idx[$k] = $l }
        $l.Add($n)
    }
    return $idx
}

function Get-Nodes($s, [string[]]$kinds) {
    foreach ($k in $kinds) { $l = $s.Index[$k]; if ($l) { $l } }
}

function Read-Scripts([string[]]$Paths) {
    foreach ($f in (Get-ScannedFiles $Paths)) {
        $tokens = $null; $errors = $null
        $ast = [Parser]::ParseFile($f, [ref]$tokens, [ref]$errors)
        [pscustomobject]@{ Path = $f; Name = (Get-DisplayPath $f); Ast = $ast; Tokens = $tokens; Errors = $errors; Index = (Get-NodeIndex $ast); Calls = $null }
    }
}

# Names the scanned code defines itself: functions, aliases, classes and enums.
$DefinedFunctions = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
$DefinedAliases = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
$DefinedTypes = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)

function Register-Definitions($Scripts) {
    foreach ($s in $Scripts) {
        foreach ($fn in (Get-Nodes $s 'FunctionDefinitionAst')) {
            if ($fn.Parent -is [FunctionMemberAst]) { continue }   # a class method, not a command
            if (-not $DefinedFunctions.ContainsKey($fn.Name)) { $DefinedFunctions[$fn.Name] = $fn }
        }
        foreach ($td in (Get-Nodes $s 'TypeDefinitionAst')) { [void]$DefinedTypes.Add($td.Name) }
        # ${function:Name} = { ... } defines a function too.
        foreach ($v in (Get-Nodes $s 'VariableExpressionAst')) {
            if ($v.VariablePath.DriveName -eq 'function' -and $v.Parent -is [AssignmentStatementAst] -and $v.Parent.Left -eq $v) {
                [void]$DefinedAliases.Add(($v.VariablePath.UserPath -replace '^function:', ''))
            }
        }
        foreach ($c in (Get-Nodes $s 'CommandAst')) {
            $n = $c.GetCommandName()
            if ($n -in 'Set-Alias', 'New-Alias', 'sal', 'nal') {
                $name = $c.CommandElements | Where-Object { $_ -is [StringConstantExpressionAst] } | Select-Object -Skip 1 -First 1
                if ($name) { [void]$DefinedAliases.Add($name.Value) }
            }
        }
    }
}

# ---------------------------------------------------------------- small AST helpers

function Get-EnclosingFunction([Ast]$node) {
    for ($p = $node.Parent; $p; $p = $p.Parent) { if ($p -is [FunctionDefinitionAst]) { return $p } }
    return $null
}

function Get-ConstantText([Ast]$node) {
    if ($node -is [StringConstantExpressionAst]) { return $node.Value }
    if ($node -is [ExpandableStringExpressionAst] -and $node.NestedExpressions.Count -eq 0) { return $node.Value }
    return $null
}

# First line of a string literal's text (a here-string starts on the line after its opener).
function Get-TextStartLine([Ast]$node) {
    $t = if ($node -is [StringConstantExpressionAst] -or $node -is [ExpandableStringExpressionAst]) { $node.StringConstantType } else { $null }
    if ($t -eq 'SingleQuotedHereString' -or $t -eq 'DoubleQuotedHereString') { return $node.Extent.StartLineNumber + 1 }
    return $node.Extent.StartLineNumber
}

