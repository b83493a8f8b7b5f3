# A failed question: the error record it ends with and the explanation the user reads.

# The error record a failed request raises: the message, and the body as its detail.
function New-AIErrorRecord {
    param([string]$Message, [string]$Body)
    $record = New-Object System.Management.Automation.ErrorRecord((New-Object System.Exception($Message)), 'AIChatFailed', 'NotSpecified', $null)
    if ($Body) { $record.ErrorDetails = New-Object System.Management.Automation.ErrorDetails($Body) }
    return $record
}

# The explanation of a failure record: its message (the request already put the HTTP
# status in it), the start of the server's error body, and a hint where one helps.
function Get-AIErrorText {
    param($err)
    $msg = [string]$err.Exception.Message
    $detail = ''
    if ($err.ErrorDetails -and $err.ErrorDetails.Message) { $detail = ([string]$err.ErrorDetails.Message).Trim() }
    if ($detail) { $msg = $msg + ' — ' + (Get-AIShortText $detail) }
    # Whole numbers only: a port such as 40107 in a refused connection is no 401.
    if ($msg -match '\b(401|403)\b|invalid.*key|incorrect.*key') {
        $msg = $msg + "`nVérifie ta clé API dans Réglages IA (et que ton compte fournisseur a du crédit)."
    }
    if ($msg -match 'connexion|connect|refused|Impossible de se connecter') {
        $msg = $msg + "`nSi c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve)."
    }
    return $msg
}
