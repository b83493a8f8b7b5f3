# What the PC says about itself through WMI and CIM. Every query runs on a thread of
# its own, within a time limit: a WMI service that hangs must never hold the window.
# The CIM cmdlets are never loaded on the window's thread either: where their native
# layer is broken (Wine), merely importing them there left that thread stuck in a wait
# about a minute later, with no error; loaded on a query thread they fail harmlessly.

function Get-PlatformCim {
    param([string]$Namespace, [string]$ClassName)
    @(Get-CimInstance -Namespace $Namespace -ClassName $ClassName -ErrorAction Stop)
}

# Runs the function $Function (with $Argument, when there is one) on a query thread and
# hands what came of it to the function $Complete, on this thread, as one record: Kind
# 'done' (Value), 'failed' (Message, the system's text, for the log only) or 'late' (no
# answer within the time limit). With the main window up this returns at once and a
# timer of the window looks at the query; without it the query is waited for here.
function Start-SystemQuery {
    param([string]$Function, $Argument, [string]$Complete)
    Close-AbandonedBackgroundWork
    $query = [pscustomobject]@{
        Function = $Function; Complete = $Complete; Work = $null; Outcome = $null
        Clock = [Diagnostics.Stopwatch]::StartNew()
    }
    if ($script:SystemQueryInSession) {
        $query.Outcome = Invoke-SystemQueryHere $Function $Argument
        Complete-SystemQuery $query
        return
    }
    try {
        $functions = Get-BackgroundFunctions @($Function)
        $query.Work = Start-BackgroundWork $functions $script:SystemQueryScript @{ Function = $Function; Argument = $Argument }
    } catch {
        $query.Outcome = [pscustomobject]@{ Kind = 'failed'; Value = $null; Message = [string]$_.Exception.Message }
    }
    # The limit counts from the moment the query runs, not while its thread opened.
    $query.Clock.Restart()
    if ($null -ne $query.Outcome) {
        Complete-SystemQuery $query
        return
    }
    if ($script:MainWindowLive) {
        [void]$script:SystemQueries.Add($query)
        Start-SystemQueryTimer
        return
    }
    # Woken by the query's end rather than a fixed sleep: a quick answer is not kept waiting.
    while (Step-SystemQuery $query) { [void]$query.Work.Handle.AsyncWaitHandle.WaitOne($script:SystemQueryWaitMs) }
}

# For a host whose system is simulated in this session (the terminal host): the
# simulation does not exist on another thread, so the queries run here, in place.
function Use-SystemQueryInSession {
    $script:SystemQueryInSession = $true
}

function Invoke-SystemQueryHere {
    param([string]$Function, $Argument)
    try {
        if ($null -eq $Argument) { $out = @(& $Function) } else { $out = @(& $Function $Argument) }
        $value = $null
        if ($out.Count -gt 0) { $value = $out[$out.Count - 1] }
        return [pscustomobject]@{ Kind = 'done'; Value = $value; Message = '' }
    } catch {
        return [pscustomobject]@{ Kind = 'failed'; Value = $null; Message = [string]$_.Exception.Message }
    }
}

# One look at a query: true while it is still waited for. Past the time limit it is
# let go of (never waited for) and counts as late.
function Step-SystemQuery {
    param($Query)
    Receive-SystemQueryReports $Query
    $ended = Test-BackgroundWorkEnded $Query.Work
    $late = $Query.Clock.ElapsedMilliseconds -ge $script:SystemQueryLimitMs
    if (-not $ended -and -not $late) { return $true }
    if ($ended) {
        # Reports still queued come before the end of the thread.
        if ($null -eq $Query.Outcome) { Receive-SystemQueryReports $Query }
        $broken = Close-BackgroundWork $Query.Work
        if ($null -eq $Query.Outcome) {
            if (-not $broken) { $broken = 'requete interrompue' }
            $Query.Outcome = [pscustomobject]@{ Kind = 'failed'; Value = $null; Message = [string]$broken }
        }
    } else {
        Abandon-BackgroundWork $Query.Work
        if ($null -eq $Query.Outcome) {
            $Query.Outcome = [pscustomobject]@{ Kind = 'late'; Value = $null; Message = '' }
        }
    }
    Complete-SystemQuery $Query
    return $false
}

# What the query's thread reported since the last look, as its outcome.
function Receive-SystemQueryReports {
    param($Query)
    foreach ($report in (Receive-BackgroundWork $Query.Work)) {
        if ($report.kind -eq 'done') {
            $Query.Outcome = [pscustomobject]@{ Kind = 'done'; Value = $report.value; Message = '' }
        } else {
            $Query.Outcome = [pscustomobject]@{ Kind = 'failed'; Value = $null; Message = [string]$report.message }
        }
    }
}

# Logs a query that did not answer, then hands the outcome on; a completion that fails
# is logged and goes no further.
function Complete-SystemQuery {
    param($Query)
    $outcome = $Query.Outcome
    if ($outcome.Kind -eq 'late') {
        Write-NorvaneLog ('Requete systeme ' + $Query.Function + ' sans reponse apres ' + $script:SystemQueryLimitMs + ' ms')
    } elseif ($outcome.Kind -eq 'failed') {
        Write-NorvaneLog ('Requete systeme ' + $Query.Function + ' en echec : ' + $outcome.Message)
    }
    try {
        & $Query.Complete $outcome
    } catch {
        Write-NorvaneLog ('Requete systeme ' + $Query.Function + ', suite en echec : ' + $_.Exception.Message)
    }
}

# One tick of the window's timer: looks at every running query; true while one is left.
function Step-SystemQueries {
    for ($i = 0; $i -lt $script:SystemQueries.Count; ) {
        $query = $script:SystemQueries[$i]
        $more = $true
        try {
            $more = [bool](Step-SystemQuery $query)
        } catch {
            # A look that fails drops its query, so that the others still get theirs.
            Write-NorvaneLog ('Requete systeme ' + $query.Function + ' : ' + $_.Exception.Message)
            Invoke-BestEffort 'abandon de la requete systeme' { Abandon-BackgroundWork $query.Work }
            $more = $false
        }
        if ($more) { $i++ } else { $script:SystemQueries.RemoveAt($i) }
    }
    Close-AbandonedBackgroundWork
    return ($script:SystemQueries.Count -gt 0)
}

function Start-SystemQueryTimer {
    if ($null -eq $script:SystemQueryTimer) {
        $script:SystemQueryTimer = New-PollingTimer $script:SystemQueryPollMs 'Requete systeme' { Step-SystemQueries }
    }
    if (-not $script:SystemQueryTimer.IsEnabled) { $script:SystemQueryTimer.Start() }
}
