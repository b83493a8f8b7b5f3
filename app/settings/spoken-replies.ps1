# Spoken replies.

function Get-SpeechText($msg) {
    $text = [regex]::Replace([string]$msg, "[^\p{L}\p{N}\s\.\,\!\?\:\;\'\-]", ' ')
    return [regex]::Replace($text, '\s+', ' ').Trim()
}

function Get-SpeechRate($value) {
    $rate = [double]$value
    if ($rate -gt 5) { return 5 }
    if ($rate -lt -5) { return -5 }
    return [int][Math]::Round($rate)
}

function Speak-Response($msg) {
    try {
        $s = Get-Settings
        if (-not (ConvertTo-SettingFlag $s.voixReponses)) { return }
        $text = Get-SpeechText $msg
        # Long replies are skipped whole and leave the current speech alone.
        if ($text.Length -eq 0 -or $text.Length -gt 400) { return }
        if ($null -eq $script:Synth) { $script:Synth = New-PlatformSynthesizer }
        $rate = Get-SpeechRate $s.voixVitesse
        # A new reply cuts off the one being spoken and anything queued.
        Stop-PlatformSpeech $script:Synth
        Start-PlatformSpeech $script:Synth $rate $text
    } catch {
        Write-NorvaneLog ('Voix reponse refusee : ' + $_.Exception.Message)
    }
}
