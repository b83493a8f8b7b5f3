# The shared log under load: app processes writing through Write-NorvaneLog and
# launcher-style processes (open for append, one write, close, as the launcher
# does) all append at once. Every line must come out whole, exactly once, and
# each writer's lines in the order it wrote them.

BeforeAll {
    $script:Root = Join-Path ([IO.Path]::GetTempPath()) ('norvane-log-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:Root)
    $script:Pwsh = (Get-Command pwsh -CommandType Application | Select-Object -First 1).Source
    $script:Loader = Join-Path (Split-Path -Parent $PSScriptRoot) 'app/Load-App.ps1'

    # Both sides build the same message for a writer and a line number, so the
    # reader can tell a whole line from a torn or mixed one. Some lines are
    # longer than a stream buffer; the app's lines carry non-ASCII text.
    $script:MessageFunction = @'
function Get-ExpectedMessage([string]$Kind, [int]$Id, [int]$Seq) {
    $length = 10 + $Seq % 60
    if ($Seq % 250 -eq 7) { $length = 5000 }
    $payload = ([string][char](97 + $Seq % 26)) * $length
    if ($Kind -eq 'app') { return "app $Id $Seq $payload dossier Téléchargements" }
    return "launcher $Id $Seq $payload"
}
'@
    . ([scriptblock]::Create($script:MessageFunction))

    # PowerShell 7 has no append-only open (its FileStream seeks to the end once,
    # at open); where the app's opener falls back to it, the system's own append
    # mode stands in, as Windows PowerShell's append-only right behaves.
    $script:AppWriter = @'
param([string]$Loader, [int]$Id, [int]$Count, [string]$Ready, [string]$Go)
$ErrorActionPreference = 'Stop'
. $Loader
$hasAppendRight = $null -ne [IO.FileStream].GetConstructor([type[]]@([string], [IO.FileMode],
        [Security.AccessControl.FileSystemRights], [IO.FileShare], [int], [IO.FileOptions]))
if (-not $hasAppendRight) {
    Add-Type -TypeDefinition @"
using System;
using System.IO;
using System.Runtime.InteropServices;
public sealed class AppendOnlyStream : Stream {
    [DllImport("libc", SetLastError = true)] static extern int open(string path, int flags, int mode);
    [DllImport("libc", SetLastError = true)] static extern long lseek(int fd, long offset, int whence);
    [DllImport("libc", SetLastError = true)] static extern IntPtr write(int fd, byte[] buffer, IntPtr count);
    [DllImport("libc")] static extern int close(int fd);
    int fd;
    long start;
    public AppendOnlyStream(string path) {
        // O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC on Linux, mode 0644.
        fd = open(path, 0x1 | 0x40 | 0x400 | 0x80000, 420);
        if (fd < 0) throw new IOException("open failed: errno " + Marshal.GetLastWin32Error());
        start = lseek(fd, 0, 2);
    }
    public override void Write(byte[] buffer, int offset, int count) {
        byte[] rest = new byte[count];
        Array.Copy(buffer, offset, rest, 0, count);
        while (rest.Length > 0) {
            long n = (long)write(fd, rest, (IntPtr)rest.Length);
            if (n <= 0) throw new IOException("write failed: errno " + Marshal.GetLastWin32Error());
            byte[] left = new byte[rest.Length - n];
            Array.Copy(rest, n, left, 0, left.Length);
            rest = left;
        }
    }
    protected override void Dispose(bool disposing) { if (fd >= 0) { close(fd); fd = -1; } base.Dispose(disposing); }
    public override long Position { get { return start; } set { throw new NotSupportedException(); } }
    public override bool CanRead { get { return false; } }
    public override bool CanSeek { get { return false; } }
    public override bool CanWrite { get { return true; } }
    public override long Length { get { throw new NotSupportedException(); } }
    public override void Flush() { }
    public override int Read(byte[] b, int o, int c) { throw new NotSupportedException(); }
    public override long Seek(long o, SeekOrigin s) { throw new NotSupportedException(); }
    public override void SetLength(long v) { throw new NotSupportedException(); }
}
"@
    function Open-NorvaneLogStream { param([string]$Path) return (New-Object AppendOnlyStream($Path)) }
}
'__FUNCTION__'
[IO.File]::WriteAllText($Ready, '')
$end = [DateTime]::UtcNow.AddSeconds(120)
while (-not [IO.File]::Exists($Go) -and [DateTime]::UtcNow -lt $end) { Start-Sleep -Milliseconds 5 }
for ($seq = 0; $seq -lt $Count; $seq++) { Write-NorvaneLog (Get-ExpectedMessage 'app' $Id $seq) }
'@
    $script:AppWriter = $script:AppWriter.Replace("'__FUNCTION__'", $script:MessageFunction)

    # The launcher's way on this platform: open with O_APPEND, one write, close.
    # It writes about a line a millisecond until told to stop, so its lines fall
    # among the app's for as long as they write, then says how many it wrote.
    $script:LauncherWriter = @'
use strict;
my ($log, $id, $ready, $go, $stop, $done) = @ARGV;
open(my $r, '>', $ready) or die; close($r);
# Bounded, so that a writer outlives no lost test run.
my $end = time + 120;
select(undef, undef, undef, 0.005) until -e $go or time > $end;
my $seq = 0;
do {
    my @t = localtime();
    my $length = 10 + $seq % 60;
    $length = 5000 if $seq % 250 == 7;
    my $payload = chr(97 + $seq % 26) x $length;
    my $line = sprintf("[%04d-%02d-%02d %02d:%02d:%02d] launcher %d %d %s\r\n",
        $t[5] + 1900, $t[4] + 1, $t[3], $t[2], $t[1], $t[0], $id, $seq, $payload);
    open(my $fh, '>>', $log) or die "open: $!";
    my $n = syswrite($fh, $line);
    die "short write" unless defined $n && $n == length($line);
    close($fh);
    $seq++;
    select(undef, undef, undef, 0.001);
} until -e $stop or time > $end;
open(my $d, '>', $done) or die; print $d $seq; close($d);
'@
}

AfterAll {
    if ($script:Root -and [IO.Directory]::Exists($script:Root)) {
        Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue
    }
}

Describe 'The shared log under concurrent writers' -Tag "LinuxOnly: its writers stand in for the launcher and the append-only right through Linux calls (perl, libc); under Wine 8, lines that several processes append through CreateFileW's append-only right come out torn" {
    It 'keeps every line of <AppWriters> app and <LauncherWriters> launcher-style processes whole, once and in order' -TestCases @(
        @{ AppWriters = 3; LauncherWriters = 2; Lines = 2000 }
    ) {
        $dir = Join-Path $script:Root ([guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($dir)
        $log = Join-Path $dir 'Norvane-log.txt'
        $go = Join-Path $dir 'go'
        $stop = Join-Path $dir 'stop'
        # The launcher has written its banner before the app starts.
        [IO.File]::WriteAllText($log, "[2026-01-01 09:00:00] launcher 0 0 demarrage`r`n", (New-Object Text.UTF8Encoding($false)))
        $appScript = Join-Path $dir 'app-writer.ps1'
        $launcherScript = Join-Path $dir 'launcher-writer.pl'
        [IO.File]::WriteAllText($appScript, $script:AppWriter, (New-Object Text.UTF8Encoding($true)))
        [IO.File]::WriteAllText($launcherScript, $script:LauncherWriter)

        $writers = @()
        for ($i = 1; $i -le $AppWriters; $i++) {
            $writers += @{ Kind = 'app'; Id = $i; File = $script:Pwsh
                Args = @('-NoProfile', '-NonInteractive', '-File', $appScript, $script:Loader, $i, $Lines, (Join-Path $dir "ready-app-$i"), $go) }
        }
        for ($i = 1; $i -le $LauncherWriters; $i++) {
            $writers += @{ Kind = 'launcher'; Id = $i; File = 'perl'
                Args = @($launcherScript, $log, $i, (Join-Path $dir "ready-launcher-$i"), $go, $stop, (Join-Path $dir "done-launcher-$i")) }
        }
        $processes = foreach ($w in $writers) {
            $info = New-Object System.Diagnostics.ProcessStartInfo($w.File)
            foreach ($a in $w.Args) { $info.ArgumentList.Add([string]$a) }
            $info.UseShellExecute = $false
            $info.RedirectStandardError = $true
            $info.Environment['NORVANE_LOG'] = $log
            $p = [Diagnostics.Process]::Start($info)
            [pscustomobject]@{ Writer = $w; Process = $p; Errors = $p.StandardError.ReadToEndAsync() }
        }
        try {
            # Everyone loaded and waiting, then all start together.
            $deadline = [DateTime]::UtcNow.AddSeconds(60)
            while (@(Get-ChildItem -LiteralPath $dir -Filter 'ready-*').Count -lt $writers.Count -and [DateTime]::UtcNow -lt $deadline) {
                if (@($processes | Where-Object { $_.Process.HasExited }).Count) { break }
                Start-Sleep -Milliseconds 20
            }
            [IO.File]::WriteAllText($go, '')
            $deadline = [DateTime]::UtcNow.AddSeconds(60)
            foreach ($kind in 'app', 'launcher') {
                foreach ($p in @($processes | Where-Object { $_.Writer.Kind -eq $kind })) {
                    $left = [int][Math]::Max(0, ($deadline - [DateTime]::UtcNow).TotalMilliseconds)
                    if (-not $p.Process.WaitForExit($left)) { throw "writer $kind $($p.Writer.Id) did not finish" }
                    $p.Process.ExitCode | Should -Be 0 -Because "writer $kind $($p.Writer.Id) said: $($p.Errors.Result)"
                }
                # The app is done: the launcher-style writers stop too.
                [IO.File]::WriteAllText($stop, '')
            }
        } finally {
            foreach ($p in $processes) { if (-not $p.Process.HasExited) { $p.Process.Kill() } }
        }

        $bytes = [IO.File]::ReadAllBytes($log)
        [BitConverter]::ToString($bytes).Contains('EF-BB-BF') | Should -BeFalse -Because 'appending to the launcher file adds no mark'
        $text = $null
        try { $text = (New-Object Text.UTF8Encoding($false, $true)).GetString($bytes) } catch { }
        $text | Should -Not -BeNullOrEmpty -Because 'a line cut inside a character does not decode as UTF-8'
        $text.EndsWith("`r`n") | Should -BeTrue
        $entries = $text.Substring(0, $text.Length - 2).Split([string[]]@("`r`n"), [StringSplitOptions]::None)
        $entries[0] | Should -BeExactly '[2026-01-01 09:00:00] launcher 0 0 demarrage'

        $next = @{}
        $problems = New-Object System.Collections.Generic.List[string]
        $switches = 0
        $previous = ''
        foreach ($line in $entries | Select-Object -Skip 1) {
            $m = [regex]::Match($line, '^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ((app|launcher) (\d+) (\d+) [^\r\n]*)$')
            if (-not $m.Success) { $problems.Add('malformed: ' + $line.Substring(0, [Math]::Min(80, $line.Length))); continue }
            $writer = $m.Groups[2].Value + ' ' + $m.Groups[3].Value
            $seq = [int]$m.Groups[4].Value
            if ($m.Groups[1].Value -cne (Get-ExpectedMessage $m.Groups[2].Value ([int]$m.Groups[3].Value) $seq)) {
                $problems.Add("altered: $writer line $seq")
            }
            $expected = 0
            if ($next.ContainsKey($writer)) { $expected = $next[$writer] }
            if ($seq -ne $expected) { $problems.Add("$writer wrote line $seq where line $expected was due") }
            $next[$writer] = $seq + 1
            if ($m.Groups[2].Value -ne $previous) { $switches++ }
            $previous = $m.Groups[2].Value
        }
        $total = 1
        foreach ($w in $writers) {
            $key = $w.Kind + ' ' + $w.Id
            $count = $Lines
            if ($w.Kind -eq 'launcher') { $count = [int][IO.File]::ReadAllText((Join-Path $dir "done-launcher-$($w.Id)")) }
            $total += $count
            if ($next[$key] -ne $count) { $problems.Add("$key ended at line $($next[$key]) of $count") }
        }
        ($problems | Select-Object -First 10) -join "`n" | Should -BeNullOrEmpty -Because "$($problems.Count) problems in the log"
        $entries.Count | Should -Be $total
        # Otherwise the two kinds of writers ran one after the other and nothing was shown.
        $switches | Should -BeGreaterThan 20
    }
}
