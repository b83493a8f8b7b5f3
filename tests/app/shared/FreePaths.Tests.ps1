BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
}

Describe 'Get-FreeFilePath' {
    BeforeEach {
        $script:Folder = Join-Path ([IO.Path]::GetTempPath()) ('norvane-free-' + [Guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($script:Folder)
    }
    AfterEach { Remove-Item -LiteralPath $script:Folder -Recurse -Force -ErrorAction SilentlyContinue }

    It 'gives <Expect> when the folder holds <Taken>' -ForEach @(
        @{ Taken = @(); Expect = 'photo.jpg' }
        @{ Taken = @('photo.jpg'); Expect = 'photo (1).jpg' }
        @{ Taken = @('photo.jpg', 'photo (1).jpg', 'photo (3).jpg'); Expect = 'photo (2).jpg' }
        # A folder of that name takes the name as a file does.
        @{ Taken = @('photo.jpg', 'photo (1).jpg/'); Expect = 'photo (2).jpg' }
    ) {
        foreach ($name in $Taken) {
            if ($name.EndsWith('/')) { [void][IO.Directory]::CreateDirectory((Join-Path $script:Folder $name.TrimEnd('/'))) }
            else { [IO.File]::WriteAllText((Join-Path $script:Folder $name), 'x') }
        }
        Get-FreeFilePath $script:Folder 'photo.jpg' | Should -Be (Join-Path $script:Folder $Expect)
    }

    It 'stays quick in a folder that holds a thousand names of the same stem' {
        [IO.File]::WriteAllText((Join-Path $script:Folder 'note.txt'), 'x')
        for ($i = 1; $i -lt 1000; $i++) { [IO.File]::WriteAllText((Join-Path $script:Folder "note ($i).txt"), 'x') }
        $null = Get-FreeFilePath $script:Folder 'autre.txt'
        $clock = [Diagnostics.Stopwatch]::StartNew()
        $path = Get-FreeFilePath $script:Folder 'note.txt'
        $clock.ElapsedMilliseconds | Should -BeLessThan 100
        $path | Should -Be (Join-Path $script:Folder 'note (1000).txt')
    }
}
