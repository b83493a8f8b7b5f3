BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:Seen = New-Object System.Collections.ArrayList
    function Say { param($msg) [void]$script:Seen.Add('Say: ' + $msg) }
    function Write-NorvaneLog { param($Message) [void]$script:Seen.Add('Log: ' + $Message) }
    function Run-Command { param($text) [void]$script:Seen.Add('Run-Command ' + $text) }
    function New-ReplyBubble {
        param([string]$Text, $StopTag)
        [void]$script:Seen.Add("Bubble: $Text [$StopTag]")
        [pscustomobject]@{ Text = $Text }
    }
    function Complete-ReplyBubble { param($Bubble) [void]$script:Seen.Add('Bubble done') }
    function Start-VoiceTimer { }

    # The recogniser runs on the background thread, which sees none of this file's
    # variables: each stand-in carries its behaviour in its own text.
    $script:Recognizers = @{
        phrase   = @('return "moteur"', 'Start-Sleep -Milliseconds 200; return "ouvre youtube"')
        silence  = @('return "moteur"', 'return $null')
        none     = @('throw "Aucun module de reconnaissance pour la culture fr-FR"', 'return "jamais"')
        mic      = @('return "moteur"', 'throw "micro débranché"')
        endless  = @('return "moteur"', 'while (-not $Control.Stop) { Start-Sleep -Milliseconds 20 }; return $null')
    }
    function Wait-Voice {
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while (Step-Voice) {
            if ($clock.ElapsedMilliseconds -gt 10000) { throw 'dictation did not end' }
            Start-Sleep -Milliseconds 20
        }
    }
}

Describe 'Dictation with the window up' {
    BeforeEach {
        $script:Seen.Clear()
        $script:MainWindowLive = $true
        $script:VoiceWork = $null
    }
    AfterEach { $script:MainWindowLive = $false }

    It '<Case>' -ForEach @(
        @{ Case = 'a phrase is handled as a request on this thread'; Kind = 'phrase'
            Then = @('Bubble: Parle maintenant... (ex : ouvre youtube) [voix]', 'Bubble done', 'Run-Command ouvre youtube') }
        @{ Case = 'nothing heard'; Kind = 'silence'
            Then = @('Bubble: Parle maintenant... (ex : ouvre youtube) [voix]', 'Bubble done', "Say: Je n'ai rien entendu. Vérifie ton micro.") }
        @{ Case = 'no French recogniser: no listening bubble, the same message at once'; Kind = 'none'
            Then = @('Log: Dictee impossible : Aucun module de reconnaissance pour la culture fr-FR', 'Say: Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.') }
        @{ Case = 'the microphone fails while listening'; Kind = 'mic'
            Then = @('Bubble: Parle maintenant... (ex : ouvre youtube) [voix]', 'Bubble done', 'Log: Dictee impossible : micro débranché', 'Say: Voix indisponible sur ce PC (micro ou reconnaissance Windows). Écris ta commande à la place.') }
    ) {
        $code = $script:Recognizers[$Kind]
        Set-Item -Path function:New-PlatformRecognizer -Value ([scriptblock]::Create($code[0]))
        Set-Item -Path function:Receive-PlatformPhraseUntilStopped -Value ([scriptblock]::Create('param($Engine, $Control) ' + $code[1]))
        Set-Item -Path function:Close-PlatformRecognizer -Value { param($Engine) }
        Start-Voice
        # The click returns at once; the handling comes with the timer.
        @($script:Seen) | Should -Not -Contain 'Run-Command ouvre youtube'
        Wait-Voice
        @($script:Seen) | Should -Be $Then
    }

    It 'a second click on the voice button stops the listening, and nothing is said' {
        $code = $script:Recognizers['endless']
        Set-Item -Path function:New-PlatformRecognizer -Value ([scriptblock]::Create($code[0]))
        Set-Item -Path function:Receive-PlatformPhraseUntilStopped -Value ([scriptblock]::Create('param($Engine, $Control) ' + $code[1]))
        Set-Item -Path function:Close-PlatformRecognizer -Value { param($Engine) }
        Start-Voice
        for ($i = 0; $i -lt 200 -and $script:Seen.Count -eq 0; $i++) { [void](Step-Voice); Start-Sleep -Milliseconds 20 }
        @($script:Seen) | Should -Be @('Bubble: Parle maintenant... (ex : ouvre youtube) [voix]')
        Start-Voice
        Wait-Voice
        @($script:Seen) | Should -Be @('Bubble: Parle maintenant... (ex : ouvre youtube) [voix]', 'Bubble done')
        $script:VoiceWork | Should -BeNullOrEmpty
    }
}
