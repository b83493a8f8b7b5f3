# The automatic tidying of a watched folder at a set time.

function Test-AutoOrganizeSlot($settings, [datetime]$now) {
    $frequency = [string]$settings.rangementAuto
    if ($frequency -eq 'jamais') { return $false }
    $hhmm = $now.ToString('HH:mm', [Globalization.CultureInfo]::InvariantCulture)
    if ($hhmm -cne [string]$settings.rangementHeure) { return $false }
    if ($frequency -eq 'hebdomadaire' -and $now.DayOfWeek -ne [DayOfWeek]::Monday) { return $false }
    return $true
}

function Invoke-AutoOrganizeTick([datetime]$now) {
    try {
        $s = Get-Settings
        # No file access unless frequency, time and day all match.
        if (-not (Test-AutoOrganizeSlot $s $now)) { return }
        $today = $now.ToString('yyyy-MM-dd', [Globalization.CultureInfo]::InvariantCulture)
        $guard = Join-Path $script:DataFolder 'rangement-auto.txt'
        if ([IO.File]::Exists($guard)) {
            $done = [IO.File]::ReadAllText($guard, (New-Object System.Text.UTF8Encoding($false)))
            if ($done.Trim() -eq $today) { return }
        }
        if (-not [IO.Directory]::Exists($script:DataFolder)) { [void][IO.Directory]::CreateDirectory($script:DataFolder) }
        # Written before the tidy: a failed tidy still counts for the day.
        [IO.File]::WriteAllText($guard, $today, (New-Object System.Text.UTF8Encoding($true)))
        $folder = [string]$s.dossierSurveille
        [void](Say ('Rangement automatique programme : je range ' + $folder + ' (confirmation demandee avant de deplacer).'))
        Show-Notification 'Norvane' "Rangement automatique : confirmation dans l'app."
        # Its confirmation box waits until the user is not typing a request.
        $script:AutoTidyFolder = $folder
        Invoke-WhenComposerIdle { Invoke-AutoOrganizeRun }
    } catch {
        Write-NorvaneLog ('Rangement auto refuse : ' + $_.Exception.Message)
    }
}

function Invoke-AutoOrganizeRun {
    try {
        [void](Organize-Folder $script:AutoTidyFolder)
        Record-AgentAction 'rangement automatique'
    } catch {
        Write-NorvaneLog ('Rangement auto refuse : ' + $_.Exception.Message)
    }
}

function Start-AutoOrganizeTimer {
    $timer = New-UiTimer 60000 $null { param($sender, $e) Invoke-AutoOrganizeTick (Get-Date) }
    $script:AutoTimer = $timer
    $timer.Start()
}
