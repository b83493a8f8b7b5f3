# Time per request through the real Run-Command and agent rules, over a fixed
# mix of requests, per kind, in the steady state of an app in use; also the first
# request of all after the start-up's warm-up, the first of each kind and each request's first run. The chat, the system layer, the AI call and the windows are
# the recording stand-ins of the tests, so nothing reaches the PC or the
# network; files are only written in a temporary home.
# Writes one JSON record to -Out.
param(
    [Parameter(Mandatory)][string]$Out,
    [int]$Count = 1000,
    # Passes over the whole mix before the timed part: PowerShell compiles a script
    # block after its 16th run, so 20 passes give the steady state of an app in use.
    [int]$Warmup = 20
)
$ErrorActionPreference = 'Stop'
$root = Split-Path -Parent $PSScriptRoot
. (Join-Path $root 'tests/app/fixtures/commands/Standins.ps1')

# The stand-ins replace the agent for the interpreter's own tests; here it is
# part of the road of every request, so the real one comes back.
${function:Try-AgentCommand} = $script:RealTryAgentCommand
${function:Record-AgentAction} = $script:RealRecordAgentAction
function Show-Settings { Add-Event 'Show-Settings' }

# The chat and the keys, recorded as cheaply as can be: what is timed is the app's
# own work, not the recorders' (in the app a bubble is a WPF element).
$script:BubbleStandin = [pscustomobject]@{ Text = ''; Parent = $null }
function Say { param($msg) $script:Events.Add('Say: ' + $msg); return $script:BubbleStandin }
function SayUser { param($msg) $script:Events.Add('SayUser: ' + $msg); return $script:BubbleStandin }
function Show-ActionAnimation { param($Kind, $Title) }
function Send-PlatformKeys { param($Keys) $script:Events.Add('Keys') }

# The reset puts the folders back to the profile's: the temporary home comes after it.
Reset-AppState
$home_ = New-TestHome
$env:TEMP = Join-Path $home_ 'Temp'
[void][IO.Directory]::CreateDirectory($env:TEMP)
$env:NORVANE_EXE = $null
$env:NORVANE_INSTALLED = '0'
$GiB = [decimal]1073741824
$script:FakeDrive = [pscustomobject]@{ Free = 120 * $GiB; Used = 380 * $GiB }
$script:FakeCim = @{
    'root/cimv2/Win32_ComputerSystem'  = [pscustomobject]@{ Name = 'PC-SALON'; TotalPhysicalMemory = 16 * $GiB }
    'root/cimv2/Win32_OperatingSystem' = [pscustomobject]@{ Caption = 'Microsoft Windows 11 Famille' }
    'root/cimv2/Win32_Processor'       = [pscustomobject]@{ Name = 'Processeur 8 coeurs' }
    'root/WMI/WmiMonitorBrightness'    = [pscustomobject]@{ CurrentBrightness = 60 }
}
$script:FakeProcesses = @([pscustomobject]@{ ProcessName = 'chrome'; Id = 4242 }, [pscustomobject]@{ ProcessName = 'discord'; Id = 4343 })

# Fixed mix, each request with its kind: PC actions with their confirmations
# (answered yes), opening, conversation, calculations, the agent, the AI path
# (AI = the recorded stand-in answers), requests nobody understands, and the
# requests that write or delete files (sorts, cleaning, notes, folders, the
# memory and habits), kept apart from the 99th percentile: their time is the disk's.
$mix = @(
    @{ K = 'fichier'; T = 'range mes téléchargements' }, @{ K = 'fichier'; T = 'annule le rangement' }, @{ K = 'fichier'; T = 'range mon bureau' },
    @{ K = 'action'; T = 'éteins le pc' }, @{ K = 'action'; T = 'redémarre' }, @{ K = 'action'; T = 'mets en veille' }, @{ K = 'action'; T = 'verrouille le pc' },
    @{ K = 'fichier'; T = "fais une capture d'écran" }, @{ K = 'action'; T = 'vide la corbeille' }, @{ K = 'fichier'; T = 'nettoie les fichiers temporaires' },
    @{ K = 'action'; T = 'monte le volume' }, @{ K = 'action'; T = 'baisse le volume, il est trop fort' }, @{ K = 'action'; T = 'coupe le son' },
    @{ K = 'action'; T = 'augmente la luminosité stp' }, @{ K = 'action'; T = 'info pc' }, @{ K = 'action'; T = 'recherche recette de crêpes sur google' },
    @{ K = 'action'; T = 'minuteur 10 minutes' }, @{ K = 'action'; T = 'minuteur de 2 minutes 30' }, @{ K = 'action'; T = "rappelle-moi d'appeler maman à 18h30" },
    @{ K = 'action'; T = 'annule le minuteur' }, @{ K = 'action'; T = 'éteins le pc dans 30 minutes' }, @{ K = 'action'; T = "annule l'extinction" },
    @{ K = 'action'; T = 'fermer chrome stp' }, @{ K = 'action'; T = 'ouvre youtube et éteins le pc' }, @{ K = 'action'; T = 'redemare le pc' },
    @{ K = 'ouvrir'; T = 'va sur netflix' }, @{ K = 'ouvrir'; T = 'ouvre youtube' }, @{ K = 'ouvrir'; T = 'ouvre la calculatrice' },
    @{ K = 'ouvrir'; T = 'ouvre mes documents' }, @{ K = 'ouvrir'; T = 'ouvre truc' }, @{ K = 'ouvrir'; T = 'ouvr youtube' },
    @{ K = 'conversation'; T = 'quelle heure est-il' }, @{ K = 'conversation'; T = 'on est quel jour' }, @{ K = 'conversation'; T = 'bonjour' },
    @{ K = 'conversation'; T = 'ça va ?' }, @{ K = 'conversation'; T = 'qui es-tu' }, @{ K = 'conversation'; T = 'merci beaucoup' },
    @{ K = 'conversation'; T = 'raconte une blague' }, @{ K = 'conversation'; T = 'météo à Lyon' }, @{ K = 'conversation'; T = 'oui' },
    @{ K = 'conversation'; T = 'mon pc rame' }, @{ K = 'conversation'; T = 'connexion google' }, @{ K = 'conversation'; T = 'je suis fatigué' },
    @{ K = 'conversation'; T = 'tu es génial' },
    @{ K = 'calcul'; T = 'combien font 45 x 12' }, @{ K = 'calcul'; T = '12,5 + 1' }, @{ K = 'calcul'; T = 'calcule (3+4)*2' },
    @{ K = 'calcul'; T = 'combien fait 3 fois 4' },
    @{ K = 'agent'; T = 'que sais-tu de moi' }, @{ K = 'agent'; T = 'donne-moi une idée' }, @{ K = 'fichier'; T = 'mode jeu' },
    @{ K = 'agent'; T = 'paramètres' }, @{ K = 'agent'; T = 'installe-toi' },
    @{ K = 'fichier'; T = 'range et nettoie' }, @{ K = 'fichier'; T = 'oublie tout' },
    @{ K = 'ia'; T = 'comment faire une tarte aux pommes'; AI = $true }, @{ K = 'ia'; T = "demande à l'IA qui est Victor Hugo"; AI = $true },
    @{ K = 'incompris'; T = 'pourquoi le ciel est bleu' }, @{ K = 'incompris'; T = 'blablabla xyz' }, @{ K = 'incompris'; T = 'je suis heureux' },
    @{ K = 'incompris'; T = 'cherche comment éteindre le pc' },
    @{ K = 'fichier'; T = "je m'appelle Léa" }, @{ K = 'fichier'; T = 'souviens-toi que le dentiste est jeudi' },
    @{ K = 'fichier'; T = 'note que le plombier passe lundi' }, @{ K = 'fichier'; T = 'crée un dossier Vacances' }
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
# The tables are built behind the login screen, as the start-up does, before the user
# can type; then the very first request, and each kind of request once, as a user
# meets it for the first time.
$tablesWatch = [Diagnostics.Stopwatch]::StartNew()
Initialize-CommandTables
$tablesMs = $tablesWatch.Elapsed.TotalMilliseconds
$firstMs = Invoke-One @{ T = 'bonjour' }
$firstByKind = [ordered]@{}
$cold = @(@(foreach ($entry in $mix) {
            $ms = Invoke-One $entry
            if (-not $firstByKind.Contains($entry.K)) { $firstByKind[$entry.K] = $ms }
            $ms
        }) | Sort-Object)
for ($p = 1; $p -lt $Warmup; $p++) { foreach ($entry in $mix) { $null = Invoke-One $entry } }
$times = New-Object 'System.Collections.Generic.List[double]'
$byKind = [ordered]@{}
foreach ($entry in $mix) { if (-not $byKind.Contains($entry.K)) { $byKind[$entry.K] = New-Object 'System.Collections.Generic.List[double]' } }
$script:ConfirmCount = 0
$script:SayCount = 0
# Each timed request with its text, for the slowest of them.
$timed = New-Object 'System.Collections.Generic.List[object]'
$wall = [Diagnostics.Stopwatch]::StartNew()
for ($i = 0; $i -lt $Count; $i++) {
    $entry = $mix[$i % $mix.Count]
    try {
        $ms = Invoke-One $entry
        $times.Add($ms)
        $byKind[$entry.K].Add($ms)
        $timed.Add([pscustomobject]@{ text = $entry.T; kind = $entry.K; ms = $ms })
    } catch {
        $escaped++
    }
}
$wall.Stop()

# The floor: one compiled regex that only finds whether a request holds a known word,
# run over the same mix the same number of times: what reading a request costs at the
# least in this process.
$floorRegex = New-Object System.Text.RegularExpressions.Regex('\b(range|annule|eteins|ouvre|quelle|combien|minuteur|monte|baisse)\b',
    ([System.Text.RegularExpressions.RegexOptions]'Compiled, IgnoreCase, CultureInvariant'))
foreach ($entry in $mix) { $null = $floorRegex.IsMatch($entry.T) }
$floorTimes = New-Object 'System.Collections.Generic.List[double]'
for ($i = 0; $i -lt $Count; $i++) {
    $text = $mix[$i % $mix.Count].T
    $watch = [Diagnostics.Stopwatch]::StartNew()
    $null = $floorRegex.IsMatch($text)
    $watch.Stop()
    $floorTimes.Add($watch.Elapsed.TotalMilliseconds)
}

# A long pasted text: the rules must stay linear in its length.
$pasted = New-Object System.Text.StringBuilder
while ($pasted.Length -lt 80000) { [void]$pasted.Append("je prépare, puis j active et je raconte encore ") }
$pastedMs = Invoke-One @{ T = $pasted.ToString() }

function Get-Quantile { param([double[]]$Values, [double]$Q) $Values[[Math]::Min($Values.Count - 1, [int][Math]::Floor($Q * $Values.Count))] }
function Get-Median {
    param([double[]]$Values)
    if ($Values.Count % 2) { return $Values[($Values.Count - 1) / 2] }
    return ($Values[$Values.Count / 2 - 1] + $Values[$Values.Count / 2]) / 2
}
$sorted = @($times | Sort-Object)
$floorSorted = @($floorTimes | Sort-Object)
# The 99th percentile leaves out the requests that write a file: their time is the disk's.
$noFiles = @($mix | ForEach-Object { $_.K } | Where-Object { $_ -ne 'fichier' } | Select-Object -Unique | ForEach-Object { $byKind[$_] } | ForEach-Object { $_ } | Sort-Object)
$kinds = [ordered]@{}
foreach ($k in $byKind.Keys) {
    $v = @($byKind[$k] | Sort-Object)
    if ($v.Count -eq 0) { continue }
    $kinds[$k] = [ordered]@{ requests = $v.Count; medianMs = (Get-Median $v); p99Ms = (Get-Quantile $v 0.99) }
}
# The slowest requests of the round, the 1 % past the 99th percentile and a few more;
# each text with how many of the twenty slowest it was.
$slowest = @($timed | Sort-Object ms -Descending | Select-Object -First 20)
$slowTexts = [ordered]@{}
foreach ($t in $slowest) {
    if (-not $slowTexts.Contains($t.text)) { $slowTexts[$t.text] = [ordered]@{ text = $t.text; kind = $t.kind; count = 0; maxMs = $t.ms } }
    $slowTexts[$t.text].count++
}
$record = [ordered]@{
    requests = $Count
    distinct = $mix.Count
    escaped  = $escaped
    bubbles  = $script:SayCount
    confirms = $script:ConfirmCount
    medianMs = Get-Median $sorted
    p90Ms    = Get-Quantile $sorted 0.9
    p99Ms    = Get-Quantile $noFiles 0.99
    p99AllMs = Get-Quantile $sorted 0.99
    floorMedianMs = Get-Median $floorSorted
    floorP99Ms = Get-Quantile $floorSorted 0.99
    tablesMs = $tablesMs
    maxMs    = $sorted[$sorted.Count - 1]
    totalMs  = $wall.Elapsed.TotalMilliseconds
    firstMs  = $firstMs
    coldMedianMs = Get-Median $cold
    coldMaxMs = $cold[$cold.Count - 1]
    firstByKind = $firstByKind
    pastedChars = $pasted.Length
    pastedMs = $pastedMs
    kinds    = $kinds
    slowest  = @($slowTexts.Values)
}
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json -Depth 4), (New-Object System.Text.UTF8Encoding($false)))
Remove-Item -LiteralPath $home_ -Recurse -Force -ErrorAction SilentlyContinue
