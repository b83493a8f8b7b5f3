# The countdown: a timer or a reminder, its one-second timer on the interface thread,
# its end, and cancelling it. One countdown at a time; a new one replaces it.

# The countdown's one-second timer on the interface thread, made once.
function Initialize-CountdownTimer {
    if ($null -ne $script:CountdownTimer) { return }
    $script:CountdownTimer = New-UiTimer 1000 $null { param($s, $e) Invoke-TimerTick -Timer $s }
}

function Start-PlatformCountdownTimer {
    Initialize-CountdownTimer
    if (-not $script:CountdownTimer.IsEnabled) { $script:CountdownTimer.Start() }
}

function Stop-PlatformCountdownTimer {
    param($Timer)
    $Timer.Stop()
}

# Said whenever a timer's end would fall outside what a date can hold.
function Say-TimerTooLong {
    $null = Say 'Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
}

# Sets the countdown's end and its reminder text (none for a plain timer), and runs it.
function Start-CountdownTo {
    param([datetime]$End, [string]$Message)
    $script:TimerEnd = $End
    $script:TimerMessage = $null
    if ($Message) { $script:TimerMessage = $Message }
    Start-PlatformCountdownTimer
}

# A countdown of Minutes, said in minutes, or of Seconds ("2 minutes 30", "90 secondes"),
# with the reminder's text said at its end when there is one. None is 5 minutes.
function Start-Timer {
    param([long]$Minutes, [long]$Seconds, [string]$Message)
    $inMinutes = $PSBoundParameters.ContainsKey('Minutes')
    if ($inMinutes -and $Minutes -le 0) { $Minutes = 5 }
    if (-not $inMinutes -and $Seconds -le 0) { $Seconds = 300 }
    try {
        if ($inMinutes) { $end = (Get-Date).AddMinutes([double]$Minutes) } else { $end = (Get-Date).AddSeconds([double]$Seconds) }
    } catch {
        Say-TimerTooLong
        return
    }
    Start-CountdownTo $end $Message
    if ($inMinutes) {
        $null = Say ("Minuteur : $Minutes minute(s). Fin à " + $end.ToString('HH:mm') + '.')
    } elseif ($Message) {
        $null = Say ('Rappel dans ' + (Format-Delay $Seconds) + ' : ' + $Message + '. Fin à ' + $end.ToString('HH:mm') + '.')
    } else {
        $null = Say ('Minuteur : ' + (Format-Delay $Seconds) + '. Fin à ' + $end.ToString('HH:mm:ss') + '.')
    }
}

# A countdown up to a time of day, the reminder's text in its end message.
function Start-Reminder {
    param([datetime]$At, [string]$Message)
    Start-CountdownTo $At $Message
    $day = Get-ReminderDayLabel $At (Get-Date)
    if ($Message) {
        $null = Say ('Rappel ' + $day + 'à ' + $At.ToString('HH:mm') + ' : ' + $Message + '.')
    } else {
        $null = Say ('Minuteur jusqu''à ' + $day + $At.ToString('HH:mm') + '.')
    }
}

# How a reminder's day is said: nothing for today, "demain ", "après-demain ", then the
# weekday and date ("vendredi 8 janvier "), so that a later day is never told as tomorrow.
function Get-ReminderDayLabel {
    param([datetime]$At, [datetime]$Now)
    $days = ($At.Date - $Now.Date).Days
    if ($days -le 0) { return '' }
    if ($days -eq 1) { return 'demain ' }
    if ($days -eq 2) { return 'après-demain ' }
    return (Format-FrenchDate $At 'dddd d MMMM') + ' '
}

# Cancels the running countdown, as "annule le minuteur" asks.
function Stop-Countdown {
    if ($null -eq $script:TimerEnd -or (Get-Date) -ge $script:TimerEnd) {
        $null = Say "Aucun minuteur en cours."
        return
    }
    $script:TimerEnd = $null
    $script:TimerMessage = $null
    if ($null -ne $script:CountdownTimer) { Stop-PlatformCountdownTimer $script:CountdownTimer }
    $null = Say 'Minuteur annulé.'
}

# One tick of the countdown timer; Now is given by tests.
function Invoke-TimerTick {
    param($Timer, $Now)
    if ($null -eq $Now) { $Now = Get-Date }
    if ($null -eq $script:TimerEnd -or $Now -lt $script:TimerEnd) { return }
    Stop-PlatformCountdownTimer $Timer
    $said = 'Minuteur fini !'
    if ($script:TimerMessage) { $said = 'Rappel : ' + $script:TimerMessage }
    # No box: one would take whatever the user is typing (a space closes it).
    $null = Say $said
    $null = Show-Notification 'Norvane' $said
    Invoke-PlatformBeep 880 600
}

# A reminder whose hour the request does not give: the hour is asked, and the answer
# read with the day the request named.
function Invoke-ReminderAtAskedHour {
    param($Req)
    $hour = Ask 'À quelle heure veux-tu que je te le rappelle ? (par exemple 18h30)' ''
    if ([string]::IsNullOrWhiteSpace([string]$hour)) { return }
    $words = New-Object System.Collections.Generic.List[string]
    foreach ($w in $Req.Words) { $words.Add($w) }
    $words.Add('a')
    foreach ($w in $script:RequestWordSplit.Split($script:RequestDigitEdge.Replace((Remove-Accents ([string]$hour).ToLower()), ' '))) { if ($w) { $words.Add($w) } }
    $at = Get-RequestClock $words (Get-Date) -Bare
    if ($null -eq $at) {
        # "dans 10 minutes" answers too: a delay, not an hour.
        $answer = New-CommandRequest ([string]$hour) (Get-CommandLexicon)
        $d = Get-RequestDuration $answer.Words
        if ($null -ne $d -and $d.Unit -and $d.Seconds -gt 0) { Start-Timer -Seconds ([long][Math]::Round([double]$d.Seconds)) -Message (Get-ReminderText $Req.Text); return }
        $null = Say "Je n'ai pas compris l'heure : redis-moi le rappel avec une heure, par exemple « à 18h30 »."
        return
    }
    Start-Reminder $at (Get-ReminderText $Req.Text)
}

# A timer, a reminder at a time of day, or a reminder after a delay.
function Invoke-TimerRule {
    param($Req)
    $remind = $Req.Hits.ContainsKey('remind')
    if ($remind -and ($Req.Hits.ContainsKey('at') -or -not $Req.Hits.ContainsKey('delay'))) {
        $at = Get-RequestClock $Req.Words (Get-Date) -Bare:(-not $Req.Hits.ContainsKey('delay'))
        if ($null -ne $at) { Start-Reminder $at (Get-ReminderText $Req.Text); return }
    }
    $d = Get-RequestDuration $Req.Words
    # A reminder for "ce soir" or "demain" without an hour: asked, never set at a guess.
    if ($remind -and ($null -eq $d -or -not $d.Unit) -and $script:ReminderVagueDay.IsMatch(' ' + ($Req.Words -join ' ') + ' ')) {
        Invoke-ReminderAtAskedHour $Req
        return
    }
    $message = ''
    if ($remind) { $message = Get-ReminderText $Req.Text }
    if ($null -eq $d) {
        # "réveille-moi", "rappelle-moi d'appeler maman": when is asked, never guessed.
        if ($remind) { Invoke-ReminderAtAskedHour $Req; return }
        Start-Timer -Minutes 5
        return
    }
    $seconds = [double]$d.Seconds
    $minutes = $seconds / 60
    if ($minutes -gt [int]::MaxValue) {
        Say-TimerTooLong
        return
    }
    if (-not $message -and $minutes -eq [Math]::Floor($minutes)) { Start-Timer -Minutes ([long]$minutes); return }
    Start-Timer -Seconds ([long][Math]::Round($seconds)) -Message $message
}

# Minutes named by the digits of a timer request (all digits joined), 5 without any digit,
# or nothing when they do not fit a 32-bit count.
function Get-TimerMinutes {
    param([string]$Text)
    $digits = [regex]::Replace([string]$Text, '[^0-9]', '')
    if ($digits.Length -eq 0) { return 5 }
    $minutes = 0
    if ([int]::TryParse($digits, [Globalization.NumberStyles]::None, [Globalization.CultureInfo]::InvariantCulture, [ref]$minutes)) { return $minutes }
    return $null
}

# Only plain digits start a timer (0 becomes 5 there); anything else says nothing.
function Invoke-TimerDialog {
    $answer = Ask 'Minuteur de combien de minutes ?' '10'
    if ($null -eq $answer -or ([string]$answer) -notmatch '\A[0-9]+\z') { return }
    $minutes = Get-TimerMinutes ([string]$answer)
    if ($null -eq $minutes) {
        Say-TimerTooLong
        return
    }
    Start-Timer -Minutes $minutes
}
