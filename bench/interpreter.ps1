# Time per request through the real Run-Command and agent rules, over a fixed
# mix of requests. The chat, the system layer, the AI call and the windows are
# the recording stand-ins of the tests, so nothing reaches the PC or the
# network; files are only written in a temporary home.
# Writes one JSON record to -Out.
param(
    [Parameter(Mandatory)][string]$Out,
    [int]$Count = 1000,
    [int]$Warmup = 100
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
. (Join-Path $root 'tests/app/fixtures/commands/Standins.ps1')

# The stand-ins replace the agent for the interpreter's own tests; here it is
# part of the road of every request, so the real one comes back.
function Get-AppFunctionText {
    param([string]$File, [string]$Name)
    $ast = [System.Management.Automation.Language.Parser]::ParseFile((Join-Path $root "app/$File"), [ref]$null, [ref]$null)
    $def = $ast.Find({ param($a) $a -is [System.Management.Automation.Language.FunctionDefinitionAst] -and $a.Name -eq $Name }, $true)
    return $def.Extent.Text
}
. ([scriptblock]::Create((Get-AppFunctionText 'commands/agent.ps1' 'Try-AgentCommand')))
. ([scriptblock]::Create((Get-AppFunctionText 'settings/memory.ps1' 'Record-AgentAction')))
function Show-Settings { Add-Event 'Show-Settings' }

$home_ = New-TestHome
$env:TEMP = Join-Path $home_ 'Temp'
[void][IO.Directory]::CreateDirectory($env:TEMP)
$env:NORVANE_EXE = $null
$env:NORVANE_INSTALLED = '0'
Reset-AppState
$GiB = [decimal]1073741824
$script:FakeDrive = [pscustomobject]@{ Free = 120 * $GiB; Used = 380 * $GiB }
$script:FakeCim = @{
    'root/cimv2/Win32_ComputerSystem'  = [pscustomobject]@{ Name = 'PC-SALON'; TotalPhysicalMemory = 16 * $GiB }
    'root/cimv2/Win32_OperatingSystem' = [pscustomobject]@{ Caption = 'Microsoft Windows 11 Famille' }
    'root/cimv2/Win32_Processor'       = [pscustomobject]@{ Name = 'Processeur 8 coeurs' }
    'root/WMI/WmiMonitorBrightness'    = [pscustomobject]@{ CurrentBrightness = 60 }
}
$script:FakeProcesses = @([pscustomobject]@{ ProcessName = 'chrome'; Id = 4242 }, [pscustomobject]@{ ProcessName = 'discord'; Id = 4343 })

# Fixed mix: 50 requests, every family of rules, actions with their
# confirmations (answered yes), conversation, calculations, the agent, the AI
# path (AI = the recorded stand-in answers) and requests nobody understands.
$mix = @(
    @{ T = 'range mes téléchargements' }, @{ T = 'annule le rangement' }, @{ T = 'range mon bureau' },
    @{ T = 'éteins le pc' }, @{ T = 'redémarre' }, @{ T = 'mets en veille' }, @{ T = 'verrouille le pc' },
    @{ T = "fais une capture d'écran" }, @{ T = 'vide la corbeille' }, @{ T = 'nettoie les fichiers temporaires' },
    @{ T = 'monte le volume' }, @{ T = 'baisse le volume' }, @{ T = 'coupe le son' },
    @{ T = 'monte la luminosité' }, @{ T = 'info pc' }, @{ T = 'recherche recette de crêpes sur google' },
    @{ T = 'minuteur 10 minutes' }, @{ T = 'ferme chrome' }, @{ T = 'va sur netflix' }, @{ T = 'ouvre youtube' },
    @{ T = 'ouvre la calculatrice' }, @{ T = 'ouvre mes documents' }, @{ T = 'ouvre truc' },
    @{ T = 'quelle heure est-il' }, @{ T = 'on est quel jour' }, @{ T = 'bonjour' }, @{ T = 'ça va ?' },
    @{ T = 'qui es-tu' }, @{ T = 'merci beaucoup' }, @{ T = 'raconte une blague' },
    @{ T = 'combien font 45 x 12' }, @{ T = '12,5 + 1' }, @{ T = 'calcule (3+4)*2' },
    @{ T = 'météo à Lyon' }, @{ T = 'oui' }, @{ T = 'mon pc rame' }, @{ T = 'connexion google' },
    @{ T = 'je suis fatigué' }, @{ T = 'tu es génial' }, @{ T = 'pourquoi le ciel est bleu' },
    @{ T = "je m'appelle Léa" }, @{ T = 'souviens-toi que le dentiste est jeudi' }, @{ T = 'que sais-tu de moi' },
    @{ T = 'donne-moi une idée' }, @{ T = 'mode jeu' }, @{ T = 'range et nettoie' },
    @{ T = 'comment faire une tarte aux pommes'; AI = $true }, @{ T = "demande à l'IA qui est Victor Hugo"; AI = $true },
    @{ T = 'blablabla xyz' }, @{ T = 'oublie tout' }
)

function Invoke-One {
    param($Entry)
    $script:AIOn = [bool]$Entry.AI
    $watch = [Diagnostics.Stopwatch]::StartNew()
    Run-Command $Entry.T
    $watch.Stop()
    # The recordings are counted and cleared outside the timed part, so every
    # request starts from the same small lists.
    foreach ($e in $script:Events) {
        if ($e -like 'Confirm: *') { $script:ConfirmCount++ }
        elseif ($e -like 'Say: *') { $script:SayCount++ }
    }
    $script:Events.Clear()
    $script:ChatPanelStandin.Children.Clear()
    return $watch.Elapsed.TotalMilliseconds
}

$escaped = 0
for ($i = 0; $i -lt $Warmup; $i++) { $null = Invoke-One $mix[$i % $mix.Count] }
$times = New-Object 'System.Collections.Generic.List[double]'
$script:ConfirmCount = 0
$script:SayCount = 0
$wall = [Diagnostics.Stopwatch]::StartNew()
for ($i = 0; $i -lt $Count; $i++) {
    try {
        $times.Add((Invoke-One $mix[$i % $mix.Count]))
    } catch {
        $escaped++
    }
}
$wall.Stop()

$sorted = @($times | Sort-Object)
function Get-Quantile { param([double[]]$Values, [double]$Q) $Values[[Math]::Min($Values.Count - 1, [int][Math]::Floor($Q * $Values.Count))] }
$median = if ($sorted.Count % 2) { $sorted[($sorted.Count - 1) / 2] } else { ($sorted[$sorted.Count / 2 - 1] + $sorted[$sorted.Count / 2]) / 2 }
$record = [ordered]@{
    requests = $Count
    distinct = $mix.Count
    escaped  = $escaped
    bubbles  = $script:SayCount
    confirms = $script:ConfirmCount
    medianMs = $median
    p90Ms    = Get-Quantile $sorted 0.9
    maxMs    = $sorted[$sorted.Count - 1]
    totalMs  = $wall.Elapsed.TotalMilliseconds
}
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
Remove-Item -LiteralPath $home_ -Recurse -Force -ErrorAction SilentlyContinue
