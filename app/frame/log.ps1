# The shared log: its path and the writer every part of the app logs through.

# A folder named by an environment variable; when the variable is missing the
# matching .NET lookup stands in, so nothing here fails at load time.
function Get-EnvFolder {
    param([string]$Name, [string]$Special)
    $value = [Environment]::GetEnvironmentVariable($Name)
    if ($value) { return $value }
    if ($Special) {
        # Runs as the script loads, before anything could log: the temp folder stands in.
        try { return [Environment]::GetFolderPath($Special) } catch { }
    }
    return [IO.Path]::GetTempPath()
}

# The launcher log given by the launcher, else the log of the work folder.
function Get-NorvaneLogPath {
    $fromLauncher = [Environment]::GetEnvironmentVariable('NORVANE_LOG')
    if ($fromLauncher) { return $fromLauncher }
    $appData = Get-EnvFolder 'APPDATA' 'ApplicationData'
    return [IO.Path]::Combine([IO.Path]::Combine($appData, 'Norvane'), 'Norvane-log.txt')
}

# Opens the log for appending. On the .NET Framework the append-only right
# makes every write land at the end of the file even while the launcher
# writes to it too.
function Open-NorvaneLogStream {
    param([string]$Path)
    $ctor = $null
    try {
        $ctor = [IO.FileStream].GetConstructor([type[]]@([string], [IO.FileMode],
                [Security.AccessControl.FileSystemRights], [IO.FileShare], [int], [IO.FileOptions]))
    } catch { $ctor = $null }
    if ($ctor) {
        return $ctor.Invoke(@($Path, [IO.FileMode]::Append,
                [Security.AccessControl.FileSystemRights]::AppendData,
                [IO.FileShare]'ReadWrite, Delete', 4096, [IO.FileOptions]::None))
    }
    return New-Object IO.FileStream($Path, [IO.FileMode]::Append, [IO.FileAccess]::Write,
        [IO.FileShare]'ReadWrite, Delete')
}

function Write-NorvaneLog {
    param($Message)
    try {
        $path = $script:NorvaneLog
        if (-not $path) { return }
        $dir = [IO.Path]::GetDirectoryName($path)
        if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
        $line = '[' + (Get-Date).ToString('yyyy-MM-dd HH:mm:ss', [Globalization.CultureInfo]::InvariantCulture) + '] ' + [string]$Message + "`r`n"
        $encoding = New-Object System.Text.UTF8Encoding($true)
        $stream = Open-NorvaneLogStream $path
        try {
            $body = $encoding.GetBytes($line)
            # Only a file created here gets the byte-order mark; one write per line.
            if ($stream.Position -eq 0) {
                $mark = $encoding.GetPreamble()
                $bytes = New-Object byte[] ($mark.Length + $body.Length)
                [Array]::Copy($mark, 0, $bytes, 0, $mark.Length)
                [Array]::Copy($body, 0, $bytes, $mark.Length, $body.Length)
            } else {
                $bytes = $body
            }
            $stream.Write($bytes, 0, $bytes.Length)
        } finally {
            $stream.Dispose()
        }
    } catch {
        # The writer itself: a log that cannot be written has nowhere to report to.
    }
}

# Runs a step whose failure must not stop its caller, and logs that failure in
# one line named after the step, so that nothing fails unseen. The step runs in
# a scope of its own: it acts, its output is passed on, its variables stay inside.
function Invoke-BestEffort {
    param([string]$Step, [scriptblock]$Action)
    try {
        & $Action
    } catch {
        Write-NorvaneLog ('Echec sans gravite (' + $Step + ') : ' + $_.Exception.Message)
    }
}

# Runs a purely cosmetic interface step (an animation, a focus, a scroll, a layout
# pass) whose failure changes nothing the user relies on: it is dropped without a
# log line, since such steps fail routinely while a window opens or closes.
function Invoke-Cosmetic {
    param([scriptblock]$Action)
    try {
        & $Action
    } catch {
        # Cosmetic by definition: nothing worth a log line.
    }
}
