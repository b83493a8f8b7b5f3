# Reading and writing the JSON stores.

function Read-SettingsJsonObject([string]$path) {
    # $null when there is no file; throws when the file is not one JSON object.
    if (-not [IO.File]::Exists($path)) { return $null }
    $text = [IO.File]::ReadAllText($path, (New-Object System.Text.UTF8Encoding($false)))
    if ([string]::IsNullOrWhiteSpace($text)) { throw 'fichier vide' }
    # Checked on the text: pwsh and Windows PowerShell unroll a top-level array differently.
    if (-not $text.TrimStart().StartsWith('{')) { throw 'pas un objet JSON' }
    try {
        $obj = ConvertFrom-Json -InputObject $text -ErrorAction Stop
    } catch {
        throw (Get-JsonFailureText $_.Exception.Message)
    }
    if (-not ($obj -is [System.Management.Automation.PSCustomObject])) { throw 'pas un objet JSON' }
    return $obj
}

# Windows PowerShell's parser repeats the whole input after "(position): "; the
# memory holds the user's notes, and the log is sent for support, so that part goes.
function Get-JsonFailureText([string]$message) {
    $m = [regex]::Match($message, '\(\d+\):')
    if ($m.Success) { $message = $message.Substring(0, $m.Index + $m.Length - 1) }
    return $message.Trim()
}

function Write-SettingsJsonFile([string]$path, $record) {
    $dir = [IO.Path]::GetDirectoryName($path)
    if ($dir -and -not [IO.Directory]::Exists($dir)) { [void][IO.Directory]::CreateDirectory($dir) }
    $json = ConvertTo-Json -InputObject $record -Depth 6
    [IO.File]::WriteAllText($path, $json, (New-Object System.Text.UTF8Encoding($true)))
}

function Get-SettingsJsonMember($obj, [string]$name) {
    $prop = $obj.PSObject.Properties[$name]
    if ($null -eq $prop) { return $null }
    # The comma keeps a one-item array an array.
    return , $prop.Value
}

function Test-SettingsWholeNumber($value) {
    if ($value -is [int] -or $value -is [long]) { return $true }
    if ($value -is [double] -or $value -is [decimal]) { return ([Math]::Floor($value) -eq $value) }
    return $false
}
