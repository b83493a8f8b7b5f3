# The agent: memory commands, ideas drawn from the PC and multi-step plans.

# The rules tried before the interpreter's own, the plans that chain several actions
# and the suggestions drawn from the PC and the memory.

# One step of a plan: the label shown to the user and the action it runs.
function New-AgentStep {
    param([string]$Label, [scriptblock]$Action)
    return [pscustomobject]@{ label = $Label; action = $Action }
}

# The four plans in the order their rules are tried, built once; Kind and Title name the
# animation shown before the plan is announced, when there is one. Each trigger is a
# test on the request: keywords as whole words, and words in a given order.
function Get-AgentPlans {
    if ($null -ne $script:AgentPlans) { return $script:AgentPlans }
    $sort = { Organize-Folder $script:Downloads }
    $clean = { Clean-Temp }
    $info = { Show-PCInfo }
    $script:AgentPlans = @(
        [pscustomobject]@{
            title = 'ménage complet'
            trigger = { param($r) $r.Hits.ContainsKey('chores') }
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements par type' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'préparer ton PC pour jouer'
            trigger = { param($r) $r.Hits.ContainsKey('game') -or (Test-HitOrder $r 'prepare' 'play') }
            animKind = 'jeu'; animTitle = 'Mode jeu...'
            steps = @(
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep 'Monter le volume' { Invoke-Volume Up }),
                (New-AgentStep 'Ouvrir Discord' { Start-PlatformProcess $script:Sites['discord']; $null = Say 'Discord ouvert.' }),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'routine du soir'
            trigger = { param($r) ($r.Hits.ContainsKey('evening') -and -not $r.Hits.ContainsKey('delay')) -or (Test-HitOrder $r 'prepare' 'to-sleep') -or (Test-HitOrder $r 'to-sleep' 'prepare') -or (Test-HitOrder $r 'good-night' 'pc') }
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Éteindre le PC (30 s, annulable)' { Power-Action 'eteindre' }))
        },
        [pscustomobject]@{
            title = 'ranger + nettoyer'
            # A sort and a cleaning joined by "et" or "puis", in either order, and nothing
            # else: "vide la corbeille, nettoie et range" or the Desktop is each step said.
            trigger = {
                param($r)
                ((Test-JoinedHits $r 'sort' 'clean') -or (Test-JoinedHits $r 'clean' 'sort')) -and
                -not $r.Hits.ContainsKey('desktop') -and -not (Test-CompoundAction $r @('sort', 'clean'))
            }
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean))
        }
    )
    return $script:AgentPlans
}

# True when a word of group A comes first, then "et" or "puis", then a word of group B.
function Test-JoinedHits {
    param($Req, [string]$A, [string]$B)
    if (-not (Test-HitOrder $Req $A $B) -or -not $Req.Hits.ContainsKey('and')) { return $false }
    $from = [int]$Req.Hits[$A]
    $to = [int]$Req.Last[$B]
    for ($i = $from + 1; $i -lt $to; $i++) {
        $w = $Req.Words[$i]
        if ($w -eq 'et' -or $w -eq 'puis' -or $w -eq 'ensuite') { return $true }
    }
    return $false
}

# Announces the plan, asks once when the settings say so, runs every step (a failing
# step is reported and left out of the summary), then counts the habit and notifies.
function Invoke-AgentPlan {
    param([string]$Title, $Steps)
    $list = @($Steps | Where-Object { $null -ne $_ })
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) {
        $null = Say ("$name, voici mon plan" + " — $Title :")
    } else {
        $null = Say ('Voici mon plan' + " — $Title :")
    }
    for ($i = 0; $i -lt $list.Count; $i++) {
        $null = Say ('   ' + ($i + 1) + '. ' + $list[$i].label)
    }
    # Taken as meant, as every flag of the settings file: "false" written by hand is off.
    if (ConvertTo-SettingFlag (Get-Settings).confirmationsAgent) {
        $lines = @('Je lance ce plan ?', '')
        foreach ($step in $list) { $lines += ('- ' + $step.label) }
        $lines += @('', 'Les actions sensibles te redemanderont confirmation une par une.')
        if (-not (Confirm ($lines -join "`n"))) {
            $null = Say 'D''accord, je ne fais rien. Dis-moi quand tu veux.'
            return
        }
    }
    $done = @()
    foreach ($step in $list) {
        $null = Say ($step.label + '…')
        try {
            $null = & $step.action
            $done += $step.label
        } catch {
            $null = Say ('Étape refusée : ' + $_.Exception.Message)
        }
    }
    $null = Record-AgentAction $Title
    $null = Say ("Terminé. Ce que j'ai fait : " + ($done -join ' · ') + '.')
    $null = Show-Notification 'Norvane' ('Plan terminé : ' + $Title)
}

# The habits as label and count, highest count first; equal counts keep the order in
# which the habits were first recorded.
function Get-AgentTopHabits {
    param([int]$Count)
    $habits = (Get-AgentMemory).habitudes
    if ($null -eq $habits -or -not ($habits -is [System.Collections.IDictionary])) { return @() }
    # Each habit goes in after every one with a count as high: a stable sort, highest first.
    $sorted = New-Object 'System.Collections.Generic.List[object]'
    foreach ($key in @($habits.Keys)) {
        $entry = [pscustomobject]@{ Key = [string]$key; Value = [int]$habits[$key] }
        $at = $sorted.Count
        while ($at -gt 0 -and $sorted[$at - 1].Value -lt $entry.Value) { $at-- }
        $sorted.Insert($at, $entry)
    }
    if ($sorted.Count -gt $Count) { $sorted.RemoveRange($Count, $sorted.Count - $Count) }
    return $sorted.ToArray()
}

# The suggestion texts, never empty; a check that cannot run adds nothing.
function Get-AgentIdeas {
    $ideas = @()
    try {
        if (-not [string]::IsNullOrEmpty($script:Downloads) -and [IO.Directory]::Exists($script:Downloads)) {
            $dl = @(Get-SortableFiles $script:Downloads)
            if ($dl.Count -ge 10) {
                $ideas += "Tu as $($dl.Count) fichiers en vrac dans Téléchargements : dis « range mes téléchargements » et je trie tout."
            }
        }
    } catch {
        # A check that cannot run on this PC offers nothing; it is no fault.
    }
    try {
        $drive = Get-PlatformDriveSpace 'C'
        if ($null -ne $drive -and $null -ne $drive.Free) {
            $freeGo = Format-GiB $drive.Free
            if ([decimal]::Parse($freeGo, [Globalization.NumberStyles]::Number, (Get-FrenchNumberFormat)) -lt 20) {
                $ideas += "Il ne reste que $freeGo Go libres sur C: : dis « nettoie les temporaires » pour libérer de la place."
            }
        }
    } catch {
        # A check that cannot run on this PC offers nothing; it is no fault.
    }
    try {
        $top = @(Get-AgentTopHabits 1)
        if ($top.Count -gt 0) {
            $ideas += "Tu me demandes souvent : $($top[0].Key). Je peux le refaire quand tu veux, ou le programmer dans Paramètres."
        }
    } catch {
        # A check that cannot run on this PC offers nothing; it is no fault.
    }
    try {
        if (-not (Test-AIConfigured (Get-AIConfig))) {
            $ideas += 'Active la vraie IA dans Réglages IA (Ollama gratuit sur ton PC) et je répondrai à toutes tes questions.'
        }
    } catch {
        # A check that cannot run on this PC offers nothing; it is no fault.
    }
    if ([string]$env:NORVANE_INSTALLED -ne '1') {
        $ideas += 'Installe-moi depuis Paramètres : tu me trouveras ensuite en tapant « Norvane » dans la recherche Windows.'
    }
    if ($ideas.Count -eq 0) {
        $ideas += 'Tout est propre ! Essaie « fais le ménage complet » ou demande-moi une idée de routine.'
    }
    return $ideas
}

function Say-AgentIdeas {
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) { $null = Say "Mes idées pour toi, $name :" } else { $null = Say 'Mes idées pour toi :' }
    foreach ($idea in @(Get-AgentIdeas)) { $null = Say ('   • ' + $idea) }
}

function Say-AgentMemoryReport {
    $null = Say 'Ma mémoire locale (sur ce PC seulement) :'
    $name = [string](Get-UserFirstName)
    if ($name.Length -gt 0) {
        $null = Say ('   • Prénom : ' + $name)
    } else {
        $null = Say '   • Prénom : pas encore donné — dis « je m''appelle … »'
    }
    $top = @(Get-AgentTopHabits 3)
    if ($top.Count -gt 0) {
        $null = Say ('   • Tes demandes fréquentes : ' + (($top | ForEach-Object { $_.Key + ' (' + $_.Value + 'x)' }) -join ', '))
    }
    $notes = @((Get-AgentMemory).notes | Where-Object { $null -ne $_ })
    if ($notes.Count -gt 0) {
        $null = Say ('   • Notes : ' + ($notes -join ' ; '))
    }
    $null = Say 'Dis « oublie tout » pour tout effacer, ou gère ça dans Paramètres → Confidentialité.'
}

# The launcher installs itself when started with --install; without a usable path the
# user is told what to do instead.
function Invoke-AgentInstall {
    if ([string]$env:NORVANE_INSTALLED -eq '1') {
        $null = Say 'Je suis déjà installé : tape « Norvane » dans la recherche Windows, ou regarde ton Bureau et le Menu Démarrer.'
        return
    }
    $exe = [string]$env:NORVANE_EXE
    if ($exe.Trim().Length -gt 0 -and [IO.File]::Exists($exe)) {
        $null = Say 'Je lance l''installation : raccourcis Bureau + Menu Démarrer, trouvable dans la recherche Windows.'
        $null = Start-PlatformProcess $exe '--install'
        return
    }
    $null = Say 'Relance Norvane.exe téléchargé et clique Oui à l''installation.'
}

# The agent's rules, in the order they are tried, built once.
function Get-AgentRules {
    if ($null -ne $script:AgentRules) { return $script:AgentRules }
    $rules = @(
        # The name as typed; only the plain apostrophe.
        (New-Rule 'name' -On 'name' -Test { param($r) $script:AgentNamePattern.IsMatch($r.Text) } -Run {
                param($r)
                $name = $script:AgentNamePattern.Match($r.Text).Groups[1].Value
                if (-not (Invoke-StoreSave 'ton prénom' { Set-UserFirstName $name })) { return }
                $null = Say "Enchanté, $name ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux."
            })
        # Every form erases the whole memory and the settings' name; nothing brings it
        # back, so it is asked first, as the settings window's button does.
        (New-Rule 'forget' -On 'forget' -Guard -Meaning 'effacer ma mémoire' -Run {
                if (-not (Confirm "Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?")) { return }
                try {
                    $null = Clear-AgentMemory
                } catch {
                    # The file is still there and would come back at the next start: no "forgotten".
                    Write-NorvaneLog ('Memoire non effacee : ' + (Get-StoreFailureDetail $_))
                    $null = Say ("Je n'ai pas pu effacer ma mémoire de ce PC : " + $_.Exception.Message + '. Réessaie, ou efface-la dans Paramètres → Confidentialité.')
                    return
                }
                $null = Say "C'est oublié : prénom, habitudes et notes effacés de ce PC."
            })
        (New-Rule 'memory-report' -On 'memory' -Run { $null = Say-AgentMemoryReport })
        (New-Rule 'remember' -On 'remember' -Test { param($r) $script:AgentNotePattern.IsMatch($r.Text) } -Run {
                param($r)
                $note = $script:AgentNotePattern.Match($r.Text).Groups[1].Value.Trim()
                if (-not (Invoke-StoreSave 'ta note' { Add-AgentNote $note })) { return }
                $null = Say ('Noté dans ma mémoire locale : ' + $note)
            })
        # The app's own settings, asked for by name alone (or with the app's name).
        (New-Rule 'settings' -On 'settings' -Test {
                param($r)
                $w = $r.Words
                if ($r.Hits.ContainsKey('open') -and -not $r.Hits.ContainsKey('ia') -and ($w.Contains('tes') -or $w.Contains('vos') -or $w.Contains('norvane'))) { return $true }
                ($r.Hits['settings'] -eq 0) -and ($w.Count -eq 1 -or ($w.Count -eq 2 -and $w[0] -ne 'options' -and $w[1].StartsWith('norv')))
            } -Run { $null = Show-Settings })
        # Whether the favourite folder exists is not checked.
        (New-Rule 'favorite-folder' -On 'favorite' -Test { param($r) $script:AgentFavoritePattern.IsMatch($r.Text) } -Run {
                param($r)
                $fav = $script:AgentFavoritePattern.Match($r.Text).Groups[1].Value.Trim().TrimEnd('.')
                if (-not (Invoke-StoreSave 'ton dossier favori' { Add-AgentFavoriteFolder $fav })) { return }
                $null = Say "Dossier favori retenu : $fav"
            })
        # "on m'a conseillé de redémarrer" asks the restart, not for ideas.
        (New-Rule 'ideas' -On 'ideas' -None 'search' -Test { param($r) -not (Test-CompoundAction $r) } -Run { $null = Say-AgentIdeas })
        (New-Rule 'plans' -On 'chores', 'game', 'prepare', 'evening', 'good-night', 'sort', 'clean' -Guard -GoOn -Run {
                param($r)
                foreach ($plan in (Get-AgentPlans)) {
                    if (& $plan.trigger $r) {
                        if ($plan.animKind) { $null = Show-ActionAnimation $plan.animKind $plan.animTitle }
                        $null = Invoke-AgentPlan $plan.title $plan.steps
                        return $true
                    }
                }
                return $false
            })
        (New-Rule 'install' -On 'install', 'installe', 'add' -Test {
                param($r)
                if ($r.Hits.ContainsKey('install') -or (Test-HitOrder $r 'add' 'start-menu')) { return $true }
                if (-not $r.Hits.ContainsKey('installe')) { return $false }
                $i = [int]$r.Hits['installe'] + 1
                if ($r.Words.Contains('raccourci') -or ($i -ge 2 -and $r.Words[$i - 2] -eq 't')) { return $true }
                return ($i -lt $r.Words.Count -and $r.Words[$i].StartsWith('norv'))
            } -Run { $null = Invoke-AgentInstall })
    )
    $groups = New-Object 'System.Collections.Generic.HashSet[string]'
    foreach ($rule in $rules) { foreach ($k in @($rule.On)) { if ($k) { [void]$groups.Add($k) } } }
    $script:AgentRuleGroups = $groups
    $script:AgentRules = New-RuleTable $rules
    return $script:AgentRules
}

# True when one of the agent's rules handled the request; tried in order, first wins.
# The buttons call it with a fixed text and no request record.
function Try-AgentCommand {
    param([string]$text, $Request)
    $text = [string]$text
    if ($null -eq $Request) { $Request = New-CommandRequest $text (Get-CommandLexicon) }
    $rules = $script:AgentRules
    if ($null -eq $rules) { $rules = Get-AgentRules }
    # Most requests hold none of the agent's words: no need to try its rules.
    $any = $false
    foreach ($k in $Request.Hits.Keys) { if ($script:AgentRuleGroups.Contains($k)) { $any = $true; break } }
    if (-not $any) { return $false }
    return [bool](Invoke-RuleTable $rules $Request)
}
