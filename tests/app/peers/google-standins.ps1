# Shared set-up of the Google tests; dot-source it in BeforeAll after the app
# (Load-App.ps1). Gives each test file its own temporary data folder, script
# folder and log.

$script:GoogleTestRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-google-' + [guid]::NewGuid().ToString('N'))
$script:JournalDir = Join-Path $script:GoogleTestRoot 'Ostrelle'
$script:GoogleScriptDir = Join-Path $script:GoogleTestRoot 'work'
$script:NorvaneLog = Join-Path $script:GoogleTestRoot 'Norvane-log.txt'
[void][IO.Directory]::CreateDirectory($script:JournalDir)
[void][IO.Directory]::CreateDirectory($script:GoogleScriptDir)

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
