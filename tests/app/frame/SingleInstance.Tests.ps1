# The app's share of the single-instance claim: the launcher's named section,
# held by the app for its whole life so that a killed launcher leaves it claimed.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:LogLines = New-Object System.Collections.Generic.List[string]
    function Write-NorvaneLog { param($Message) $script:LogLines.Add([string]$Message) }

    # A section as the launcher makes it: four bytes that hold the app's id.
    function New-LauncherClaim([string]$Name, [int]$AppId) {
        $map = [IO.MemoryMappedFiles.MemoryMappedFile]::CreateNew($Name, 4)
        Write-InstanceClaimId $map $AppId
        return $map
    }
    function New-ClaimName { return 'Local\Norvane.Test.' + [guid]::NewGuid().ToString('N') }
}

Describe 'Whose claim it is' {
    It '<Case>: <Verdict>' -ForEach @(
        @{ Case = 'our launcher published our id'; Published = 4242; Runs = $true; Verdict = 'ours' }
        @{ Case = 'the launcher has not published yet'; Published = 0; Runs = $false; Verdict = 'ours' }
        @{ Case = 'another app runs'; Published = 777; Runs = $true; Verdict = 'other' }
        @{ Case = 'the app it names has ended'; Published = 777; Runs = $false; Verdict = 'take' }
    ) {
        Resolve-InstanceClaim $Published 4242 $Runs | Should -Be $Verdict
    }
}

Describe 'Starting while another app runs' {
    BeforeEach { $script:LogLines.Clear() }

    It 'brings its window to the front, or says it is open, and tells the start to end' -ForEach @(
        @{ Shown = $true; Box = 0; Line = 'Norvane deja ouvert (PID 777) : sa fenetre est mise au premier plan, fermeture.' }
        @{ Shown = $false; Box = 1; Line = 'Norvane deja ouvert (PID 777) : fenetre introuvable, message affiche, fermeture.' }
    ) {
        function Open-InstanceClaim { return @{ Claim = $null; Other = 777 } }
        $script:Shown = $Shown
        function Show-RunningAppWindow { param($Id) $Id | Should -Be 777; return $script:Shown }
        $script:Boxes = New-Object System.Collections.Generic.List[string]
        function Show-PlatformMessageBox { param($Text, $Caption) $script:Boxes.Add($Text) }
        Enter-SingleInstance | Should -BeFalse
        $script:LogLines | Should -Be @($Line)
        $script:Boxes.Count | Should -Be $Box
        if ($Box) { $script:Boxes[0] | Should -Be 'Norvane est déjà ouvert : regarde dans ta barre des tâches.' }
    }

    It 'starts when the claim is free, and holds it' {
        $claim = [pscustomobject]@{ Held = $true }
        function Open-InstanceClaim { return @{ Claim = $claim; Other = 0 } }
        Enter-SingleInstance | Should -BeTrue
        $script:InstanceClaim | Should -Be $claim
    }

    It 'starts unguarded, with a log line, when the claim fails otherwise' {
        function Open-InstanceClaim { throw 'refuse' }
        Enter-SingleInstance | Should -BeTrue
        $script:LogLines | Should -Be @('Instance unique non reservee : refuse')
    }
}

Describe 'Where named sections do not exist' -Tag 'LinuxOnly: named memory sections exist only on Windows' {
    It 'the app starts unguarded' {
        $found = Open-InstanceClaim (New-ClaimName) $PID
        $found.Claim | Should -BeNullOrEmpty
        $found.Other | Should -Be 0
    }
}

Describe 'The claim on Windows' -Tag 'WindowsOnly: named memory sections exist only on Windows' {
    It 'is shared with its launcher and outlives it when the launcher is killed' {
        $name = New-ClaimName
        $launcher = New-LauncherClaim $name $PID
        $app = Open-InstanceClaim $name $PID
        try {
            $app.Other | Should -Be 0
            $app.Claim | Should -Not -BeNullOrEmpty -Because "the app holds its launcher's claim too"
            # The launcher is killed: its handle goes.
            $launcher.Dispose()
            $second = Open-InstanceClaim $name 424242
            $second.Other | Should -Be $PID -Because 'the first app still holds the claim'
            $second.Claim | Should -BeNullOrEmpty
        } finally {
            if ($app.Claim) { $app.Claim.Dispose() }
        }
        # The app ended: the next start claims anew.
        $next = Open-InstanceClaim $name 424242
        try {
            $next.Other | Should -Be 0
            Read-InstanceClaimId $next.Claim | Should -Be 424242
        } finally { $next.Claim.Dispose() }
    }

    It 'looks no process up when its launcher published its own id' {
        $name = New-ClaimName
        $launcher = New-LauncherClaim $name $PID
        $script:Looked = New-Object System.Collections.Generic.List[int]
        function Test-ProcessRuns([int]$Id) { $script:Looked.Add($Id); return $true }
        try {
            $found = Open-InstanceClaim $name $PID
            $found.Other | Should -Be 0
            $found.Claim | Should -Not -BeNullOrEmpty
            $script:Looked.Count | Should -Be 0
            $found.Claim.Dispose()
        } finally { $launcher.Dispose() }
    }

    It 'waits for an id its launcher has not published yet, and takes over one whose app has ended' {
        $name = New-ClaimName
        $launcher = New-LauncherClaim $name 0
        $ps = [PowerShell]::Create()
        [void]$ps.AddScript({ param($Map, $Id) Start-Sleep -Milliseconds 300; $v = $Map.CreateViewAccessor(0, 4); $v.Write(0, [int]$Id); $v.Dispose() }).AddArgument($launcher).AddArgument($PID)
        $handle = $ps.BeginInvoke()
        try {
            $found = Open-InstanceClaim $name 424242
            $ps.EndInvoke($handle)
            $found.Other | Should -Be $PID -Because 'the id came while it waited'
        } finally { $ps.Dispose(); $launcher.Dispose() }

        # A section that names an app that is gone (its launcher still holds it for an instant).
        $ended = Start-Process -FilePath (Get-Process -Id $PID).Path -ArgumentList '-NoProfile', '-Command', 'exit 0' -PassThru -WindowStyle Hidden
        $ended.WaitForExit()
        $launcher = New-LauncherClaim $name $ended.Id
        try {
            $found = Open-InstanceClaim $name $PID
            $found.Other | Should -Be 0
            Read-InstanceClaimId $found.Claim | Should -Be $PID
            $found.Claim.Dispose()
        } finally { $launcher.Dispose() }
    }

    It 'keeps a second app process out while the first one holds it' {
        $name = New-ClaimName
        $first = Open-InstanceClaim $name $PID
        $child = {
            param($LoadApp, $ClaimName)
            . $LoadApp
            $found = Open-InstanceClaim $ClaimName $PID
            [Console]::Out.WriteLine('other=' + $found.Other + ' claimed=' + [bool]$found.Claim)
        }
        $loadApp = Join-Path (Split-Path -Parent $PSScriptRoot) 'Load-App.ps1'
        $command = '& {' + $child.ToString() + '} ''' + $loadApp + ''' ''' + $name + ''''
        $pwsh = (Get-Process -Id $PID).Path
        try {
            $out = & $pwsh -NoProfile -NonInteractive -Command $command
            ($out -join ' ') | Should -Match ('other=' + $PID + ' claimed=False')
        } finally { $first.Claim.Dispose() }
        $out = & $pwsh -NoProfile -NonInteractive -Command $command
        ($out -join ' ') | Should -Match 'other=0 claimed=True'
    }
}
