# The sources joined behind the splash: how tools/join-app puts them in one block
# comment, and how the app reads them back and defines them after the splash.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/child-processes.ps1"
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:Utf8 = New-Object System.Text.UTF8Encoding($true)

    # The syntax tree of one app source, named as order.txt names it.
    function Get-SourceAst([string]$Name) {
        $tokens = $null; $errors = $null
        return [System.Management.Automation.Language.Parser]::ParseFile((Join-Path $script:RepoRoot ('app/' + $Name)), [ref]$tokens, [ref]$errors)
    }

    function Get-FunctionNames($Ast) {
        return @($Ast.FindAll({ param($a) $a -is [System.Management.Automation.Language.FunctionDefinitionAst] }, $true) |
                ForEach-Object { $_.Name } | Sort-Object)
    }

    # A small app of five sources: the frame's log, folders, state and reader for real, and
    # one later source and a start-up sequence of the case's own.
    function New-FixtureApp {
        param([string]$Later, [string]$Startup)
        $dir = Join-Path (New-JoinFolder) 'app'
        foreach ($name in 'frame/log.ps1', 'frame/folders.ps1', 'frame/state.ps1', 'frame/later.ps1') {
            $target = Join-Path $dir $name
            [void][IO.Directory]::CreateDirectory((Split-Path -Parent $target))
            [IO.File]::Copy((Join-Path $script:RepoRoot ('app/' + $name)), $target)
        }
        [void][IO.Directory]::CreateDirectory((Join-Path $dir 'late'))
        [IO.File]::WriteAllText((Join-Path $dir 'late/greet.ps1'), $Later, $script:Utf8)
        [IO.File]::WriteAllText((Join-Path $dir 'startup.ps1'), $Startup, $script:Utf8)
        $order = "frame/log.ps1`nframe/folders.ps1`nframe/state.ps1`nframe/later.ps1`n[later]`nlate/greet.ps1`nstartup.ps1`n"
        [IO.File]::WriteAllText((Join-Path $dir 'order.txt'), $order, (New-Object System.Text.UTF8Encoding($false)))
        return $dir
    }

    function Invoke-FixtureScript([string]$Script) {
        $log = Join-Path (Split-Path -Parent $Script) 'Norvane-log.txt'
        $saved = $env:NORVANE_LOG
        $env:NORVANE_LOG = $log
        try {
            $output = & (Get-TestPowerShell) -NoProfile -NonInteractive -File $Script 2>&1
            $code = $LASTEXITCODE
        } finally {
            $env:NORVANE_LOG = $saved
        }
        return [pscustomobject]@{ ExitCode = $code; Output = @($output | ForEach-Object { [string]$_ }) }
    }
}

Describe 'The joined script of the app' {
    BeforeAll {
        $script:JoinDir = New-JoinFolder
        $script:Joined = Join-Path $script:JoinDir 'Ostrelle.ps1'
        Invoke-JoinApp $script:Joined
        $script:Lines = [IO.File]::ReadAllLines($script:Joined)
        $script:Order = @([IO.File]::ReadAllLines((Join-Path $script:RepoRoot 'app/order.txt')) | Where-Object { $_ })
        $split = [Array]::IndexOf($script:Order, '[later]')
        $script:EagerSources = @($script:Order[0..($split - 1)])
        $script:LaterSources = @($script:Order[($split + 1)..($script:Order.Count - 1)] | Where-Object { $_ -ne 'startup.ps1' })
        $script:LaterScript = $null
    }
    AfterAll {
        $script:LaterScript = $null
        Remove-Item -LiteralPath $script:JoinDir -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'holds every later source, in order, inside one block comment, and the others outside it' {
        $open = [Array]::IndexOf($script:Lines, '<# later')
        $close = [Array]::IndexOf($script:Lines, '#>', $open + 1)
        $open | Should -BeGreaterThan 0
        $close | Should -BeGreaterThan $open
        @($script:Lines | Where-Object { $_ -eq '<# later' }).Count | Should -Be 1
        $markers = @(for ($i = 0; $i -lt $script:Lines.Count; $i++) {
                if ($script:Lines[$i].StartsWith('# file app/')) { [pscustomobject]@{ Name = $script:Lines[$i].Substring(11); Inside = ($i -gt $open -and $i -lt $close) } }
            })
        @($markers | Where-Object Inside | ForEach-Object Name) | Should -Be $script:LaterSources
        @($markers | Where-Object { -not $_.Inside } | ForEach-Object Name) | Should -Be ($script:EagerSources + 'startup.ps1')
        $script:Lines[-1] | Should -Not -Be '#>'
    }

    It 'parses its later block without error, each function at its own line of the joined script' {
        $block = Read-LaterScript $script:Joined
        $block.File | Should -Be $script:Joined
        $names = Get-FunctionNames $block.Ast
        $fromSources = @(foreach ($name in $script:LaterSources) { Get-FunctionNames (Get-SourceAst $name) }) | Sort-Object
        $names | Should -Be $fromSources
        $run = $block.Ast.Find({ param($a) $a -is [System.Management.Automation.Language.FunctionDefinitionAst] -and $a.Name -eq 'Run-Command' }, $true)
        $script:Lines[$run.Extent.StartLineNumber - 1] | Should -BeExactly 'function Run-Command {'
        Get-JoinedSourcePosition $script:Joined $run.Extent.StartLineNumber | Should -Match '^app/commands/interpreter\.ps1, ligne \d+ '
    }

    It 'defines none of the later functions before the block is read' {
        $tokens = $null; $errors = $null
        $ast = [System.Management.Automation.Language.Parser]::ParseFile($script:Joined, [ref]$tokens, [ref]$errors)
        $errors | ForEach-Object { $_.ToString() } | Should -BeNullOrEmpty
        $early = Get-FunctionNames $ast
        $early | Should -Contain 'Show-Splash'
        $early | Should -Contain 'Read-LaterScript'
        $early | Should -Not -Contain 'Run-Command'
        $early | Should -Not -Contain 'New-MainWindow'
    }

    It 'keeps what runs before the block is read to the sources outside it' {
        # The sources outside the block, the splash among them, call no function of a later source.
        $laterFunctions = @{}
        foreach ($name in $script:LaterSources) {
            foreach ($f in (Get-FunctionNames (Get-SourceAst $name))) { $laterFunctions[$f] = $name }
        }
        $calls = @(foreach ($name in $script:EagerSources) {
                foreach ($c in (Get-SourceAst $name).FindAll({ param($a) $a -is [System.Management.Automation.Language.CommandAst] }, $true)) {
                    $called = $c.GetCommandName()
                    if ($called -and $laterFunctions.ContainsKey($called)) { $name + ' calls ' + $called }
                }
            })
        $calls | Should -BeNullOrEmpty
    }
}

Describe 'Reading and defining the later sources' {
    It 'defines them in the script scope of the running script, with its folder and its line numbers' {
        $app = New-FixtureApp -Later @'
$script:Greeting = 'Salut'
$script:LaterFolder = $PSScriptRoot
function Get-Greeting { return ($script:Greeting + ' ' + $args[0]) }
function Stop-Greeting { throw 'casse' }
'@ -Startup @'
[Console]::Out.WriteLine('avant : ' + [bool](Get-Command Get-Greeting -ErrorAction SilentlyContinue))
. (Read-LaterScript $script:AppScript)
[Console]::Out.WriteLine((Get-Greeting 'Lea'))
[Console]::Out.WriteLine('dossier : ' + $script:LaterFolder)
# Where an error in a later source says it is, as the fatal box reads it.
try { Stop-Greeting } catch { [Console]::Out.WriteLine($_.InvocationInfo.ScriptName + ', ligne ' + $_.InvocationInfo.ScriptLineNumber) }
'@
        $joined = Join-Path (Split-Path -Parent $app) 'Ostrelle.ps1'
        $join = Invoke-JoinAppRun $joined $app
        $join.ExitCode | Should -Be 0
        $line = [Array]::IndexOf([IO.File]::ReadAllLines($joined), 'function Get-Greeting { return ($script:Greeting + '' '' + $args[0]) }') + 2
        $run = Invoke-FixtureScript $joined
        $run.Output | Should -Be @('avant : False', 'Salut Lea', ('dossier : ' + (Split-Path -Parent $joined)), ($joined + ', ligne ' + $line))
        $run.ExitCode | Should -Be 0
    }

    It 'reports a later source that does not parse, with its line in the joined script' {
        $app = New-FixtureApp -Later "function Get-Greeting {`n    return 'Salut'`n" -Startup @'
try { . (Read-LaterScript $script:AppScript) } catch { [Console]::Out.WriteLine($_.Exception.Message) }
'@
        $joined = Join-Path (Split-Path -Parent $app) 'Ostrelle.ps1'
        (Invoke-JoinAppRun $joined $app).ExitCode | Should -Be 0
        $line = [Array]::IndexOf([IO.File]::ReadAllLines($joined), 'function Get-Greeting {') + 1
        $run = Invoke-FixtureScript $joined
        @($run.Output).Count | Should -Be 1
        $run.Output[0] | Should -Match ('^Suite du script illisible, ligne ' + $line + ' : ')
    }

    It 'parses the block on a thread of its own while the caller goes on, and defines from that parse' {
        $dir = New-JoinFolder
        $joined = Join-Path $dir 'Ostrelle.ps1'
        Invoke-JoinApp $joined
        $script:LaterScript = $null
        $script:LaterRead = $null
        try {
            Request-LaterScriptParse $joined
            $read = $script:LaterRead
            $read | Should -Not -BeNullOrEmpty
            $block = Read-LaterScript $joined
            $script:LaterRead | Should -BeNullOrEmpty
            $read.Result.Thread | Should -BeGreaterThan 0
            $read.Result.Thread | Should -Not -Be ([Threading.Thread]::CurrentThread.ManagedThreadId)
            [object]::ReferenceEquals($block.Ast, $read.Result.Ast) | Should -BeTrue
            $block.File | Should -Be $joined
            & { . $block; [bool](Get-Command Run-Command -CommandType Function -ErrorAction SilentlyContinue) } | Should -BeTrue
        } finally {
            $script:LaterScript = $null
            Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
        }
    }

    It 'reads the joined script on that thread too, leaving the caller free at once' {
        $dir = New-JoinFolder
        $joined = Join-Path $dir 'Ostrelle.ps1'
        Invoke-JoinApp $joined
        $script:LaterScript = $null
        $script:LaterRead = $null
        # The file held open without sharing: a read on the caller's thread fails here.
        $lock = [IO.File]::Open($joined, 'Open', 'ReadWrite', 'None')
        try {
            { Request-LaterScriptParse $joined } | Should -Not -Throw
            $script:LaterRead | Should -Not -BeNullOrEmpty
            $lock.Dispose()
            $block = Read-LaterScript $joined
            [object]::ReferenceEquals($block.Ast, $script:LaterScript.Ast) | Should -BeTrue
            & { . $block; [bool](Get-Command Run-Command -CommandType Function -ErrorAction SilentlyContinue) } | Should -BeTrue
        } finally {
            $lock.Dispose()
            $script:LaterScript = $null
            $script:LaterRead = $null
            Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
        }
    }

    It 'reports a syntax error found by the background parse with its line' {
        $dir = New-JoinFolder
        $broken = Join-Path $dir 'broken.ps1'
        [IO.File]::WriteAllText($broken, "Write-Output 1`n<# later`nfunction Get-Late {`n  2`n#>`n", $script:Utf8)
        $script:LaterScript = $null
        $script:LaterRead = $null
        try {
            Request-LaterScriptParse $broken
            $script:LaterRead | Should -Not -BeNullOrEmpty
            { Read-LaterScript $broken } | Should -Throw 'Suite du script illisible, ligne 3 : *'
        } finally {
            $script:LaterScript = $null
            $script:LaterRead = $null
            Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
        }
    }

    It 'refuses a script without the block, and reads a block only once' {
        $dir = New-JoinFolder
        $plain = Join-Path $dir 'plain.ps1'
        [IO.File]::WriteAllText($plain, "Write-Output 1`n<# later`n", $script:Utf8)
        $script:LaterScript = $null
        { Read-LaterScript $plain } | Should -Throw ('Suite du script introuvable dans ' + $plain)

        [IO.File]::WriteAllText($plain, "Write-Output 1`n<# later`nfunction Get-Late { 2 }`n#>`n", $script:Utf8)
        try {
            $first = Read-LaterScript $plain
            Remove-Item -LiteralPath $plain
            Read-LaterScript $plain | Should -Be $first
            $first.Ast.Extent.StartLineNumber | Should -Be 1
            $first.Ast.EndBlock.Statements[0].Extent.StartLineNumber | Should -Be 3
        } finally {
            $script:LaterScript = $null
            Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue
        }
    }

    It 'has tools/join-app refuse a later source that would end the block early' {
        $app = New-FixtureApp -Later "# une fin de commentaire #> ici`nfunction Get-Greeting { 'Salut' }`n" -Startup "exit 0`n"
        $joined = Join-Path (Split-Path -Parent $app) 'Ostrelle.ps1'
        $join = Invoke-JoinAppRun $joined $app
        $join.ExitCode | Should -Be 1
        ($join.Output -join "`n") | Should -Match 'app/late/greet\.ps1 contains "#>"'
        Test-Path -LiteralPath $joined | Should -BeFalse
    }
}
