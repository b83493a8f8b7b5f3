# The Google accounts remembered on this PC, in a protected file.

function Get-AccountsFile {
    return (Join-Path ([string]$script:DataFolder) 'comptes-google.json')
}

function Protect-AccountText {
    param([string]$Plain)
    try { return [string](Protect-StoreText $Plain) } catch { return '' }
}

function Unprotect-AccountText {
    param([string]$Text)
    return [string](Unprotect-StoreText $Text)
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

# The record's own members as text; a list or an object there reads as empty.
# Members of other names are carried along as they are. One record outside a
# list counts as a list of one.
function ConvertFrom-AccountRecords($Value, $Faults) {
    if ($Value -is [System.Management.Automation.PSCustomObject]) { $Value = @($Value) }
    if (-not ($Value -is [array])) { throw 'liste attendue' }
    $records = New-Object System.Collections.ArrayList
    foreach ($item in $Value) {
        if ($null -eq $item) { continue }
        if (-not ($item -is [System.Management.Automation.PSCustomObject])) { $Faults.Add('accounts'); continue }
        foreach ($name in 'email', 'name', 'picture', 'lastUsed', 'refreshToken') {
            $prop = $item.PSObject.Properties[$name]
            if ($null -eq $prop -or $null -eq $prop.Value -or $prop.Value -is [string]) { continue }
            if (Test-StoreScalar $prop.Value) { $prop.Value = [string]$prop.Value } else { $prop.Value = ''; $Faults.Add('accounts') }
        }
        [void]$records.Add($item)
    }
    if ($records.Count -eq 0) { return $null }
    return , $records.ToArray()
}

function Get-AccountsFields {
    return [ordered]@{
        accounts  = ${function:ConvertFrom-AccountRecords}
        lastEmail = { param($v) if (-not (Test-StoreScalar $v)) { throw 'texte attendu' }; if ([string]$v) { return [string]$v }; return $null }
    }
}

# The file is protected text; a plain JSON file (older, or written by hand) is
# read too. One that is neither, such as another Windows user's, reads as empty
# without a log line. The log line never quotes the file: it holds the tokens.
function Get-AccountsStore {
    $decode = {
        param($text)
        $content = $text.Trim()
        $json = Unprotect-AccountText $content
        if (-not $json -and $content.StartsWith('{', [StringComparison]::Ordinal)) { $json = $content }
        return $json
    }
    return (Read-StoreRecord -Path (Get-AccountsFile) -New ${function:New-AccountsStore} -Fields (Get-AccountsFields) -LogPrefix 'Comptes Google illisibles : ' -Decode $decode -Secret)
}

function Save-AccountsStore {
    param($Store)
    try {
        $data = [ordered]@{ accounts = @($Store.accounts); lastEmail = [string]$Store.lastEmail }
        $json = ConvertTo-Json -InputObject $data -Depth 10
        $protected = Protect-AccountText $json
        # Never replace the file with an empty one when protection fails.
        if (-not $protected) { throw (New-StoreError 'Windows a refusé de protéger le fichier') }
        Write-StoreText (Get-AccountsFile) $protected -Secret
    } catch {
        Write-NorvaneLog ('Comptes Google non enregistres : ' + (Get-StoreFailureDetail $_))
        # Said in the chat once it exists: the sign-in goes on all the same.
        Send-StoreNotice $null ("Je n'ai pas pu enregistrer tes comptes Google : " + (Get-StoreFailureReason $_) + '.')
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
    # Sort-Object's first call costs tens of milliseconds at start-up: not for one account.
    if ($others.Count -lt 2) { return @($first + $others) }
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
        Clear-StoreState $path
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
