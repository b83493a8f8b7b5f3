# Opening the sites and programs of the tables in state.ps1, a folder, and closing a
# program by its name.

# Opens one entry of $script:Sites with its animation and reply.
function Open-Site {
    param([string]$Key)
    Show-ActionAnimation 'ouvrir' ("J'ouvre " + $Key + '...')
    Start-PlatformProcess $script:Sites[$Key]
    $null = Say "$Key ouvert."
}

# Opens what the request names: a site, a program, a folder; or says what it can open.
function Invoke-OpenRule {
    param($Req)
    foreach ($key in $script:Sites.Keys) {
        if ($Req.Hits.ContainsKey('site:' + $key)) { Open-Site $key; return }
    }
    $app = $null
    foreach ($key in $script:Apps.Keys) { if ($Req.T.Contains([string]$key)) { $app = [string]$key; break } }
    if ($null -eq $app) {
        foreach ($key in $script:Apps.Keys) { if ($Req.Hits.ContainsKey('app:' + (Remove-Accents $key))) { $app = [string]$key; break } }
    }
    if ($null -ne $app) {
        Show-ActionAnimation 'ouvrir' ("J'ouvre " + $app + '...')
        Start-PlatformProcess $script:Apps[$app]
        $null = Say "$app ouvert."
        return
    }
    $folder = $null
    if ($Req.Hits.ContainsKey('downloads')) { $folder = $script:Downloads }
    elseif ($Req.Hits.ContainsKey('desktop')) { $folder = $script:Desktop }
    elseif ($Req.Hits.ContainsKey('documents')) { $folder = Get-DocumentsFolder }
    elseif ($Req.Hits.ContainsKey('pictures')) { $folder = $script:Pictures }
    if ($null -ne $folder) {
        Start-PlatformProcess 'explorer.exe' ('"' + $folder + '"')
    } elseif (Test-OpenWithoutObject $Req) {
        # "ouvre", "ouvre le logiciel": which one is asked, and the answer opens it.
        $answer = Ask 'Quel programme ou quel site veux-tu que j''ouvre ?' ''
        if ([string]::IsNullOrWhiteSpace([string]$answer)) { return }
        $again = New-CommandRequest ('ouvre ' + [string]$answer) (Get-CommandLexicon)
        if (Test-OpenWithoutObject $again) { $null = Say 'Je ne sais pas ouvrir ça. Essaie : youtube, google, bloc-notes, calculatrice, paramètres...'; return }
        Invoke-OpenRule $again
    } else {
        $null = Say 'Je ne sais pas ouvrir ça. Essaie : youtube, google, bloc-notes, calculatrice, paramètres...'
    }
}

# True when an open request names nothing to open: its words are the verb, polite
# words, articles and words for "a program".
function Test-OpenWithoutObject {
    param($Req)
    foreach ($w in $Req.Clean) {
        if (-not $script:OpenEmptyWords.Contains($w) -and -not ($Req.Hits.ContainsKey('open') -and $Req.Words[[int]$Req.Hits['open']] -eq $w)) { return $false }
    }
    return $true
}

# A program of the $script:Apps table, by the name the chat knows it by.
function Open-SideProgram {
    param([string]$AppName, [string]$Title)
    Show-ActionAnimation 'ouvrir' $Title
    Start-PlatformProcess $script:Apps[$AppName] ''
}

function Open-BrowserChip {
    Show-ActionAnimation 'ouvrir' "J'ouvre le navigateur..."
    Start-PlatformProcess $script:Sites['google']
    $null = Say 'Navigateur ouvert.'
}

function Close-AppByName {
    param([string]$Name)
    if ([string]::IsNullOrWhiteSpace($Name)) {
        $Name = Ask "Nom de l'app à fermer (ex : chrome, discord, spotify) :" ''
        if ([string]::IsNullOrWhiteSpace($Name)) { return }
    }
    $Name = $Name.Trim()
    $procs = @()
    try {
        $procs = @(Get-PlatformProcess | Where-Object { [string]::Equals([string]$_.ProcessName, $Name, [StringComparison]::OrdinalIgnoreCase) })
    } catch {
        $procs = @()
    }
    if ($procs.Count -eq 0) {
        $null = Say "App introuvable ou déjà fermée : $Name"
        return
    }
    if (-not (Confirm "Fermer $Name ($($procs.Count) processus) ?`nLe travail non enregistré peut être perdu.")) { return }
    $failure = $null
    foreach ($p in $procs) {
        try { Stop-PlatformProcess $p } catch { if ($null -eq $failure) { $failure = $_.Exception.Message } }
    }
    if ($null -eq $failure) {
        $null = Say "$Name fermé."
    } else {
        $null = Say "Je n'ai pas pu fermer complètement $Name : $failure"
    }
}

# "youtube", "j'ai besoin de la calculatrice", "il me faut paint": a site or a program
# named alone, with no verb, is asked for. True when it was opened.
function Invoke-NameAlone {
    param($Req, $Rules, $Lexicon)
    if ($Req.Guarded -or $Req.Question -or $Req.Words.Count -gt 8) { return $false }
    $name = $null
    foreach ($k in $Req.Hits.Keys) {
        if (-not ($k.StartsWith('site:') -or $k.StartsWith('app:'))) { continue }
        if ($null -ne $name) { return $false }
        $name = $k
    }
    if ($null -eq $name) { return $false }
    $from = [int]$Req.Hits[$name]
    $to = [int]$Req.Last[$name]
    for ($i = 0; $i -lt $Req.Words.Count; $i++) {
        if (($i -ge $from -and $i -le $to) -or $Req.Filler.ContainsKey($i) -or $script:NameAloneWords.Contains($Req.Words[$i])) { continue }
        return $false
    }
    $open = New-CommandRequest ('ouvre ' + ($Req.Words.GetRange($from, $to - $from + 1) -join ' ')) $Lexicon
    return (Invoke-RuleTable $Rules $open)
}
