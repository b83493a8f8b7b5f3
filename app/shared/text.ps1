# Text helpers shared across the app: accents set aside, URI escaping for the web
# search and the Google sign-in, and French dates, times, numbers and spacing.

# Canonical decomposition, every non-spacing mark dropped, recomposition. Plain ASCII,
# the usual case, is returned as it is. The patterns are built once, in shared/state.ps1.
function Remove-Accents {
    param([string]$text)
    if (-not $text) { return '' }
    if (-not $script:TextNonAscii.IsMatch($text)) { return $text }
    # Normalize throws on half a surrogate pair (a broken paste) and on U+FFFE/U+FFFF.
    $text = $script:TextBrokenUnicode.Replace($text, [string][char]0xFFFD)
    $decomposed = $text.Normalize([Text.NormalizationForm]::FormD)
    return $script:TextMarks.Replace($decomposed, '').Normalize([Text.NormalizationForm]::FormC)
}

# RFC 3986 data escaping (UTF-8 bytes; only A-Z a-z 0-9 - . _ ~ stay), the same on every .NET
# (Uri.EscapeDataString leaves !*'() alone on older runtimes).
function ConvertTo-UriData {
    param([string]$Text)
    $sb = New-Object System.Text.StringBuilder
    foreach ($b in [Text.Encoding]::UTF8.GetBytes([string]$Text)) {
        $c = [char]$b
        if (($b -ge 0x41 -and $b -le 0x5A) -or ($b -ge 0x61 -and $b -le 0x7A) -or ($b -ge 0x30 -and $b -le 0x39) -or $c -eq '-' -or $c -eq '.' -or $c -eq '_' -or $c -eq '~') {
            [void]$sb.Append($c)
        } else {
            [void]$sb.Append('%').Append($b.ToString('X2'))
        }
    }
    return $sb.ToString()
}

# The fr-FR number format with a no-break space between thousands: Windows and ICU
# disagree on that space, and a plain one would let a number break across lines.
function Get-FrenchNumberFormat {
    if ($null -eq $script:FrenchNumbers) {
        $format = $script:FrenchCulture.NumberFormat.Clone()
        $format.NumberGroupSeparator = [string][char]0x00A0
        $script:FrenchNumbers = $format
    }
    return $script:FrenchNumbers
}

# A number as a French reader writes it: decimal comma, thousands apart, at most ten
# significant digits (a third is "0,3333333333", 0.1 + 0.2 is "0,3").
function Format-FrenchNumber {
    param($Value)
    if ($null -eq $Value) { return '' }
    $format = Get-FrenchNumberFormat
    $inv = [Globalization.CultureInfo]::InvariantCulture
    $d = [double]$Value
    if ([double]::IsNaN($d) -or [double]::IsInfinity($d)) { return $d.ToString($format) }
    # Ten significant digits, then written without the float's noise.
    $d = [double]::Parse($d.ToString('G10', $inv), $inv)
    $abs = [Math]::Abs($d)
    if ($abs -ne 0 -and ($abs -ge 1e15 -or $abs -lt 1e-6)) { return $d.ToString('G10', $format) }
    return $d.ToString('#,0.##########', $format)
}

# A date or a time in French: "samedi 2 janvier 2027", "14:05".
function Format-FrenchDate {
    param([datetime]$Date, [string]$Pattern = 'dddd d MMMM yyyy')
    return $Date.ToString($Pattern, $script:FrenchCulture)
}

function Format-FrenchTime {
    param([datetime]$Time)
    return $Time.ToString('HH:mm', $script:FrenchCulture)
}

# French spacing of a text shown to the user: the space before : ; ? ! % and » and the one
# after « become no-break spaces, so that the sign never starts a line on its own.
function Format-FrenchSpacing {
    param([string]$Text)
    if (-not $Text) { return [string]$Text }
    $nbsp = [string][char]0x00A0
    return $script:FrenchSpaceAfter.Replace($script:FrenchSpaceBefore.Replace($Text, $nbsp), $nbsp)
}
