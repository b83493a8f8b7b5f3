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
# user's, damaged) gives the empty text.
function Unprotect-StoreText {
    param([string]$text)
    if (-not $text) { return '' }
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
