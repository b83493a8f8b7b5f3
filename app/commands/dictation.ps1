# Dictation with the main window up: the recogniser listens on a background thread,
# the chat shows a listening bubble with a stop button, and the voice button stops
# it too. What was heard is handled on the window's thread, as a typed request.

function Start-VoiceInBackground {
    if ($null -ne $script:VoiceWork) {
        Stop-VoiceListening
        return
    }
    $functions = Get-BackgroundFunctions @('New-PlatformRecognizer', 'Receive-PlatformPhraseUntilStopped', 'Close-PlatformRecognizer')
    $script:VoiceWork = Start-BackgroundWork $functions $script:VoiceScript $null
    $script:VoiceBubble = $null
    Start-VoiceTimer
}

# The stop button of the listening bubble, and a second click on the voice button.
function Stop-VoiceListening {
    if ($null -ne $script:VoiceWork) { Stop-BackgroundWork $script:VoiceWork }
}

# One tick: the listening bubble once the engine listens, then what was heard.
# Returns true while dictation runs.
function Step-Voice {
    $work = $script:VoiceWork
    if ($null -eq $work) { return $false }
    $ended = Test-BackgroundWorkEnded $work
    $outcome = $null
    foreach ($report in (Receive-BackgroundWork $work)) {
        if ($report.kind -eq 'listening') {
            # Built here, not spoken: the microphone is open.
            $script:VoiceBubble = New-ReplyBubble 'Parle maintenant... (ex : ouvre youtube)' 'voix'
        } else {
            $outcome = $report
        }
    }
    if ($null -eq $outcome -and -not $ended) { return $true }
    $broken = Close-BackgroundWork $work
    $script:VoiceWork = $null
    if ($null -ne $script:VoiceBubble) { Complete-ReplyBubble $script:VoiceBubble }
    $script:VoiceBubble = $null
    if ($null -eq $outcome) { $outcome = @{ kind = 'fail'; message = [string]$broken } }
    Invoke-VoiceOutcome $outcome
    return $false
}

function Invoke-VoiceOutcome {
    param($Outcome)
    try {
        if ($Outcome.kind -eq 'fail') { throw [string]$Outcome.message }
        if ([string]::IsNullOrWhiteSpace([string]$Outcome.text)) {
            # Stopped by the user: nothing to say.
            if (-not $Outcome.stopped) { $null = Say "Je n'ai rien entendu. Vérifie ton micro." }
            return
        }
        Run-Command ([string]$Outcome.text)
    } catch {
        Write-NorvaneLog ('Dictee impossible : ' + $_.Exception.Message)
        $null = Say $script:VoiceUnavailableText
    }
}

# Polls the listening ten times a second until dictation ends.
function Start-VoiceTimer {
    $timer = New-PollingTimer 100 'Dictee' { Step-Voice }
    $timer.Start()
}

# One request dictated in French, handed to the interpreter like a typed one.
function Start-Voice {
    # With the window up, dictation listens in the background and can be stopped.
    if ($script:MainWindowLive) { Start-VoiceInBackground; return }
    $engine = $null
    try {
        $engine = New-PlatformRecognizer
        $null = Say 'Parle maintenant... (ex : ouvre youtube)'
        # The interface waits during recognition: the bubble must be drawn first.
        Update-ChatLayout
        $phrase = Receive-PlatformPhrase $engine
        if ([string]::IsNullOrWhiteSpace($phrase)) {
            $null = Say "Je n'ai rien entendu. Vérifie ton micro."
        } else {
            Run-Command $phrase
        }
        $done = $engine
        $engine = $null
        Close-PlatformRecognizer $done
    } catch {
        # A recogniser that fails to close is already gone.
        if ($null -ne $engine) { try { Close-PlatformRecognizer $engine } catch { } }
        Write-NorvaneLog ('Dictee impossible : ' + $_.Exception.Message)
        $null = Say $script:VoiceUnavailableText
    }
}
