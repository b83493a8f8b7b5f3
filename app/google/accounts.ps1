# The Google accounts remembered on this PC, in a protected file.

function Get-AccountsFile {
    return (Join-Path ([string]$script:JournalDir) 'comptes-google.json')
}

function Protect-AccountText {
    param([string]$Plain)
    if (-not $Plain) { return '' }
    try { return [string](Protect-AIKey $Plain) } catch { return '' }
}

function Unprotect-AccountText {
    param([string]$Text)
    if (-not $Text) { return '' }
    try { return [string](Unprotect-AIKey $Text) } catch { return '' }
}

function New-AccountsStore {
    return [pscustomobject]@{ accounts = @(); lastEmail = '' }
}

function Test-SameEmail {
    param([string]$A, [string]$B)
    return [string]::Equals($A, $B, [StringComparison]::OrdinalIgnoreCase)
}

# Stored records may lack a member (older or hand-edited files).
function Set-AccountMember {
    param($Record, [string]$Name, $Value)
    if ($Record.PSObject.Properties[$Name]) { $Record.$Name = $Value }
    else { $Record | Add-Member -MemberType NoteProperty -Name $Name -Value $Value }
}

function Get-AccountsStore {
    $store = New-AccountsStore
    try {
        $path = Get-AccountsFile
        if (Test-Path -LiteralPath $path -PathType Leaf) {
            $content = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8).Trim()
            $json = Unprotect-AccountText $content
            if (-not $json -and $content.StartsWith('{', [StringComparison]::Ordinal)) { $json = $content }
            if ($json) {
                # Windows PowerShell's JSON errors quote the whole text, refresh tokens included.
                try { $data = ConvertFrom-Json -InputObject $json -ErrorAction Stop }
                catch { throw "le contenu n'est pas du JSON valide." }
                $accounts = @($data.accounts | Where-Object { $null -ne $_ })
                if ($accounts.Count -gt 0) { $store.accounts = $accounts }
                if ([string]$data.lastEmail) { $store.lastEmail = [string]$data.lastEmail }
            }
        }
    } catch {
        Write-NorvaneLog ('Comptes Google illisibles : ' + $_.Exception.Message)
        return (New-AccountsStore)
    }
    return $store
}

function Save-AccountsStore {
    param($Store)
    try {
        $dir = [string]$script:JournalDir
        if (-not (Test-Path -LiteralPath $dir -PathType Container)) { [void][IO.Directory]::CreateDirectory($dir) }
        $data = [ordered]@{ accounts = @($Store.accounts); lastEmail = [string]$Store.lastEmail }
        $json = ConvertTo-Json -InputObject $data -Depth 10
        $protected = Protect-AccountText $json
        # Never replace the file with an empty one when protection fails.
        if (-not $protected) { throw 'protection du fichier impossible.' }
        [IO.File]::WriteAllText((Get-AccountsFile), $protected, (New-Object System.Text.UTF8Encoding($true)))
    } catch {
        Write-NorvaneLog ('Comptes Google non enregistres : ' + $_.Exception.Message)
    }
}

function Get-RememberedAccounts {
    $store = Get-AccountsStore
    $first = @()
    $others = @()
    foreach ($account in $store.accounts) {
        if ($store.lastEmail -and $first.Count -eq 0 -and (Test-SameEmail ([string]$account.email) $store.lastEmail)) { $first += $account }
        else { $others += $account }
    }
    $sorted = @($others | Sort-Object -Property @{ Expression = { [string]$_.lastUsed }; Descending = $true })
    return @($first + $sorted)
}

function Remember-GoogleAccount {
    param([string]$Email, [string]$Name, [string]$Picture, [string]$RefreshToken)
    if (-not $Email) { return $null }
    $store = Get-AccountsStore
    $record = $null
    foreach ($account in $store.accounts) {
        if (Test-SameEmail ([string]$account.email) $Email) { $record = $account }
    }
    if (-not $record) {
        $record = [pscustomobject]@{ email = $Email; name = ''; picture = ''; lastUsed = ''; refreshToken = '' }
        $store.accounts = @($store.accounts) + @($record)
    }
    # An empty value never erases a stored one (a sign-in may bring no refresh token).
    if ($Name) { Set-AccountMember $record 'name' $Name }
    if ($Picture) { Set-AccountMember $record 'picture' $Picture }
    if ($RefreshToken) { Set-AccountMember $record 'refreshToken' $RefreshToken }
    # Invariant: a culture's own time separator would break the chronological text order.
    Set-AccountMember $record 'lastUsed' ((Get-Date).ToString('yyyy-MM-dd HH:mm', [Globalization.CultureInfo]::InvariantCulture))
    $store.lastEmail = $Email
    Save-AccountsStore $store
    Write-NorvaneLog ('Compte Google memorise : ' + $Email)
    return $record
}

function Forget-GoogleAccount {
    param([string]$Email)
    $store = Get-AccountsStore
    $store.accounts = @($store.accounts | Where-Object { -not (Test-SameEmail ([string]$_.email) $Email) })
    if (Test-SameEmail $store.lastEmail $Email) {
        if ($store.accounts.Count -gt 0) { $store.lastEmail = [string]$store.accounts[0].email } else { $store.lastEmail = '' }
    }
    Save-AccountsStore $store
    Write-NorvaneLog ('Compte Google oublie : ' + $Email)
}

function Forget-AllGoogleAccounts {
    $path = Get-AccountsFile
    try {
        if (Test-Path -LiteralPath $path -PathType Leaf) { [IO.File]::Delete($path) }
    } catch {
        Write-NorvaneLog ('Comptes Google non oublies : ' + $_.Exception.Message)
        return
    }
    Write-NorvaneLog 'Tous les comptes Google memorises oublies.'
}

function Get-GoogleUserLabel {
    param([string]$Email, [string]$Name)
    if ($Name) { return $Name + ' (' + $Email + ')' }
    return $Email
}

function Set-CurrentGoogleAccount {
    param([string]$Email, [string]$Name, [string]$Picture, [string]$RefreshToken)
    $record = Remember-GoogleAccount $Email $Name $Picture $RefreshToken
    $script:GoogleEmail = $Email
    $script:UserLabel = Get-GoogleUserLabel $Email $Name
    return $record
}
