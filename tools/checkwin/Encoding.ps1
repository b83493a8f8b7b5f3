using namespace System.Management.Automation.Language
# Encoding: what 5.1 reads a file as (ANSI unless it starts with a byte-order mark).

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
