# Every store written under real faults: the saving app killed with SIGKILL, a
# file system that is full, and two apps saving the same store at once. After
# each, the store reads back as the old record or the new one, whole, never as
# neither.

BeforeDiscovery {
    $script:StoreNames = @('parametres.json', 'memoire.json', 'ia-config.json', 'comptes-google.json', 'journal.json') | ForEach-Object { @{ Store = $_ } }
}

BeforeAll {
    . "$PSScriptRoot/../app/Load-App.ps1"
    . "$PSScriptRoot/FaultCommon.ps1"
    . "$PSScriptRoot/StoreRecords.ps1"
    $script:Saver = Join-Path $PSScriptRoot 'store-saver.ps1'

    # The saver in a process group of its own: the pwsh command here is a small
    # launcher whose child runs the script, and a kill must reach both.
    function Start-Saver {
        param([string]$Store, [string]$Ready, [int]$Size, [int]$Count = 0, [string]$Tag = '')
        $psi = New-Object System.Diagnostics.ProcessStartInfo
        $psi.FileName = 'setsid'
        $psi.Arguments = ('pwsh -NoProfile -NonInteractive -File "{0}" -Store {1} -DataDir "{2}" -Ready "{3}" -Size {4} -Count {5} -Tag "{6}"' -f $script:Saver, $Store, $script:DataFolder, $Ready, $Size, $Count, $Tag)
        $psi.UseShellExecute = $false
        $psi.RedirectStandardError = $true
        return [System.Diagnostics.Process]::Start($psi)
    }

    function Get-ProcessGroup {
        param([int]$ProcessId)
        $stat = [IO.File]::ReadAllText("/proc/$ProcessId/stat")
        # The fields after the command name, which is in parentheses.
        return [int]($stat.Substring($stat.LastIndexOf(')') + 2).Split(' ')[2])
    }

    function Stop-ProcessGroup {
        param([int]$Group)
        & kill -KILL -- "-$Group" 2>$null
        for ($i = 0; $i -lt 100; $i++) {
            & pgrep -g $Group *> $null
            if ($LASTEXITCODE -ne 0) { return }
            Start-Sleep -Milliseconds 50
        }
        throw "process group $Group still runs after SIGKILL"
    }

    # Waits, up to a limit, for the moment a file of the data folder is being
    # written (shorter than the smallest whole store), so the kill lands inside a save.
    function Wait-WriteInProgress {
        param([string]$Folder, [int]$Limit)
        $whole = [long]::MaxValue
        foreach ($f in ([IO.DirectoryInfo]$Folder).GetFiles()) { if ($f.Length -gt 0 -and $f.Length -lt $whole) { $whole = $f.Length } }
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while ($clock.ElapsedMilliseconds -lt $Limit) {
            foreach ($f in ([IO.DirectoryInfo]$Folder).GetFiles()) { if ($f.Length -lt $whole * 0.9) { return } }
        }
    }

    function Wait-File {
        param([string]$Path, $Process)
        for ($i = 0; $i -lt 1200; $i++) {
            if ([IO.File]::Exists($Path)) { return }
            if ($Process.HasExited) { throw ('the saver ended early: ' + $Process.StandardError.ReadToEnd()) }
            Start-Sleep -Milliseconds 50
        }
        throw 'the saver never got ready'
    }
}

AfterAll { Remove-FaultRoot }

Describe 'A save killed with SIGKILL' -Tag 'LinuxOnly: stops the saver and its launcher as a process group with SIGKILL' {
    BeforeEach { $null = New-FaultHome }

    It '<Store>: after each kill the file is the old or the new record, whole' -ForEach $StoreNames {
        $outcomes = New-Object System.Collections.Generic.List[string]
        $rng = New-Object System.Random ([Math]::Abs($Store.GetHashCode()))
        for ($round = 1; $round -le 3; $round++) {
            $ready = Join-Path $script:FaultRoot ([guid]::NewGuid().ToString('N') + '.ready')
            $process = Start-Saver $Store $ready 400000
            try {
                Wait-File $ready $process
                $group = Get-ProcessGroup $process.Id
                Start-Sleep -Milliseconds $rng.Next(0, 200)
                Wait-WriteInProgress $script:DataFolder 3000
                Stop-ProcessGroup $group
            } finally {
                if (-not $process.HasExited) { $process.Kill() }
            }
            $outcomes.Add((Get-TestStoreMarker $Store 400000))
        }
        @($outcomes | Where-Object { $_ -notin @('A', 'B') }) | Should -BeNullOrEmpty -Because ('outcomes: ' + ($outcomes -join ', '))
    }
}

Describe 'Two apps saving the same store at once' -Tag "LinuxOnly: Wine 8's ReplaceFile leaves the file's name missing for a moment (most reads during a loop of bare replaces), so the outcome would be Wine's" {
    BeforeEach { $null = New-FaultHome }

    It '<Store>: every read while both save, and the last file, is one whole record' -ForEach $StoreNames {
        Save-TestStoreRecord $Store 'A' 100000
        $readyOne = Join-Path $script:FaultRoot ([guid]::NewGuid().ToString('N') + '.ready')
        $readyTwo = Join-Path $script:FaultRoot ([guid]::NewGuid().ToString('N') + '.ready')
        $one = Start-Saver $Store $readyOne 100000 40 'P'
        $two = Start-Saver $Store $readyTwo 100000 40 'Q'
        $outcomes = New-Object System.Collections.Generic.List[string]
        try {
            while (-not ($one.HasExited -and $two.HasExited)) {
                $outcomes.Add((Get-TestStoreMarker $Store 100000))
            }
            $one.WaitForExit(); $two.WaitForExit()
            $one.ExitCode | Should -Be 0 -Because $one.StandardError.ReadToEnd()
            $two.ExitCode | Should -Be 0 -Because $two.StandardError.ReadToEnd()
        } finally {
            foreach ($p in $one, $two) { if (-not $p.HasExited) { $p.Kill() } }
        }
        $outcomes.Add((Get-TestStoreMarker $Store 100000))
        $bad = @($outcomes | Where-Object { $_ -notin @('A', 'PA', 'PB', 'QA', 'QB') })
        $bad | Should -BeNullOrEmpty -Because ("{0} of {1} reads were wrong: {2}" -f $bad.Count, $outcomes.Count, (@($bad | Select-Object -Unique) -join ', '))
        @($outcomes | Where-Object { $_ -ne 'A' }).Count | Should -BeGreaterThan 0 -Because 'the reads overlapped the saves'
    }
}

Describe 'Saves on a full file system' -Tag 'LinuxOnly: the full file system is a small tmpfs mounted for the test' {
    BeforeAll {
        $script:Mount = Join-Path $script:FaultRoot 'petit-disque'
        [void][IO.Directory]::CreateDirectory($script:Mount)
        $script:MountError = $null
        $out = & mount -t tmpfs -o size=1m tmpfs $script:Mount 2>&1
        if ($LASTEXITCODE -ne 0) { $script:MountError = ([string]($out -join ' ')).Trim() }
    }
    AfterAll {
        if (-not $script:MountError) { & umount $script:Mount 2>$null }
    }

    It 'every store keeps its old record whole when the disk fills during its save, and saves again once there is room' {
        if ($script:MountError) {
            Set-ItResult -Skipped -Because "a small file system cannot be mounted here ($($script:MountError))"
            return
        }
        $null = New-FaultHome
        $script:DataFolder = Join-Path $script:Mount 'Ostrelle'
        $script:Journal = Join-Path $script:DataFolder 'journal.json'
        $stores = @('parametres.json', 'memoire.json', 'ia-config.json', 'comptes-google.json', 'journal.json')
        foreach ($store in $stores) { Save-TestStoreRecord $store 'A' 30000 }

        # Fill what is left.
        $filler = Join-Path $script:Mount 'remplissage'
        $chunk = New-Object byte[] 4096
        $stream = [IO.File]::Open($filler, [IO.FileMode]::Create)
        try {
            # Ends with the full disk's refusal, which is the point.
            try { while ($true) { $stream.Write($chunk, 0, $chunk.Length); $stream.Flush() } } catch { }
        } finally {
            # Its last buffered bytes have no room either: the handle goes all the same.
            try { $stream.Dispose() } catch { }
        }

        foreach ($store in $stores) {
            $script:LogLines.Clear()
            # A bigger record: rewritten in place, the old one would be gone before the disk is full.
            try { Save-TestStoreRecord $store 'B' 60000 } catch { $script:LogLines.Add('raised: ' + $_.Exception.Message) }
            @($script:LogLines).Count | Should -Be 1 -Because "$store reports its failed save"
            Get-TestStoreMarker $store 30000 | Should -Be 'A' -Because "$store keeps its old record"
        }
        @([IO.Directory]::GetFiles($script:DataFolder, '*.tmp')) | Should -BeNullOrEmpty -Because 'a failed save leaves no temporary file'

        [IO.File]::Delete($filler)
        foreach ($store in $stores) {
            $script:LogLines.Clear()
            Save-TestStoreRecord $store 'B' 60000
            Get-TestStoreMarker $store 60000 | Should -Be 'B' -Because "$store saves once there is room"
        }
    }
}
