# The one way the JSON stores reach the disk. A reader turns a file into a record
# of known fields, each taken on its own; a writer replaces a file in one step, so
# a crash, a full disk or a second app never leaves a half-written store behind.

# The exception a .NET call raised, without PowerShell's wrapper around it.
function Get-StoreException($ErrorRecord) {
    $ex = $ErrorRecord.Exception
    while ($ex -is [System.Management.Automation.MethodInvocationException] -and $ex.InnerException) { $ex = $ex.InnerException }
    return $ex
}

# The file's text, or $null when there is none. Shared for reading, writing and
# deleting, so another app can replace the file meanwhile; while Windows swaps
# the files the name may be missing or refused for an instant: a few retries.
function Read-StoreText([string]$Path) {
    for ($try = 1; ; $try++) {
        if (-not [IO.File]::Exists($Path)) { return $null }
        try {
            $stream = [IO.File]::Open($Path, [IO.FileMode]::Open, [IO.FileAccess]::Read, [IO.FileShare]'ReadWrite, Delete')
            try {
                $reader = New-Object IO.StreamReader($stream, (New-Object System.Text.UTF8Encoding($false)), $true)
                return $reader.ReadToEnd()
            } finally {
                $stream.Dispose()
            }
        } catch {
            if ($try -lt 5) { Start-Sleep -Milliseconds 40; continue }
            if ((Get-StoreException $_) -is [IO.FileNotFoundException]) { return $null }
            throw
        }
    }
}

# Windows PowerShell's parser repeats the whole input after "(position): "; the
# memory holds the user's notes, and the log is sent for support, so that part goes.
function Get-JsonFailureText([string]$message) {
    $m = [regex]::Match($message, '\(\d+\):')
    if ($m.Success) { $message = $message.Substring(0, $m.Index + $m.Length - 1) }
    return $message.Trim()
}

# The file's one JSON object, or $null when there is no file (or, through
# $Decode, no JSON in it); throws when it holds anything else. $Secret keeps
# the parser's words, which may quote the file, out of the message.
function Read-StoreObject {
    param([string]$Path, [scriptblock]$Decode, [switch]$Secret)
    $text = Read-StoreText $Path
    if ($null -eq $text) { return $null }
    if ($Decode) {
        $text = & $Decode $text
        if (-not $text) { return $null }
    }
    if ([string]::IsNullOrWhiteSpace($text)) { throw 'fichier vide' }
    # Checked on the text: pwsh and Windows PowerShell unroll a top-level array differently.
    if (-not $text.TrimStart().StartsWith('{', [StringComparison]::Ordinal)) { throw 'pas un objet JSON' }
    try {
        $obj = ConvertFrom-Json -InputObject $text -ErrorAction Stop
    } catch {
        if ($Secret) { throw 'JSON invalide' }
        throw (Get-JsonFailureText $_.Exception.Message)
    }
    if (-not ($obj -is [System.Management.Automation.PSCustomObject])) { throw 'pas un objet JSON' }
    return $obj
}

# Reads one store into a fresh record from $New. $Fields maps each member to its
# conversion: a script block given the file's non-null value, a list of faults
# and the member's name, which returns what to keep ($null keeps the default) or throws when
# the value has the wrong form. A file that cannot be read gives the defaults;
# a field of the wrong form keeps only its own default. Either way one line is
# logged, which names fields but never quotes values.
function Read-StoreRecord {
    param([string]$Path, [scriptblock]$New, $Fields, [string]$LogPrefix, [scriptblock]$Decode, [switch]$Secret)
    $record = & $New
    try {
        $obj = Read-StoreObject -Path $Path -Decode $Decode -Secret:$Secret
    } catch {
        Write-NorvaneLog ($LogPrefix + $_.Exception.Message)
        return (& $New)
    }
    if ($null -eq $obj) { return $record }
    $faults = New-Object System.Collections.Generic.List[string]
    foreach ($name in @($Fields.Keys)) {
        $prop = $obj.PSObject.Properties[$name]
        if ($null -eq $prop -or $null -eq $prop.Value) { continue }
        try {
            $kept = & $Fields[$name] $prop.Value $faults $name
            if ($null -ne $kept) { $record.$name = $kept }
        } catch {
            $faults.Add($name)
        }
    }
    if ($faults.Count -gt 0) {
        $names = @($faults | Select-Object -Unique)
        Write-NorvaneLog ($LogPrefix + 'valeurs ignorees pour ' + ($names -join ', '))
    }
    return $record
}

# A JSON value that stands for one text: a string, a number or true/false.
function Test-StoreScalar($Value) {
    return ($Value -is [string] -or $Value -is [bool] -or $Value -is [int] -or $Value -is [long] -or
        $Value -is [double] -or $Value -is [decimal])
}

# A number as written, or in a text, else $null.
function ConvertFrom-StoreNumber($Value) {
    if ($null -eq $Value -or $Value -is [bool] -or -not (Test-StoreScalar $Value)) { return $null }
    $n = 0.0
    $text = [string]$Value
    if ($Value -is [string]) { $text = $Value.Trim() }
    if (-not [double]::TryParse($text, [Globalization.NumberStyles]::Float, [Globalization.CultureInfo]::InvariantCulture, [ref]$n)) { return $null }
    if ([double]::IsNaN($n) -or [double]::IsInfinity($n)) { return $null }
    return $n
}

# A whole number for a count or a rate, rounded, else $null.
function ConvertFrom-StoreInteger($Value) {
    $n = ConvertFrom-StoreNumber $Value
    if ($null -eq $n -or $n -gt [int]::MaxValue -or $n -lt [int]::MinValue) { return $null }
    return [int][Math]::Round($n)
}

# A list of texts. A list that is no list has the wrong form; items that are
# no text are left out and noted, the others kept.
function ConvertFrom-StoreTextList($Value, $Faults, [string]$Name) {
    if (-not ($Value -is [array])) { throw 'liste attendue' }
    $list = New-Object System.Collections.Generic.List[string]
    foreach ($item in $Value) {
        if ($null -ne $item -and (Test-StoreScalar $item)) { $list.Add([string]$item) } else { $Faults.Add($Name) }
    }
    return , $list.ToArray()
}

# Removes temporary files that a save cut short (the app was killed) left behind;
# young ones may belong to another app's save in progress.
function Remove-StoreLeftovers([string]$Path) {
    $dir = [IO.Path]::GetDirectoryName($Path)
    $limit = [DateTime]::UtcNow.AddMinutes(-10)
    $prefix = [IO.Path]::GetFileName($Path) + '.'
    # Matched here, not by a pattern: Windows patterns also match short 8.3 names,
    # and Wine's match no dot inside a name.
    foreach ($file in [IO.Directory]::GetFiles($dir, '*.tmp')) {
        $name = [IO.Path]::GetFileName($file)
        if ($name.Length -lt $prefix.Length + 4 -or -not $name.StartsWith($prefix, [StringComparison]::OrdinalIgnoreCase) -or
            -not $name.EndsWith('.tmp', [StringComparison]::OrdinalIgnoreCase)) { continue }
        if ([IO.File]::GetLastWriteTimeUtc($file) -lt $limit) { [IO.File]::Delete($file) }
    }
}

# Puts the complete temporary file in the store's place in one step; the first
# save has nothing to replace. Another app may hold the file open for an instant,
# or write it first: a few retries.
function Move-StoreFile([string]$Temp, [string]$Path) {
    for ($try = 1; ; $try++) {
        try {
            if ([IO.File]::Exists($Path)) { [IO.File]::Replace($Temp, $Path, [NullString]::Value) }
            else { [IO.File]::Move($Temp, $Path) }
            return
        } catch {
            if ($try -ge 10) { throw }
            Start-Sleep -Milliseconds 50
        }
    }
}

# Writes a store file: $Fill writes the content into a temporary file of the same
# folder, which is flushed to the disk and then put in the store's place in one
# step. Until then the old file stays whole; a failure is raised.
function Write-StoreFile([string]$Path, [scriptblock]$Fill) {
    $dir = [IO.Path]::GetDirectoryName($Path)
    if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
    $temp = $Path + '.' + [guid]::NewGuid().ToString('N').Substring(0, 12) + '.tmp'
    try {
        $stream = [IO.File]::Open($temp, [IO.FileMode]::CreateNew, [IO.FileAccess]::Write, [IO.FileShare]::None)
        try {
            & $Fill $stream
            $stream.Flush($true)
        } finally {
            $stream.Dispose()
        }
        Move-StoreFile $temp $Path
    } catch {
        $failure = $_
        Invoke-BestEffort 'fichier temporaire' { if ([IO.File]::Exists($temp)) { [IO.File]::Delete($temp) } }
        throw $failure
    }
    Invoke-BestEffort 'restes de sauvegarde' { Remove-StoreLeftovers $Path }
}

# Writes a store's whole text, UTF-8 with a byte-order mark.
function Write-StoreText([string]$Path, [string]$Text) {
    Write-StoreFile $Path {
        param($stream)
        $encoding = New-Object System.Text.UTF8Encoding($true)
        $mark = $encoding.GetPreamble()
        $stream.Write($mark, 0, $mark.Length)
        $body = $encoding.GetBytes($Text)
        $stream.Write($body, 0, $body.Length)
    }
}

# Writes a record whole as indented JSON.
function Write-StoreRecord([string]$Path, $Record) {
    Write-StoreText $Path (ConvertTo-Json -InputObject $Record -Depth 10)
}
