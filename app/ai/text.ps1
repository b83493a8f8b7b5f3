# Text helpers shared by the interpreter and the AI requests.

function Remove-Accents {
    param([string]$text)
    if (-not $text) { return '' }
    # Normalize throws on half a surrogate pair (a broken paste) and on U+FFFE/U+FFFF.
    $text = [regex]::Replace($text, '[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]', [string][char]0xFFFD)
    $decomposed = $text.Normalize([Text.NormalizationForm]::FormD)
    $sb = New-Object System.Text.StringBuilder
    foreach ($ch in $decomposed.ToCharArray()) {
        if ([Globalization.CharUnicodeInfo]::GetUnicodeCategory($ch) -ne [Globalization.UnicodeCategory]::NonSpacingMark) {
            [void]$sb.Append($ch)
        }
    }
    return $sb.ToString().Normalize([Text.NormalizationForm]::FormC)
}
