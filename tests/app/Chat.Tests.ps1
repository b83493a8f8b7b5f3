# The terminal host end to end: a conversation piped into tools/chat.

BeforeAll {
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
    $script:Extra = Join-Path $PSScriptRoot 'fixtures/frame/chat-extra.ps1'
    $script:Sandboxes = New-Object System.Collections.ArrayList

    # Runs the host in a sandbox on the given input lines; returns its output lines.
    function Invoke-Chat([string[]]$Lines, [string]$ExtraScript) {
        $sandbox = Join-Path ([IO.Path]::GetTempPath()) ('norvane-chat-' + [guid]::NewGuid().ToString('N'))
        $script:Sandbox = $sandbox
        [void]$script:Sandboxes.Add($sandbox)
        $info = New-Object System.Diagnostics.ProcessStartInfo('bash')
        $info.ArgumentList.Add((Join-Path $script:RepoRoot 'tools/chat'))
        $info.RedirectStandardInput = $true
        $info.RedirectStandardOutput = $true
        $info.RedirectStandardError = $true
        $info.UseShellExecute = $false
        $info.StandardOutputEncoding = [Text.Encoding]::UTF8
        $info.Environment['USERPROFILE'] = Join-Path $sandbox 'profil'
        $info.Environment['APPDATA'] = Join-Path $sandbox 'Roaming'
        $info.Environment['LOCALAPPDATA'] = Join-Path $sandbox 'Local'
        $info.Environment['TEMP'] = Join-Path $sandbox 'Temp'
        $info.Environment.Remove('NORVANE_LOG') | Out-Null
        $info.Environment['NORVANE_CHAT_EXTRA'] = $ExtraScript
        $process = [System.Diagnostics.Process]::Start($info)
        $stderr = $process.StandardError.ReadToEndAsync()
        $writer = New-Object IO.StreamWriter($process.StandardInput.BaseStream, (New-Object Text.UTF8Encoding($false)))
        foreach ($line in $Lines) { $writer.Write($line + "`n") }
        $writer.Close()
        $out = $process.StandardOutput.ReadToEnd()
        $process.WaitForExit()
        $script:ChatExit = $process.ExitCode
        $script:ChatErrors = $stderr.Result
        return @($out -split "`n" | Where-Object { $_ -ne '' })
    }
}

AfterAll {
    foreach ($dir in $script:Sandboxes) { Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue }
}

Describe 'tools/chat' {
    It 'holds a piped conversation: bubbles, questions answered from the next line, printed actions and windows' {
        $lines = @(
            'note courses',
            'supprime', 'non',
            'supprime', 'peut-être',
            '   ',
            'supprime', 'Oui',
            'lance',
            'nom', 'Mes photos',
            'nom', '',
            'reglages',
            'supprime'
        )
        $out = Invoke-Chat $lines $script:Extra
        $script:ChatErrors | Should -BeNullOrEmpty
        $script:ChatExit | Should -Be 0
        $out | Should -Be @(
            'Toi: note courses',
            'Norvane: Note créée sur ton Bureau :',
            'courses.txt',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: non',
            'Norvane: Réponse : non',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: peut-être',
            'Norvane: Réponse : non',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Toi: Oui',
            'Norvane: Réponse : oui',
            'Toi: lance',
            "[animation ouvrir] J'ouvre le Bloc-notes...",
            "[simulé] Start-PlatformTestProgram -FilePath 'notepad.exe' -ArgumentList 'a b', 'c' -Wait",
            'Norvane: Lancé.',
            'Toi: nom',
            'Norvane [question]: Nom du nouveau dossier : [Nouveau dossier]',
            'Toi: Mes photos',
            'Norvane: Nom : «Mes photos»',
            'Toi: nom',
            'Norvane [question]: Nom du nouveau dossier : [Nouveau dossier]',
            'Toi: ',
            'Norvane: Nom : «Nouveau dossier»',
            'Toi: reglages',
            '[fenêtre] Paramètres',
            '[fenêtre] Réglages IA',
            'Toi: supprime',
            'Norvane [oui/non]: Je supprime la note ?',
            "C'est définitif.",
            'Norvane: Réponse : non'
        )

        # File operations are real, in the sandbox the environment named.
        $note = Join-Path $script:Sandbox 'profil/Desktop/courses.txt'
        [IO.File]::ReadAllText($note) | Should -Be "lait`r`npain"
        $log = Join-Path $script:Sandbox 'Roaming/Norvane/Norvane-log.txt'
        (Get-Content -LiteralPath $log -Raw) | Should -Match ('Note creee : ' + [regex]::Escape($note))
        Test-Path -LiteralPath (Join-Path $script:Sandbox 'Roaming/Ostrelle') -PathType Container | Should -BeTrue
    }

    It 'answers Ask with nothing when the input ends' {
        $out = Invoke-Chat @('nom') $script:Extra
        $out[-1] | Should -Be 'Norvane: Aucun nom.'
    }

    It 'says that nothing handles requests while there is no command handler' {
        $noHandler = Join-Path $TestDrive 'no-handler.ps1'
        [IO.File]::WriteAllText($noHandler, 'Remove-Item function:Run-Command -ErrorAction SilentlyContinue')
        $out = Invoke-Chat @('bonjour') $noHandler
        $script:ChatExit | Should -Be 0
        $out | Should -Be @('[aucune commande] rien ne traite encore les demandes : bonjour')
    }
}
