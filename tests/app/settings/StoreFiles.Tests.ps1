BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:LogLines = New-Object System.Collections.ArrayList
    function Write-NorvaneLog { param($message) [void]$script:LogLines.Add([string]$message) }
    $script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-json-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:TempRoot)
}

AfterAll {
    if ($script:TempRoot -and (Test-Path $script:TempRoot)) { Remove-Item -Recurse -Force $script:TempRoot }
}

Describe 'Store writer' {
    BeforeEach {
        $script:Dir = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
        $script:LogLines.Clear()
    }

    It 'writes the whole text with a byte-order mark into a new folder, then replaces it, leaving no temporary file' {
        $path = Join-Path $script:Dir 'memoire.json'
        Write-StoreText $path 'première'
        Write-StoreText $path 'deuxième'
        [IO.File]::ReadAllBytes($path)[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        [IO.File]::ReadAllText($path) | Should -BeExactly 'deuxième'
        @([IO.Directory]::GetFiles($script:Dir)) | Should -Be @($path)
    }

    It 'removes what a killed save left behind, but not a save of another app in progress' {
        $path = Join-Path $script:Dir 'parametres.json'
        [void][IO.Directory]::CreateDirectory($script:Dir)
        $old = $path + '.0123456789ab.tmp'
        $young = $path + '.ba9876543210.tmp'
        $other = Join-Path $script:Dir 'memoire.json.0123456789ab.tmp'
        foreach ($f in $old, $young, $other) { [IO.File]::WriteAllText($f, '{"prenom": "coup') }
        [IO.File]::SetLastWriteTimeUtc($old, [DateTime]::UtcNow.AddHours(-1))
        [IO.File]::SetLastWriteTimeUtc($other, [DateTime]::UtcNow.AddHours(-1))
        Write-StoreText $path '{}'
        [IO.File]::Exists($old) | Should -BeFalse
        [IO.File]::Exists($young) | Should -BeTrue
        [IO.File]::Exists($other) | Should -BeTrue -Because 'each store clears only its own leftovers'
        $script:LogLines | Should -BeNullOrEmpty
    }

    It 'raises a save whose last step fails and leaves no temporary file' {
        # A folder in the store's place: the temporary file is complete, the move fails.
        $blocked = Join-Path $script:Dir 'journal.json'
        [void][IO.Directory]::CreateDirectory($blocked)
        { Write-StoreText $blocked 'neuf' } | Should -Throw
        @([IO.Directory]::GetFiles($script:Dir)) | Should -BeNullOrEmpty
    }
}
