# The sidebar, the welcome cards, the quick actions and the chips.

# Every button is wired once at start-up. Handlers are plain script blocks that call
# functions by name and read what they act on from the sender (a site button's key is
# its Tag): WPF runs them long after the function that made them has returned.

# A name typed in a dialog, without the white space around it (Windows drops trailing
# spaces itself); nothing when nothing is left.
function Get-TypedName {
    param($Answer)
    if ($null -eq $Answer) { return $null }
    $name = ([string]$Answer).Trim()
    if ($name) { return $name }
    return $null
}

function Invoke-SortOtherFolder {
    $folder = Select-PlatformFolder
    if ([string]::IsNullOrEmpty($folder)) { return }
    Organize-Folder $folder
}

function Invoke-CreateDesktopFolder {
    $name = Get-TypedName (Ask 'Nom du nouveau dossier :' 'Nouveau dossier')
    if ($null -eq $name) { return }
    New-DesktopFolder $name -FromSidebar
}

# Renames a picked file inside its own folder; the extension stays.
function Invoke-RenameFile {
    $picked = Select-PlatformFile
    if ([string]::IsNullOrEmpty($picked)) { return }
    $file = New-Object System.IO.FileInfo($picked)
    $answer = Ask "Nouveau nom (sans l'extension $($file.Extension)) :" ([IO.Path]::GetFileNameWithoutExtension($file.Name))
    $name = Get-TypedName $answer
    if ($null -eq $name) { return }
    $refusal = Test-SafeChildName $name
    if ($refusal) { $null = Say $refusal; return }
    $newName = $name + $file.Extension
    $target = Join-Path $file.DirectoryName $newName
    if (Test-PathTaken $target) {
        $null = Say 'Un fichier avec ce nom existe déjà.'
        return
    }
    [IO.File]::Move($file.FullName, $target)
    $null = Say "Renommé en $newName"
}

function Invoke-CancelShutdown {
    Start-PlatformProcess 'shutdown.exe' '/a'
    Set-PowerPending 0
    $null = Say 'Extinction / redémarrage annulé.'
}

function Invoke-GamePlanButton {
    Hide-Welcome
    $null = Try-AgentCommand 'mode jeu'
}

function Invoke-QuickApp {
    Hide-Welcome
    $null = Say 'Dis-moi quelle appli ouvrir, par exemple : « ouvre discord », « ouvre spotify », « ouvre youtube ».'
    Invoke-Cosmetic { [void]$script:MainControls.CmdBox.Focus() }
}

# Empty chat and welcome cards again; the AI history and a pending question stay.
function Invoke-NewRequest {
    Invoke-BestEffort 'vider la conversation' { Clear-Chat }
    Invoke-BestEffort 'cartes d''accueil' { $script:MainControls.WelcomePanel.Visibility = 'Visible' }
    Invoke-BestEffort 'vider la saisie' {
        $script:MainControls.CmdBox.Text = ''
        [void]$script:MainControls.CmdBox.Focus()
    }
}

# The chips of the chip row, in order.
function Get-ChipTable {
    @(
        [pscustomobject]@{ Label = 'Range mes fichiers'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Label = 'Nettoie mon PC'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Label = 'Ouvre le navigateur'; Action = { Open-BrowserChip } }
        [pscustomobject]@{ Label = 'Mode jeu'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Label = 'Éteins le PC'; Action = { Hide-Welcome; Power-Action 'eteindre' } }
    )
}

# Named buttons of the main window and their actions.
function Get-MainButtonTable {
    @(
        [pscustomobject]@{ Name = 'CardRangeBtn'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Name = 'CardCleanBtn'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Name = 'CardGameBtn'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Name = 'CardShutdownBtn'; Action = { Hide-Welcome; Power-Shutdown30 } }
        [pscustomobject]@{ Name = 'QuickRangeBtn'; Action = { Hide-Welcome; Organize-Folder $script:Downloads } }
        [pscustomobject]@{ Name = 'QuickCleanBtn'; Action = { Hide-Welcome; Clean-Temp } }
        [pscustomobject]@{ Name = 'QuickGameBtn'; Action = { Invoke-GamePlanButton } }
        [pscustomobject]@{ Name = 'QuickAppBtn'; Action = { Invoke-QuickApp } }
        [pscustomobject]@{ Name = 'QuickPowerBtn'; Action = { Hide-Welcome; Power-Action 'veille' } }
        [pscustomobject]@{ Name = 'NewRequestBtn'; Action = { Invoke-NewRequest } }
    )
}

# The sidebar from top to bottom: section headings and buttons.
function Get-SidebarTable {
    $rows = New-Object System.Collections.ArrayList
    $section = { param($text) [void]$rows.Add([pscustomobject]@{ Kind = 'section'; Text = $text; Action = $null; Danger = $false; Tag = $null }) }
    $button = {
        param($text, $action, $danger, $tag)
        [void]$rows.Add([pscustomobject]@{ Kind = 'button'; Text = $text; Action = $action; Danger = [bool]$danger; Tag = $tag })
    }

    & $section 'Norvane'
    & $button '⚙ Paramètres' { Show-Settings }
    & $button 'Réglages IA…' { $null = Show-AISettings }
    & $section 'Fichiers'
    & $button 'Ranger mes Téléchargements' { Organize-Folder $script:Downloads }
    & $button 'Ranger un autre dossier…' { Invoke-SortOtherFolder }
    & $button 'Annuler le rangement' { Undo-Organize }
    & $button 'Créer un dossier (Bureau)' { Invoke-CreateDesktopFolder }
    & $button 'Créer un fichier texte' { Invoke-CreateDesktopTextFile }
    & $button 'Renommer un fichier…' { Invoke-RenameFile }
    & $button "Capture d'écran" { Take-Screenshot }
    & $button 'Vider la corbeille' { Empty-Recycle }
    & $section 'Apps et sites'
    foreach ($key in 'youtube', 'google', 'gmail', 'twitch', 'discord', 'spotify', 'netflix', 'vinted') {
        & $button $key { param($sender, $e) Open-Site ([string]$sender.Tag) } $false $key
    }
    & $button 'Bloc-notes' { Open-SideProgram 'bloc-notes' "J'ouvre le Bloc-notes..." }
    & $button 'Calculatrice' { Open-SideProgram 'calculatrice' "J'ouvre la Calculatrice..." }
    & $button 'Explorateur' { Open-SideProgram 'explorateur' "J'ouvre l'Explorateur..." }
    & $button 'Paramètres Windows' { Start-PlatformProcess $script:Apps['paramètres'] }
    & $button 'Paint' { Open-SideProgram 'paint' "J'ouvre Paint..." }
    & $button 'Gestionnaire des tâches' { Open-SideProgram 'gestionnaire des tâches' "J'ouvre le Gestionnaire des tâches..." }
    & $button 'Rechercher sur Google…' { Search-Web '' }
    & $button 'Fermer une app…' { Close-AppByName '' }
    & $section 'Intelligence artificielle'
    & $button 'Réglages IA…' { $null = Show-AISettings }
    & $button "État de l'IA" { $null = Say-AIStatus }
    & $section 'Agent'
    & $button 'Idées pour moi' { Say-AgentIdeas }
    & $button 'Ma mémoire' { $null = Try-AgentCommand 'que sais-tu de moi' }
    & $section 'Mon PC'
    & $button 'Infos de mon PC' { Show-PCInfo }
    & $button 'Minuteur…' { Invoke-TimerDialog }
    & $button 'Volume +' { Invoke-Volume Up }
    & $button 'Volume -' { Invoke-Volume Down }
    & $button 'Muet' { Invoke-Volume Mute }
    & $button 'Luminosité +' { Change-Brightness 20 }
    & $button 'Luminosité -' { Change-Brightness -20 }
    & $button 'Nettoyer les temporaires' { Clean-Temp }
    & $button 'Verrouiller' { Power-Action 'verrouiller' }
    & $button 'Veille' { Power-Action 'veille' }
    & $button 'Redémarrer' { Power-Action 'redemarrer' }
    & $button 'Éteindre' { Power-Action 'eteindre' } $true
    & $button "Annuler l'extinction" { Invoke-CancelShutdown }
    return @($rows.ToArray())
}

# Fills the chip row and the sidebar and wires the named buttons; once, after the main
# window is built and before it is shown. Each group of the sidebar folds under its heading.
function Initialize-MainWindowActions {
    foreach ($chip in Get-ChipTable) { $null = New-Chip $chip.Label $chip.Action }
    foreach ($row in Get-MainButtonTable) {
        $script:MainControls[$row.Name].Add_Click($row.Action)
    }
    Invoke-BestEffort 'groupe des actions rapides' {
        $null = New-SideGroup 'Actions rapides' $script:MainControls.QuickFoldBtn $script:MainControls.QuickPanel $script:MainControls.QuickFoldMark
    }
    $group = $null
    foreach ($row in Get-SidebarTable) {
        if ($row.Kind -eq 'section') {
            $group = Add-Section $row.Text
            continue
        }
        $sideButton = New-SideBtn $row.Text $row.Action $row.Danger $group
        if ($null -ne $row.Tag) { $sideButton.Tag = $row.Tag }
    }
}
