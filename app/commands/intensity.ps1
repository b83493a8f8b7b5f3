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
        if (($w -eq 'fond' -and $i -ge 1 -and $words[$i - 1] -eq 'a') -or $w -eq 'donf' -or $w -eq 'max' -or $w -eq 'maximum' -or $w -eq 'maxi') { $level = 100; continue }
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
            # "volume 40", "son à 30": right after the thing named, a number is its level.
            $atWord = $i -ge 1 -and ($words[$i - 1] -eq 'a' -or $words[$i - 1] -eq 'sur' -or $script:IntensityThingWords.Contains($words[$i - 1]))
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
    $script:LastAdjust = @{ Thing = 'volume'; Dir = $Req.Dir }
    if ($Req.Dir -gt 0) { Invoke-Volume Up $presses } else { Invoke-Volume Down $presses }
}

# The brightness as the request asks; without a direction it goes down, as it always did.
function Invoke-BrightnessRequest {
    param($Req)
    $how = Get-RequestIntensity $Req
    if ($null -ne $how.Level) { Set-BrightnessLevel $how.Level; return }
    $step = $script:BrightnessSteps[$how.Size]
    $dir = -1
    if ($Req.Dir -gt 0) { $dir = 1 }
    $script:LastAdjust = @{ Thing = 'brightness'; Dir = $dir }
    Change-Brightness ($dir * $step)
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

# A short follow-up of the last volume or brightness change: "encore", "un peu plus",
# "moins", "c'est encore trop fort" move the same thing; "et le son ?", "pareil pour
# l'écran" move the thing named the same way. Nothing when it is no follow-up.
function Get-FollowUpRequest {
    param($Req)
    $last = $script:LastAdjust
    if ($null -eq $last -or $Req.Negated -or $Req.Statement -or $Req.Clean.Count -gt 6) { return $null }
    foreach ($g in $script:SentenceActionGroups) {
        if ($script:FollowUpGroups -notcontains $g -and $Req.Hits.ContainsKey($g)) { return $null }
    }
    $thing = $null
    if ($Req.Hits.ContainsKey('brightness') -or $Req.Hits.ContainsKey('screen')) { $thing = 'brightness' }
    if ($Req.Hits.ContainsKey('volume')) { $thing = 'volume' }
    $again = $Req.Hits.ContainsKey('again')
    if ($null -ne $thing -and $Req.Dir -ne 0) { return $null }
    if ($null -eq $thing -and $Req.Dir -eq 0 -and -not $again) { return $null }
    if ($null -ne $thing -and $Req.Dir -eq 0 -and -not $again -and $Req.Words[0] -ne 'et') { return $null }
    $follow = $Req.Clone()
    # "plus" alone, "encore": more of the same; "moins", a verb or a complaint say their way.
    $ownWay = $false
    foreach ($g in 'up-verb', 'down-verb', 'up-adj', 'down-adj', 'up-complaint', 'down-complaint', 'down-word') { if ($Req.Hits.ContainsKey($g)) { $ownWay = $true } }
    if ($Req.Dir -eq 0 -or -not $ownWay) { $follow.Dir = $last.Dir }
    if ($null -eq $thing) { $thing = $last.Thing }
    $follow.Thing = $thing
    return $follow
}
