# Questions to the connected AI. Each one gets its reply bubble at once, waits its turn,
# runs on a background thread and fills its bubble as the answer arrives. With the main
# window live, a timer of its dispatcher looks at the running question; without it (the
# terminal host, tests) the question is looked at here in a loop until it has ended.
# Two things cross between the threads: the queue the request reports into and its
# control record (the stop flag, and the request the stop aborts).
# The AI settings window's Tester runs its question on the same record (Start-AITest).

# One question and what has come of it. $Mode 'local' answers locally after a failure
# ($Request is the interpreter's request record), 'say' only says the failure. The
# Tester's question is sent without the conversation; BrokenNote starts the log line of
# a background thread that ended without a word.
function New-AIExchangeRecord {
    param([string]$Question, $Config, [string]$Mode = 'say', $Request = $null, [bool]$FromTester = $false,
        [string]$BrokenNote = 'Requete IA en arriere-plan interrompue : ')
    $script:AIExchangeCount++
    return [pscustomobject]@{
        Id = $script:AIExchangeCount; Question = $Question; Config = $Config; Mode = $Mode; Request = $Request
        FromTester = $FromTester; BrokenNote = $BrokenNote
        Bubble = $null; Work = $null; Text = (New-Object System.Text.StringBuilder); Shown = 0; ShownText = $script:AIThinkingText
        Ended = $null; Failure = $null; StopAsked = $false; Status = ''; KeyMask = $null
    }
}

# Takes a question: its bubble now, its request when the one before has ended.
function Submit-AIExchange {
    param([string]$Question, $Config, [string]$Mode, $Request = $null)
    $job = New-AIExchangeRecord $Question $Config $Mode $Request
    if ($null -eq $script:AIExchangeActive -and $script:AIExchangeQueue.Count -eq 0) {
        # Its turn is now: the request leaves first, and its bubble is built while the
        # server readies its first piece.
        Start-AIExchangeWork $job
        try {
            $job.Bubble = New-ReplyBubble $script:AIThinkingText $job.Id
        } catch {
            if ($null -ne $job.Work) {
                Stop-BackgroundWork $job.Work
                [void](Close-BackgroundWork $job.Work)
            }
            throw
        }
        if ($null -eq $job.Work) { Complete-AIExchange $job } else { $script:AIExchangeActive = $job }
    } else {
        $job.Bubble = New-ReplyBubble $script:AIThinkingText $job.Id
        [void]$script:AIExchangeQueue.Add($job)
    }
    Start-NextAIExchange
    if ($script:MainWindowLive) { Start-AIExchangeTimer } else { Wait-AIExchangesEnd }
    return $job
}

# The request of a planned question, on a background thread.
function Start-AIRequestWork {
    param($Plan)
    return (Start-BackgroundWork (Get-BackgroundFunctions @('Invoke-AIStreamRequest')) $script:AIExchangeScript $Plan)
}

# Plans and starts a question's request. One that cannot be sent (local mode, no key)
# has its failure and no work.
function Start-AIExchangeWork {
    param($job)
    try {
        $plan = New-AIRequestPlan $job.Question $job.Config $job.FromTester
        # A server may echo the key in its answer: the bubble, history and log never show it.
        $job.KeyMask = Get-AIKeyMaskFor $plan.Key
        $job.Work = Start-AIRequestWork $plan
    } catch {
        $job.Failure = $_
    }
}

# The mask of a key, made once for the key the questions are sent with: a key of 160
# characters takes tens of milliseconds to make it, before the request could leave.
function Get-AIKeyMaskFor {
    param([string]$Secret)
    if (-not $Secret) { return $null }
    $cached = $script:AIKeyMaskCache
    if ($null -ne $cached -and $cached.Secret -ceq $Secret) { return $cached.Mask }
    $mask = New-AIKeyMask $Secret
    $script:AIKeyMaskCache = [pscustomobject]@{ Secret = $Secret; Mask = $mask }
    return $mask
}

function Start-NextAIExchange {
    while ($null -eq $script:AIExchangeActive -and $script:AIExchangeQueue.Count -gt 0) {
        $job = $script:AIExchangeQueue[0]
        $script:AIExchangeQueue.RemoveAt(0)
        # The history is read now, so it holds the exchange that ran before.
        Start-AIExchangeWork $job
        if ($null -eq $job.Work) { Complete-AIExchange $job } else { $script:AIExchangeActive = $job }
    }
    # The first reply's Markdown parser gets ready while its request is on its way,
    # rather than after its first word.
    if ($null -ne $script:AIExchangeActive -and $script:MainWindowLive) { Invoke-BestEffort 'preparation du Markdown' { Initialize-MarkdownParse } }
}

function Receive-AIExchangeReports {
    param($job)
    foreach ($report in (Receive-BackgroundWork $job.Work)) {
        if ($report.kind -eq 'text') { [void]$job.Text.Append([string]$report.text) }
        elseif ($report.kind -eq 'end') { $job.Ended = $report }
        elseif ($report.kind -eq 'fail') {
            $job.Failure = New-AIErrorRecord (Hide-AIKey $report.message $job.KeyMask) (Hide-AIKey $report.body $job.KeyMask)
            # The client's own words, often English, are for the log only.
            if ($report.log) { Write-NorvaneLog (Remove-Accents ('Requete IA en echec : ' + (Hide-AIKey ([string]$report.log) $job.KeyMask))) }
        }
    }
}

# Takes in what the request reported; true once it has ended, its thread freed. A thread
# that ended without saying so leaves its error as the failure.
function Step-AIExchangeWork {
    param($job)
    if ($null -eq $job.Work) { return $true }
    Receive-AIExchangeReports $job
    if ($null -eq $job.Ended -and $null -eq $job.Failure -and -not (Test-BackgroundWorkEnded $job.Work)) { return $false }
    # Reports still in the queue come before the end of the work.
    Receive-AIExchangeReports $job
    if (-not (Test-BackgroundWorkEnded $job.Work) -and $null -eq $job.Failure) { return $false }
    $broken = Hide-AIKey ([string](Close-BackgroundWork $job.Work)) $job.KeyMask
    if ($null -eq $job.Ended -and $null -eq $job.Failure) {
        # Its words are the runtime's, for the log; the user reads what happened.
        Write-NorvaneLog (Remove-Accents ($job.BrokenNote + $broken))
        $job.Failure = New-AIErrorRecord $script:AIBrokenText ''
    }
    return $true
}

# What an ended question gives: Kind 'answered' (Text with the cut note when the answer
# is not whole, Cut saying why), 'stopped' (Text is what had arrived) or 'failed'
# (Failure; Text what arrived). An answer without text is a failure.
function Get-AIExchangeOutcome {
    param($job)
    $text = (Hide-AIKey $job.Text.ToString() (Get-AIAnswerMask $job)).Trim()
    $stopped = $job.StopAsked -or ($null -ne $job.Ended -and $job.Ended.stopped)
    if ($null -eq $job.Failure -and -not $stopped -and -not $text) {
        $job.Failure = New-AIErrorRecord $script:AIEmptyReplyText ''
    }
    if ($null -ne $job.Failure -and -not $stopped) { return [pscustomobject]@{ Kind = 'failed'; Text = $text; Failure = $job.Failure; Cut = '' } }
    if ($stopped) { return [pscustomobject]@{ Kind = 'stopped'; Text = $text; Failure = $null; Cut = '' } }
    $cut = [string]$job.Ended.cut
    if ($cut) {
        $note = $script:AICutNotes[$cut]
        if (-not $note) { $note = $script:AICutNotes.early }
        $text = $text + $note
    }
    return [pscustomobject]@{ Kind = 'answered'; Text = $text; Failure = $null; Cut = $cut }
}

# With a connected AI, its background runspace opens while the window appears.
function Open-AIExchangeAhead {
    if (Test-AIConfigured (Get-AIConfig)) { Open-BackgroundAhead (Get-BackgroundFunctions @('Invoke-AIStreamRequest')) }
}

# One look: shows what arrived, ends a finished question and starts the next.
# Returns true while anything is left to do.
function Step-AIExchanges {
    $job = $script:AIExchangeActive
    if ($null -ne $job) {
        $ended = Step-AIExchangeWork $job
        if ($job.Text.Length -ne $job.Shown) {
            $job.Shown = $job.Text.Length
            Show-AIExchangeText $job (Get-AIGrowingText $job)
        }
        if ($ended) {
            $script:AIExchangeActive = $null
            Complete-AIExchange $job
            Start-NextAIExchange
        }
    }
    Update-AIExchangePace
    return ($null -ne $script:AIExchangeActive -or $script:AIExchangeQueue.Count -gt 0)
}

# How long until the next look: a frame's time until the running question's first word
# has come, then the usual pace (its bubble is drawn again at most every
# ChatStreamRenderMs anyway).
function Get-AIExchangePollMs {
    $job = $script:AIExchangeActive
    if ($null -ne $job -and $job.Shown -eq 0) { return $script:AIExchangeFirstPollMs }
    return $script:AIExchangePollMs
}

function Update-AIExchangePace {
    $timer = $script:AIExchangeTimer
    if ($null -eq $timer) { return }
    $ms = Get-AIExchangePollMs
    if ([int]$timer.Interval.TotalMilliseconds -ne $ms) { $timer.Interval = [TimeSpan]::FromMilliseconds($ms) }
}

# The outcome of one question, in its bubble, the history and the chat.
function Complete-AIExchange {
    param($job)
    $outcome = Get-AIExchangeOutcome $job
    $text = $outcome.Text
    if ($outcome.Kind -eq 'failed') {
        if ($text) {
            # What came before the error stays, marked as cut; the error follows.
            Show-AIExchangeText $job ($text + $script:AICutNotes.error)
            Complete-ReplyBubble $job.Bubble
        } else {
            Remove-ChatBubble $job.Bubble.Frame
        }
        Invoke-AIFailureReaction $job.Question $job.Mode $job.Request $job.Failure
        return
    }
    if ($outcome.Kind -eq 'stopped') {
        if ($text) { Show-AIExchangeText $job (Hide-AIKey ($job.Text.ToString().TrimStart()) (Get-AIAnswerMask $job)) }
        else { Show-AIExchangeText $job $script:AIStoppedText }
        Complete-ReplyBubble $job.Bubble
        # What the user saw stays the context of the next question.
        if ($text) {
            Add-ChatHistory 'user' $job.Question
            Add-ChatHistory 'assistant' $text
        }
        return
    }
    # A cut answer carries its note everywhere: it is never taken for a whole one.
    Show-AIExchangeText $job $text
    Complete-ReplyBubble $job.Bubble
    Add-ChatHistory 'user' $job.Question
    Add-ChatHistory 'assistant' $text
    Speak-Response $text
}

# The answer so far, key hidden; what may be the start of the key stays back until
# the next pieces tell.
function Get-AIGrowingText {
    param($job)
    $mask = Get-AIAnswerMask $job
    $text = Hide-AIKey ($job.Text.ToString().TrimStart()) $mask
    return $text.Substring(0, (Get-AIKeyTailStart $text $mask))
}

# The key mask for the answer itself. A stand-in key of a few letters, as local servers
# accept, would hide every word that holds them; such a key is still hidden in errors.
function Get-AIAnswerMask {
    param($job)
    if ($null -eq $job.KeyMask -or $job.KeyMask.Length -lt $script:AIAnswerMaskMin) { return $null }
    return $job.KeyMask
}

function Show-AIExchangeText {
    param($job, [string]$Text)
    if ($Text -ceq $job.ShownText) { return }
    $job.ShownText = $Text
    Set-ReplyBubbleText $job.Bubble $Text
}

# What the chat says when a question could not be answered.
function Invoke-AIFailureReaction {
    param([string]$Question, [string]$Mode, $Request, $Failure)
    if ($Mode -eq 'local') {
        $null = Say ('IA connectée injoignable : ' + (Get-AIErrorText $Failure) + "`n" + 'Je te réponds en IA locale en attendant.')
        Invoke-LocalAnswer $Question $Request
        return
    }
    $null = Say ('IA connectée injoignable : ' + (Get-AIErrorText $Failure))
}

# The stop button of a reply bubble: ends its request, keeping what arrived, or
# drops it from the queue when it has not started.
function Stop-AIExchange {
    param([int]$Id)
    $job = $script:AIExchangeActive
    if ($null -ne $job -and $job.Id -eq $Id) {
        $job.StopAsked = $true
        Stop-BackgroundWork $job.Work
        return
    }
    for ($i = 0; $i -lt $script:AIExchangeQueue.Count; $i++) {
        $waiting = $script:AIExchangeQueue[$i]
        if ($waiting.Id -ne $Id) { continue }
        $script:AIExchangeQueue.RemoveAt($i)
        $waiting.StopAsked = $true
        Complete-AIExchange $waiting
        return
    }
}

# The window closes: the running question and dictation end, the waiting ones are dropped.
function Stop-BackgroundTalks {
    $script:AIExchangeQueue.Clear()
    if ($null -ne $script:AIExchangeActive) { Stop-BackgroundWork $script:AIExchangeActive.Work }
    Stop-VoiceListening
}

# A look that failed drops its question, so that the next ones still get their turn.
function Skip-AIExchangeAfterFault {
    $job = $script:AIExchangeActive
    $script:AIExchangeActive = $null
    if ($null -ne $job -and $null -ne $job.Work) {
        Stop-BackgroundWork $job.Work
        Invoke-BestEffort 'fin de la requete IA' { [void](Close-BackgroundWork $job.Work) }
    }
    Start-NextAIExchange
    return ($null -ne $script:AIExchangeActive -or $script:AIExchangeQueue.Count -gt 0)
}

# The main window's timer that looks at the questions; it runs only while one does.
function Start-AIExchangeTimer {
    if ($null -eq $script:AIExchangeTimer) {
        $script:AIExchangeTimer = New-PollingTimer (Get-AIExchangePollMs) 'Reponse IA' { Step-AIExchanges } { Skip-AIExchangeAfterFault }
    }
    Update-AIExchangePace
    if (-not $script:AIExchangeTimer.IsEnabled) { $script:AIExchangeTimer.Start() }
}

# Without the window: the questions are looked at here until none is left, each look
# as the timer's, a failed one logged and its question dropped.
function Wait-AIExchangesEnd {
    while ($true) {
        $more = $false
        try {
            $more = [bool](@(Step-AIExchanges) | Select-Object -Last 1)
        } catch {
            Write-NorvaneLog ('Reponse IA : ' + $_.Exception.Message)
            $more = [bool](@(Skip-AIExchangeAfterFault) | Select-Object -Last 1)
        }
        if (-not $more) { return }
        # Woken by the request's end rather than a fixed sleep: a quick answer is not kept waiting.
        $active = $script:AIExchangeActive
        if ($null -ne $active -and $null -ne $active.Work) { [void]$active.Work.Handle.AsyncWaitHandle.WaitOne($script:AIExchangeWaitMs) }
        else { Start-Sleep -Milliseconds $script:AIExchangeWaitMs }
    }
}
