# The command interpreter: turns one request into one reaction.

# Appends one exchange record and keeps only the last 16 entries. Each entry is sent
# again with every later question, so a long one is cut.
function Add-ChatHistory {
    param([string]$Role, [string]$Content)
    if ($Content.Length -gt 4000) { $Content = $Content.Substring(0, 4000) + '…' }
    if ($script:ChatHistory -isnot [System.Collections.Generic.List[object]]) {
        $list = New-Object 'System.Collections.Generic.List[object]'
        foreach ($entry in @($script:ChatHistory)) { if ($null -ne $entry) { $list.Add($entry) } }
        $script:ChatHistory = $list
    }
    $script:ChatHistory.Add([pscustomobject]@{ role = $Role; content = $Content })
    while ($script:ChatHistory.Count -gt 16) { $script:ChatHistory.RemoveAt(0) }
}

# Asks the connected AI: the question gets its reply bubble, which fills in as the
# answer comes; the answer is said and the exchange recorded. On failure, $Mode 'say'
# says the error, 'local' says it and has the local steps answer.
function Invoke-AIExchange {
    param([string]$Question, $Config, [string]$Mode = 'say', $Request = $null)
    $null = Submit-AIExchange $Question $Config $Mode $Request
}

# Reply to a calculation request, or nothing when it holds no digit or no operator.
function Get-CalculationReply {
    param([string]$n)
    # "est-ce", "dis-moi": a hyphen between letters is no minus.
    $n = [regex]::Replace($n, '(?<=\p{L})-(?=\p{L})', ' ')
    # "15 % de 80", "20 pour cent de 45": the share of the number.
    $n = $script:CalcPercentOf.Replace($n, '($1 * $2 / 100)')
    $expr = [regex]::Replace($n, 'combien font|combien fait|combien|calcule|calcul|font|fait|egal|=', ' ', [Text.RegularExpressions.RegexOptions]::IgnoreCase)
    # "x" multiplies only between numbers: "peux" keeps its letter until letters go.
    $expr = [regex]::Replace($expr, '(?<=[\d\s)])[xX](?=[\s\d(])', '*').Replace(',', '.')
    $expr = [regex]::Replace($expr, '[^0-9+\-*/.() ]', '').Trim()
    if ($expr -notmatch '[0-9]' -or $expr -notmatch '[+\-*/]') { return $null }
    $failed = "Je n'ai pas réussi ce calcul. Essaie comme ça : « combien font 45 x 12 »."
    try {
        $value = (New-Object System.Data.DataTable).Compute($expr, $null)
    } catch {
        return $failed
    }
    if ($null -eq $value -or $value -is [DBNull]) { return $failed }
    if ($value -is [double] -or $value -is [single]) {
        $d = [double]$value
        if ([double]::IsNaN($d) -or [double]::IsInfinity($d)) { return $failed }
        $shown = Format-FrenchNumber $d
    } else {
        $shown = Format-FrenchNumber $value
    }
    # Written back with the French decimal comma the user typed.
    return $expr.Replace('.', ',') + ' = ' + $shown
}

# One of the replies, each as likely.
function Get-RandomReply {
    param([string[]]$Replies)
    return $Replies[$script:ReplyRandom.Next(0, $Replies.Count)]
}

# Creates a folder on the Desktop; the name must stay a plain child of it. The sidebar's
# button words its replies with the whole path.
function New-DesktopFolder {
    param([string]$FolderName, [switch]$FromSidebar)
    $refusal = Test-SafeChildName $FolderName
    if ($refusal) { $null = Say $refusal; return }
    $path = Join-Path $script:Desktop $FolderName
    if (Test-PathTaken $path) {
        if ($FromSidebar) { $null = Say 'Ce dossier existe déjà.' } else { $null = Say 'Ce dossier existe déjà sur ton Bureau.' }
        return
    }
    [void][IO.Directory]::CreateDirectory($path)
    if ($FromSidebar) { $null = Say "Dossier créé : $path" } else { $null = Say "Dossier créé sur ton Bureau : $FolderName" }
}

function Say-NotUnderstood {
    $null = Say "Je n'ai pas compris. Je sais faire des actions (« range mes téléchargements », « ouvre youtube », « éteins le pc »), des calculs, des blagues, et répondre aux questions simples. Pour les vraies questions, active l'IA connectée dans « Réglages IA » à gauche."
}

# One request in French, one reaction: the agent's rules first, then two actions joined
# by "et" or "puis" each in turn, then the interpreter's rules in order (the first that
# holds decides), then the AI and the local answers.
function Run-Command {
    param([string]$text)
    if ([string]::IsNullOrEmpty($text)) { return }
    $lexicon = $script:CommandLexicon
    if ($null -eq $lexicon) { $lexicon = Get-CommandLexicon }
    $rules = $script:CommandRules
    if ($null -eq $rules) { $rules = Get-CommandRules }
    $req = New-CommandRequest $text $lexicon
    $null = SayUser $text
    # The agent's rules come first; a request without any of their words skips them.
    if ($null -eq $script:AgentRuleGroups) { $null = Get-AgentRules }
    $agent = $false
    foreach ($k in $req.Hits.Keys) { if ($script:AgentRuleGroups.Contains($k)) { $agent = $true; break } }
    if ($agent -and (Try-AgentCommand $text $req)) { return }
    if ($script:CommandCorrection.IsMatch($text) -and (Invoke-CorrectedRequest $req $lexicon $rules)) { return }
    if (($req.Hits.ContainsKey('and') -or ($req.Hits.Count -ge 2 -and (Test-CompoundCandidate $req))) -and (Invoke-CompoundRequest $req $lexicon)) { return }
    if (Invoke-RuleTable $rules $req) { return }
    if (Invoke-NameAlone $req $rules $lexicon) { return }

    # The connected AI; on failure the local steps still answer.
    $cfg = Get-AIConfig
    if (Test-AIConfigured $cfg) {
        Invoke-AIExchange $text $cfg 'local' $req
        return
    }
    Invoke-LocalAnswer $text $req
}

# The local steps of a request no rule took, also the fallback of a failed AI question.
function Invoke-LocalAnswer {
    param([string]$text, $req)
    # An open question, kept pending for a "oui" that searches it.
    # "combien" alone is a calculation that could not be read, not an open question.
    if (($req.Question -and -not ($req.Hits.ContainsKey('calc') -and $req.Clean.Count -le 3)) -or $script:CommandOpenQuestion.IsMatch($req.N)) {
        $script:LastQuestion = $text
        $null = Say "Bonne question ! En IA locale je suis limité sur les questions ouvertes. Deux options : réponds « oui » et je cherche sur Google, ou active la vraie IA dans « Réglages IA » (Ollama gratuit sur ton PC, ou clé API) et je te répondrai directement ici."
        return
    }
    Say-NotUnderstood
}
