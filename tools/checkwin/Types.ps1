using namespace System.Management.Automation.Language
# .NET types and static members: every type a script names, and every static
# member it uses, asked of the .NET Framework 4.8 reference assemblies; types
# of assemblies that 5.1 does not load unless a script loads them.

$AccelCI = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Ps51Accelerators.Keys) { $AccelCI[$k] = $Ps51Accelerators[$k] }
$LoadedAssemblies = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)

$TypeQueries = [Collections.Generic.List[object]]::new()     # sent to the helper
$TypeQueryIndex = @{}                                          # candidates key -> query index
$TypeUses = [Collections.Generic.List[object]]::new()         # (query, file, line, text)
$MemberQueries = [Collections.Generic.List[object]]::new()
$MemberQueryIndex = @{}
$MemberUses = [Collections.Generic.List[object]]::new()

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
        if (-not ($m.Static -and $m.Expression -is [TypeExpressionAst] -and $m.Member -is [StringConstantExpressionAst])) { continue }
        $lookup = Get-TypeLookup $m.Expression.TypeName $usingNs $false
        if ($lookup.Kind -ne 'clr') { continue }
        $argc = if ($m -isnot [InvokeMemberExpressionAst]) { -1 } elseif ($m.Arguments) { $m.Arguments.Count } else { 0 }
        $mk = ($lookup.Candidates -join '|') + '::' + $m.Member.Value + '/' + $argc
        $qi = $MemberQueryIndex[$mk]
        if ($null -eq $qi) {
            $qi = $MemberQueries.Count; $MemberQueryIndex[$mk] = $qi
            $MemberQueries.Add(@{ candidates = $lookup.Candidates; member = $m.Member.Value; args = $argc })
        }
        $MemberUses.Add([pscustomobject]@{ Query = $qi; File = $s.Name; Line = $m.Extent.StartLineNumber })
    }
}

# Assemblies the scripts load, by simple name: Add-Type and [Reflection.Assembly]::Load*.
function Register-LoadedAssemblies($Scripts) {
    foreach ($s in $Scripts) {
        foreach ($c in $s.Calls['Add-Type']) {
            foreach ($e in $c.CommandElements) { $t = Get-ConstantText $e; if ($t -and $e -isnot [CommandParameterAst]) { [void]$LoadedAssemblies.Add($t.Split(',')[0].Trim()) } }
            foreach ($e in $c.FindAll({ $args[0] -is [StringConstantExpressionAst] }, $true)) { [void]$LoadedAssemblies.Add($e.Value.Split(',')[0].Trim()) }
        }
        foreach ($m in (Get-Nodes $s 'InvokeMemberExpressionAst')) {
            if (-not ($m.Static -and $m.Member.Value -match '^Load(WithPartialName)?$')) { continue }
            foreach ($e in $m.Arguments) { $t = Get-ConstantText $e; if ($t) { [void]$LoadedAssemblies.Add($t.Split(',')[0].Trim()) } }
        }
    }
}

function Add-TypeFindings($answer) {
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
}
