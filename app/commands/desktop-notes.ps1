# The text files written on the Desktop: a note taken in the chat, and an empty text
# file made from the sidebar.

# Writes a note on the Desktop; two notes in the same second never share a file.
function Save-DesktopNote {
    param([string]$Content)
    $path = Get-FreeFilePath $script:Desktop ('note-' + (Get-Date).ToString('yyyyMMdd-HHmmss') + '.txt')
    [IO.File]::WriteAllText($path, $Content + "`r`n", (New-Object System.Text.UTF8Encoding($true)))
    return $path
}

function Invoke-CreateDesktopTextFile {
    $name = Get-TypedName (Ask 'Nom du fichier (sans .txt) :' 'note')
    if ($null -eq $name) { return }
    $refusal = Test-SafeChildName $name
    if ($refusal) { $null = Say $refusal; return }
    $fileName = $name + '.txt'
    $path = Join-Path $script:Desktop $fileName
    if (Test-PathTaken $path) {
        $null = Say 'Ce fichier existe déjà.'
        return
    }
    [IO.File]::WriteAllText($path, "`r`n", (New-Object System.Text.UTF8Encoding($true)))
    $null = Say "Fichier créé : $path"
    Start-PlatformProcess 'notepad.exe' ('"' + $path + '"')
}
