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
    } catch { }
    return $synth
}

function Stop-PlatformSpeech($synth) {
    $synth.SpeakAsyncCancelAll()
}

function Start-PlatformSpeech($synth, [int]$rate, [string]$text) {
    $synth.Rate = $rate
    [void]$synth.SpeakAsync($text)
}
