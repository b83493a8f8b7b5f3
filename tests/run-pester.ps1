# Runs every Pester test of the app script and exits with the number of failures.
$root = Split-Path -Parent $PSScriptRoot
Import-Module (Join-Path $root '.deps/nuget/pester/5.7.1/tools/Pester.psd1') -Force
$config = New-PesterConfiguration
$config.Run.Path = Join-Path $root 'tests'
$config.Run.PassThru = $true
$config.Output.Verbosity = 'Normal'
$result = Invoke-Pester -Configuration $config
exit ($result.FailedCount + $result.FailedBlocksCount + $result.FailedContainersCount)
