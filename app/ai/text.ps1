# Text helpers shared by the interpreter and the AI requests.

# Built once: every request goes through Remove-Accents.
$script:TextNonAscii = New-Object System.Text.RegularExpressions.Regex('[^\u0000-\u007F]')
$script:TextBrokenUnicode = New-Object System.Text.RegularExpressions.Regex('[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]')
$script:TextMarks = New-Object System.Text.RegularExpressions.Regex('\p{Mn}+')

# Canonical decomposition, every non-spacing mark dropped, recomposition. Plain ASCII,
# the usual case, is returned as it is.
function Remove-Accents {
    param([string]$text)
    if (-not $text) { return '' }
    if (-not $script:TextNonAscii.IsMatch($text)) { return $text }
    # Normalize throws on half a surrogate pair (a broken paste) and on U+FFFE/U+FFFF.
    $text = $script:TextBrokenUnicode.Replace($text, [string][char]0xFFFD)
    $decomposed = $text.Normalize([Text.NormalizationForm]::FormD)
    return $script:TextMarks.Replace($decomposed, '').Normalize([Text.NormalizationForm]::FormC)
}
