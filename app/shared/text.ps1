# Text helpers shared across the app: accents set aside, and URI escaping for the
# web search and the Google sign-in.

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
