BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    $script:RealRemoveEntry = ${function:Remove-FileSystemEntry}
    function Get-Said { @(Get-Reactions | Where-Object { $_ -like 'Say: *' } | ForEach-Object { $_.Substring(5) }) }
}

Describe 'Power actions' {
    BeforeEach { Reset-Standins }

    It 'runs <Action> after its question' -ForEach @(
        @{ Action = 'eteindre'; Expect = @('Confirm: Éteindre le PC dans 30 secondes ?{LF}Pense à enregistrer ton travail.', 'Anim extinction Extinction programmée...', 'Start shutdown.exe /s /t 30', "Say: ⏻ Extinction dans 30 s. Bouton « Annuler l'extinction » pour arrêter.") }
        @{ Action = 'redemarrer'; Expect = @('Confirm: Redémarrer le PC dans 30 secondes ?{LF}Pense à enregistrer ton travail.', 'Anim extinction Extinction programmée...', 'Start shutdown.exe /r /t 30', "Say: Redémarrage dans 30 s. Bouton « Annuler l'extinction » pour arrêter.") }
        @{ Action = 'veille'; Expect = @('Confirm: Mettre le PC en veille ?{LF}Pense à enregistrer ton travail.', 'Anim veille Mode veille...', 'Start rundll32.exe powrprof.dll,SetSuspendState 0,1,0') }
        @{ Action = 'verrouiller'; Expect = @('Confirm: Verrouiller le PC ?{LF}Pense à enregistrer ton travail.', 'Anim veille Je verrouille...', 'Start rundll32.exe user32.dll,LockWorkStation') }
    ) {
        @(Power-Action $Action).Count | Should -Be 0
        (Get-Reactions) -join '|' | Should -Be (($Expect -join '|').Replace('{LF}', "`n"))

        Reset-Standins; $script:ConfirmAnswer = $false
        Power-Action $Action
        @(Get-Reactions).Count | Should -Be 1 -Because 'a No ends the action without a word'
    }

    It 'schedules the shutdown in 30 minutes' {
        Power-Shutdown30
        (Get-Reactions) -join '|' | Should -Be ("Confirm: Éteindre le PC dans 30 minutes ?`nAvec avertissement, annulable avec « Annuler l'extinction ». Pense à enregistrer ton travail.|Anim extinction Extinction dans 30 minutes...|Start shutdown.exe /s /t 1800|Say: Extinction dans 30 minutes. Bouton « Annuler l'extinction » dans la barre de gauche pour arrêter.")
    }

    It 'ignores an unknown action' {
        Power-Action 'exploser'
        @(Get-Reactions).Count | Should -Be 0
    }
}

Describe 'Clean-Temp' {
    BeforeEach {
        Reset-Standins
        $script:Root = New-TestHome
        $script:Temp = Join-Path $script:Root 'Temp'
        $script:Outside = Join-Path $script:Root 'Garder'
        [void][IO.Directory]::CreateDirectory($script:Temp)
        [void][IO.Directory]::CreateDirectory($script:Outside)
        $script:OldTemp = $env:TEMP
        $env:TEMP = $script:Temp
    }
    AfterEach {
        $env:TEMP = $script:OldTemp
        Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue
    }

    It 'deletes every entry it can, counts only the fully deleted ones, and never follows a link' -Tag 'LinuxOnly: Wine 8 makes no symbolic link or junction (it reports success and creates nothing)' {
        $t = $script:Temp
        [IO.File]::WriteAllText("$t/simple.tmp", 'x')
        [IO.File]::WriteAllText("$t/.cache", 'x')
        [IO.File]::WriteAllText("$t/lecture-seule.tmp", 'x')
        (Get-Item "$t/lecture-seule.tmp").Attributes = 'ReadOnly'
        [void][IO.Directory]::CreateDirectory("$t/dossier/sous")
        [IO.File]::WriteAllText("$t/dossier/sous/a.tmp", 'x')
        [IO.File]::WriteAllText("$t/dossier/.b", 'x')
        [void][IO.Directory]::CreateDirectory("$t/occupe")
        [IO.File]::WriteAllText("$t/occupe/libre.tmp", 'x')
        [IO.File]::WriteAllText("$t/occupe/verrouille.tmp", 'x')
        [IO.File]::WriteAllText("$t/verrouille.log", 'x')
        [IO.File]::WriteAllText("$script:Outside/precieux.txt", 'a garder')
        New-Item -ItemType SymbolicLink -Path "$t/lien" -Target $script:Outside | Out-Null

        # Files in use cannot be deleted; this machine's root user can delete anything.
        function Remove-FileSystemEntry {
            param($Path, $IsDirectory)
            if ((Split-Path -Leaf $Path) -like 'verrouille*') { throw 'fichier en cours d utilisation' }
            & $script:RealRemoveEntry $Path $IsDirectory
        }
        @(Clean-Temp).Count | Should -Be 0

        $r = @(Get-Reactions)
        $r[0] | Should -Be "Confirm: Nettoyer les fichiers temporaires (7 élément(s)) ?`nLes fichiers en cours d'utilisation seront ignorés."
        $r[1] | Should -Be 'Anim nettoyer Je nettoie ton PC...'
        $r[2] | Should -Be 'Say: Nettoyage fini : 5 élément(s) supprimé(s).'
        @(Get-ChildItem -LiteralPath $t -Recurse -Force | ForEach-Object { $_.FullName.Substring($t.Length + 1).Replace('\', '/') } | Sort-Object) |
            Should -Be @('occupe', 'occupe/verrouille.tmp', 'verrouille.log')
        [IO.File]::ReadAllText("$script:Outside/precieux.txt") | Should -Be 'a garder'
    }

    It 'asks even with nothing to clean, and deletes nothing on No' {
        Clean-Temp
        (Get-Reactions)[0] | Should -Be "Confirm: Nettoyer les fichiers temporaires (0 élément(s)) ?`nLes fichiers en cours d'utilisation seront ignorés."
        Reset-Standins
        [IO.File]::WriteAllText("$script:Temp/a.tmp", 'x')
        $script:ConfirmAnswer = $false
        Clean-Temp
        @(Get-Reactions).Count | Should -Be 1
        Test-Path "$script:Temp/a.tmp" | Should -BeTrue
    }

    It 'lists nothing when TEMP names no folder, never the current one' {
        [IO.File]::WriteAllText("$script:Root/ici.txt", 'x')
        Push-Location $script:Root
        try {
            foreach ($value in @('', (Join-Path $script:Root 'absent'))) {
                Reset-Standins
                $env:TEMP = $value
                Clean-Temp
                (Get-Reactions)[-1] | Should -Be 'Say: Nettoyage fini : 0 élément(s) supprimé(s).'
            }
        } finally { Pop-Location }
        Test-Path "$script:Root/ici.txt" | Should -BeTrue
    }
}

Describe 'Recycle bin, screenshot, volume' {
    BeforeEach { Reset-Standins; $script:Root = New-TestHome }
    AfterEach { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

    It 'empties the recycle bin and reports a failure' {
        Empty-Recycle
        (Get-Reactions) -join '|' | Should -Be 'Confirm: Vider la corbeille définitivement ?|Anim nettoyer Je vide la corbeille...|ClearRecycleBin|Say: Corbeille vidée.'
        Reset-Standins; $script:RecycleError = 'accès refusé'
        Empty-Recycle
        Get-Said | Should -Be 'Impossible de vider la corbeille : accès refusé'
        Reset-Standins; $script:ConfirmAnswer = $false
        Empty-Recycle
        @(Get-Reactions).Count | Should -Be 1
    }

    It 'saves the screenshot in Pictures and shows it selected in Explorer' {
        Take-Screenshot
        $r = @(Get-Reactions)
        $r[0] | Should -Be "Anim capture Capture d'écran..."
        $r[1] | Should -Match ('^Screenshot ' + [regex]::Escape($script:Pictures) + '[\\/]capture-\d{8}-\d{6}\.png$')
        $path = $r[1].Substring('Screenshot '.Length)
        $r[2] | Should -Be "Say: Capture enregistrée : $path"
        $r[3] | Should -Be ('Start explorer.exe /select,"' + $path + '"')

        Reset-Standins; $script:ScreenshotError = 'écran indisponible'
        Take-Screenshot
        (Get-Reactions) -join '|' | Should -Be "Anim capture Capture d'écran...|Say: Capture impossible : écran indisponible"
    }

    It 'keeps every capture taken within one second, each under its own name' {
        New-TestHome | Out-Null
        # One frozen second, and a capture that really writes its file.
        function Get-Date { [datetime]'2026-03-04 10:11:12' }
        function Save-PlatformScreenshot { param($Path) if ([IO.File]::Exists($Path)) { throw 'overwrite' }; [IO.File]::WriteAllText($Path, "image $Path"); Add-Event "Screenshot $Path" }
        [IO.File]::WriteAllText((Join-Path $script:Pictures 'capture-20260304-101112 (1).png'), 'earlier')
        1..3 | ForEach-Object { Take-Screenshot }
        $names = @(Get-Said | ForEach-Object { [IO.Path]::GetFileName($_.Substring('Capture enregistrée : '.Length)) })
        $names | Should -Be @('capture-20260304-101112.png', 'capture-20260304-101112 (2).png', 'capture-20260304-101112 (3).png')
        [IO.File]::ReadAllText((Join-Path $script:Pictures 'capture-20260304-101112 (1).png')) | Should -Be 'earlier'
        @([IO.Directory]::GetFiles($script:Pictures)).Count | Should -Be 4
    }

    It 'sends the volume key five times' {
        Set-VolumeKey 174 'Volume baissé'
        (Get-Reactions) -join '|' | Should -Be 'Anim volume Volume baissé|Keys 174,174,174,174,174|Say: Volume baissé'
    }
}

Describe 'Change-Brightness' {
    BeforeEach { Reset-Standins }

    It 'goes from <Current> by <Step> to <New>' -ForEach @(
        @{ Current = 50; Step = 20; New = 70 }
        @{ Current = 90; Step = 20; New = 100 }
        @{ Current = 10; Step = -20; New = 0 }
        @{ Current = 0; Step = -20; New = 0 }
    ) {
        $script:FakeCim['root/WMI/WmiMonitorBrightness'] = @([pscustomobject]@{ CurrentBrightness = [byte]$Current }, [pscustomobject]@{ CurrentBrightness = [byte]5 })
        Change-Brightness $Step
        (Get-Reactions) -join '|' | Should -Be "Anim luminosite Luminosité...|SetBrightness $New|Say: Luminosité : $New %"
    }

    It 'says it cannot when the monitor has no brightness control' -ForEach @(
        @{ Cim = 'Classe non valide' }, @{ Cim = @() }
    ) {
        $script:FakeCim['root/WMI/WmiMonitorBrightness'] = $Cim
        Change-Brightness 20
        $r = @(Get-Reactions)
        $r[0] | Should -Be 'Anim luminosite Luminosité...'
        $r[-1] | Should -Be 'Say: Luminosité non réglable sur ce PC (souvent les portables seulement).'
        @($r | Where-Object { $_ -like 'SetBrightness*' }) | Should -BeNullOrEmpty
    }
}

Describe 'Show-PCInfo' {
    BeforeEach { Reset-Standins }

    It 'prints <Bytes> bytes as <Shown>' -ForEach @(
        @{ Bytes = 17179869184; Shown = '16' }
        @{ Bytes = 17072495821; Shown = '15,9' }
        @{ Bytes = 268435456; Shown = '0,2' }
        @{ Bytes = 805306368; Shown = '0,8' }
        @{ Bytes = 1342177280; Shown = '1,2' }
        @{ Bytes = 0; Shown = '0' }
    ) {
        Format-GiB ([uint64]$Bytes) | Should -Be $Shown
    }

    It 'says four lines with a French comma, whatever the culture' {
        $script:FakeCim['root/cimv2/Win32_ComputerSystem'] = [pscustomobject]@{ Name = 'PC-SALON'; TotalPhysicalMemory = [uint64]17072495821 }
        $script:FakeCim['root/cimv2/Win32_OperatingSystem'] = [pscustomobject]@{ Caption = 'Microsoft Windows 11 Famille' }
        $script:FakeCim['root/cimv2/Win32_Processor'] = @([pscustomobject]@{ Name = 'Intel Core i5' }, [pscustomobject]@{ Name = 'autre' })
        $script:FakeDrive = [pscustomobject]@{ Free = [uint64]268435456; Used = [uint64]1073741824 }
        $old = [Threading.Thread]::CurrentThread.CurrentCulture
        [Threading.Thread]::CurrentThread.CurrentCulture = 'en-US'
        try { Show-PCInfo } finally { [Threading.Thread]::CurrentThread.CurrentCulture = $old }
        Get-Said | Should -Be @('PC-SALON — Microsoft Windows 11 Famille', '   Processeur : Intel Core i5', '   RAM : 15,9 Go', '   Disque C: : 0,2 Go libres sur 1,2 Go')
    }

    It 'says in French that it could not read the PC, and logs the system text' -ForEach @(
        @{ Case = 'the query layer is broken'; Cim = "The type initializer for 'Microsoft.Management.Infrastructure.Native.ApplicationMethods' threw an exception." }
        @{ Case = 'the WMI service is stopped'; Cim = 'Service WMI arrete' }
    ) {
        $script:FakeCim['root/cimv2/Win32_ComputerSystem'] = $Cim
        Show-PCInfo
        (Get-Reactions) -join '|' | Should -Be ("Log: Requete systeme Read-PCInfo en echec : $Cim|Say: Je n'ai pas pu lire les informations du PC (Windows ne me les a pas données).")
    }
}

# The road a request takes in the app: the query on a thread of its own, which sees
# only the text of the functions it needs; these stand-ins carry their answers in it.
Describe 'System queries on their own thread' {
    BeforeAll {
        # Dot-sourced: the stand-ins hold for the test that sets them.
        function Set-QueryThreadPC {
            param([string]$Cim, [string]$Brightness = '')
            Set-Item -Path function:Get-PlatformCim -Value ([scriptblock]::Create('param($Namespace, $ClassName) ' + $Cim))
            Set-Item -Path function:Set-PlatformBrightness -Value ([scriptblock]::Create('param($Value) ' + $Brightness))
            Set-Item -Path function:Get-PlatformDriveSpace -Value { param($Letter) [pscustomobject]@{ Free = [uint64]53687091200; Used = [uint64]53687091200 } }
        }
        # The window's timer, ticked by the test.
        function New-PollingTimer {
            param($Milliseconds, $Topic, $Step)
            $timer = [pscustomobject]@{ Topic = $Topic; Step = $Step; IsEnabled = $false }
            $timer | Add-Member ScriptMethod Start { $this.IsEnabled = $true }
            return $timer
        }
        $script:QuietPC = 'switch ($ClassName) {
            "WmiMonitorBrightness" { @([pscustomobject]@{ CurrentBrightness = 50 }) }
            "Win32_ComputerSystem" { @([pscustomobject]@{ Name = "PC-SALON"; TotalPhysicalMemory = 17179869184 }) }
            "Win32_OperatingSystem" { @([pscustomobject]@{ Caption = "Microsoft Windows 11 Famille" }) }
            "Win32_Processor" { @([pscustomobject]@{ Name = "Intel Core i5" }) }
        }'
    }
    BeforeEach {
        Reset-Standins
        $script:SystemQueryInSession = $false
        $script:SystemQueryLimitMs = 1500
    }
    AfterEach { $script:MainWindowLive = $false }

    It 'answers as before when the system answers' {
        . Set-QueryThreadPC $script:QuietPC
        Change-Brightness -20
        Show-PCInfo
        Get-Said | Should -Be @('Luminosité : 30 %', 'PC-SALON — Microsoft Windows 11 Famille', '   Processeur : Intel Core i5', '   RAM : 16 Go', '   Disque C: : 50 Go libres sur 100 Go')
    }

    It 'gives up on a system that does not answer within the limit, and says so in French' {
        . Set-QueryThreadPC 'Start-Sleep -Seconds 60'
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Show-PCInfo
        Change-Brightness 20
        $clock.ElapsedMilliseconds | Should -BeLessThan 8000
        Get-Said | Should -Be @("Je n'ai pas pu lire les informations du PC (Windows n'a pas répondu à temps).", "Je n'ai pas pu régler la luminosité (Windows n'a pas répondu à temps).")
        @(Get-Reactions) | Should -Contain 'Log: Requete systeme Read-PCInfo sans reponse apres 1500 ms'
    }

    It 'with the window up, returns at once; the window''s timer gives the reply, a hung query does not hold a quick one' {
        . Set-QueryThreadPC $script:QuietPC 'if ($Value -gt 50) { Start-Sleep -Seconds 60 }'
        $script:MainWindowLive = $true
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Change-Brightness 20
        Change-Brightness -20
        $clock.ElapsedMilliseconds | Should -BeLessThan 1500
        Get-Said | Should -BeNullOrEmpty
        $script:SystemQueries.Count | Should -Be 2
        $script:SystemQueryTimer.IsEnabled | Should -BeTrue
        while (& $script:SystemQueryTimer.Step) {
            if ($clock.ElapsedMilliseconds -gt 10000) { throw 'the queries did not end' }
            Start-Sleep -Milliseconds 20
        }
        Get-Said | Should -Be @('Luminosité : 30 %', "Je n'ai pas pu régler la luminosité (Windows n'a pas répondu à temps).")
    }
}

Describe 'Countdown timer' {
    BeforeEach { Reset-Standins }

    It 'turns 0 minutes into 5 and says the end time' {
        $before = Get-Date
        Start-Timer -Minutes 0
        $script:TimerEnd | Should -BeGreaterOrEqual $before.AddMinutes(5)
        $script:TimerEnd | Should -BeLessOrEqual (Get-Date).AddMinutes(5)
        (Get-Reactions) -join '|' | Should -Be ('TimerStart|Say: Minuteur : 5 minute(s). Fin à ' + $script:TimerEnd.ToString('HH:mm') + '.')
    }

    It 'replaces a running countdown and announces only one end' {
        $start = Get-Date
        Start-Timer -Minutes 10
        Start-Timer -Minutes 20
        $script:Events.Clear()
        Invoke-TimerTick -Timer 'minuteur' -Now $start.AddMinutes(15)
        @(Get-Reactions).Count | Should -Be 0
        Invoke-TimerTick -Timer 'minuteur' -Now $start.AddMinutes(21)
        # A bubble, a notification and a sound; no box that would take the user's typing.
        (Get-Reactions) -join '|' | Should -Be 'TimerStop|Say: Minuteur fini !|Notify Norvane Minuteur fini !|Beep 880 600'
    }

    It 'never starts a countdown whose end cannot be a date' {
        Start-Timer -Minutes ([long]::MaxValue)
        $script:TimerEnd | Should -BeNullOrEmpty
        (Get-Reactions) -join '|' | Should -Be 'Say: Ce minuteur est trop long : donne-moi un nombre de minutes plus petit.'
    }

    It 'ticks without effect before any countdown' {
        Invoke-TimerTick -Timer 'minuteur'
        @(Get-Reactions).Count | Should -Be 0
    }
}

Describe 'Close-AppByName' {
    BeforeEach {
        Reset-Standins
        $script:FakeProcesses = @(
            [pscustomobject]@{ ProcessName = 'Discord'; Id = 11 },
            [pscustomobject]@{ ProcessName = 'discord'; Id = 12 },
            [pscustomobject]@{ ProcessName = 'DiscordHelper'; Id = 13 },
            [pscustomobject]@{ ProcessName = 'chrome'; Id = 20 })
    }

    It 'trims the name, ignores case and stops every matching process after confirmation' {
        Close-AppByName '  DISCORD '
        (Get-Reactions) -join '|' | Should -Be "Confirm: Fermer DISCORD (2 processus) ?`nLe travail non enregistré peut être perdu.|Stop Discord 11|Stop discord 12|Say: DISCORD fermé."
    }

    It 'says <Name> is not running and asks nothing' -ForEach @(@{ Name = 'zoom' }, @{ Name = 'disc*' }, @{ Name = 'chrome.exe' }) {
        Close-AppByName $Name
        (Get-Reactions) -join '|' | Should -Be "Say: App introuvable ou déjà fermée : $Name"
    }

    It 'asks for the name when none is given, and stops on cancel' {
        Close-AppByName ''
        (Get-Reactions) -join '|' | Should -Be "Ask: Nom de l'app à fermer (ex : chrome, discord, spotify) :"
        Reset-Standins
        $script:FakeProcesses = @([pscustomobject]@{ ProcessName = 'chrome'; Id = 20 })
        $script:AskAnswers.Enqueue(' chrome')
        Close-AppByName ''
        (Get-Reactions)[-1] | Should -Be 'Say: chrome fermé.'
    }

    It 'stops nothing on No, and says when a process could not be stopped' {
        $script:ConfirmAnswer = $false
        Close-AppByName 'chrome'
        @(Get-Reactions | Where-Object { $_ -like 'Stop *' }).Count | Should -Be 0
        Reset-Standins
        $script:FakeProcesses = @([pscustomobject]@{ ProcessName = 'chrome'; Id = 20; FailStop = $true })
        Close-AppByName 'chrome'
        (Get-Reactions)[-1] | Should -Be "Say: Je n'ai pas pu fermer complètement chrome : Accès refusé"
    }
}

Describe 'Search-Web' {
    BeforeEach { Reset-Standins }

    It 'escapes <Text> as <Escaped>' -ForEach @(
        @{ Text = 'chats noirs'; Escaped = 'chats%20noirs' }
        @{ Text = 'météo à Paris'; Escaped = 'm%C3%A9t%C3%A9o%20%C3%A0%20Paris' }
        @{ Text = 'Tom & Jerry « film »'; Escaped = 'Tom%20%26%20Jerry%20%C2%AB%20film%20%C2%BB' }
        @{ Text = "1+1=2 ? c'est (vrai)! 50% *"; Escaped = '1%2B1%3D2%20%3F%20c%27est%20%28vrai%29%21%2050%25%20%2A' }
        @{ Text = 'a-b_c.d~e/f#g'; Escaped = 'a-b_c.d~e%2Ff%23g' }
    ) {
        Search-Web $Text
        (Get-Reactions) -join '|' | Should -Be "Open https://www.google.com/search?q=$Escaped|Say: Recherche : $Text"
    }

    It 'asks for an empty query and does nothing on cancel or an empty answer' {
        Search-Web ''
        $script:AskAnswers.Enqueue('')
        Search-Web $null
        (Get-Reactions) -join '|' | Should -Be 'Ask: Tu cherches quoi sur Google ?|Ask: Tu cherches quoi sur Google ?'
        Reset-Standins
        $script:AskAnswers.Enqueue('recette crêpes')
        Search-Web ''
        (Get-Reactions)[-1] | Should -Be 'Say: Recherche : recette crêpes'
    }
}
