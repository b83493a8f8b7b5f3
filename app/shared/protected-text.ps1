# Protected text for the stores: DPAPI for the current user through the
# secure-string cmdlets, so the hex form stays the one Windows PowerShell writes
# and reads without a key. Used for the API key and the accounts file.

# Raises when protection fails; the message never carries the plain text.
function Protect-StoreText {
    param([string]$plain)
    if (-not $plain) { return '' }
    try {
        $secure = ConvertTo-SecureString -String $plain -AsPlainText -Force -ErrorAction Stop
        return [string](ConvertFrom-SecureString -SecureString $secure -ErrorAction Stop)
    } catch {
        throw ("Protection de la clé impossible : " + ([string]$_.Exception.Message).Replace($plain, '***'))
    }
}

# Never raises: a text that cannot be unprotected (not hexadecimal, another
# user's, damaged) gives the empty text. A text once unprotected is not asked of
# Windows again: the AI key is looked at by every request that no rule takes.
function Unprotect-StoreText {
    param([string]$text)
    if (-not $text) { return '' }
    $known = $script:UnprotectedTexts
    $plain = $null
    if ($null -ne $known -and $known.TryGetValue($text, [ref]$plain)) { return $plain }
    $plain = Unprotect-StoreTextOnce $text
    # Only what came out whole is kept: a refusal may pass (a profile not yet loaded).
    if ($null -ne $known -and $plain) {
        if ($known.Count -ge 8) { $known.Clear() }
        $known[$text] = $plain
    }
    return $plain
}

function Unprotect-StoreTextOnce {
    param([string]$text)
    $ptr = [IntPtr]::Zero
    try {
        $secure = ConvertTo-SecureString -String $text -ErrorAction Stop
        $ptr = [Runtime.InteropServices.Marshal]::SecureStringToBSTR($secure)
        $plain = [Runtime.InteropServices.Marshal]::PtrToStringBSTR($ptr)
        if ($null -eq $plain) { return '' }
        return [string]$plain
    } catch {
        return ''
    } finally {
        if ($ptr -ne [IntPtr]::Zero) { [Runtime.InteropServices.Marshal]::ZeroFreeBSTR($ptr) }
    }
}
