# Scores the requests written by independent writers (tests/corpus/<set>/*.txt, one file
# per writer) through the real interpreter, every action a recorder: the share
# understood per writer and per category, and the dangerous reactions. The failures
# themselves are shown only for the development set: a held-out set is measured, never
# read.
param([string]$Set = 'dev', [switch]$Failures, [string]$Folder)

$ErrorActionPreference = 'Stop'
$repo = Split-Path -Parent $PSScriptRoot
if (-not $Folder) { $Folder = Join-Path $repo "tests/corpus/$Set" }
if ($Failures -and $Set -ne 'dev') { throw 'Les echecs ne se lisent que sur le jeu de developpement.' }

. (Join-Path $repo 'tests/app/fixtures/commands/Standins.ps1')
${function:Try-AgentCommand} = $script:RealTryAgentCommand
$script:Root = New-TestHome
. (Join-Path $repo 'tests/app/fixtures/commands/CorpusHarness.ps1')
. (Join-Path $repo 'tests/app/fixtures/commands/CorpusScoring.ps1')

$rows = @(Get-ChildItem -LiteralPath $Folder -Filter '*.txt' | Sort-Object Name | ForEach-Object { Read-CorpusFile $_.FullName })
$results = foreach ($row in $rows) {
    Reset-Standins
    $script:ChoiceAsked = $false
    try { Run-Command $row.Req; $got = Get-CorpusSteps } catch { $got = 'erreur: ' + $_.Exception.Message }
    [pscustomobject]@{
        Writer = $row.Writer; Category = $row.Category; Req = $row.Req; Expect = $row.Expect; Got = $got
        Ok = (Test-CorpusMatch $row.Expect $got); Danger = (Get-CorpusDanger $row.Expect $got)
    }
}
Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue

function Write-Share {
    param([string]$Title, $Groups)
    Write-Output ''
    Write-Output ('{0,-22} {1,6} {2,8} {3,10}' -f $Title, 'n', 'compris', 'dangereux')
    foreach ($g in $Groups) {
        $ok = @($g.Group | Where-Object { $_.Ok }).Count
        $danger = @($g.Group | Where-Object { $_.Danger }).Count
        Write-Output ('{0,-22} {1,6} {2,7:0.0}% {3,10}' -f $g.Name, $g.Count, (100.0 * $ok / $g.Count), $danger)
    }
}
$all = @($results)
$okAll = @($all | Where-Object { $_.Ok }).Count
$dangerAll = @($all | Where-Object { $_.Danger }).Count
Write-Output ("Jeu {0} : {1} demandes, {2:0.0}% comprises, {3} dangereuses" -f (Split-Path -Leaf $Folder), $all.Count, (100.0 * $okAll / [Math]::Max(1, $all.Count)), $dangerAll)
Write-Share 'redacteur' @($all | Group-Object Writer | Sort-Object Name)
Write-Share 'categorie' @($all | Group-Object Category | Sort-Object Name)
if ($Failures) {
    Write-Output ''
    foreach ($r in @($all | Where-Object { -not $_.Ok -or $_.Danger } | Sort-Object Category)) {
        $mark = ' '
        if ($r.Danger) { $mark = '!' }
        Write-Output ("$mark [{0}/{1}] {2}`n      attendu : {3}`n      obtenu  : {4}{5}" -f $r.Writer, $r.Category, $r.Req, $r.Expect, $r.Got, $(if ($r.Danger) { "`n      DANGER : " + $r.Danger } else { '' }))
    }
}
