# The agent: memory commands, ideas drawn from the PC and multi-step plans.

# The rules tried before the interpreter's own, the plans that chain several actions
# and the suggestions drawn from the PC and the memory.

# One step of a plan: the label shown to the user and the action it runs.
function New-AgentStep {
    param([string]$Label, [scriptblock]$Action)
    return [pscustomobject]@{ label = $Label; action = $Action }
}

# The four plans in the order their rules are tried; Kind and Title name the animation
# shown before the plan is announced, when there is one.
function Get-AgentPlans {
    $sort = { Organize-Folder $script:Downloads }
    $clean = { Clean-Temp }
    $info = { Show-PCInfo }
    return @(
        [pscustomobject]@{
            title = 'ménage complet'
            trigger = 'menage complet|tout nettoyer|nettoyage complet|fais le menage'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements par type' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'préparer ton PC pour jouer'
            trigger = 'prepare.*(jouer|jeu|gaming)|mode jeu|routine jeu'
            animKind = 'jeu'; animTitle = 'Mode jeu...'
            steps = @(
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean),
                (New-AgentStep 'Monter le volume' { Set-VolumeKey 175 'Volume monté' }),
                (New-AgentStep 'Ouvrir Discord' { Start-PlatformProcess $Sites['discord']; $null = Say 'Discord ouvert.' }),
                (New-AgentStep "Te montrer l'état de ton PC" $info))
        },
        [pscustomobject]@{
            title = 'routine du soir'
            trigger = 'routine du soir|prepare.*dormir|bonne nuit.*pc|eteins tout'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Éteindre le PC (30 s, annulable)' { Power-Action 'eteindre' }))
        },
        [pscustomobject]@{
            title = 'ranger + nettoyer'
            # The same words in the same order on one line, found in one pass: the plain
            # form with two .* takes minutes on a long pasted text full of "et".
            trigger = '(?m)^(?>.*?range)(?>.*?et)(?>.*?nettoie)|^(?>.*?nettoie)(?>.*?et)(?>.*?range)'
            animKind = $null; animTitle = $null
            steps = @(
                (New-AgentStep 'Ranger tes Téléchargements' $sort),
                (New-AgentStep 'Nettoyer les fichiers temporaires' $clean))
        }
    )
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
    $entries = @()
    $index = 0
    foreach ($key in @($habits.Keys)) {
        $entries += [pscustomobject]@{ Key = [string]$key; Value = [int]$habits[$key]; Index = $index }
        $index++
    }
    $sorted = @($entries | Sort-Object -Property @{ Expression = 'Value'; Descending = $true }, @{ Expression = 'Index'; Ascending = $true })
    return @($sorted | Select-Object -First $Count)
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
    } catch { }
    try {
        $drive = Get-PlatformDriveSpace 'C'
        if ($null -ne $drive -and $null -ne $drive.Free) {
            $freeGo = Format-GiB $drive.Free
            if ([decimal]::Parse($freeGo, [Globalization.CultureInfo]::InvariantCulture) -lt 20) {
                $ideas += "Il ne reste que $freeGo Go libres sur C: : dis « nettoie les temporaires » pour libérer de la place."
            }
        }
    } catch { }
    try {
        $top = @(Get-AgentTopHabits 1)
        if ($top.Count -gt 0) {
            $ideas += "Tu me demandes souvent : $($top[0].Key). Je peux le refaire quand tu veux, ou le programmer dans Paramètres."
        }
    } catch { }
    try {
        if (-not (Test-AIConfigured (Get-AIConfig))) {
            $ideas += 'Active la vraie IA dans Réglages IA (Ollama gratuit sur ton PC) et je répondrai à toutes tes questions.'
        }
    } catch { }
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

# True when one of the agent's rules handled the request; tried in order, first wins.
function Try-AgentCommand {
    param([string]$text, [string]$n)
    $text = [string]$text
    $n = [string]$n

    # 1. Name, as typed; only the plain apostrophe.
    $m = [regex]::Match($text, "(?i)je m'appelle\s+([A-Za-zÀ-ÿ\-]+)")
    if ($m.Success) {
        $name = $m.Groups[1].Value
        Set-UserFirstName $name
        $null = Say "Enchanté, $name ! Je retiens ton prénom sur ce PC. Tu peux me dire « oublie mon prénom » quand tu veux."
        return $true
    }
    # 2. Forget: every form erases the whole memory and the settings' name.
    if (Test-Pattern $n 'oublie mon prenom|oublie tout|efface ta memoire|efface la memoire') {
        # Nothing brings the memory back: asked first, as the settings window's button does.
        if (-not (Confirm "Effacer prénom, habitudes et notes gardés par l'agent sur ce PC ?")) { return $true }
        try {
            $null = Clear-AgentMemory
        } catch {
            # The file is still there and would come back at the next start: no "forgotten".
            Write-NorvaneLog ('Memoire non effacee : ' + $_.Exception.Message)
            $null = Say ("Je n'ai pas pu effacer ma mémoire de ce PC : " + $_.Exception.Message + '. Réessaie, ou efface-la dans Paramètres → Confidentialité.')
            return $true
        }
        $null = Say "C'est oublié : prénom, habitudes et notes effacés de ce PC."
        return $true
    }
    # 3. What the agent knows.
    if (Test-Pattern $n 'que sais-tu de moi|ta memoire|tu te souviens de quoi|mes habitudes') {
        $null = Say-AgentMemoryReport
        return $true
    }
    # 4. A note to remember.
    $m = [regex]::Match($text, '(?i)souviens-toi que\s+(.+)$')
    if ($m.Success) {
        $note = $m.Groups[1].Value.Trim()
        $null = Add-AgentNote $note
        $null = Say ('Noté dans ma mémoire locale : ' + $note)
        return $true
    }
    # 5. The app's own settings, asked for by name alone.
    if (Test-Pattern $n '^(parametres|reglages|options|parametres norv.*|reglages norv.*)$') {
        $null = Show-Settings
        return $true
    }
    # 6. Favourite folder; whether it exists is not checked.
    $m = [regex]::Match($text, '(?i)dossier favori\s*(?:est|:)?\s*(.+)$')
    if ($m.Success) {
        $fav = $m.Groups[1].Value.Trim().TrimEnd('.')
        $null = Add-AgentFavoriteFolder $fav
        $null = Say "Dossier favori retenu : $fav"
        return $true
    }
    # 7. Ideas.
    if (Test-Pattern $n 'idee|que peux-tu faire pour moi|propose|conseille|suggestion') {
        $null = Say-AgentIdeas
        return $true
    }
    # 8-11. Plans.
    foreach ($plan in @(Get-AgentPlans)) {
        if (Test-Pattern $n $plan.trigger) {
            if ($plan.animKind) { $null = Show-ActionAnimation $plan.animKind $plan.animTitle }
            $null = Invoke-AgentPlan $plan.title $plan.steps
            return $true
        }
    }
    # 12. Installation.
    if (Test-Pattern $n "installe-toi|installe norv|installer l'app|ajoute.*demarrer|recherche windows") {
        $null = Invoke-AgentInstall
        return $true
    }
    return $false
}
