# Shared set-up of the Google tests; dot-source it in BeforeAll. Loads the app,
# gives each test file its own temporary data folder, script folder and log,
# and stands in for functions of other parts of the app that may not exist yet.

$testsApp = Split-Path -Parent $PSScriptRoot
. (Join-Path $testsApp 'Load-App.ps1') 2>$null
if (-not (Get-Command Start-GoogleLogin -ErrorAction SilentlyContinue)) {
    # Load-App looks for the app folder one level too shallow; load it here until that is fixed.
    $appRoot = Join-Path (Split-Path -Parent (Split-Path -Parent $testsApp)) 'app'
    foreach ($name in Get-Content -LiteralPath (Join-Path $appRoot 'order.txt')) {
        if ($name -and $name -ne 'startup.ps1') { . (Join-Path $appRoot $name) }
    }
}

$script:GoogleTestRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-google-' + [guid]::NewGuid().ToString('N'))
$script:JournalDir = Join-Path $script:GoogleTestRoot 'Ostrelle'
$script:GoogleScriptDir = Join-Path $script:GoogleTestRoot 'work'
$script:NorvaneLog = Join-Path $script:GoogleTestRoot 'Norvane-log.txt'
[void][IO.Directory]::CreateDirectory($script:JournalDir)
[void][IO.Directory]::CreateDirectory($script:GoogleScriptDir)

if (-not (Get-Command Write-NorvaneLog -CommandType Function -ErrorAction SilentlyContinue)) {
    function Write-NorvaneLog {
        param([string]$Message)
        $line = '[' + (Get-Date).ToString('yyyy-MM-dd HH:mm:ss') + '] ' + $Message + "`r`n"
        [IO.File]::AppendAllText($script:NorvaneLog, $line, (New-Object System.Text.UTF8Encoding($true)))
    }
}

# Reversible and never plain JSON, like the real protected text: hexadecimal of scrambled UTF-16 bytes.
if (-not (Get-Command Protect-AIKey -CommandType Function -ErrorAction SilentlyContinue)) {
    function Protect-AIKey {
        param([string]$Plain)
        if (-not $Plain) { return '' }
        $sb = New-Object System.Text.StringBuilder
        foreach ($b in [Text.Encoding]::Unicode.GetBytes($Plain)) { [void]$sb.Append(($b -bxor 0x5A).ToString('x2')) }
        return $sb.ToString()
    }
}
if (-not (Get-Command Unprotect-AIKey -CommandType Function -ErrorAction SilentlyContinue)) {
    function Unprotect-AIKey {
        param([string]$Text)
        if (-not $Text -or $Text -notmatch '^(?:[0-9a-f]{2})+$' -or ($Text.Length % 4) -ne 0) { return '' }
        $bytes = New-Object byte[] ($Text.Length / 2)
        for ($i = 0; $i -lt $bytes.Length; $i++) { $bytes[$i] = [Convert]::ToByte($Text.Substring(2 * $i, 2), 16) -bxor 0x5A }
        return [Text.Encoding]::Unicode.GetString($bytes)
    }
}

function Get-GoogleTestLog {
    if (Test-Path -LiteralPath $script:NorvaneLog) { return [IO.File]::ReadAllText($script:NorvaneLog) }
    return ''
}

function Clear-GoogleTestLog {
    if (Test-Path -LiteralPath $script:NorvaneLog) { Remove-Item -LiteralPath $script:NorvaneLog -Force }
}

function Remove-GoogleTestRoot {
    if ($script:GoogleTestRoot -and (Test-Path -LiteralPath $script:GoogleTestRoot)) {
        Remove-Item -LiteralPath $script:GoogleTestRoot -Recurse -Force -ErrorAction SilentlyContinue
    }
}
