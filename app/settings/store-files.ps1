# The one way the JSON stores reach the disk. A reader turns a file into a record
# of known fields, each taken on its own; a writer replaces a file in one step, so
# a crash, a full disk or a second app never leaves a half-written store behind.

# The exception a .NET call raised, without PowerShell's wrapper around it.
function Get-StoreException($ErrorRecord) {
    $ex = $ErrorRecord
    if ($ex -is [System.Management.Automation.ErrorRecord]) { $ex = $ex.Exception }
    while ($ex -is [System.Management.Automation.MethodInvocationException] -and $ex.InnerException) { $ex = $ex.InnerException }
    return $ex
}

# Another program has the file open without sharing it (or has locked a part
# of it): a state that passes, unlike a damaged file.
function Test-StoreSharingFailure($Exception) {
    if (-not ($Exception -is [IO.IOException]) -or $Exception -is [IO.FileNotFoundException] -or
        $Exception -is [IO.DirectoryNotFoundException]) { return $false }
    $code = $Exception.HResult -band 0xFFFF
    # ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION; on Linux, a lock taken with flock.
    if (($Exception.HResult -band 0xFFFF0000) -eq 0x80070000) { return ($code -eq 32 -or $code -eq 33) }
    return ($Exception.HResult -eq 11 -or $Exception.Message -match 'being used by another process')
}

# Why a file could not be read or written, as the chat says it (French, no
# .NET words). The save and read errors of this file carry theirs in Data.
function Get-StoreFailureReason($Exception) {
    $ex = Get-StoreException $Exception
    if ($null -ne $ex -and $ex.Data.Contains('NorvaneReason')) { return [string]$ex.Data['NorvaneReason'] }
    if (Test-StoreSharingFailure $ex) { return 'un autre programme garde le fichier ouvert' }
    if ($ex -is [UnauthorizedAccessException]) { return "Windows m'en refuse l'accès" }
    if ($ex -is [IO.DirectoryNotFoundException]) { return 'le dossier des données est introuvable' }
    if ($ex -is [IO.PathTooLongException]) { return 'le chemin du fichier est trop long' }
    if ($ex -is [IO.IOException]) {
        $code = $ex.HResult -band 0xFFFF
        # ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL; ENOSPC on Linux.
        if ((($ex.HResult -band 0xFFFF0000) -eq 0x80070000 -and ($code -eq 39 -or $code -eq 112)) -or $ex.HResult -eq 28 -or
            $ex.Message -match 'space') { return 'le disque est plein' }
        return "Windows n'a pas pu écrire sur le disque"
    }
    return 'une erreur inattendue est survenue'
}

# An error of the stores with its French reason; the .NET one, if any, inside.
function New-StoreError([string]$Reason, $Inner, [switch]$Held) {
    $inner = Get-StoreException $Inner
    if ($null -eq $inner) { $ex = New-Object System.IO.IOException($Reason) }
    else { $ex = New-Object System.IO.IOException($Reason, $inner) }
    $ex.Data['NorvaneReason'] = $Reason
    if ($Held) { $ex.Data['NorvaneHeld'] = $true }
    return $ex
}

# The log's words for a store failure: the .NET message when there is one,
# else the reason without its accents.
function Get-StoreFailureDetail($Exception) {
    $ex = Get-StoreException $Exception
    if ($null -eq $ex) { return '' }
    if ($ex.Data.Contains('NorvaneReason') -and $null -ne $ex.InnerException) { return $ex.InnerException.Message }
    if ($ex.Data.Contains('NorvaneReason')) { return (Remove-Accents ([string]$ex.Data['NorvaneReason'])) }
    return $ex.Message
}

# Windows-1252 as Windows maps it, 0x80-0x9F by hand (Latin-1 below and above):
# the same on the .NET Framework and on .NET, which has no code pages of its own.
function ConvertFrom-Windows1252([byte[]]$Bytes, [int]$Start) {
    $high = @(0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F,
        0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178)
    $chars = New-Object char[] ($Bytes.Length - $Start)
    for ($i = $Start; $i -lt $Bytes.Length; $i++) {
        $b = [int]$Bytes[$i]
        if ($b -ge 0x80 -and $b -le 0x9F) { $b = $high[$b - 0x80] }
        $chars[$i - $Start] = [char]$b
    }
    return (New-Object string (, $chars))
}

# The text of a store's bytes: by its byte-order mark, else strict UTF-8, else
# (an older or hand-edited file) Windows-1252, so that "Zoé" stays "Zoé".
function ConvertFrom-StoreBytes([byte[]]$Bytes) {
    $n = $Bytes.Length
    if ($n -ge 4 -and $Bytes[0] -eq 0xFF -and $Bytes[1] -eq 0xFE -and $Bytes[2] -eq 0 -and $Bytes[3] -eq 0) { return [Text.Encoding]::UTF32.GetString($Bytes, 4, $n - 4) }
    if ($n -ge 2 -and $Bytes[0] -eq 0xFF -and $Bytes[1] -eq 0xFE) { return [Text.Encoding]::Unicode.GetString($Bytes, 2, $n - 2) }
    if ($n -ge 2 -and $Bytes[0] -eq 0xFE -and $Bytes[1] -eq 0xFF) { return [Text.Encoding]::BigEndianUnicode.GetString($Bytes, 2, $n - 2) }
    $start = 0
    if ($n -ge 3 -and $Bytes[0] -eq 0xEF -and $Bytes[1] -eq 0xBB -and $Bytes[2] -eq 0xBF) { $start = 3 }
    $strict = New-Object System.Text.UTF8Encoding($false, $true)
    try {
        return $strict.GetString($Bytes, $start, $n - $start)
    } catch [System.Text.DecoderFallbackException] {
        return (ConvertFrom-Windows1252 $Bytes $start)
    } catch {
        # Windows PowerShell wraps the decoder's exception.
        if ((Get-StoreException $_) -is [System.Text.DecoderFallbackException]) { return (ConvertFrom-Windows1252 $Bytes $start) }
        throw
    }
}

# The file's text, or $null when there is none. Shared for reading, writing and
# deleting, so another app can replace the file meanwhile; while Windows swaps
# the files the name may be missing or refused for an instant: a few retries.
# A file another program keeps open unshared is waited for longer, with a
# growing pause, some three seconds and a half in all; then it is "held", which is no
# damage: the error says so, and nobody may save over it.
function Read-StoreText([string]$Path) {
    $pauses = @(40, 60, 100, 150, 250, 400, 600, 800, 1000)
    $shortTries = 5
    for ($try = 1; ; $try++) {
        if ([IO.Directory]::Exists($Path)) { throw (New-StoreError 'un dossier porte le nom du fichier') }
        if (-not [IO.File]::Exists($Path)) { return $null }
        try {
            $stream = [IO.File]::Open($Path, [IO.FileMode]::Open, [IO.FileAccess]::Read, [IO.FileShare]'ReadWrite, Delete')
            try {
                $buffer = New-Object IO.MemoryStream
                $stream.CopyTo($buffer)
                return (ConvertFrom-StoreBytes $buffer.ToArray())
            } finally {
                $stream.Dispose()
            }
        } catch {
            $ex = Get-StoreException $_
            $sharing = Test-StoreSharingFailure $ex
            if (($sharing -and $try -le $pauses.Length) -or $try -lt $shortTries) {
                Start-Sleep -Milliseconds $pauses[[Math]::Min($try, $pauses.Length) - 1]
                continue
            }
            if ($ex -is [IO.FileNotFoundException]) { return $null }
            throw (New-StoreError (Get-StoreFailureReason $ex) $ex -Held)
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
    # Not read again: its content is unknown, and waiting once was enough.
    if (Test-StoreHeld $Path) { return $record }
    try {
        $obj = Read-StoreObject -Path $Path -Decode $Decode -Secret:$Secret
    } catch {
        $failure = Get-StoreException $_
        Write-NorvaneLog ($LogPrefix + (Get-StoreFailureDetail $failure))
        if ($failure.Data.Contains('NorvaneHeld')) {
            Set-StoreState $Path 'held'
            $labels = Get-StoreLabels $Path
            Send-StoreNotice ('held:' + $Path) ("Je n'arrive pas à ouvrir " + $labels.File + ' (' + [IO.Path]::GetFileName($Path) + ') : ' +
                (Get-StoreFailureReason $failure) + ". Je n'y touche pas, pour ne rien perdre : ce que tu changes ne sera pas enregistré avant le prochain démarrage de Norvane.")
        } elseif ([IO.File]::Exists($Path)) {
            Set-StoreState $Path 'damaged'
        }
        return (& $New)
    }
    if ($null -eq $obj) {
        # Content that no decoding took (another user's protected file, garbage) is kept aside before a save too.
        if ([IO.File]::Exists($Path) -and (New-Object IO.FileInfo $Path).Length -gt 0) { Set-StoreState $Path 'damaged' }
        return $record
    }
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
        Set-StoreState $Path 'damaged'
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

# What this run knows of a store file: 'held' (it could not be opened, so its
# content is unknown and nothing is saved over it), 'damaged' (read with
# losses, so it is kept aside before the first save over it), or nothing.
# On a background thread (the organizer's journal) the state is that thread's own, and
# starts empty.
function Get-StoreState([string]$Path) {
    if (-not $Path -or $null -eq $script:StoreStates) { return $null }
    return $script:StoreStates[[IO.Path]::GetFullPath($Path)]
}

function Set-StoreState([string]$Path, [string]$State) {
    if ($null -eq $script:StoreStates) { $script:StoreStates = @{} }
    $key = [IO.Path]::GetFullPath($Path)
    # Held stays held for the whole run.
    if ($script:StoreStates[$key] -eq 'held') { return }
    if ($State) { $script:StoreStates[$key] = $State } else { $script:StoreStates.Remove($key) }
}

# The file is gone (erased by the user): nothing of it is left to keep.
function Clear-StoreState([string]$Path) { if ($null -ne $script:StoreStates) { [void]$script:StoreStates.Remove([IO.Path]::GetFullPath($Path)) } }

function Test-StoreHeld([string]$Path) { return ((Get-StoreState $Path) -eq 'held') }

# How the chat names a store: what a save keeps, and its file.
function Get-StoreLabels([string]$Path) {
    switch ([IO.Path]::GetFileName($Path).ToLowerInvariant()) {
        'memoire.json' { return @{ What = 'ta mémoire'; File = 'le fichier de ta mémoire' } }
        'parametres.json' { return @{ What = 'tes paramètres'; File = 'le fichier de tes paramètres' } }
        'comptes-google.json' { return @{ What = 'tes comptes Google'; File = 'le fichier de tes comptes Google' } }
        'ia-config.json' { return @{ What = 'tes réglages IA'; File = 'le fichier de tes réglages IA' } }
        'journal.json' { return @{ What = 'le journal du rangement'; File = 'le journal du rangement' } }
    }
    return @{ What = 'ce fichier'; File = 'le fichier ' + [IO.Path]::GetFileName($Path) }
}

# Says a store's news in the chat; a $Key is said once a run. Stores are read
# before the chat exists (the login, the theme): those wait for Show-StoreNotices.
function Send-StoreNotice([string]$Key, [string]$Text) {
    if ($Key) {
        if ($null -eq $script:StoreNoticesSaid) { $script:StoreNoticesSaid = @{} }
        if ($script:StoreNoticesSaid.ContainsKey($Key)) { return }
        $script:StoreNoticesSaid[$Key] = $true
    }
    try {
        $null = Say $Text
        return
    } catch { }
    # Kept for the chat; a background thread has none to keep it for.
    if ($null -ne $script:StoreNotices) { $script:StoreNotices.Add($Text) }
}

# Says what waited for the chat.
function Show-StoreNotices {
    $waiting = @($script:StoreNotices)
    $script:StoreNotices.Clear()
    foreach ($text in $waiting) { Invoke-BestEffort 'annonce des fichiers' { $null = Say $text } }
}

# A save asked for in the chat: a failure ends in one French reply and one log
# line, never in an error out of the request. True when it was saved.
function Invoke-StoreSave([string]$What, [scriptblock]$Save) {
    try {
        $null = & $Save
        return $true
    } catch {
        Write-NorvaneLog ('Enregistrement refuse (' + (Remove-Accents $What) + ') : ' + (Get-StoreFailureDetail $_))
        $null = Say ("Je n'ai pas pu enregistrer " + $What + ' : ' + (Get-StoreFailureReason $_) + '.')
        return $false
    }
}

# Refuses, with its French reason, a save that could only fail or lose data.
function Assert-StoreWritable([string]$Path) {
    # No state known of any file, the usual case: nothing is held.
    if ($script:StoreStates.Count -gt 0 -and (Test-StoreHeld $Path)) {
        throw (New-StoreError "je n'ai pas pu ouvrir le fichier tout à l'heure, alors je n'y écris rien avant le prochain démarrage de Norvane")
    }
    if ([IO.Directory]::Exists($Path)) {
        throw (New-StoreError ('un dossier porte le nom du fichier ' + [IO.Path]::GetFileName($Path)))
    }
    if ([IO.File]::Exists($Path) -and ([IO.File]::GetAttributes($Path) -band [IO.FileAttributes]::ReadOnly)) {
        throw (New-StoreError ('le fichier ' + [IO.Path]::GetFileName($Path) + ' est en lecture seule'))
    }
}

# Before the first save over a file read with losses: a copy of it beside it,
# "<name>.abime-<date>", the three latest kept; told once in the chat. A $Secret
# store's copy is protected whatever the file held, as a damaged file may still
# show its tokens in the clear.
function Save-DamagedStoreCopy([string]$Path, [switch]$Secret) {
    if ((Get-StoreState $Path) -ne 'damaged') { return }
    if (-not [IO.File]::Exists($Path)) { Set-StoreState $Path $null; return }
    $stamp = (Get-Date).ToString('yyyy-MM-dd-HHmmss', [Globalization.CultureInfo]::InvariantCulture)
    $aside = $Path + '.abime-' + $stamp
    for ($n = 2; [IO.File]::Exists($aside) -or [IO.Directory]::Exists($aside); $n++) { $aside = $Path + '.abime-' + $stamp + '-' + $n }
    try {
        if ($Secret) {
            $protected = Protect-StoreText (ConvertFrom-StoreBytes ([IO.File]::ReadAllBytes($Path)))
            if (-not $protected) { throw (New-StoreError 'Windows a refusé de protéger la copie') }
            [IO.File]::WriteAllText($aside, $protected, (New-Object System.Text.UTF8Encoding($true)))
        } else {
            [IO.File]::Copy($Path, $aside)
        }
    } catch {
        throw (New-StoreError ("je n'ai pas pu mettre de côté une copie du fichier abîmé, alors je ne l'écrase pas") $_)
    }
    Set-StoreState $Path $null
    Write-NorvaneLog ('Fichier abime mis de cote : ' + $aside)
    Invoke-BestEffort 'anciennes copies abimees' { Remove-OldDamagedCopies $Path 3 }
    $labels = Get-StoreLabels $Path
    $file = $labels.File.Substring(0, 1).ToUpperInvariant() + $labels.File.Substring(1)
    Send-StoreNotice ('damaged:' + $Path) ($file + " était abîmé : avant de l'écrire à nouveau, j'en ai gardé une copie ici : " + $aside)
}

# Keeps the $Keep latest copies set aside for one store; the dates in their names sort in time.
function Remove-OldDamagedCopies([string]$Path, [int]$Keep) {
    $dir = [IO.Path]::GetDirectoryName($Path)
    $prefix = [IO.Path]::GetFileName($Path) + '.abime-'
    $copies = New-Object System.Collections.Generic.List[string]
    foreach ($file in [IO.Directory]::GetFiles($dir)) {
        if ([IO.Path]::GetFileName($file).StartsWith($prefix, [StringComparison]::OrdinalIgnoreCase)) { $copies.Add($file) }
    }
    $copies.Sort([StringComparer]::OrdinalIgnoreCase)
    for ($i = 0; $i -lt $copies.Count - $Keep; $i++) { [IO.File]::Delete($copies[$i]) }
}

# Writes a store file: $Fill writes the content into a temporary file of the same
# folder, which is flushed to the disk and then put in the store's place in one
# step. Until then the old file stays whole; a failure is raised.
function Write-StoreFile([string]$Path, [scriptblock]$Fill, [switch]$Secret) {
    Assert-StoreWritable $Path
    if ($script:StoreStates.Count -gt 0) { Save-DamagedStoreCopy $Path -Secret:$Secret }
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
        throw (New-StoreError (Get-StoreFailureReason $failure) $failure)
    }
    Invoke-BestEffort 'restes de sauvegarde' { Remove-StoreLeftovers $Path }
}

# Writes a store's whole text, UTF-8 with a byte-order mark.
function Write-StoreText([string]$Path, [string]$Text, [switch]$Secret) {
    Write-StoreFile $Path -Secret:$Secret {
        param($stream)
        $encoding = [System.Text.UTF8Encoding]::new($true)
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
