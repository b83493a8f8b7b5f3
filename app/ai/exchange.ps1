# Questions to the connected AI while the window stays free: each one gets its reply
# bubble at once, waits its turn, runs on a background thread and fills its bubble
# as the answer arrives. A dispatcher timer moves what the thread reports into the
# bubble; nothing else crosses between the threads.

$script:AIExchangeScript = @'
param($Sink, $Control, $Argument)
Invoke-AIStreamRequest $Argument $Sink $Control
'@

# The reply bubble's text while it waits and once stopped before any word came.
$script:AIThinkingText = 'Norvane réfléchit…'
$script:AIStoppedText = 'Réponse arrêtée.'

# Takes a question: its bubble now, its request when the one before has ended.
# $Mode 'local' answers locally after a failure ($Request is the interpreter's
# request record), 'say' only says the failure.
function Submit-AIExchange {
    param([string]$Question, $Config, [string]$Mode, $Request = $null)
    $script:AIExchangeCount++
    $job = [pscustomobject]@{
        Id = $script:AIExchangeCount; Question = $Question; Config = $Config; Mode = $Mode; Request = $Request
        Bubble = $null; Work = $null; Text = (New-Object System.Text.StringBuilder); Shown = 0; ShownText = $script:AIThinkingText
        Ended = $null; Failure = $null; StopAsked = $false
    }
    $job.Bubble = New-ReplyBubble $script:AIThinkingText $job.Id
    [void]$script:AIExchangeQueue.Add($job)
    if ($null -eq $script:AIExchangeActive) { Start-NextAIExchange }
    Start-AIExchangeTimer
    return $job
}

function Start-NextAIExchange {
    while ($null -eq $script:AIExchangeActive -and $script:AIExchangeQueue.Count -gt 0) {
        $job = $script:AIExchangeQueue[0]
        $script:AIExchangeQueue.RemoveAt(0)
        # The history is read now, so it holds the exchange that ran before.
        try {
            $plan = New-AIRequestPlan $job.Question $job.Config $false
            $job.Work = Start-BackgroundWork (Get-BackgroundFunctions @('Invoke-AIStreamRequest')) $script:AIExchangeScript $plan
            $script:AIExchangeActive = $job
        } catch {
            $job.Failure = $_
            Complete-AIExchange $job
        }
    }
}

function Receive-AIExchangeReports {
    param($job)
    foreach ($report in (Receive-BackgroundWork $job.Work)) {
        if ($report.kind -eq 'text') { [void]$job.Text.Append([string]$report.text) }
        elseif ($report.kind -eq 'end') { $job.Ended = $report }
        elseif ($report.kind -eq 'fail') { $job.Failure = New-AIErrorRecord $report.message $report.body }
    }
}

# With a connected AI, its background runspace opens while the window appears.
function Open-AIExchangeAhead {
    if (Test-AIConfigured (Get-AIConfig)) { Open-BackgroundAhead (Get-BackgroundFunctions @('Invoke-AIStreamRequest')) }
}

# One tick: shows what arrived, ends a finished request and starts the next.
# Returns true while anything is left to do.
function Step-AIExchanges {
    $job = $script:AIExchangeActive
    if ($null -ne $job) {
        Receive-AIExchangeReports $job
        if ($job.Text.Length -ne $job.Shown) {
            $job.Shown = $job.Text.Length
            Show-AIExchangeText $job ($job.Text.ToString().TrimStart())
        }
        if ($null -ne $job.Ended -or $null -ne $job.Failure -or (Test-BackgroundWorkEnded $job.Work)) {
            # Reports still in the queue come before the end of the work.
            Receive-AIExchangeReports $job
            if ((Test-BackgroundWorkEnded $job.Work) -or $null -ne $job.Failure) {
                $broken = Close-BackgroundWork $job.Work
                if ($null -eq $job.Ended -and $null -eq $job.Failure) {
                    Write-NorvaneLog ('Requete IA en arriere-plan interrompue : ' + $broken)
                    if (-not $broken) { $broken = 'requête interrompue' }
                    $job.Failure = New-AIErrorRecord ([string]$broken) ''
                }
                $script:AIExchangeActive = $null
                Complete-AIExchange $job
                Start-NextAIExchange
            }
        }
    }
    return ($null -ne $script:AIExchangeActive -or $script:AIExchangeQueue.Count -gt 0)
}

# The outcome of one exchange, in the bubble, the history and the chat.
function Complete-AIExchange {
    param($job)
    $text = $job.Text.ToString().Trim()
    $stopped = $job.StopAsked -or ($null -ne $job.Ended -and $job.Ended.stopped)
    if ($null -eq $job.Failure -and -not $stopped -and -not $text) {
        $job.Failure = New-AIErrorRecord "L'IA a répondu vide. Réessaie." ''
    }
    if ($null -ne $job.Failure -and -not $stopped) {
        if ($text) {
            Show-AIExchangeText $job $text
            Complete-ReplyBubble $job.Bubble
        } else {
            Remove-ChatBubble $job.Bubble.Frame
        }
        Invoke-AIFailureReaction $job.Question $job.Mode $job.Request $job.Failure
        return
    }
    if ($stopped) {
        if (-not $text) { Show-AIExchangeText $job $script:AIStoppedText }
        Complete-ReplyBubble $job.Bubble
        # What the user saw stays the context of the next question.
        if ($text) {
            Add-ChatHistory 'user' $job.Question
            Add-ChatHistory 'assistant' $text
        }
        return
    }
    if ($job.Ended.cut) { $text = $text + $script:AICutNote }
    Show-AIExchangeText $job $text
    Complete-ReplyBubble $job.Bubble
    Add-ChatHistory 'user' $job.Question
    Add-ChatHistory 'assistant' $text
    if (Get-Command Speak-Response -ErrorAction SilentlyContinue) { Speak-Response $text }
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

# A step that failed drops its question, so that the next ones still get their turn.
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

# The timer that moves reports into the bubbles; it runs only while a question does.
function Start-AIExchangeTimer {
    if ($null -eq $script:AIExchangeTimer) {
        $timer = New-Object System.Windows.Threading.DispatcherTimer
        $timer.Interval = [TimeSpan]::FromMilliseconds(40)
        $timer.Add_Tick({
                param($sender, $e)
                $more = $true
                try {
                    $more = [bool](@(Step-AIExchanges) | Select-Object -Last 1)
                } catch {
                    Write-NorvaneLog ('Reponse IA : ' + $_.Exception.Message)
                    $more = Skip-AIExchangeAfterFault
                }
                if (-not $more) { $sender.Stop() }
            })
        $script:AIExchangeTimer = $timer
    }
    if (-not $script:AIExchangeTimer.IsEnabled) { $script:AIExchangeTimer.Start() }
}
