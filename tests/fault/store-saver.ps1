# Saves one store again and again through the app's own writer, alternating two
# records, A and B, each of about $Size characters; writes $Ready once both are
# on disk. Started by the store write tests, which kill it or run two at once.
param([string]$Store, [string]$DataDir, [string]$Ready, [int]$Size = 400000, [int]$Count = 0, [string]$Tag = '')

. "$PSScriptRoot/../app/Load-App.ps1"
function Write-NorvaneLog { param($Message) [Console]::Error.WriteLine([string]$Message) }
$script:DataFolder = $DataDir
$script:Journal = Join-Path $DataDir 'journal.json'
$script:Downloads = Join-Path $DataDir 'Downloads'

. "$PSScriptRoot/StoreRecords.ps1"

$saves = 0
while ($Count -eq 0 -or $saves -lt $Count) {
    foreach ($marker in 'A', 'B') {
        Save-TestStoreRecord $Store ($Tag + $marker) $Size
        $saves++
    }
    if ($Ready -and -not [IO.File]::Exists($Ready)) { [IO.File]::WriteAllText($Ready, 'ok') }
}
