using namespace System.Management.Automation.Language
# Checks PowerShell scripts against what Windows PowerShell 5.1 on .NET
# Framework 4.8 can run: syntax, file encoding, cmdlets and parameters, .NET
# types and static members, XAML and inline C#. Prints one line per finding,
# "file:line: rule: message", and exits 1 when there is any.
# Started by tools/check-windows, which builds the .NET helper first.
param(
    [Parameter(Mandatory)][string]$Tool,
    [Parameter(ValueFromRemainingArguments)][string[]]$Paths
)
$ErrorActionPreference = 'Stop'
$StartTime = [DateTime]::Now

$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
. (Join-Path $PSScriptRoot 'Surface51.ps1')
$refDir = Join-Path $root '.deps/nuget/microsoft.netframework.referenceassemblies.net48/1.0.3/build/.NETFramework/v4.8'
$cmdletFile = Join-Path $PSScriptRoot 'ps51-cmdlets.json'
if (-not (Test-Path $cmdletFile)) { throw "check-windows: cmdlet list not found: $cmdletFile" }
$Cmdlets = (Get-Content -Raw $cmdletFile | ConvertFrom-Json -AsHashtable).cmdlets
$CmdletsCI = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Cmdlets.Keys) { $CmdletsCI[$k] = $Cmdlets[$k] }
$CanonicalCmdlet = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Cmdlets.Keys) { $CanonicalCmdlet[$k] = $k }
$AliasesCI = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Ps51Aliases.Keys) { $AliasesCI[$k] = $Ps51Aliases[$k] }
$AccelCI = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Ps51Accelerators.Keys) { $AccelCI[$k] = $Ps51Accelerators[$k] }
$PresentationNs = 'http://schemas.microsoft.com/winfx/2006/xaml/presentation'

if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("cmdlet list: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
# The .NET helper starts now and reads the reference assemblies while this
# script parses; it gets its questions on standard input at the end.
$Helper = [Diagnostics.Process]::new()
$Helper.StartInfo.FileName = 'dotnet'
foreach ($a in @($Tool, $refDir)) { $Helper.StartInfo.ArgumentList.Add($a) }
$Helper.StartInfo.RedirectStandardInput = $true
$Helper.StartInfo.RedirectStandardOutput = $true
$Helper.StartInfo.UseShellExecute = $false
$Helper.StartInfo.StandardInputEncoding = [Text.UTF8Encoding]::new($false)
$Helper.StartInfo.StandardOutputEncoding = [Text.UTF8Encoding]::new($false)
[void]$Helper.Start()

# ---------------------------------------------------------------- files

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

# ---------------------------------------------------------------- parse everything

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

$Scripts = @()
foreach ($f in (Get-ScannedFiles $Paths)) {
    $tokens = $null; $errors = $null
    $ast = [Parser]::ParseFile($f, [ref]$tokens, [ref]$errors)
    $Scripts += [pscustomobject]@{ Path = $f; Name = (Get-DisplayPath $f); Ast = $ast; Tokens = $tokens; Errors = $errors; Index = (Get-NodeIndex $ast); Calls = $null }
}

if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("parsed: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
# Names the scanned code defines itself: functions, aliases, classes and enums.
$DefinedFunctions = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
$DefinedAliases = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
$DefinedTypes = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
$LoadedAssemblies = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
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

# The command a call names in 5.1: app functions stay functions, aliases resolve.
# Every rule asks about every call, so the answer is kept per name.
$CommandNameCache = [Collections.Generic.Dictionary[string, object]]::new()
function Resolve-CommandName([string]$name) {
    $hit = $null
    if ($CommandNameCache.TryGetValue($name, [ref]$hit)) { return $hit }
    $hit = Resolve-CommandNameUncached $name
    $CommandNameCache[$name] = $hit
    return $hit
}

function Resolve-CommandNameUncached([string]$name) {
    if ($name -match '^[\w.]+\\([\w]+-[\w]+)$') { $name = $Matches[1] }
    if ($DefinedFunctions.ContainsKey($name) -or $DefinedAliases.Contains($name)) { return @{ Kind = 'function'; Name = $name } }
    if ($CmdletsCI.ContainsKey($name)) { return @{ Kind = 'cmdlet'; Name = $name } }
    if ($AliasesCI.ContainsKey($name)) {
        $target = $AliasesCI[$name]
        if ($CmdletsCI.ContainsKey($target)) { return @{ Kind = 'cmdlet'; Name = $target } }
        return @{ Kind = 'builtin'; Name = $target }
    }
    if ($Ps51Functions -contains $name) { return @{ Kind = 'builtin'; Name = $name } }
    return @{ Kind = 'unknown'; Name = $name }
}

# Named arguments of a command call, by parameter name as written (lower-cased), plus positionals.
function Get-CommandArguments([CommandAst]$cmd, $switches) {
    $named = @{}; $positional = [Collections.Generic.List[object]]::new(); $splat = $false
    $els = $cmd.CommandElements
    for ($i = 1; $i -lt $els.Count; $i++) {
        $e = $els[$i]
        if ($e -is [CommandParameterAst]) {
            $arg = $e.Argument
            if (-not $arg -and ($switches -notcontains $e.ParameterName) -and $i + 1 -lt $els.Count -and $els[$i + 1] -isnot [CommandParameterAst]) {
                $arg = $els[$i + 1]; $i++
            }
            $named[$e.ParameterName.ToLowerInvariant()] = [pscustomobject]@{ Param = $e; Arg = $arg }
        } elseif ($e -is [VariableExpressionAst] -and $e.Splatted) {
            $splat = $true
        } else {
            $positional.Add($e)
        }
    }
    return [pscustomobject]@{ Named = $named; Positional = $positional; Splat = $splat }
}

# The argument given to one parameter of a cmdlet call, however the name was abbreviated.
function Get-BoundArgument([string]$cmdlet, $a, [string]$param) {
    foreach ($k in $a.Named.Keys) {
        $r = Resolve-Parameter $cmdlet $k
        if ($r.Info -and $r.Info.Name -eq $param) { return $a.Named[$k] }
    }
    return $null
}

# ---------------------------------------------------------------- rule: encoding

function Test-Encoding($s) {
    $bytes = [IO.File]::ReadAllBytes($s.Path)
    $first = -1
    for ($i = 0; $i -lt $bytes.Length; $i++) { if ($bytes[$i] -ge 0x80) { $first = $i; break } }
    if ($first -lt 0) { return }
    $line = 1
    for ($i = 0; $i -lt $first; $i++) { if ($bytes[$i] -eq 10) { $line++ } }
    $bom = $bytes.Length -ge 3 -and $bytes[0] -eq 0xEF -and $bytes[1] -eq 0xBB -and $bytes[2] -eq 0xBF
    $utf16 = $bytes.Length -ge 2 -and (($bytes[0] -eq 0xFF -and $bytes[1] -eq 0xFE) -or ($bytes[0] -eq 0xFE -and $bytes[1] -eq 0xFF))
    if ($utf16) { return }
    if (-not $bom) {
        Add-Finding $s.Name $line 'encoding' 'non-ASCII byte in a file without the UTF-8 byte-order mark; Windows PowerShell 5.1 reads it as ANSI'
        return
    }
    try { [void][Text.UTF8Encoding]::new($false, $true).GetString($bytes) }
    catch {
        Add-Finding $s.Name 1 'encoding' 'the file starts with the UTF-8 byte-order mark but is not valid UTF-8'
    }
}

# ---------------------------------------------------------------- rule: syntax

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

# ---------------------------------------------------------------- rule: cmdlets

$ParamIndex = @{}
function Get-ParamIndex([string]$cmdlet) {
    $idx = $ParamIndex[$cmdlet]
    if ($idx) { return $idx }
    $keys = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
    $params = $CmdletsCI[$cmdlet].parameters
    foreach ($p in $params.Keys) {
        $meta = $params[$p]
        $info = [pscustomobject]@{ Name = $p; Meta = $meta; Common = $false; Switch = ($meta.type -eq 'System.Management.Automation.SwitchParameter') }
        $keys[$p] = $info
        foreach ($a in @($meta.aliases)) { if ($a -and -not $keys.ContainsKey($a)) { $keys[$a] = $info } }
    }
    foreach ($p in $Ps51Common.Keys) {
        $meta = $Ps51Common[$p]
        $info = [pscustomobject]@{ Name = $p; Meta = @{ accepted = $meta.accepted; type = '' }; Common = $true; Switch = [bool]$meta.switch }
        if (-not $keys.ContainsKey($p)) { $keys[$p] = $info }
        foreach ($a in $meta.aliases) { if (-not $keys.ContainsKey($a)) { $keys[$a] = $info } }
    }
    $ParamIndex[$cmdlet] = $keys
    return $keys
}

# Binds a parameter name as 5.1 does: exact name or alias, else an unambiguous prefix.
$ParamCache = @{}
function Resolve-Parameter([string]$cmdlet, [string]$name) {
    $ck = "$cmdlet|$name".ToLowerInvariant()
    if ($ParamCache.ContainsKey($ck)) { return $ParamCache[$ck] }
    $keys = Get-ParamIndex $cmdlet
    $r = $null
    if ($keys.ContainsKey($name)) { $r = @{ Info = $keys[$name] } }
    else {
        $hits = [Collections.Generic.List[object]]::new()
        foreach ($k in $keys.Keys) {
            if ($k.StartsWith($name, [StringComparison]::OrdinalIgnoreCase) -and -not $hits.Contains($keys[$k])) { $hits.Add($keys[$k]) }
        }
        if ($hits.Count -eq 1) { $r = @{ Info = $hits[0] } }
        elseif ($hits.Count -gt 1) {
            $own = @($hits | Where-Object { -not $_.Common })
            if ($own.Count -eq 1) { $r = @{ Info = $own[0] } }
            else { $r = @{ Error = "-$name is ambiguous for $cmdlet in 5.1 (" + (($hits | ForEach-Object { '-' + $_.Name } | Sort-Object) -join ', ') + ')' } }
        } else { $r = @{ Error = "$cmdlet has no parameter -$name in Windows PowerShell 5.1" } }
    }
    $ParamCache[$ck] = $r
    return $r
}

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

# ---------------------------------------------------------------- rule: .NET types (collection)

$TypeQueries = [Collections.Generic.List[object]]::new()     # sent to the helper
$TypeQueryIndex = @{}                                          # candidates key -> query index
$TypeUses = [Collections.Generic.List[object]]::new()         # (query, file, line, text)
$MemberQueries = [Collections.Generic.List[object]]::new()
$MemberQueryIndex = @{}
$MemberUses = [Collections.Generic.List[object]]::new()
$PwshOnly = [Collections.Generic.List[object]]::new()

function Get-TypeCandidates([string]$name, [string[]]$usingNs) {
    $c = [Collections.Generic.List[string]]::new()
    $c.Add($name)
    if (-not $name.StartsWith('System.', [StringComparison]::OrdinalIgnoreCase)) { $c.Add("System.$name") }
    foreach ($ns in $usingNs) { $c.Add("$ns.$name") }
    return , $c.ToArray()
}

function Add-TypeQuery([string[]]$candidates) {
    $key = $candidates -join '|'
    if (-not $TypeQueryIndex.ContainsKey($key)) {
        $TypeQueryIndex[$key] = $TypeQueries.Count
        $TypeQueries.Add(@{ candidates = $candidates })
    }
    return $TypeQueryIndex[$key]
}

# Resolves one written type name to what it means in 5.1; returns the CLR candidates to ask about,
# or $null when the name is PowerShell's own or the scripts' own.
$TypeLookupCache = @{}
function Get-TypeLookup($typeName, [string[]]$usingNs, [bool]$attribute) {
    $ck = $typeName.FullName + '|' + ($usingNs -join ',') + '|' + $attribute + '|' + ($typeName -is [GenericTypeName])
    $hit = $TypeLookupCache[$ck]
    if ($hit) { return $hit }
    $hit = Get-TypeLookupUncached $typeName $usingNs $attribute
    $TypeLookupCache[$ck] = $hit
    return $hit
}

function Get-TypeLookupUncached($typeName, [string[]]$usingNs, [bool]$attribute) {
    $name = $typeName.FullName
    if ($typeName -is [GenericTypeName]) { $name = $typeName.TypeName.FullName + '`' + $typeName.GenericArguments.Count }
    $names = if ($attribute) { @($name, "${name}Attribute") } else { @($name) }
    foreach ($n in $names) {
        if ($AccelCI.ContainsKey($n)) {
            $full = $AccelCI[$n]
            if ($full -eq '*') { return @{ Kind = 'ps' } }
            return @{ Kind = 'clr'; Candidates = @($full) }
        }
        if ($DefinedTypes.Contains($n)) { return @{ Kind = 'ps' } }
    }
    $smaLike = $name -match '^(System\.)?Management\.Automation\.|^Microsoft\.PowerShell\.|^Microsoft\.Management\.Infrastructure\.'
    if ($smaLike) {
        foreach ($n in $names) {
            $t = $n -as [type]
            if (-not $t) { $t = "System.$n" -as [type] }
            if ($t) {
                if ($Ps7OnlyTypes -contains $t.FullName) { return @{ Kind = 'missing'; Message = "[$($typeName.FullName)] is PowerShell 6+ only" } }
                return @{ Kind = 'ps' }
            }
        }
        return @{ Kind = 'missing'; Message = "type [$($typeName.FullName)] does not exist in Windows PowerShell 5.1" }
    }
    $cands = [Collections.Generic.List[string]]::new()
    foreach ($n in $names) { foreach ($c in (Get-TypeCandidates $n $usingNs)) { $cands.Add($c) } }
    return @{ Kind = 'clr'; Candidates = $cands.ToArray() }
}

# Untyped parameters and one cache hit per use: this runs for every type in every script.
$TypeUseCache = @{}
function Add-TypeUse($s, $typeName, $line, $usingNs, $attribute = $false) {
    if ($typeName -is [ArrayTypeName]) { Add-TypeUse $s $typeName.ElementType $line $usingNs; return }
    $generic = $typeName -is [GenericTypeName]
    if ($generic) {
        foreach ($g in $typeName.GenericArguments) { Add-TypeUse $s $g $line $usingNs }
    }
    $ck = $typeName.FullName + '|' + ($usingNs -join ',') + '|' + $attribute + '|' + $generic
    $hit = $TypeUseCache[$ck]
    if ($null -eq $hit) {
        $hit = Get-TypeLookup $typeName $usingNs $attribute
        if ($hit.Kind -eq 'clr') { $hit = @{ Kind = 'clr'; Query = (Add-TypeQuery $hit.Candidates) } }
        $TypeUseCache[$ck] = $hit
    }
    if ($hit.Kind -eq 'missing') { Add-Finding $s.Name $line 'type' $hit.Message; return }
    if ($hit.Kind -ne 'clr') { return }
    $TypeUses.Add([pscustomobject]@{ Query = $hit.Query; File = $s.Name; Line = $line; Text = $typeName.FullName })
}

$TypeNameCache = @{}
function ConvertTo-TypeName([string]$text) {
    if ($TypeNameCache.ContainsKey($text)) { return $TypeNameCache[$text] }
    $t = $null; $e = $null
    $ast = [Parser]::ParseInput("[$($text.Trim())]", [ref]$t, [ref]$e)
    $te = if ($e.Count -eq 0) { $ast.Find({ $args[0] -is [TypeExpressionAst] }, $true) } else { $null }
    $TypeNameCache[$text] = if ($te) { $te.TypeName } else { $null }
    return $TypeNameCache[$text]
}

function Test-IsStringComparison($a) {
    if ($a -is [MemberExpressionAst] -and $a.Static -and $a.Expression -is [TypeExpressionAst] -and
        $a.Expression.TypeName.FullName -match '^(System\.)?StringComparison$') { return $true }
    if ($a -is [StringConstantExpressionAst] -and $a.Value -in 'Ordinal', 'OrdinalIgnoreCase', 'CurrentCulture',
        'CurrentCultureIgnoreCase', 'InvariantCulture', 'InvariantCultureIgnoreCase') { return $true }
    return $false
}

function Test-Types($s) {
    $usingNs = @($s.Ast.UsingStatements | Where-Object { $_.UsingStatementKind -eq 'Namespace' } | ForEach-Object { $_.Name.Value })
    foreach ($n in (Get-Nodes $s 'TypeExpressionAst', 'TypeConstraintAst', 'AttributeAst')) {
        $isAttr = $n -is [AttributeAst]
        Add-TypeUse $s $n.TypeName $n.Extent.StartLineNumber $usingNs $isAttr
    }
    foreach ($td in (Get-Nodes $s 'TypeDefinitionAst')) {
        foreach ($b in $td.BaseTypes) { Add-TypeUse $s $b.TypeName $b.Extent.StartLineNumber $usingNs }
    }
    foreach ($cmd in $s.Calls['New-Object']) {
        $a = Get-CommandArguments $cmd @('Strict')
        if (Get-BoundArgument 'New-Object' $a 'ComObject') { continue }
        $tn = Get-BoundArgument 'New-Object' $a 'TypeName'
        $argAst = if ($tn) { $tn.Arg } elseif ($a.Positional.Count -gt 0) { $a.Positional[0] } else { $null }
        $text = if ($argAst) { Get-ConstantText $argAst } else { $null }
        if ($text) {
            $typeName = ConvertTo-TypeName $text
            if ($typeName) { Add-TypeUse $s $typeName $cmd.Extent.StartLineNumber $usingNs }
        }
    }
    foreach ($cmd in $s.Calls['Add-Type']) {
        $a = Get-CommandArguments $cmd @('PassThru', 'IgnoreWarnings')
        $an = Get-BoundArgument 'Add-Type' $a 'AssemblyName'
        if ($an -and $an.Arg) {
            $argAst = $an.Arg
            $names = if ($argAst -is [ArrayLiteralAst]) { $argAst.Elements | ForEach-Object { Get-ConstantText $_ } } else { @(Get-ConstantText $argAst) }
            foreach ($nm in $names) {
                if (-not $nm) { continue }
                $simple = $nm.Split(',')[0].Trim()
                if (-not (Test-Path -LiteralPath (Join-Path $refDir "$simple.dll"))) {
                    Add-Finding $s.Name $cmd.Extent.StartLineNumber 'type' "Add-Type -AssemblyName ${nm}: no such assembly in .NET Framework 4.8"
                }
            }
        }
    }
    foreach ($m in (Get-Nodes $s 'MemberExpressionAst', 'InvokeMemberExpressionAst')) {
        $line = $m.Extent.StartLineNumber
        if ($m.Static -and $m.Expression -is [TypeExpressionAst] -and $m.Member -is [StringConstantExpressionAst]) {
            $lookup = Get-TypeLookup $m.Expression.TypeName $usingNs $false
            if ($lookup.Kind -ne 'clr') { continue }
            $argc = if ($m -isnot [InvokeMemberExpressionAst]) { -1 } elseif ($m.Arguments) { $m.Arguments.Count } else { 0 }
            $mk = ($lookup.Candidates -join '|') + '::' + $m.Member.Value + '/' + $argc
            $qi = $MemberQueryIndex[$mk]
            if ($null -eq $qi) {
                $qi = $MemberQueries.Count; $MemberQueryIndex[$mk] = $qi
                $MemberQueries.Add(@{ candidates = $lookup.Candidates; member = $m.Member.Value; args = $argc })
            }
            $MemberUses.Add([pscustomobject]@{ Query = $qi; File = $s.Name; Line = $line })
            continue
        }
        if ($m -isnot [InvokeMemberExpressionAst] -or $m.Static -or $m.Member -isnot [StringConstantExpressionAst] -or -not $m.Arguments) { continue }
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

# ---------------------------------------------------------------- rule: inline C#

$CSharpQueries = [Collections.Generic.List[object]]::new()
$CSharpUses = [Collections.Generic.List[object]]::new()

# The string a variable was last given in the same function (or at script level).
function Resolve-StringArgument($argAst) {
    if ($argAst -is [StringConstantExpressionAst] -or $argAst -is [ExpandableStringExpressionAst]) { return $argAst }
    if ($argAst -is [ParenExpressionAst]) { $argAst = $argAst.Pipeline.PipelineElements[0].Expression }
    if ($argAst -is [VariableExpressionAst]) {
        $name = $argAst.VariablePath.UserPath -replace '^(script|local):', ''
        $scope = Get-EnclosingFunction $argAst
        $top = $argAst
        if ($scope) { $top = $scope.Body } else { while ($top.Parent) { $top = $top.Parent } }
        $assign = $top.FindAll({ $args[0] -is [AssignmentStatementAst] -and $args[0].Left -is [VariableExpressionAst] -and
                ($args[0].Left.VariablePath.UserPath -replace '^(script|local):', '') -eq $name -and
                $args[0].Extent.StartOffset -lt $argAst.Extent.StartOffset }, $true) | Select-Object -Last 1
        if ($assign -and $assign.Right -is [CommandExpressionAst]) {
            $e = $assign.Right.Expression
            if ($e -is [StringConstantExpressionAst] -or $e -is [ExpandableStringExpressionAst]) { return $e }
        }
    }
    return $null
}

function Test-InlineCSharp($s) {
    foreach ($cmd in $s.Calls['Add-Type']) {
        $a = Get-CommandArguments $cmd @('PassThru', 'IgnoreWarnings')
        $get = { param($p) Get-BoundArgument 'Add-Type' $a $p }
        $lang = & $get 'Language'
        if ($lang -and (Get-ConstantText $lang.Arg) -notmatch '^CSharp') { continue }
        $td = & $get 'TypeDefinition'
        $md = & $get 'MemberDefinition'
        $nameArg = & $get 'Name'
        $refsArg = & $get 'ReferencedAssemblies'
        $ignore = [bool](& $get 'IgnoreWarnings')
        $refs = @()
        if ($refsArg) {
            $ra = $refsArg.Arg
            $refs = @(if ($ra -is [ArrayLiteralAst]) { $ra.Elements | ForEach-Object { Get-ConstantText $_ } } else { Get-ConstantText $ra }) | Where-Object { $_ }
        }
        $sourceAst = $null; $prefix = ''
        if ($td) { $sourceAst = Resolve-StringArgument $td.Arg }
        elseif ($md -or ($nameArg -and $a.Positional.Count -ge 1)) {
            $mdArg = if ($md) { $md.Arg } else { $a.Positional[0] }
            $sourceAst = Resolve-StringArgument $mdArg
            $typeName = if ($nameArg) { Get-ConstantText $nameArg.Arg } else { 'Generated' }
            $nsArg = & $get 'Namespace'
            $ns = if ($nsArg) { Get-ConstantText $nsArg.Arg } else { 'Microsoft.PowerShell.Commands.AddType.AutoGeneratedTypes' }
            $usingArg = & $get 'UsingNamespace'
            $usings = @('System', 'System.Runtime.InteropServices')
            if ($usingArg) {
                $ua = $usingArg.Arg
                $usings += @(if ($ua -is [ArrayLiteralAst]) { $ua.Elements | ForEach-Object { Get-ConstantText $_ } } else { Get-ConstantText $ua })
            }
            $prefix = (($usings | Where-Object { $_ } | ForEach-Object { "using $_;" }) -join "`n") + "`n" +
                $(if ($ns) { "namespace $ns`n{`n" } else { '' }) + "public class $typeName`n{`n"
            $suffix = "`n}" + $(if ($ns) { "`n}" } else { '' })
        } elseif ($a.Positional.Count -ge 1 -and -not (& $get 'Path') -and -not (& $get 'LiteralPath') -and -not (& $get 'AssemblyName')) {
            $sourceAst = Resolve-StringArgument $a.Positional[0]
        }
        if (-not $sourceAst) { continue }
        $text = $sourceAst.Value
        $source = if ($prefix) { $prefix + $text + $suffix } else { $text }
        $offset = if ($prefix) { $prefix.Split("`n").Count - 1 } else { 0 }
        $CSharpQueries.Add(@{ source = $source; refs = @($refs); ignoreWarnings = $ignore; lineOffset = $offset })
        $CSharpUses.Add([pscustomobject]@{ File = $s.Name; Line = (Get-TextStartLine $sourceAst); CmdLine = $cmd.Extent.StartLineNumber })
    }
}

# ---------------------------------------------------------------- rule: XAML (collection)

# A sandbox holding the scanned scripts' function definitions, to build markup
# that code assembles at run time (the style set, generated windows). Nothing
# but definitions is run there, then only the markup-building calls.
$Sandbox = $null
function Get-Sandbox {
    if ($script:Sandbox) { return $script:Sandbox }
    $rs = [runspacefactory]::CreateRunspace()
    $rs.Open()
    $defs = @(foreach ($fn in $DefinedFunctions.Values) { if (-not (Get-EnclosingFunction $fn)) { $fn.Extent.Text } })
    $ps = [powershell]::Create(); $ps.Runspace = $rs
    try { [void]$ps.AddScript(($defs -join "`n"), $false).Invoke() }
    catch {
        # One definition that does not load must not hide the others.
        foreach ($d in $defs) {
            $one = [powershell]::Create(); $one.Runspace = $rs
            try { [void]$one.AddScript($d, $false).Invoke() } catch { }
            $one.Dispose()
        }
    }
    $ps.Dispose()
    $script:Sandbox = $rs
    return $rs
}

function Invoke-Sandbox([scriptblock]$build) {
    $ps = [powershell]::Create(); $ps.Runspace = (Get-Sandbox)
    & $build $ps
    $async = $ps.BeginInvoke()
    if (-not $async.AsyncWaitHandle.WaitOne(20000)) { $ps.Stop(); throw 'timed out' }
    $out = $ps.EndInvoke($async)
    $err = @($ps.Streams.Error)
    $ps.Dispose()
    if ($err.Count -gt 0) { throw $err[0] }
    return , @($out)
}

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
        $a = $s.Ast.Find({ $args[0] -is [AssignmentStatementAst] -and $args[0].Left -is [VariableExpressionAst] -and
                ($args[0].Left.VariablePath.UserPath -replace '^script:', '') -eq 'XamlStyles' }, $true)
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
        $lits = (Get-Nodes $s 'StringConstantExpressionAst', 'ExpandableStringExpressionAst') | Where-Object { $_.Value -and $_.Value.Contains($PresentationNs) }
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
        foreach ($a in (Get-Nodes $s 'AssignmentStatementAst') | Where-Object { $_.Left -is [VariableExpressionAst] }) {
            $k = Get-VarKey $a.Left
            if (-not $Assignments.ContainsKey($k)) { $Assignments[$k] = [Collections.Generic.List[object]]::new() }
            $Assignments[$k].Add([pscustomobject]@{ Script = $s; Ast = $a.Right })
        }
    }
}

# Which markups an expression can carry: literals in it, variables given markup, functions returning it.
$MarkupCache = @{}
function Get-ExprMarkups($s, [Ast]$expr, [int]$depth = 0) {
    $found = [Collections.Generic.List[object]]::new()
    if ($depth -gt 6 -or -not $expr) { return , $found }
    $all = Get-AllNodes $expr
    foreach ($lit in ($all | Where-Object { $_ -is [StringConstantExpressionAst] -or $_ -is [ExpandableStringExpressionAst] })) {
        $m = $MarkupByLiteral[(Get-NodeKey $s $lit)]
        if ($m -and -not $found.Contains($m)) { $found.Add($m) }
    }
    foreach ($v in ($all | Where-Object { $_ -is [VariableExpressionAst] })) {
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
    foreach ($c in ($all | Where-Object { $_ -is [CommandAst] })) {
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
        $sites = (Get-Nodes $s 'CommandAst', 'InvokeMemberExpressionAst') | Where-Object {
                ($_ -is [CommandAst] -and $_.GetCommandName() -eq 'ConvertFrom-Xaml') -or
                ($_ -is [InvokeMemberExpressionAst] -and $_.Static -and $_.Expression -is [TypeExpressionAst] -and
                $_.Expression.TypeName.Name -match 'XamlReader$' -and $_.Member.Value -in 'Load', 'Parse') }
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
        $calls = (Get-Nodes $s 'InvokeMemberExpressionAst') | Where-Object { -not $_.Static -and
                $_.Member -is [StringConstantExpressionAst] -and $_.Member.Value -eq 'FindName' -and
                $_.Arguments -and $_.Arguments.Count -eq 1 -and $_.Expression -is [VariableExpressionAst] }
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

# ---------------------------------------------------------------- run

# Each script's cmdlet calls by cmdlet, resolved once for every rule.
foreach ($s in $Scripts) {
    $s.Calls = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
    foreach ($c in (Get-Nodes $s 'CommandAst')) {
        $n = $c.GetCommandName()
        if (-not $n) { continue }
        $r = $null
        if (-not $CommandNameCache.TryGetValue($n, [ref]$r)) { $r = Resolve-CommandName $n }
        if ($r.Kind -ne 'cmdlet') { continue }
        $l = $null
        if (-not $s.Calls.TryGetValue($r.Name, [ref]$l)) { $l = [Collections.Generic.List[object]]::new(); $s.Calls[$r.Name] = $l }
        $l.Add($c)
    }
}

foreach ($s in $Scripts) {
    foreach ($rule in 'Test-Encoding', 'Test-Syntax', 'Test-Cmdlets', 'Test-Types', 'Test-InlineCSharp') {
        $t0 = [DateTime]::Now
        & $rule $s
        if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("$rule $($s.Name): " + ([DateTime]::Now - $t0).TotalMilliseconds) }
    }
}
foreach ($s in $Scripts) {
    foreach ($c in $s.Calls['Add-Type']) {
        foreach ($e in $c.CommandElements) { $t = Get-ConstantText $e; if ($t -and $e -isnot [CommandParameterAst]) { [void]$LoadedAssemblies.Add($t.Split(',')[0].Trim()) } }
        foreach ($e in $c.FindAll({ $args[0] -is [StringConstantExpressionAst] }, $true)) { [void]$LoadedAssemblies.Add($e.Value.Split(',')[0].Trim()) }
    }
    foreach ($m in (Get-Nodes $s 'InvokeMemberExpressionAst') | Where-Object { $_.Static -and $_.Member.Value -match '^Load(WithPartialName)?$' }) {
        foreach ($e in $m.Arguments) { $t = Get-ConstantText $e; if ($t) { [void]$LoadedAssemblies.Add($t.Split(',')[0].Trim()) } }
    }
}

if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("per-file rules: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
$StyleSet = Find-StyleSet
Add-XamlSources
$XamlQueries = [Collections.Generic.List[object]]::new()
foreach ($m in $Markups) {
    foreach ($t in $m.Texts) {
        $usesStyles = $t -match '(?m)^\s*__STYLES__\s*$'
        $m.Queries += $XamlQueries.Count
        $XamlQueries.Add(@{ markup = $t; styles = $(if ($usesStyles -and $StyleSet) { $StyleSet.Text } else { $null }) })
    }
}

if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("xaml sources: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
$request = @{ types = $TypeQueries; members = $MemberQueries; xaml = $XamlQueries; csharp = $CSharpQueries } | ConvertTo-Json -Depth 8 -Compress
if ($env:CHECKWIN_DEBUG) { $request | Set-Content -Path (Join-Path $root "build/checkwin-request.json") }
$reading = $Helper.StandardOutput.ReadToEndAsync()
$Helper.StandardInput.Write($request)
$Helper.StandardInput.Close()
$answerText = $reading.GetAwaiter().GetResult()
$Helper.WaitForExit()
if ($Helper.ExitCode -ne 0) { throw "check-windows: the .NET helper failed (exit $($Helper.ExitCode))" }
$answer = $answerText | ConvertFrom-Json -AsHashtable

if ($env:CHECKWIN_DEBUG) { [Console]::Error.WriteLine("helper done: " + ([DateTime]::Now - $StartTime).TotalSeconds) }
# Inline C# first: its findings explain missing types below.
for ($i = 0; $i -lt $CSharpUses.Count; $i++) {
    $use = $CSharpUses[$i]
    foreach ($e in $answer.csharp[$i].errors) {
        $line = if ($e.line -gt 0) { $use.Line + $e.line - 1 } else { $use.CmdLine }
        Add-Finding $use.File $line 'csharp' ("Add-Type C# 5 on .NET Framework 4.8: " + $e.message)
    }
}
foreach ($use in $TypeUses) {
    $a = $answer.types[$use.Query]
    if (-not $a.found) {
        Add-Finding $use.File $use.Line 'type' "type [$($use.Text)] does not exist in Windows PowerShell 5.1 / .NET Framework 4.8"
        continue
    }
    $asm = $a.assembly
    if ($NotLoadedByDefault.ContainsKey($asm) -and -not ($NotLoadedByDefault[$asm] | Where-Object { $LoadedAssemblies.Contains($_) })) {
        Add-Finding $use.File $use.Line 'type' "type [$($use.Text)] is in $asm, which Windows PowerShell 5.1 does not load by default, and no scanned script runs Add-Type -AssemblyName $asm"
    }
}
foreach ($use in $MemberUses) {
    $a = $answer.members[$use.Query]
    if (-not $a.ok) { Add-Finding $use.File $use.Line 'type' $a.message }
}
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
Test-FindNames

if ($env:CHECKWIN_DEBUG) {
    [Console]::Error.WriteLine("types=$($TypeQueries.Count) members=$($MemberQueries.Count) csharp=$($CSharpQueries.Count) xaml=$($XamlQueries.Count) styles=$([bool]$StyleSet)")
    foreach ($m in $Markups) { [Console]::Error.WriteLine("markup $($m.Script.Name):$($m.StartLine) builder=$($m.Builder.Name) variants=$($m.Texts.Count) names=$($m.Names.Count) failed=$($m.Failed)") }
    [Console]::Error.WriteLine("elapsed: " + ([DateTime]::Now - $StartTime).TotalSeconds)
}
$unique = $Findings | Sort-Object File, Line, Rule, Message -Unique
foreach ($f in $unique) { [Console]::Out.WriteLine("$($f.File):$($f.Line): $($f.Rule): $($f.Message)") }
if ($Sandbox) { $Sandbox.Dispose() }
exit $(if (@($unique).Count -gt 0) { 1 } else { 0 })
