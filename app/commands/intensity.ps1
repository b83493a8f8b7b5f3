# How much a request turns the volume or the brightness: a level ("à 30 %", "à fond",
# "au minimum", "à moitié") or a step, small ("un peu"), usual, or large ("beaucoup").

# @{ Level = 0..100 or $null; Size = 'little' | 'usual' | 'lot' }.
function Get-RequestIntensity {
    param($Req)
    $words = $Req.Words
    $count = $words.Count
    $level = $null
    $size = 'usual'
    for ($i = 0; $i -lt $count; $i++) {
        $w = $words[$i]
        $next = ''
        if ($i + 1 -lt $count) { $next = $words[$i + 1] }
        if ($script:IntensityLittle.Contains($w) -or ($w -eq 'peu' -and ($i -eq 0 -or $words[$i - 1] -ne 'pas'))) { $size = 'little'; continue }
        if ($script:IntensityLot.Contains($w)) { $size = 'lot'; continue }
        if (($w -eq 'fond' -and $i -ge 1 -and $words[$i - 1] -eq 'a') -or $w -eq 'max' -or $w -eq 'maximum' -or $w -eq 'maxi') { $level = 100; continue }
        if ($w -eq 'minimum' -or ($w -eq 'min' -and $i -ge 1 -and $words[$i - 1] -eq 'au')) { $level = 0; continue }
        if ($w -eq 'moitie' -and $i -ge 1 -and $words[$i - 1] -ne 'de') { $level = 50; continue }
        if ($w -eq 'moitie') { $size = 'lot'; continue }
        # "à 30", "à 30 %", "à 30 pour cent", "30 %": a level when it reads as one.
        if ([char]::IsDigit($w[0]) -or $script:NumberWords.ContainsKey($w)) {
            if ($w -eq 'un' -or $w -eq 'une') { continue }
            $num = Read-NumberAt $words $i
            if ($null -eq $num) { continue }
            $value = [double]$num[0]
            $j = [int]$num[1]
            $percent = ($j -lt $count -and ($words[$j] -eq 'pour' -or $words[$j] -eq 'pourcent' -or $words[$j] -eq 'pct')) -or $Req.Text.Contains('%')
            $atWord = $i -ge 1 -and ($words[$i - 1] -eq 'a' -or $words[$i - 1] -eq 'sur')
            if (($percent -or $atWord) -and $value -ge 0 -and $value -le 100) { $level = [int]$value }
            $i = $j - 1
        }
    }
    return @{ Level = $level; Size = $size }
}

# The volume as the request asks: a level, or a step up or down of its size.
function Invoke-VolumeRequest {
    param($Req)
    $how = Get-RequestIntensity $Req
    if ($null -ne $how.Level) { Set-VolumeLevel $how.Level; return }
    if ($Req.Dir -eq 0) { return }
    $presses = $script:VolumePresses[$how.Size]
    if ($Req.Dir -gt 0) { Invoke-Volume Up $presses } else { Invoke-Volume Down $presses }
}

# The brightness as the request asks; without a direction it goes down, as it always did.
function Invoke-BrightnessRequest {
    param($Req)
    $how = Get-RequestIntensity $Req
    if ($null -ne $how.Level) { Set-BrightnessLevel $how.Level; return }
    $step = $script:BrightnessSteps[$how.Size]
    if ($Req.Dir -gt 0) { Change-Brightness $step } else { Change-Brightness (-$step) }
}

# A volume level through the media keys, which move it 2 % a press: all the way down,
# then up to the level.
function Set-VolumeLevel {
    param([int]$Percent)
    $p = Get-ClampedPercent $Percent
    Show-ActionAnimation 'volume' "Volume : $p %"
    Send-PlatformKeys (([string][char]174) * 50 + ([string][char]175) * [int][Math]::Round($p / 2))
    $null = Say "Volume : $p %"
}

function Set-BrightnessLevel {
    param([int]$Percent)
    $p = Get-ClampedPercent $Percent
    Show-ActionAnimation 'luminosite' 'Luminosité...'
    try {
        Set-PlatformBrightness $p
        $null = Say "Luminosité : $p %"
    } catch {
        $null = Say 'Luminosité non réglable sur ce PC (souvent les portables seulement).'
    }
}
