# Work on a thread of its own, for the waits that must not hold the window: a runspace
# that has the named functions, a thread-safe queue the work reports into, and a stop
# flag. The interface thread only reads the queue and sets the flag, from a polling
# timer, or in a loop where there is no window.

# A function as the caller sees it, or nothing. The function drive says first whether
# there is one: the engine's look-up of a name that is no function (a cmdlet) searches
# the modules, a few milliseconds each time.
function Get-FunctionInfo {
    param([string]$Name)
    $there = $true
    try { $there = $ExecutionContext.SessionState.InvokeProvider.Item.Exists('function:\' + $Name) } catch { $there = $true }
    if (-not $there) { return $null }
    return $ExecutionContext.InvokeCommand.GetCommand($Name, [System.Management.Automation.CommandTypes]::Function)
}

# The key of a function set: the same names with other definitions need another runspace.
function Get-BackgroundKey {
    param([string[]]$Functions, [string]$Apartment)
    $text = New-Object System.Text.StringBuilder
    foreach ($name in $Functions) { [void]$text.Append($name).Append('=').Append((Get-FunctionInfo $name).Definition) }
    return $Apartment + ':' + $text.ToString().GetHashCode() + ':' + ($Functions -join ',')
}

function Get-BackgroundRunspace {
    param([string[]]$Functions, [string]$Apartment = 'MTA', [string]$Key, [switch]$Ahead)
    $idle = $script:BackgroundIdle[$Key]
    if ($idle -and $idle.Count -gt 0) {
        $runspace = $idle[$idle.Count - 1]
        $idle.RemoveAt($idle.Count - 1)
        # One opened ahead of time may still be opening.
        for ($i = 0; $i -lt 200 -and [string]$runspace.RunspaceStateInfo.State -eq 'Opening'; $i++) { Start-Sleep -Milliseconds 25 }
        if ([string]$runspace.RunspaceStateInfo.State -eq 'Opened') { return $runspace }
        $runspace.Dispose()
    }
    $iss = [System.Management.Automation.Runspaces.InitialSessionState]::CreateDefault()
    foreach ($name in $Functions) {
        $definition = (Get-Item -LiteralPath ('function:' + $name)).Definition
        $iss.Commands.Add((New-Object System.Management.Automation.Runspaces.SessionStateFunctionEntry($name, $definition)))
    }
    $runspace = [runspacefactory]::CreateRunspace($iss)
    $runspace.ApartmentState = [Threading.ApartmentState]$Apartment
    # One thread for the runspace's whole life: a new thread per piece of work costs more
    # than a short query. A single-threaded apartment keeps a thread per piece, so that a
    # window shown there leaves nothing behind for the next one.
    if ($Apartment -eq 'MTA') { $runspace.ThreadOptions = [System.Management.Automation.Runspaces.PSThreadOptions]::ReuseThread }
    if ($Ahead) { $runspace.OpenAsync() } else { $runspace.Open() }
    return $runspace
}

# Opens the runspace of a function set now, on its own thread, so that the first
# piece of work does not wait for it.
function Open-BackgroundAhead {
    param([string[]]$Functions, [string]$Apartment = 'MTA')
    $key = Get-BackgroundKey $Functions $Apartment
    if ($script:BackgroundIdle.ContainsKey($key) -and $script:BackgroundIdle[$key].Count -gt 0) { return }
    $runspace = Get-BackgroundRunspace $Functions $Apartment $key -Ahead
    if (-not $script:BackgroundIdle.ContainsKey($key)) { $script:BackgroundIdle[$key] = New-Object System.Collections.ArrayList }
    [void]$script:BackgroundIdle[$key].Add($runspace)
}

# The named functions and every function they call, found in their text: the work
# needs them all, and a helper added to any of them later must come along.
function Get-BackgroundFunctions {
    param([string[]]$Roots)
    $found = New-Object 'System.Collections.Generic.List[string]'
    $todo = New-Object System.Collections.Queue
    foreach ($name in $Roots) { $todo.Enqueue($name) }
    while ($todo.Count -gt 0) {
        $name = [string]$todo.Dequeue()
        if ($found.Contains($name)) { continue }
        $item = Get-FunctionInfo $name
        if ($null -eq $item) { continue }
        $found.Add($name)
        # The walk of a function's text is kept with that very definition: one redefined gets a new walk.
        $names = $null
        if (-not $script:BackgroundCalls.TryGetValue($item.ScriptBlock, [ref]$names)) {
            $calls = $item.ScriptBlock.Ast.FindAll({ param($node) $node -is [System.Management.Automation.Language.CommandAst] }, $true)
            $names = @(foreach ($call in $calls) { $called = $call.GetCommandName(); if ($called) { $called } })
            $script:BackgroundCalls.Add($item.ScriptBlock, [object]$names)
        }
        foreach ($called in $names) {
            if (-not $found.Contains($called)) { $todo.Enqueue($called) }
        }
    }
    return , $found.ToArray()
}

# Starts $Script with the parameters Sink, Control and Argument. Returns the work record.
# Key, when the caller has it already from Get-BackgroundKey, saves hashing the functions again.
function Start-BackgroundWork {
    param([string[]]$Functions, [string]$Script, $Argument, [string]$Apartment = 'MTA', [string]$Key)
    $key = $Key
    if ([string]::IsNullOrEmpty($key)) { $key = Get-BackgroundKey $Functions $Apartment }
    $runspace = Get-BackgroundRunspace $Functions $Apartment $key
    $ps = [powershell]::Create()
    $ps.Runspace = $runspace
    $sink = [System.Collections.Concurrent.ConcurrentQueue[object]]::new()
    $control = [hashtable]::Synchronized(@{ Stop = $false; Request = $null })
    [void]$ps.AddScript($Script).AddParameter('Sink', $sink).AddParameter('Control', $control).AddParameter('Argument', $Argument)
    $handle = $ps.BeginInvoke()
    return [pscustomobject]@{
        Key = $key; PowerShell = $ps; Runspace = $runspace; Handle = $handle
        Sink = $sink; Control = $control; Closed = $false
    }
}

# What the work reported since the last call, in order.
function Receive-BackgroundWork {
    param($Work)
    $items = New-Object System.Collections.ArrayList
    $item = $null
    while ($Work.Sink.TryDequeue([ref]$item)) { [void]$items.Add($item) }
    return , $items.ToArray()
}

function Test-BackgroundWorkEnded {
    param($Work)
    return [bool]$Work.Handle.IsCompleted
}

# Asks the work to stop; what it waits on (a request, a listener: Control.Request) is
# aborted at once.
function Stop-BackgroundWork {
    param($Work)
    $Work.Control.Stop = $true
    $request = $Work.Control.Request
    if ($null -ne $request) { Invoke-BestEffort 'arret de la requete' { $request.Abort() } }
}

# Waits for the work's end and frees it; the error that ended it, or nothing.
function Close-BackgroundWork {
    param($Work)
    if ($Work.Closed) { return $null }
    $Work.Closed = $true
    $failure = $null
    try {
        [void]$Work.PowerShell.EndInvoke($Work.Handle)
        if ($Work.PowerShell.Streams.Error.Count -gt 0) { $failure = [string]$Work.PowerShell.Streams.Error[0] }
    } catch {
        $failure = [string]$_.Exception.Message
    }
    $Work.PowerShell.Dispose()
    if ([string]$Work.Runspace.RunspaceStateInfo.State -eq 'Opened') {
        if (-not $script:BackgroundIdle.ContainsKey($Work.Key)) { $script:BackgroundIdle[$Work.Key] = New-Object System.Collections.ArrayList }
        [void]$script:BackgroundIdle[$Work.Key].Add($Work.Runspace)
    } else {
        $Work.Runspace.Dispose()
    }
    return $failure
}

# Lets go of a work that has not ended (a query past its time limit): asks it to stop
# and returns at once. Nothing here waits for it: a call stuck in the system would hold
# the window. Its thread is freed by Close-AbandonedBackgroundWork once it has ended.
function Abandon-BackgroundWork {
    param($Work)
    if ($Work.Closed) { return }
    $Work.Closed = $true
    Stop-BackgroundWork $Work
    # BeginStop stops the pipeline on a thread of its own; Stop and Dispose would wait here.
    Invoke-BestEffort 'abandon du travail en arriere-plan' { [void]$Work.PowerShell.BeginStop($null, $null) }
    [void]$script:BackgroundAbandoned.Add($Work)
    Close-AbandonedBackgroundWork
}

# Frees the abandoned work that has ended since; the rest stays abandoned.
function Close-AbandonedBackgroundWork {
    for ($i = $script:BackgroundAbandoned.Count - 1; $i -ge 0; $i--) {
        $work = $script:BackgroundAbandoned[$i]
        if (-not $work.Handle.IsCompleted) { continue }
        $script:BackgroundAbandoned.RemoveAt($i)
        Invoke-BestEffort 'fin du travail abandonne' {
            $work.PowerShell.Dispose()
            $work.Runspace.Dispose()
        }
    }
}
