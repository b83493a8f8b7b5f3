using namespace System.Management.Automation.Language
# How Windows PowerShell 5.1 binds a command call: which command a name
# stands for, and which parameter each argument goes to.

$cmdletFile = Join-Path $PSScriptRoot 'ps51-cmdlets.json'
if (-not (Test-Path $cmdletFile)) { throw "check-windows: cmdlet list not found: $cmdletFile" }
$Cmdlets = (Get-Content -Raw $cmdletFile | ConvertFrom-Json -AsHashtable).cmdlets
$CmdletsCI = [Collections.Generic.Dictionary[string, object]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Cmdlets.Keys) { $CmdletsCI[$k] = $Cmdlets[$k] }
$CanonicalCmdlet = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Cmdlets.Keys) { $CanonicalCmdlet[$k] = $k }
$AliasesCI = [Collections.Generic.Dictionary[string, string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($k in $Ps51Aliases.Keys) { $AliasesCI[$k] = $Ps51Aliases[$k] }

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

# Each script's cmdlet calls by cmdlet, resolved once for every rule.
function Register-CmdletCalls($Scripts) {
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
}
