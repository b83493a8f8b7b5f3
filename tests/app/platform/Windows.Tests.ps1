# What only Windows can show: protection by DPAPI, the names Windows refuses,
# the paths the app builds, the Run value in the registry, the shortcuts, and
# files in use. Run on PowerShell for Windows in a Wine prefix by
# tests/run-pester-windows, with the prefix's real registry and file system.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/child-processes.ps1"
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:Said = New-Object System.Collections.Generic.List[string]
    $script:Logged = New-Object System.Collections.Generic.List[string]
    function Say { param($msg) $script:Said.Add([string]$msg); return [pscustomobject]@{ Text = [string]$msg } }
    function Write-NorvaneLog { param($message) $script:Logged.Add([string]$message) }
    function Show-ActionAnimation { param($Kind, $Title) }
    function Confirm { param($msg) return $true }
    function Start-PlatformProcess { param($FilePath, $Arguments) }
    $script:Answer = $null
    function Ask { param($msg, $defaut) return $script:Answer }

    function New-Scratch {
        $dir = Join-Path ([IO.Path]::GetTempPath()) ('norvane-windows-' + [guid]::NewGuid().ToString('N'))
        [void][IO.Directory]::CreateDirectory($dir)
        return $dir
    }
    # The bytes behind the hex form that the secure-string cmdlets write.
    function ConvertFrom-Hex([string]$Hex) {
        $bytes = New-Object byte[] ($Hex.Length / 2)
        for ($i = 0; $i -lt $bytes.Length; $i++) { $bytes[$i] = [Convert]::ToByte($Hex.Substring(2 * $i, 2), 16) }
        return , $bytes
    }
    # Whether a clear text can be read from a stored form without DPAPI: as is,
    # or in the bytes of its hex, as UTF-8 or UTF-16.
    function Test-ReadableWithout([string]$Stored, [string]$Clear) {
        if ($Stored.Contains($Clear)) { return $true }
        $hex = $Stored.Trim()
        if ($hex -notmatch '\A([0-9a-fA-F]{2})+\z') { return $false }
        $bytes = ConvertFrom-Hex $hex
        foreach ($encoding in [Text.Encoding]::UTF8, [Text.Encoding]::Unicode) {
            if ($encoding.GetString($bytes).Contains($Clear)) { return $true }
            if ($bytes.Length -gt 1 -and $encoding.GetString($bytes, 1, $bytes.Length - 1).Contains($Clear)) { return $true }
        }
        return $false
    }
}

Describe 'Protected key and accounts' -Tag 'WindowsOnly: only Windows has DPAPI; on Linux the secure-string cmdlets write the text itself as hex' {
    BeforeEach {
        $script:DataFolder = New-Scratch
        $script:Logged.Clear()
    }
    AfterEach { Remove-Item -LiteralPath $script:DataFolder -Recurse -Force -ErrorAction SilentlyContinue }

    It 'stores an AI key that cannot be read without DPAPI and reads it back' {
        $key = 'sk-proj-' + [guid]::NewGuid().ToString('N')
        $stored = Protect-AIKey $key
        $stored | Should -Match '\A[0-9a-f]{100,}\z'
        Test-ReadableWithout $stored $key | Should -BeFalse
        Unprotect-AIKey $stored | Should -BeExactly $key
        # The same key twice gives two different forms: a random salt, not an encoding.
        Protect-AIKey $key | Should -Not -Be $stored
    }

    It 'stores the accounts file so that no e-mail, name or token can be read from it without DPAPI' {
        $token = 'rt-' + [guid]::NewGuid().ToString('N')
        [void](Remember-GoogleAccount 'lea.martin@example.com' 'Léa Martin' '' $token)
        $text = [IO.File]::ReadAllText((Get-AccountsFile), [Text.Encoding]::UTF8)
        foreach ($clear in 'lea.martin@example.com', 'Léa Martin', $token, 'refreshToken') {
            Test-ReadableWithout $text $clear | Should -BeFalse -Because "« $clear » must not be readable"
        }
        $accounts = @(Get-RememberedAccounts)
        $accounts.Count | Should -Be 1
        $accounts[0].refreshToken | Should -BeExactly $token
        $accounts[0].name | Should -BeExactly 'Léa Martin'
    }

    It 'cannot open what another Wine user protected, and says nothing that it would have read' {
        $dir = [string]$env:NORVANE_OTHER_USER_FILES
        $dir | Should -Not -BeNullOrEmpty -Because 'tests/run-pester-windows protects these files as another user'
        $clear = [IO.File]::ReadAllText((Join-Path $dir 'clair.json')) | ConvertFrom-Json
        $key = [IO.File]::ReadAllText((Join-Path $dir 'cle-ia.txt'))
        Test-ReadableWithout $key $clear.key | Should -BeFalse
        Unprotect-AIKey $key | Should -BeExactly ''

        $accounts = [IO.File]::ReadAllText((Join-Path $dir 'comptes-google.json'), [Text.Encoding]::UTF8)
        foreach ($value in $clear.token, $clear.email) { Test-ReadableWithout $accounts $value | Should -BeFalse }
        [IO.File]::Copy((Join-Path $dir 'comptes-google.json'), (Get-AccountsFile))
        @(Get-RememberedAccounts).Count | Should -Be 0
        ($script:Logged -join "`n") | Should -Not -Match ([regex]::Escape($clear.token))
    }
}

Describe 'Names that Windows refuses' -Tag 'WindowsOnly: only Windows refuses or changes these names; Linux creates them as typed' {
    BeforeAll {
        $script:Desktop = New-Scratch
        $script:Probe = New-Scratch
        # What Windows itself makes of a name: the entry it created, or a refusal.
        function Get-WindowsOutcome([string]$Name) {
            try {
                [void][IO.Directory]::CreateDirectory((Join-Path $script:Probe $Name))
            } catch {
                return 'refused'
            }
            $made = @(Get-ChildItem -LiteralPath $script:Probe -Force | ForEach-Object Name)
            Get-ChildItem -LiteralPath $script:Probe -Force | Remove-Item -Recurse -Force
            return 'created ' + ($made -join '|')
        }
    }
    AfterAll {
        Remove-Item -LiteralPath $script:Desktop, $script:Probe -Recurse -Force -ErrorAction SilentlyContinue
    }
    BeforeEach { $script:Said.Clear() }

    It 'refuses "<Name>" before Windows does, and creates nothing' -ForEach @(
        @{ Name = 'CON' }, @{ Name = 'nul.txt' }, @{ Name = 'Lpt1' }, @{ Name = 'aux.tar.gz' }, @{ Name = 'COM9 .txt' },
        @{ Name = 'CONIN$' }, @{ Name = 'conout$.log' },
        @{ Name = 'a*b' }, @{ Name = 'a?b' }, @{ Name = 'a|b' }, @{ Name = 'a"b' }, @{ Name = 'a<b>' }, @{ Name = "tab`there" },
        @{ Name = 'rapport.' }, @{ Name = 'notes..' }
    ) {
        Get-WindowsOutcome $Name | Should -Not -BeExactly "created $Name" -Because 'Windows refuses or renames it'
        Test-SafeChildName $Name | Should -Match "rien n'a été créé"
        $script:Answer = $Name
        Invoke-CreateDesktopFolder
        $script:Said | Should -Match "rien n'a été créé"
        @(Get-ChildItem -LiteralPath $script:Desktop -Force).Count | Should -Be 0
    }

    It 'creates "<Name>" under exactly that name' -ForEach @(
        @{ Name = 'Vacances 2025 (été)' }, @{ Name = 'a..b' }, @{ Name = '.config' }, @{ Name = 'COM0' }, @{ Name = 'CONSOLE' }, @{ Name = 'Relevés – 2026' }
    ) {
        Get-WindowsOutcome $Name | Should -BeExactly "created $Name"
        $script:Answer = $Name
        Invoke-CreateDesktopFolder
        @(Get-ChildItem -LiteralPath $script:Desktop -Force | ForEach-Object Name) | Should -BeExactly @($Name)
        $script:Said[0] | Should -BeExactly ('Dossier créé : ' + (Join-Path $script:Desktop $Name))
        Remove-Item -LiteralPath (Join-Path $script:Desktop $Name) -Force
    }

    It 'takes a name that differs only in case for the one already there, as Windows does' {
        [void][IO.Directory]::CreateDirectory((Join-Path $script:Desktop 'Photos'))
        $script:Answer = 'PHOTOS'
        Invoke-CreateDesktopFolder
        $script:Said | Should -Be @('Ce dossier existe déjà.')
        @(Get-ChildItem -LiteralPath $script:Desktop | ForEach-Object Name) | Should -BeExactly @('Photos')
        Remove-Item -LiteralPath (Join-Path $script:Desktop 'Photos')
    }
}

Describe 'Paths built by the app' -Tag 'WindowsOnly: the real profile folders of a Windows user' {
    It 'builds every folder and file of the app as a Windows path in the user''s profile' {
        foreach ($name in 'NORVANE_LOG', 'NORVANE_EXE') { Remove-Item -LiteralPath "Env:$name" -ErrorAction SilentlyContinue }
        Set-NorvaneFolders
        $profileDir = [Environment]::GetFolderPath('UserProfile')
        $paths = [ordered]@{
            Downloads = $script:Downloads; Desktop = $script:Desktop; Pictures = $script:Pictures
            DataFolder = $script:DataFolder; Journal = $script:Journal; Accounts = (Get-AccountsFile)
            Log = (Get-NorvaneLogPath); Launcher = (Get-LauncherPath)
        }
        foreach ($name in $paths.Keys) {
            $path = [string]$paths[$name]
            $path | Should -Match '\A[A-Za-z]:\\[^/]*\z' -Because "$name is $path"
            $path.StartsWith($profileDir + '\', [StringComparison]::OrdinalIgnoreCase) | Should -BeTrue -Because "$name is $path"
            [IO.Path]::GetFullPath($path) | Should -BeExactly $path -Because "$name is $path"
        }
        $script:Desktop | Should -BeExactly ([Environment]::GetFolderPath('Desktop'))
        $script:Journal | Should -BeExactly ([Environment]::GetFolderPath('ApplicationData') + '\Ostrelle\journal.json')
        Get-LauncherPath | Should -BeExactly ([Environment]::GetFolderPath('LocalApplicationData') + '\Norvane\Norvane.exe')
    }
}

Describe 'Start with Windows' -Tag 'WindowsOnly: the registry of the Windows user' {
    BeforeAll {
        $script:RunKey = 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
        # Read by Windows' own reg.exe, apart from the app's process.
        function Get-RunValue {
            $out = @(& (Join-Path ([Environment]::SystemDirectory) 'reg.exe') query $script:RunKey /v Norvane 2>$null)
            foreach ($line in $out) {
                if ($line -match '^\s+Norvane\s+REG_SZ\s+(.*)$') { return $Matches[1] }
            }
            return $null
        }
        $script:SavedExe = $env:NORVANE_EXE
        Remove-Item Env:NORVANE_EXE -ErrorAction SilentlyContinue
    }
    AfterAll {
        Remove-PlatformRunValue 'Norvane'
        $env:NORVANE_EXE = $script:SavedExe
    }

    It 'writes the launcher''s quoted path under Run when turned on, and removes it when turned off' {
        $script:Flag = $true
        function Get-Settings { return [pscustomobject]@{ demarrageWindows = $script:Flag } }
        Apply-StartupSetting | Should -BeTrue
        Get-RunValue | Should -BeExactly ('"' + [Environment]::GetFolderPath('LocalApplicationData') + '\Norvane\Norvane.exe"')
        $script:Flag = $false
        Apply-StartupSetting | Should -BeTrue
        Get-RunValue | Should -BeNullOrEmpty
        # Turning off what is already off is no failure.
        Apply-StartupSetting | Should -BeTrue
        $script:Logged | Where-Object { $_ -like '*refuse*' } | Should -BeNullOrEmpty
    }
}

Describe 'The shortcut script' -Tag 'WindowsOnly: the Windows shell''s link objects and special folders' {
    BeforeAll {
        $script:Desktop = [Environment]::GetFolderPath('Desktop')
        $script:Programs = Join-Path ([Environment]::GetFolderPath('Programs')) 'Norvane'
        $script:Links = @((Join-Path $script:Desktop 'Norvane.lnk'), (Join-Path $script:Programs 'Norvane.lnk'))
        $script:Install = New-Scratch
        # Reads a shortcut back through the shell's own link object, the way
        # Windows sees it. Not its AppUserModelID: Wine 8's link property store
        # takes the value without keeping it and cannot give it back.
        Add-Type -TypeDefinition @"
using System;
using System.Runtime.InteropServices;
using System.Runtime.InteropServices.ComTypes;
using System.Text;
[ComImport, Guid("00021401-0000-0000-C000-000000000046")] public class ReaderShellLink { }
[ComImport, InterfaceType(ComInterfaceType.InterfaceIsIUnknown), Guid("000214F9-0000-0000-C000-000000000046")]
public interface IReaderShellLinkW {
    void GetPath([Out, MarshalAs(UnmanagedType.LPWStr)] StringBuilder pszFile, int cch, IntPtr pfd, uint fFlags);
    void GetIDList(out IntPtr ppidl);
    void SetIDList(IntPtr pidl);
    void GetDescription([Out, MarshalAs(UnmanagedType.LPWStr)] StringBuilder pszName, int cch);
    void SetDescription([MarshalAs(UnmanagedType.LPWStr)] string pszName);
    void GetWorkingDirectory([Out, MarshalAs(UnmanagedType.LPWStr)] StringBuilder pszDir, int cch);
    void SetWorkingDirectory([MarshalAs(UnmanagedType.LPWStr)] string pszDir);
    void GetArguments([Out, MarshalAs(UnmanagedType.LPWStr)] StringBuilder pszArgs, int cch);
    void SetArguments([MarshalAs(UnmanagedType.LPWStr)] string pszArgs);
    void GetHotkey(out short pwHotkey);
    void SetHotkey(short wHotkey);
    void GetShowCmd(out int piShowCmd);
    void SetShowCmd(int iShowCmd);
    void GetIconLocation([Out, MarshalAs(UnmanagedType.LPWStr)] StringBuilder pszIconPath, int cch, out int piIcon);
}
public class NorvaneLink { public string Target, Folder, Icon, Description; }
public static class NorvaneLinkReader {
    public static NorvaneLink Read(string path) {
        object link = new ReaderShellLink();
        ((IPersistFile)link).Load(path, 0);
        IReaderShellLinkW shell = (IReaderShellLinkW)link;
        NorvaneLink read = new NorvaneLink();
        StringBuilder text = new StringBuilder(1024);
        shell.GetPath(text, text.Capacity, IntPtr.Zero, 0); read.Target = text.ToString();
        text.Clear(); shell.GetWorkingDirectory(text, text.Capacity); read.Folder = text.ToString();
        text.Clear(); shell.GetDescription(text, text.Capacity); read.Description = text.ToString();
        int index; text.Clear(); shell.GetIconLocation(text, text.Capacity, out index); read.Icon = text.ToString() + "," + index;
        return read;
    }
}
"@
    }
    AfterAll {
        foreach ($link in $script:Links) { Remove-Item -LiteralPath $link -Force -ErrorAction SilentlyContinue }
        Remove-Item -LiteralPath $script:Programs, $script:Install -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'creates both shortcuts to the exe with its icon, as the launcher runs it' {
        $exe = Join-Path $script:Install 'Norvane.exe'
        $icon = Join-Path $script:Install 'norvane.ico'
        [IO.File]::WriteAllBytes($exe, [byte[]](77, 90))
        [IO.File]::WriteAllBytes($icon, [byte[]](0, 0, 1, 0))
        $script = Join-Path $script:RepoRoot 'launcher/assets/shortcut.ps1'
        $out = & (Get-TestPowerShell) -NoProfile -NonInteractive -ExecutionPolicy Bypass -File $script -Exe $exe -Icon $icon -AppId 'Norvane.Assistant' 2>&1
        $LASTEXITCODE | Should -Be 0 -Because ($out -join "`n")
        foreach ($link in $script:Links) {
            [IO.File]::Exists($link) | Should -BeTrue -Because "$link must exist"
            $read = [NorvaneLinkReader]::Read($link)
            $read.Target | Should -BeExactly $exe
            $read.Folder | Should -BeExactly $script:Install
            $read.Icon | Should -BeExactly "$icon,0"
            $read.Description | Should -BeExactly 'Norvane - ton assistant personnel'
        }
    }
}

Describe 'Clearing temporary files in use' -Tag 'WindowsOnly: only Windows keeps a file that is open without sharing, or read-only, from being deleted' {
    BeforeEach {
        $script:Temp = New-Scratch
        $script:OldTemp = $env:TEMP
        $env:TEMP = $script:Temp
        $script:Said.Clear()
    }
    AfterEach {
        $env:TEMP = $script:OldTemp
        Remove-Item -LiteralPath $script:Temp -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'deletes read-only and hidden files, keeps the one in use, and counts only what went' {
        $t = $script:Temp
        foreach ($name in 'simple.tmp', 'lecture-seule.tmp', 'cache.bin', 'dossier\sous\a.tmp', 'occupe\libre.tmp', 'occupe\ouvert.log') {
            $path = Join-Path $t $name
            [void][IO.Directory]::CreateDirectory((Split-Path -Parent $path))
            [IO.File]::WriteAllText($path, 'x')
        }
        (Get-Item -LiteralPath "$t\lecture-seule.tmp").Attributes = 'ReadOnly'
        (Get-Item -LiteralPath "$t\cache.bin").Attributes = 'Hidden'
        $open = [IO.File]::Open("$t\occupe\ouvert.log", 'Open', 'ReadWrite', 'None')
        try {
            Clean-Temp
        } finally {
            $open.Close()
        }
        $script:Said | Should -Be @('Nettoyage fini : 4 élément(s) supprimé(s).')
        @(Get-ChildItem -LiteralPath $t -Recurse -Force | ForEach-Object { $_.FullName.Substring($t.Length + 1) } | Sort-Object) |
            Should -Be @('occupe', 'occupe\ouvert.log')
    }
}
