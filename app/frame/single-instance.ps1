# One app per user session. The launcher's claim is a small named memory section,
# "Local\Norvane.App", that it creates and holds while it waits for the app, with the
# app's process id in its first four bytes; a start that finds it brings that window
# to the front. The app opens the same section and holds it for its whole life, so the
# claim outlives a launcher that is killed: the section only goes with its last handle.

# Whose claim the section is: 'ours' (our launcher's, or not published yet), 'other'
# (another app process that runs), or 'take' (the app it names has ended).
function Resolve-InstanceClaim {
    param([int]$Published, [int]$OwnId, [bool]$PublishedRuns)
    if ($Published -eq 0 -or $Published -eq $OwnId) { return 'ours' }
    if ($PublishedRuns) { return 'other' }
    return 'take'
}

function Test-ProcessRuns([int]$Id) {
    if ($Id -le 0) { return $false }
    return ($null -ne (Get-Process -Id $Id -ErrorAction SilentlyContinue))
}

# Takes or shares the claim. Returns Claim, the section to hold for the app's life
# ($null when another app has it, or where named sections do not exist), and Other,
# the id of the app process that already runs (0 when none). $WaitMs is how long a
# section without an id is given for its launcher to publish one.
function Open-InstanceClaim {
    param([string]$Name, [int]$OwnId, [int]$WaitMs = 2000)
    $mmf = [IO.MemoryMappedFiles.MemoryMappedFile]
    for ($try = 1; $try -le 5; $try++) {
        $map = $null
        try {
            $map = $mmf::OpenExisting($Name, [IO.MemoryMappedFiles.MemoryMappedFileRights]::ReadWrite)
        } catch {
            $ex = Get-ClaimException $_
            if ($ex -is [PlatformNotSupportedException]) { return @{ Claim = $null; Other = 0 } }
            if (-not ($ex -is [IO.FileNotFoundException])) { throw $ex }
        }
        if ($null -eq $map) {
            # No launcher started this run (the script was run by hand): the claim is made here.
            try {
                $map = $mmf::CreateNew($Name, 4)
            } catch {
                if ((Get-ClaimException $_) -is [IO.IOException]) { continue }
                throw
            }
            Write-InstanceClaimId $map $OwnId
            return @{ Claim = $map; Other = 0 }
        }
        $published = Read-InstanceClaimId $map
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while ($published -eq 0 -and $clock.ElapsedMilliseconds -lt $WaitMs) {
            Start-Sleep -Milliseconds 50
            $published = Read-InstanceClaimId $map
        }
        # Only another app's id is looked up: the usual start, with our own id, asks
        # nothing of the process list (whose first query costs a module load).
        $runs = $false
        if ($published -ne 0 -and $published -ne $OwnId) { $runs = Test-ProcessRuns $published }
        switch (Resolve-InstanceClaim $published $OwnId $runs) {
            'other' { $map.Dispose(); return @{ Claim = $null; Other = $published } }
            'take' { Write-InstanceClaimId $map $OwnId }
            'ours' { if ($published -eq 0) { Write-InstanceClaimId $map $OwnId } }
        }
        return @{ Claim = $map; Other = 0 }
    }
    return @{ Claim = $null; Other = 0 }
}

function Get-ClaimException($ErrorRecord) {
    $ex = $ErrorRecord.Exception
    while ($ex -is [System.Management.Automation.MethodInvocationException] -and $ex.InnerException) { $ex = $ex.InnerException }
    return $ex
}

function Read-InstanceClaimId($Map) {
    $view = $Map.CreateViewAccessor(0, 4)
    try { return $view.ReadInt32(0) } finally { $view.Dispose() }
}

function Write-InstanceClaimId($Map, [int]$Id) {
    $view = $Map.CreateViewAccessor(0, 4)
    try { $view.Write(0, [int]$Id) } finally { $view.Dispose() }
}

# The start-up's step: holds the claim for the app's life, or, when another app runs,
# brings its window to the front (or says that it is open) and returns $false: this
# app must end. A claim that cannot be made otherwise lets the app start unguarded.
function Enter-SingleInstance {
    try {
        $found = Open-InstanceClaim $script:InstanceClaimName $PID
    } catch {
        Write-NorvaneLog ('Instance unique non reservee : ' + $_.Exception.Message)
        return $true
    }
    if ($found.Other -eq 0) {
        $script:InstanceClaim = $found.Claim
        return $true
    }
    if (Show-RunningAppWindow $found.Other) {
        Write-NorvaneLog ('Norvane deja ouvert (PID ' + $found.Other + ') : sa fenetre est mise au premier plan, fermeture.')
    } else {
        Write-NorvaneLog ('Norvane deja ouvert (PID ' + $found.Other + ') : fenetre introuvable, message affiche, fermeture.')
        Invoke-BestEffort 'message deja ouvert' { $null = Show-PlatformMessageBox 'Norvane est déjà ouvert : regarde dans ta barre des tâches.' 'Norvane' }
    }
    return $false
}

# The main window of process $Id restored and put in front; false when it has none.
function Show-RunningAppWindow([int]$Id) {
    try {
        $window = (Get-Process -Id $Id -ErrorAction Stop).MainWindowHandle
        if ($window -eq [IntPtr]::Zero) { return $false }
        $user32 = 'user32.dll'
        $unicode = [Runtime.InteropServices.CharSet]::Unicode
        if ((New-PInvokeType $user32 'IsIconic' ([bool]) @([IntPtr]) $unicode)::IsIconic($window)) {
            # SW_RESTORE
            [void](New-PInvokeType $user32 'ShowWindow' ([bool]) @([IntPtr], [int]) $unicode)::ShowWindow($window, 9)
        }
        return [bool](New-PInvokeType $user32 'SetForegroundWindow' ([bool]) @([IntPtr]) $unicode)::SetForegroundWindow($window)
    } catch {
        return $false
    }
}
