# Speech: fr-FR dictation and the fr-FR voice of spoken replies.

# An in-process fr-FR recognition engine with a dictation grammar on the default audio
# device. Throws when no French recogniser is installed or no microphone is there.
function New-PlatformRecognizer {
    Add-Type -AssemblyName System.Speech
    $culture = New-Object System.Globalization.CultureInfo('fr-FR')
    $engine = New-Object System.Speech.Recognition.SpeechRecognitionEngine($culture)
    try {
        $engine.LoadGrammar((New-Object System.Speech.Recognition.DictationGrammar))
        $engine.SetInputToDefaultAudioDevice()
    } catch {
        $engine.Dispose()
        throw
    }
    return $engine
}

# One phrase, synchronously with the engine's own time-outs; its text, or nothing.
function Receive-PlatformPhrase {
    param($Engine)
    $result = $Engine.Recognize()
    if ($null -eq $result) { return $null }
    return [string]$result.Text
}

function Close-PlatformRecognizer {
    param($Engine)
    $Engine.Dispose()
}

function New-PlatformSynthesizer {
    Add-Type -AssemblyName System.Speech
    $synth = New-Object System.Speech.Synthesis.SpeechSynthesizer
    try {
        $synth.SelectVoiceByHints([System.Speech.Synthesis.VoiceGender]::Female,
            [System.Speech.Synthesis.VoiceAge]::Adult, 0,
            [System.Globalization.CultureInfo]::GetCultureInfo('fr-FR'))
    } catch {
        # No French female voice installed: the default voice speaks instead.
    }
    return $synth
}

function Stop-PlatformSpeech($synth) {
    $synth.SpeakAsyncCancelAll()
}

function Start-PlatformSpeech($synth, [int]$rate, [string]$text) {
    $synth.Rate = $rate
    [void]$synth.SpeakAsync($text)
}

# One phrase, as Receive-PlatformPhrase, but it ends early once $Control.Stop is set.
# Runs on a background thread: the engine's completion is waited for as an event.
function Receive-PlatformPhraseUntilStopped {
    param($Engine, $Control)
    $id = 'NorvanePhrase' + [guid]::NewGuid().ToString('N')
    Register-ObjectEvent -InputObject $Engine -EventName RecognizeCompleted -SourceIdentifier $id | Out-Null
    try {
        $Engine.RecognizeAsync([System.Speech.Recognition.RecognizeMode]::Single)
        $cancelled = $false
        $completion = $null
        while ($null -eq ($completion = Get-Event -SourceIdentifier $id -ErrorAction SilentlyContinue)) {
            if ($Control.Stop -and -not $cancelled) { $Engine.RecognizeAsyncCancel(); $cancelled = $true }
            Start-Sleep -Milliseconds 100
        }
        $done = @($completion)[0].SourceEventArgs
        if ($null -ne $done.Error) { throw $done.Error }
        if ($done.Cancelled -or $null -eq $done.Result) { return $null }
        return [string]$done.Result.Text
    } finally {
        Remove-Event -SourceIdentifier $id -ErrorAction SilentlyContinue
        Unregister-Event -SourceIdentifier $id -ErrorAction SilentlyContinue
    }
}
