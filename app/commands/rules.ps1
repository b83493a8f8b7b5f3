# The interpreter's rules as an ordered table, and the helpers that read numbers,
# durations, times of day and objects out of a request.

# Built once, at the first request: the lexicon and the tables.
function Get-CommandLexicon {
    if ($null -eq $script:CommandLexicon) {
        $groups = Get-CommandWordGroups
        foreach ($key in $script:Sites.Keys) { $groups['site:' + $key] = [string]$key }
        foreach ($key in $script:Apps.Keys) { $groups['app:' + (Remove-Accents $key)] = (Remove-Accents $key) }
        $aliases = [ordered]@{
            'app:bloc-notes'              = 'bloc note; bloc notes; notepad'
            'app:calculatrice'            = 'calculette; calculatrice windows'
            'app:gestionnaire des taches' = 'gestionnaire de taches; gestionnaire des tache; task manager'
            'app:explorateur'             = 'explorateur de fichiers; explorateur windows'
            'app:edge'                    = 'navigateur; navigateur internet; internet; internet explorer'
            'app:panneau de configuration' = 'panneau de config; panneau config; control panel'
            'app:word'                    = 'traitement de texte; logiciel de texte'
            'app:excel'                   = 'tableur'
            'app:paint'                   = 'logiciel de dessin'
            'site:youtube'                = 'ytb; yt; you tube'
            'site:spotify'                = 'spoti; spoty'
            'site:discord'                = 'dc'
            'site:gmail'                  = 'mail; mails; boite mail; boite mails; boite aux lettres; courriel; courriels; email; emails; e mail; e mails; messagerie'
        }
        foreach ($key in $aliases.Keys) {
            if ($groups.Contains($key)) { $groups[$key] = $groups[$key] + '; ' + $aliases[$key] }
        }
        $noTypo = @('filler', 'neg-phrase', 'must', 'again', 'confirm', 'number', 'ne', 'not', 'at', 'and', 'delay', 'up-word', 'down-word', 'op', 'literal', 'not-pc', 'tomorrow', 'ia', 'pause', 'block', 'household', 'later')
        $script:CommandLexicon = New-Lexicon $groups (Get-CommandKnownWords) $noTypo
        $script:CommandOrderWords = Get-CommandOrderWords
    }
    return $script:CommandLexicon
}

# ---------------------------------------------------------------- numbers and time

# The number written at word Index (digits, or French number words such as
# "vingt-cinq" or "quatre vingt dix"): its value and the index after it, or nothing.
function Read-NumberAt {
    param($Words, [int]$Index)
    $count = $Words.Count
    if ($Index -ge $count) { return $null }
    $w = $Words[$Index]
    if ([char]::IsDigit($w[0])) {
        $value = 0.0
        if (-not [double]::TryParse($w, [Globalization.NumberStyles]::None, [Globalization.CultureInfo]::InvariantCulture, [ref]$value)) { return $null }
        return @($value, ($Index + 1))
    }
    $total = 0.0
    $current = 0.0
    $any = $false
    $j = $Index
    while ($j -lt $count) {
        $w = $Words[$j]
        if ($w -eq 'et' -and $any -and $j + 1 -lt $count -and ($Words[$j + 1] -eq 'un' -or $Words[$j + 1] -eq 'une' -or $Words[$j + 1] -eq 'onze')) { $j++; continue }
        if (-not $script:NumberWords.ContainsKey($w)) { break }
        $v = $script:NumberWords[$w]
        if ($v -eq 100) { if ($current -eq 0) { $current = 1 }; $current = $current * 100 }
        elseif ($v -eq 1000) { if ($current -eq 0) { $current = 1 }; $total += $current * 1000; $current = 0 }
        elseif ($v -eq 20 -and $any -and ($current % 100) -eq 4) { $current = $current - 4 + 80 }
        # "une vingtaine": about twenty, not twenty-one.
        elseif ($w.EndsWith('aine')) { $current = $v }
        else { $current += $v }
        $any = $true
        $j++
    }
    if (-not $any) { return $null }
    return @(($total + $current), $j)
}

# A duration written in the words: "2 minutes 30", "1 h 15", "90 secondes", "une heure
# et demie", "un quart d'heure", "une demi-heure". Seconds and whether a unit was
# named; a lone number is a number of minutes. Nothing when there is no number.
function Get-RequestDuration {
    param($Words, [int]$From = 0)
    $count = $Words.Count
    $total = 0.0
    $found = $false
    $bare = $null
    $i = $From
    while ($i -lt $count) {
        $w = $Words[$i]
        if ($w -eq 'quart' -or $w -eq 'quarts') { $total += 900; $found = $true; $i++; continue }
        if (($w -eq 'demi' -or $w -eq 'demie') -and $i + 1 -lt $count -and $script:DurationUnits[$Words[$i + 1]] -eq 3600) { $total += 1800; $found = $true; $i += 2; continue }
        # Most words are no number: no need to read them as one.
        if (-not [char]::IsDigit($w[0]) -and -not $script:NumberWords.ContainsKey($w)) { $i++; continue }
        $num = Read-NumberAt $Words $i
        if ($null -eq $num) { $i++; continue }
        $value = [double]$num[0]
        $j = [int]$num[1]
        $next = $null
        if ($j -lt $count) { $next = $Words[$j] }
        if ($next -eq 'quart' -or $next -eq 'quarts') {
            $total += $value * 900; $found = $true; $i = $j + 1; continue
        }
        if (($next -eq 'demi' -or $next -eq 'demie') -and $j + 1 -lt $count -and $script:DurationUnits[$Words[$j + 1]] -eq 3600) {
            $total += $value * 1800; $found = $true; $i = $j + 2; continue
        }
        # "une vingtaine de minutes": the unit after "de".
        if (($next -eq 'de' -or $next -eq 'd') -and $j + 1 -lt $count -and $null -ne $script:DurationUnits[$Words[$j + 1]]) { $j++; $next = $Words[$j] }
        $unit = $null
        if ($null -ne $next) { $unit = $script:DurationUnits[$next] }
        if ($null -eq $unit) {
            # "un minuteur": the article, no number.
            if ($null -eq $bare -and -not $found -and $w -ne 'un' -and $w -ne 'une') { $bare = $value }
            $i = $j
            continue
        }
        $total += $value * $unit
        $found = $true
        $i = $j + 1
        if ($i + 1 -lt $count -and $Words[$i] -eq 'et' -and ($Words[$i + 1] -eq 'demi' -or $Words[$i + 1] -eq 'demie')) { $total += $unit / 2; $i += 2; continue }
        # "1 h 15" and "2 minutes 30": the lone number after a unit counts in the next smaller unit.
        if ($unit -gt 1 -and $i -lt $count -and ([char]::IsDigit($Words[$i][0]) -or $script:NumberWords.ContainsKey($Words[$i]))) {
            $tail = Read-NumberAt $Words $i
            if ($null -ne $tail) {
                $after = $null
                if ([int]$tail[1] -lt $count) { $after = $script:DurationUnits[$Words[[int]$tail[1]]] }
                if ($null -eq $after) { $total += [double]$tail[0] * ($unit / 60); $i = [int]$tail[1] }
            }
        }
    }
    if ($found) { return [pscustomobject]@{ Seconds = $total; Unit = $true } }
    if ($null -ne $bare) { return [pscustomobject]@{ Seconds = $bare * 60; Unit = $false } }
    return $null
}

# A time of day after "à" or "vers": "à 18h30", "à 7 h", "à 18:30", "à midi", "à 8 heures
# du soir"; tomorrow when it has passed or when "demain" is said. Nothing otherwise.
function Get-RequestClock {
    param($Words, [datetime]$Now, [switch]$Bare)
    $count = $Words.Count
    for ($k = 0; $k -lt $count - 1; $k++) {
        $w = $Words[$k]
        $i = $k + 1
        if ($w -ne 'a' -and $w -ne 'vers' -and $w -ne 'pour') {
            # "rappel demain 9h": a time of day written alone, when asked for.
            if (-not $Bare -or -not [char]::IsDigit($w[0]) -or $i -ge $count -or $script:DurationUnits[$Words[$i]] -ne 3600) { continue }
            $i = $k
        }
        $hour = $null
        $minute = 0
        if ($Words[$i] -eq 'midi') { $hour = 12; $i++ }
        elseif ($Words[$i] -eq 'minuit') { $hour = 0; $i++ }
        else {
            $num = Read-NumberAt $Words $i
            if ($null -eq $num) { continue }
            $h = [double]$num[0]
            $i = [int]$num[1]
            $sawUnit = $false
            if ($i -lt $count -and $script:DurationUnits[$Words[$i]] -eq 3600) { $sawUnit = $true; $i++ }
            elseif ($i -lt $count -and $null -ne $script:DurationUnits[$Words[$i]]) { continue }
            $m = Read-NumberAt $Words $i
            if ($null -ne $m -and ([int]$m[1] -ge $count -or $null -eq $script:DurationUnits[$Words[[int]$m[1]]])) {
                $minute = [double]$m[0]
                $i = [int]$m[1]
                $sawUnit = $true
            }
            if (-not $sawUnit -or $h -gt 23 -or $minute -gt 59 -or $h -ne [Math]::Floor($h)) { continue }
            $hour = [int]$h
        }
        if ($i + 1 -lt $count -and $Words[$i] -eq 'et' -and ($Words[$i + 1] -eq 'demie' -or $Words[$i + 1] -eq 'demi')) { $minute = 30; $i += 2 }
        elseif ($i + 1 -lt $count -and $Words[$i] -eq 'et' -and $Words[$i + 1] -eq 'quart') { $minute = 15; $i += 2 }
        $rest = ' ' + (($Words | Select-Object -Skip $i -First 4) -join ' ') + ' '
        $all = ' ' + ($Words -join ' ') + ' '
        if ($hour -lt 12 -and ($rest.Contains(' du soir ') -or $rest.Contains(' de l apres midi ') -or $rest.Contains(' de l aprem ') -or $all.Contains(' ce soir ') -or $all.Contains(' cet apres midi ') -or $all.Contains(' cet aprem '))) { $hour += 12 }
        $at = $Now.Date.AddHours($hour).AddMinutes($minute)
        $days = Get-RequestDayOffset $Words $Now $at
        if ($null -ne $days) { $at = $at.AddDays($days) }
        elseif ($at -le $Now) { $at = $at.AddDays(1) }
        return $at
    }
    return $null
}

# The days from today that a request names: "demain" 1, "après-demain" 2, a weekday
# the next one (today's only while its hour is to come). Nothing when none is named.
function Get-RequestDayOffset {
    param($Words, [datetime]$Now, [datetime]$At)
    for ($i = 0; $i -lt $Words.Count; $i++) {
        $w = $Words[$i]
        if ($w -eq 'apres' -and $i + 1 -lt $Words.Count -and $Words[$i + 1] -eq 'demain') { return 2 }
        if ($w -eq 'apresdemain') { return 2 }
        if ($w -eq 'demain') { return 1 }
        $d = [array]::IndexOf($script:ReminderWeekdays, $w)
        if ($d -ge 0) {
            $ahead = ($d - [int]$Now.DayOfWeek + 7) % 7
            if ($ahead -eq 0 -and $At -le $Now) { $ahead = 7 }
            return $ahead
        }
    }
    return $null
}

# "30 minutes", "1 heure", "1 h 15", "2 min 30 s", "45 secondes".
function Format-Delay {
    param([double]$Seconds)
    $s = [long][Math]::Round($Seconds)
    $h = [long][Math]::Floor($s / 3600)
    $m = [long][Math]::Floor(($s % 3600) / 60)
    $sec = $s % 60
    if ($h -gt 0 -and $m -eq 0 -and $sec -eq 0) { if ($h -eq 1) { return '1 heure' } else { return "$h heures" } }
    if ($h -gt 0 -and $sec -eq 0) { return ("$h h " + $m.ToString('00')) }
    if ($h -gt 0) { return ("$h h " + $m.ToString('00') + " min $sec s") }
    if ($m -gt 0 -and $sec -eq 0) { if ($m -eq 1) { return '1 minute' } else { return "$m minutes" } }
    if ($m -gt 0) { return "$m min $sec s" }
    if ($sec -eq 1) { return '1 seconde' }
    return "$sec secondes"
}

# ---------------------------------------------------------------- objects

# The text as typed without its polite and filler words, white space collapsed.
function Remove-ObjectFiller {
    param([string]$Text)
    $t = $script:ObjectFiller.Replace($Text, ' ')
    return $script:RequestSpaces.Replace($t, ' ').Trim()
}

# What to search for: the request without its polite words, its search verb and
# "google", with its case kept.
function Get-SearchQuery {
    param([string]$Text)
    $q = $script:ObjectSearchWords.Replace((Remove-ObjectFiller $Text), ' ')
    $q = $script:RequestSpaces.Replace($q, ' ').Trim()
    $q = $script:ObjectEdge.Replace($q, '')
    $q = [regex]::Replace($q, "(?i)^(?:moi|me|m['’])(?:\s+|(?<=['’]))", '')
    # "trouve-moi des infos sur la tour eiffel": what is looked for is the tour.
    $q = $script:SearchAbout.Replace($q, '')
    # "cherche-moi un tuto": the article of what is looked for says nothing to Google.
    $q = [regex]::Replace($q, '(?i)^(?:un|une|des)\s+(?=\S)', '')
    if ($script:VagueText.IsMatch($q)) { return '' }
    return $q.Trim()
}

# The program to close: the first word the request names after its verb, its polite
# words, articles and fillers ("ferme firefox il plante" closes firefox), or two when
# they make one name ("bloc notes"). A word that names no program ("le programme",
# "le truc") gives nothing, so that the user is asked which. Known names become their
# process name.
function Get-CloseTarget {
    param([string]$Text)
    # What follows the verb first ("bon, ferme chrome"), what precedes it when nothing does.
    $lower = Remove-ObjectFiller $Text.ToLower()
    $verb = $script:ObjectCloseWords.Match($lower)
    if ($verb.Success -and $verb.Index -gt 0) {
        $after = Get-CloseTargetIn $lower.Substring($verb.Index + $verb.Length)
        if ($after) { return $after }
    }
    return (Get-CloseTargetIn $lower)
}

# True when a word names a program the app knows, or one of its other names.
function Test-KnownCloseName {
    param([string]$Word)
    return ($script:KnownPrograms.Contains($Word) -or $script:CloseAliases.ContainsKey($Word))
}

function Get-CloseTargetIn {
    param([string]$Text)
    $t = $script:ObjectCloseWords.Replace($Text, ' ')
    $t = $script:RequestSpaces.Replace($t, ' ').Trim()
    $t = $script:ObjectEdge.Replace($t, '')
    $t = $script:ObjectLead.Replace($t, '').Trim()
    # "ferme-le": the pronoun joined to the verb names nothing.
    $words = @($t.Split(' ') | ForEach-Object { $_.Trim('-') } | Where-Object { $_ -and -not $script:CloseNotNames.Contains((Remove-Accents $_).Trim(',', '.', '!', '?')) })
    if ($words.Count -eq 0) { return '' }
    # "la fenêtre de chrome", "le programme discord": the known name after the generic word.
    while ($words.Count -ge 2 -and $script:CloseGeneric.Contains((Remove-Accents $words[0].Trim(',', '.'))) -and (Test-KnownCloseName $words[1].Trim(',', '.', '!', '?'))) { $words = @($words | Select-Object -Skip 1) }
    $first = $words[0].Trim(',', '.', '!', '?', ';', ':')
    if ($words.Count -gt 1) {
        $two = $first + ' ' + $words[1].Trim(',', '.', '!', '?', ';', ':')
        if ($script:CloseAliases.ContainsKey($two)) { return $script:CloseAliases[$two] }
    }
    if ($script:CloseGeneric.Contains((Remove-Accents $first))) { return '' }
    if ($script:CloseAliases.ContainsKey($first)) { return $script:CloseAliases[$first] }
    # "ferme crome": a known program's name with one typo.
    $lexicon = $script:CommandLexicon
    if ($null -ne $lexicon -and $first.Length -ge 4 -and -not $script:KnownPrograms.Contains($first) -and -not $lexicon.Known.Contains($first)) {
        $form = Find-TypoForm $first $lexicon
        if ($null -ne $form -and $script:CloseAliases.ContainsKey($form)) { return $script:CloseAliases[$form] }
        if ($null -ne $form -and $script:KnownPrograms.Contains($form)) { return $form }
    }
    return $first
}

# A question about this PC's own parts ("c'est quoi mon processeur", "il reste combien
# de place"), not about what a part is ("c'est quoi la ram").
function Test-AboutThisPC {
    param($Req)
    foreach ($w in $Req.Words) { if ($script:PCOwnWords.Contains($w)) { return $true } }
    return $false
}

# The program a stop verb names, in the close rule's terms.
function Get-StopTarget {
    param($Req)
    $name = Get-CloseTarget ($script:ObjectStopWords.Replace($Req.Text, ' '))
    return (Remove-Accents $name)
}

# The reminder's text: what is left once the reminder verb, the time and the delay are gone.
function Get-ReminderText {
    param([string]$Text)
    $t = Remove-ObjectFiller $Text
    $t = $script:ReminderLead.Replace($t, ' ', 1)
    $t = $script:ReminderDay.Replace($t, ' ')
    $t = $script:ReminderDelay.Replace($t, ' ')
    $t = $script:ReminderTime.Replace($t, ' ')
    $t = $script:RequestSpaces.Replace($t, ' ').Trim()
    $t = $script:ObjectEdge.Replace($t, '')
    $t = $script:ReminderStart.Replace($t, '')
    $t = $script:ObjectEdge.Replace($t, '').Trim()
    # "rappel 10": the number was the delay, there is no text.
    if ($script:ReminderOnlyNumber.IsMatch($t)) { return '' }
    return $t
}

# ---------------------------------------------------------------- decisions

# The delay of a power request, in seconds: "dans 30 minutes", "dans une heure", or up
# to a time of day ("à 23h"). Nothing when none is said.
function Get-PowerDelay {
    param($Req)
    if ($Req.Hits.ContainsKey('delay')) {
        $d = Get-RequestDuration $Req.Words ([int]$Req.Hits['delay'])
        if ($null -ne $d -and $d.Seconds -gt 0) { return [double]$d.Seconds }
    }
    if ($Req.Hits.ContainsKey('at')) {
        $now = Get-Date
        $at = Get-RequestClock $Req.Words $now
        # In whole minutes: "à 23h" is said "dans 12 h 52", not to the second.
        if ($null -ne $at) { return 60 * [Math]::Max(1, [Math]::Round(($at - $now).TotalMinutes)) }
    }
    return $null
}

function Invoke-PowerRule {
    param($Req, [string]$Action)
    $delay = $null
    if ($Action -eq 'eteindre' -or $Action -eq 'redemarrer') { $delay = Get-PowerDelay $Req }
    # "dans quelques minutes", "tantôt": a delay said but not read is asked, never taken as now.
    if ($null -eq $delay -and ($Req.Hits.ContainsKey('delay') -or $Req.Hits.ContainsKey('later')) -and ($Action -eq 'eteindre' -or $Action -eq 'redemarrer')) {
        $answer = [string](Ask 'Dans combien de temps ? (par exemple « dans 30 minutes »)' '')
        if ([string]::IsNullOrWhiteSpace($answer)) { return }
        $again = New-CommandRequest ('dans ' + $answer) (Get-CommandLexicon)
        $delay = Get-PowerDelay $again
        if ($null -eq $delay) { $null = Say "Je n'ai pas compris le délai : redis-le-moi, par exemple « éteins le PC dans 30 minutes »."; return }
    }
    if ($null -eq $delay -or $delay -eq 30) { Power-Action $Action } else { Power-Delayed $Action $delay }
}

# Sleep and lock happen now or not at all: asked for later, they are not done now.
function Invoke-NowOnlyPower {
    param($Req, [string]$Action)
    if ($Req.Hits.ContainsKey('later') -or (($Req.Hits.ContainsKey('delay') -or $Req.Hits.ContainsKey('at')) -and $null -ne (Get-PowerDelay $Req))) {
        $null = Say 'Je ne sais faire ça que tout de suite : redis-le-moi au bon moment, ou demande-moi un minuteur pour y penser.'
        return
    }
    Power-Action $Action
}

# The calculation of a request, digits and operators as they are or written in words
# ("3 fois 4", "quinze divisé par 3", "douze plus sept"). A phone number or a date is
# no calculation.
function Convert-CalculationWords {
    param($Req)
    $ops = @{ 'fois' = '*'; 'sur' = '/'; 'plus' = '+'; 'moins' = '-'; 'x' = '*' }
    $out = New-Object System.Text.StringBuilder
    $words = $Req.Words
    $i = 0
    while ($i -lt $words.Count) {
        $w = $words[$i]
        if (-not [char]::IsDigit($w[0]) -and $script:NumberWords.ContainsKey($w)) {
            $num = Read-NumberAt $words $i
            if ($null -ne $num) { [void]$out.Append(' ').Append(([double]$num[0]).ToString([Globalization.CultureInfo]::InvariantCulture)); $i = [int]$num[1]; continue }
        } elseif ([char]::IsDigit($w[0])) {
            [void]$out.Append(' ').Append($w)
            $i++
            continue
        }
        if ($ops.ContainsKey($w)) { [void]$out.Append(' ').Append($ops[$w]) }
        elseif ($w.StartsWith('multipli')) { [void]$out.Append(' *') }
        elseif ($w.StartsWith('divis')) { [void]$out.Append(' /') }
        $i++
    }
    return $out.ToString().Trim()
}

function Invoke-CalculationRule {
    param($Req)
    $n = $Req.N
    if ($script:CalcNotAnExpression.IsMatch($n)) { return $false }
    $reply = Get-CalculationReply $n
    # Operators written in words, or a sentence around the numbers that the plain
    # reading could not take: read word by word.
    if (($null -eq $reply -or -not $reply.Contains(' = ')) -and -not $script:CalcDecimal.IsMatch($n)) {
        $expr = Convert-CalculationWords $Req
        if ($script:CalcShape.IsMatch($expr)) { $reply = Get-CalculationReply $expr }
    }
    if ($null -eq $reply) { return $false }
    $null = Say $reply
    return $true
}

# Two power actions and nothing to choose between them: each is offered in turn.
function Invoke-PowerChoice {
    param($Req)
    $choices = @()
    foreach ($c in @(@('off', 'eteindre', 'éteindre le PC'), @('restart', 'redemarrer', 'redémarrer le PC'), @('sleep', 'veille', 'mettre le PC en veille'), @('lock', 'verrouiller', 'verrouiller le PC'))) {
        if ($Req.Hits.ContainsKey($c[0])) { $choices += , $c }
    }
    $names = @($choices | ForEach-Object { $_[2] }) -join ' ou '
    foreach ($c in $choices) {
        if (Confirm ("Je ne suis pas sûr : tu veux " + $names + ' ?' + "`nTu veux " + $c[2] + ' ?')) { Invoke-PowerRule $Req $c[1]; return }
    }
}

# The interpreter's rules, in the order they are tried.
function Get-CommandRules {
    if ($null -ne $script:CommandRules) { return $script:CommandRules }
    $rules = @(
        # A pending question confirmed by one word.
        (New-Rule 'pending' -On 'confirm' -Test { param($r) $script:LastQuestion -and $script:CommandPending.IsMatch($r.N) } -Run {
                $question = $script:LastQuestion
                $script:LastQuestion = $null
                Search-Web $question
            })
        # A note or a folder takes the rest of the request as it is: no word in it is an order.
        (New-Rule 'quick-note' -On 'note' -Test { param($r) $r.Literal -and $script:CommandQuickNote.IsMatch((Remove-ObjectFiller $r.Text)) } -Run {
                param($r)
                $content = $script:CommandFolderTail.Replace($script:CommandQuickNote.Match((Remove-ObjectFiller $r.Text)).Groups[1].Value.Trim(), '').Trim()
                if ($script:VagueText.IsMatch($content)) { $content = '' }
                if (-not $content) {
                    $content = [string](Ask 'Que veux-tu que je note ?' '')
                    if (-not $content.Trim()) { return }
                }
                $notePath = Save-DesktopNote $content.Trim()
                $null = Say "Noté sur ton Bureau : $notePath"
            })
        (New-Rule 'new-folder' -On 'folder' -Test { param($r) $script:CommandNewFolder.IsMatch($r.Text) } -Run {
                param($r)
                $folderName = (Remove-ObjectFiller $script:CommandNewFolder.Match($r.Text).Groups[1].Value).Trim()
                $folderName = $script:CommandFolderTail.Replace($folderName, '').Trim().TrimEnd('.')
                if (-not $folderName) {
                    $folderName = [string](Ask 'Quel nom pour le dossier ?' '')
                    if (-not $folderName.Trim()) { return }
                }
                New-DesktopFolder $folderName.Trim()
            })
        (New-Rule 'cancel-timer' -On 'stop' -All 'timer-noun' -Guard -Test { param($r) Test-HitOrder $r 'stop' 'timer-noun' } -Run { Stop-Countdown })
        (New-Rule 'cancel-power' -On 'stop' -All 'power-word' -Test {
                param($r)
                -not $r.Question -and $r.Hits['stop'] -lt $r.Last['power-word']
            } -Run { Invoke-CancelShutdown })
        # "n'éteins pas", "ne redémarre pas", "ne pas éteindre": the opposite of an order,
        # which takes back the shutdown planned here; with none planned there is nothing to do.
        (New-Rule 'keep-power' -On 'off', 'restart' -Negated -Test { param($r) $r.NeNot -and -not $r.Question -and -not $r.Statement } -Run {
                if (Test-PowerPending) { Invoke-CancelShutdown } else { $null = Say "D'accord, je laisse ton PC allumé." }
            })
        (New-Rule 'undo-sort' -On 'undo' -All 'sort' -Guard -Run { Undo-Organize })
        (New-Rule 'undo-as-before' -On 'as-before' -Test { param($r) -not $r.Negated -and -not $r.Statement -and ($r.Hits.ContainsKey('sort') -or $r.Words.Contains('fichiers') -or $r.Hits.ContainsKey('undo') -or $r.Words[0].StartsWith('remet')) } -Run { Undo-Organize })
        (New-Rule 'sort' -On 'sort' -Guard -Meaning 'ranger tes fichiers' -Run {
                param($r)
                if ($r.Hits.ContainsKey('desktop')) { Organize-Folder $script:Desktop } else { Organize-Folder $script:Downloads }
            })
        (New-Rule 'power-choice' -On 'off', 'restart', 'sleep', 'lock' -Several -Guard -Run { param($r) Invoke-PowerChoice $r })
        (New-Rule 'power-off' -On 'off' -Guard -Meaning 'éteindre le PC' -Test {
                param($r)
                # Not "éteins le son", and not what the PC does ("mon pc s'éteint").
                if ($r.Hits.ContainsKey('not-pc') -and -not $r.Hits.ContainsKey('pc')) { return $false }
                $i = $r.Hits['off']
                return ($i -lt 1 -or $script:CommandStatementWords -notcontains $r.Words[$i - 1])
            } -Run {
                param($r)
                if ($r.Hits.ContainsKey('delay') -or $r.Hits.ContainsKey('at') -or $r.Hits.ContainsKey('later')) { Invoke-PowerRule $r 'eteindre' } else { Power-Action 'eteindre' }
            })
        (New-Rule 'restart' -On 'restart' -Guard -Meaning 'redémarrer le PC' -Test {
                param($r)
                $i = $r.Hits['restart']
                return ($i -lt 1 -or $script:CommandStatementWords -notcontains $r.Words[$i - 1])
            } -Run {
                param($r)
                if ($r.Hits.ContainsKey('delay') -or $r.Hits.ContainsKey('at') -or $r.Hits.ContainsKey('later')) { Invoke-PowerRule $r 'redemarrer' } else { Power-Action 'redemarrer' }
            })
        (New-Rule 'sleep' -On 'sleep' -Guard -Meaning 'mettre le PC en veille' -Run { param($r) Invoke-NowOnlyPower $r 'veille' })
        (New-Rule 'lock' -On 'lock' -Guard -Meaning 'verrouiller le PC' -Run { param($r) Invoke-NowOnlyPower $r 'verrouiller' })
        # "mets l'ordi en pause", "bloque le pc": said of the PC itself, not of a song.
        (New-Rule 'pause-pc' -On 'pause' -All 'pc' -None 'volume', 'not-pc' -Guard -Meaning 'mettre le PC en veille' -Run { param($r) Invoke-NowOnlyPower $r 'veille' })
        (New-Rule 'block-pc' -On 'block' -None 'volume', 'close' -Guard -Meaning 'verrouiller le PC' -Test { param($r) $r.Hits.ContainsKey('pc') -or $r.Hits.ContainsKey('screen') } -Run { param($r) Invoke-NowOnlyPower $r 'verrouiller' })
        (New-Rule 'screenshot' -On 'capture' -Guard -Run {
                $null = Record-AgentAction "capture d'ecran"
                Take-Screenshot
            })
        (New-Rule 'recycle-bin' -On 'bin' -Guard -Meaning 'vider la corbeille' -Run { Empty-Recycle })
        (New-Rule 'temp-files' -On 'clean' -Guard -Meaning 'nettoyer les fichiers temporaires' -Run { Clean-Temp })
        (New-Rule 'follow-up' -On 'again', 'up-word', 'down-word', 'up-adj', 'down-adj', 'up-complaint', 'down-complaint', 'volume', 'brightness', 'screen' -Test { param($r) $null -ne (Get-FollowUpRequest $r) } -Run {
                param($r)
                $follow = Get-FollowUpRequest $r
                if ($follow.Thing -eq 'volume') { Invoke-VolumeRequest $follow } else { Invoke-BrightnessRequest $follow }
            })
        # "baisse un peu", with nothing said before: the sound or the screen is asked.
        (New-Rule 'which-thing' -On 'up-verb', 'down-verb' -Guard -Test { param($r) Test-DirectionAlone $r } -Run {
                param($r)
                $answer = Remove-Accents ([string](Ask 'Tu veux dire le son ou la luminosité ?' '')).ToLower()
                $follow = $r.Clone()
                if ($answer -match 'son|volume|musique') { Invoke-VolumeRequest $follow }
                elseif ($answer -match 'lumi|ecran') { Invoke-BrightnessRequest $follow }
            })
        (New-Rule 'volume' -On 'volume' -Guard -Test { param($r) $r.Dir -ne 0 -or $null -ne (Get-RequestIntensity $r).Level } -Run { param($r) Invoke-VolumeRequest $r })
        (New-Rule 'mute' -On 'mute' -Guard -Run { Invoke-Volume Mute })
        # Without a direction the brightness goes down, as it always did.
        # Without a direction or a level, only the word alone ("luminosité") turns it: "la
        # lumière du couloir" is no request.
        (New-Rule 'brightness' -On 'brightness' -Guard -Test { param($r) $r.Dir -ne 0 -or $r.Clean.Count -le 3 -or $null -ne (Get-RequestIntensity $r).Level } -Run { param($r) Invoke-BrightnessRequest $r })
        # The screen made lighter or darker: its brightness, without the word.
        (New-Rule 'screen' -On 'screen' -None 'volume', 'off', 'sleep', 'lock', 'capture' -Guard -Test { param($r) $r.Dir -ne 0 -or $null -ne (Get-RequestIntensity $r).Level } -Run { param($r) Invoke-BrightnessRequest $r })
        (New-Rule 'pc-info' -On 'info' -All 'pc' -Guard -Run { Show-PCInfo })
        # A question about a part of the PC is answered by its summary.
        (New-Rule 'pc-summary' -On 'pc-summary' -Test { param($r) -not $r.Negated -and -not $r.Statement -and -not $r.Literal -and (-not $r.Question -or (Test-AboutThisPC $r)) } -Run { Show-PCInfo })
        (New-Rule 'search' -On 'search' -Test { param($r) -not $r.Negated -and -not $r.Statement -and (-not $r.Literal -or $r.Hits['search'] -eq $r.First) } -Run { param($r) Search-Web (Get-SearchQuery (Remove-TypoWord $r 'search')) })
        (New-Rule 'timer' -On 'timer' -Test { param($r) -not $r.Question -and -not $r.Negated -and -not $r.Statement -and (-not $r.Literal -or $r.Hits['timer'] -eq $r.First) } -Run { param($r) Invoke-TimerRule $r })
        # "ferme l'ordi" shuts it down; "ferme la session" locks it.
        (New-Rule 'close-pc' -On 'close' -Guard -Meaning 'éteindre le PC' -Test { param($r) $script:CommandPCNames -contains (Get-CloseTarget (Remove-TypoWord $r 'close')) } -Run {
                param($r)
                if ((Get-CloseTarget (Remove-TypoWord $r 'close')) -eq 'session') { Invoke-NowOnlyPower $r 'verrouiller'; return }
                if ($r.Hits.ContainsKey('delay') -or $r.Hits.ContainsKey('at') -or $r.Hits.ContainsKey('later')) { Invoke-PowerRule $r 'eteindre' } else { Power-Action 'eteindre' }
            })
        (New-Rule 'close-app' -On 'close' -Guard -Meaning 'fermer une application' -Run { param($r) Close-AppByName (Get-CloseTarget (Remove-TypoWord $r 'close')) })
        # "arrête steam", "coupe spotify": a stop verb closes a program it names, nothing else.
        (New-Rule 'stop-app' -On 'stop' -Guard -None 'timer-noun', 'power-word', 'volume', 'mute', 'pc', 'off' -Test { param($r) $script:KnownPrograms.Contains((Get-StopTarget $r)) } -Run { param($r) Close-AppByName (Get-CloseTarget ($script:ObjectStopWords.Replace($r.Text, ' '))) })
        (New-Rule 'google-search' -On 'google-word' -None 'google', 'ia' -Test { param($r) $r.Hits['google-word'] -eq $r.First -and $r.Clean.Count -ge 2 -and -not $r.Negated -and -not $r.Statement } -Run { param($r) Search-Web (Get-SearchQuery $r.Text) })
        (New-Rule 'visit-site' -On 'visit' -Guard -GoOn -Run {
                param($r)
                foreach ($key in $script:Sites.Keys) {
                    if ($r.Hits.ContainsKey('site:' + $key)) { Open-Site $key; return $true }
                }
                return $false
            })
        (New-Rule 'open' -On 'open' -None 'ai-settings' -Guard -Run { param($r) Invoke-OpenRule $r })
        # "montre-moi mes téléchargements", "affiche le bureau": a folder shown is opened.
        (New-Rule 'show-folder' -On 'show' -Guard -Test { param($r) $r.Hits.ContainsKey('downloads') -or $r.Hits.ContainsKey('desktop') -or $r.Hits.ContainsKey('documents') -or $r.Hits.ContainsKey('pictures') } -Run { param($r) Invoke-OpenRule $r })
        (New-Rule 'time' -On 'hour' -Run { $null = Say ('Il est ' + (Format-FrenchTime (Get-Date))) })
        (New-Rule 'date' -On 'date' -Run { $null = Say (Format-FrenchDate (Get-Date)) })
        (New-Rule 'ai-settings' -On 'ai-settings', 'activate', 'connect' -Test {
                param($r)
                # "tu es connecté à une IA ?" asks whether one is, not to connect one.
                $r.Hits.ContainsKey('ai-settings') -or (-not ($r.Question -or $r.Text.TrimEnd().EndsWith('?')) -and ((Test-HitOrder $r 'activate' 'ia') -or (Test-HitOrder $r 'connect' 'ia')))
            } -Run { $null = Show-AISettings })
        (New-Rule 'ai-status' -On 'ai-status' -Run { $null = Say-AIStatus })
        (New-Rule 'ask-ai' -On 'ask-ai' -Test { param($r) $script:CommandAskAI.IsMatch($r.N) } -Run {
                param($r)
                $question = $script:CommandAskAI.Match($r.N).Groups[1].Value
                $cfg = Get-AIConfig
                if (Test-AIConfigured $cfg) {
                    Invoke-AIExchange $question $cfg 'say'
                } else {
                    $null = Say "Aucune IA connectée n'est encore activée. Je t'ouvre les Réglages IA : Ollama gratuit sur ton PC, ou clé API d'un fournisseur."
                    $null = Show-AISettings
                }
            })
        # "salut, à plus" says goodbye.
        (New-Rule 'greeting' -On 'greet' -None 'bye' -Test { param($r) $r.Hits['greet'] -eq $r.First -or $r.Hits['greet'] -eq 0 } -Run {
                $null = Say (Get-RandomReply @(
                        "Salut ! Qu'est-ce que je peux faire pour toi ? Ranger, ouvrir, chercher, ou répondre à une question.",
                        'Bonjour ! Dis-moi ce que tu veux : une action sur ton PC, ou une question.',
                        "Coucou ! Je t'écoute : commande PC ou question, comme tu veux."))
            })
        (New-Rule 'how-are-you' -On 'how-are-you' -None 'not-well' -Run { $null = Say 'Ça va très bien, merci ! Prêt à piloter ton PC. Et toi, on fait quoi ?' })
        (New-Rule 'who-help' -On 'who', 'help' -Test { param($r) $r.Hits.ContainsKey('who') -or ($r.Hits['help'] -eq $r.First -and $r.Clean.Count -le 3) } -Run {
                $null = Say "Je suis Norvane, ton assistant personnel. Je sais ranger tes fichiers, ouvrir tes applis et sites, nettoyer, régler volume et luminosité, minuteur, capture d'écran, éteindre ou redémarrer (avec confirmation), et répondre à tes questions."
                $null = Say-AIStatus
                $null = Say 'Essaie : « range mes téléchargements », « ouvre youtube », « combien font 45 x 12 », « raconte une blague ».'
            })
        (New-Rule 'thanks' -On 'thanks', 'thanks-phrase' -Test { param($r) $r.Hits.ContainsKey('thanks-phrase') -or $r.Hits['thanks'] -eq 0 -or ($r.Hits['thanks'] -le 1 -and $r.Clean.Count -le 3) } -Run {
                $null = Say (Get-RandomReply @('Avec plaisir !', "De rien, c'est mon travail.", 'Merci à toi ! Autre chose ?'))
            })
        (New-Rule 'goodbye' -On 'bye' -Run { $null = Say 'À plus ! Je reste là quand tu auras besoin de moi.' })
        (New-Rule 'joke' -On 'joke', 'tell' -Test { param($r) $r.Hits.ContainsKey('joke') -or (Test-HitOrder $r 'tell' 'funny') } -Run {
                $null = Say (Get-RandomReply @(
                        'Pourquoi les plongeurs plongent-ils toujours en arrière ? Parce que sinon, ils tombent dans le bateau !',
                        "Que dit un bit à l'autre ? On se retrouve dans le bus.",
                        "Pourquoi l'ordinateur a-t-il attrapé froid ? Parce qu'il avait laissé ses fenêtres ouvertes !",
                        'Quel est le comble pour un électricien ? De ne pas être au courant.',
                        "Que dit une imprimante dans l'eau ? J'ai papier !"))
            })
        # Goes on when there is no digit or no operator.
        (New-Rule 'calculation' -On 'calc', 'op', 'digit' -GoOn -Test {
                param($r)
                $r.Hits.ContainsKey('calc') -or ($r.HasDigit -and ($script:CalcNumericOnly.IsMatch($r.N) -or $script:CalcPercentOf.IsMatch($r.N) -or $script:CalcInline.IsMatch($r.N))) -or ($r.Hits.ContainsKey('op') -and ($r.HasDigit -or $r.Hits.ContainsKey('number')))
            } -Run { param($r) Invoke-CalculationRule $r })
        # The place is taken only when "météo" is written with its accents.
        (New-Rule 'weather' -On 'weather' -Run {
                param($r)
                $place = ''
                $m = $script:CommandWeatherPlace.Match($r.Text)
                if ($m.Success) { $place = $m.Groups[1].Value.Trim() }
                if ($place) { $script:LastQuestion = 'météo ' + $place } else { $script:LastQuestion = 'météo' }
                $null = Say ("Je n'ai pas la météo en direct en IA locale. Tu veux que je cherche « " + $script:LastQuestion + " » sur Google ? Réponds oui, ou active l'IA connectée dans Réglages IA.")
            })
        (New-Rule 'slow-pc' -On 'slow', 'slow-word' -Test { param($r) $r.Hits.ContainsKey('slow') -or ($r.Hits.ContainsKey('pc') -and -not $r.Negated) } -Run {
                $null = Say "On regarde ça : d'abord l'état de ton PC, puis je te proposerai de nettoyer les temporaires (avec confirmation). Pense aussi à fermer les applis que tu n'utilises pas."
                Show-PCInfo
            })
        (New-Rule 'google-sign-in' -On 'google' -Run {
                $null = Say "La connexion Google se fait à l'écran d'accueil, sur la page officielle de Google dans ton navigateur — jamais de mot de passe dans l'app. Elle s'active quand le Client ID Google Cloud est branché (voir LISEZ-MOI) ; en attendant, le mode invité fait tout pareil."
            })
        (New-Rule 'low-mood' -On 'sad' -Run {
                $null = Say "Oh, désolé d'entendre ça. Prends une pause si tu peux, bois un verre d'eau. Je peux mettre de la musique (dis « ouvre spotify ») ou juste discuter un peu."
            })
        (New-Rule 'compliment' -On 'compliment' -Run {
                $null = Say "Merci, ça me fait plaisir ! Je fais de mon mieux — et avec l'IA connectée (Réglages IA), je réponds encore mieux."
            })
    )
    $script:CommandRules = New-RuleTable $rules
    return $script:CommandRules
}

# Two or more actions joined by "et", "puis" or commas, each run in turn with its own
# question. A part without a verb of its own takes the first part's ("ferme spotify et
# discord", "lance word, excel et paint"). Nothing happens (false) unless every part is
# an action; a polite request's final "?" belongs to the whole.
function Invoke-CompoundRequest {
    param($Req, $Lexicon)
    if ($Req.Text.Length -gt 400) { return $false }
    $text = $Req.Text.Trim().TrimEnd('?', ' ')
    $pieces = New-Object System.Collections.Generic.List[string]
    foreach ($piece in $script:CommandJoin.Split($text)) {
        foreach ($p in $script:CommandClauseSplit.Split($piece)) {
            if (-not $p.Trim()) { continue }
            foreach ($q in (Split-RunOnRequest $p.Trim() $Lexicon)) { if ($q) { $pieces.Add($q) } }
        }
    }
    if ($pieces.Count -gt 6) { return $false }
    if ($pieces.Count -lt 2) {
        $names = $null
        if (-not $Req.Guarded) { $names = Split-NameList $Req $Lexicon }
        if ($null -eq $names) { return $false }
        $rules = Get-CommandRules
        foreach ($part in $names) { if (-not (Invoke-RuleTable $rules $part)) { Say-NotUnderstood } }
        return $true
    }
    $parts = New-Object System.Collections.Generic.List[object]
    $others = 0
    $verb = $null
    $pending = ''
    $told = $false
    foreach ($piece in $pieces) {
        $piece = ($pending + ' ' + $piece).Trim()
        $pending = ''
        $part = New-CommandRequest $piece $Lexicon
        # "augmente le volume, plus fort", "l'écran est trop sombre, monte la luminosité":
        # the same action said again, once without its verb, is one action.
        if ($parts.Count -gt 0 -and -not $part.Negated) {
            $previous = $parts[$parts.Count - 1]
            $key = Get-CompoundActionKey $part
            if ($key -and $key -ceq (Get-CompoundActionKey $previous) -and ((Test-CompoundBare $part) -or $null -eq (Get-CompoundVerb $part) -or $null -eq (Get-CompoundVerb $previous))) {
                $parts[$parts.Count - 1] = New-CommandRequest ($previous.Text + ', ' + $piece) $Lexicon
                continue
            }
        }
        if ($null -ne $verb -and (Test-CompoundBare $part) -and (Test-CompoundObject $part)) {
            $shared = New-CommandRequest ($verb + ' ' + $piece) $Lexicon
            if (Test-CompoundAction $shared) { $part = $shared }
        } elseif ($null -eq $verb -and $parts.Count -gt 0 -and (Test-CompoundBare $part)) {
            # "l'écran est trop lumineux, luminosité": the thing named again, no new action.
            $parts[$parts.Count - 1] = New-CommandRequest ($parts[$parts.Count - 1].Text + ', ' + $piece) $Lexicon
            continue
        }
        # A clause that tells or refuses ("les enfants dorment", "pas le son") is
        # context: it does nothing, the others still do. A question only asks the
        # time or the date. "ni que tu vides", "pas le pc" refuse too, and "hier j'ai
        # vidé la corbeille et éteint le pc" goes on telling.
        $told = $part.Statement -or ($told -and (Test-CompoundGoesOnTelling $part))
        if ($part.Negated -or $told -or ($part.Question -and -not (Test-CompoundReply $part)) -or (Test-CompoundRefusal $part)) { $others++; continue }
        # A clause with no action of its own ("dans 30 minutes") belongs to its neighbour.
        if (-not (Test-CompoundAction $part)) {
            if ($parts.Count -gt 0) { $parts[$parts.Count - 1] = New-CommandRequest ($parts[$parts.Count - 1].Text + ' ' + $piece) $Lexicon }
            else { $pending = $piece }
            continue
        }
        if ($null -eq $verb) { $verb = Get-CompoundVerb $part }
        $names = Split-NameList $part $Lexicon
        if ($null -ne $names) { foreach ($n in $names) { $parts.Add($n) }; continue }
        $parts.Add($part)
    }
    if ($parts.Count -eq 0 -or ($parts.Count -eq 1 -and $others -eq 0)) { return $false }
    # A whole request that is a question or a refusal keeps its guard when it has a
    # single action ("ne range pas et ...": the refused part was set aside above).
    if ($parts.Count -eq 1 -and $Req.Question) { return $false }
    $rules = Get-CommandRules
    foreach ($part in $parts) {
        if (-not (Invoke-RuleTable $rules $part)) { Say-NotUnderstood }
    }
    return $true
}

# True when a part refuses: it starts with "ni", or with "pas"/"sauf" and holds no action
# of its own ("éteins l'écran, pas le pc").
function Test-CompoundRefusal {
    param($Part)
    $words = $Part.Words
    $i = 0
    while ($i -lt $words.Count -and ($words[$i] -eq 'mais' -or $words[$i] -eq 'et')) { $i++ }
    if ($i -ge $words.Count) { return $false }
    if ($words[$i] -eq 'ni') { return $true }
    return ($script:CompoundContrastWords.Contains($words[$i]) -and -not (Test-CompoundAction $Part))
}

# True when a part after a told one starts with its verb in a form that is no order
# ("et éteint le pc"): the same subject goes on.
function Test-CompoundGoesOnTelling {
    param($Part)
    if ($Part.First -lt 0 -or $null -eq $script:CommandOrderWords) { return $false }
    $w = $Part.Words[$Part.First]
    if ($script:CommandOrderWords.Contains($w)) { return $false }
    foreach ($g in $script:CommandActionGroups) { if ($Part.Hits.ContainsKey($g) -and $Part.Hits[$g] -eq $Part.First) { return $true } }
    return $false
}

# The action groups a part names, in one string to compare.
function Get-CompoundActionKey {
    param($Part)
    # The screen is what a brightness or a power action acts on, no action of its own.
    $keys = @(foreach ($g in $script:CommandActionGroups) { if ($g -ne 'screen' -and $Part.Hits.ContainsKey($g)) { $g } })
    return ($keys -join ' ')
}

# True when the part holds an action group, the groups Except aside.
function Test-CompoundAction {
    param($Part, [string[]]$Except = @())
    foreach ($g in $script:CommandActionGroups) { if ($Except -notcontains $g -and $Part.Hits.ContainsKey($g)) { return $true } }
    return $false
}

# True when a part names a thing to act on: a site, a program, a folder, the sound or
# the screen (not a delay alone: "dans 30 minutes" belongs to its neighbour).
function Test-CompoundObject {
    param($Part)
    foreach ($k in $Part.Hits.Keys) {
        if ($k.StartsWith('site:') -or $k.StartsWith('app:') -or $script:CommandThingGroups -contains $k) { return $true }
    }
    # A program the app knows by name ("steam"), alone in its part.
    return ($Part.Clean.Count -eq 1 -and $script:KnownPrograms.Contains($Part.Clean[0]))
}

# True when a request only says a way to turn ("baisse un peu"), with nothing to turn
# named or done before.
function Test-DirectionAlone {
    param($Req)
    if ($null -ne $script:LastAdjust -or $Req.Clean.Count -gt 4 -or $Req.Dir -eq 0) { return $false }
    foreach ($g in $script:SentenceActionGroups) {
        if ($g -ne 'up-verb' -and $g -ne 'down-verb' -and $Req.Hits.ContainsKey($g)) { return $false }
    }
    return (-not $Req.Hits.ContainsKey('not-pc'))
}

# True when a part asks only for the time or the date.
function Test-CompoundReply {
    param($Part)
    foreach ($g in $script:CommandActionGroups) { if ($g -ne 'hour' -and $g -ne 'date' -and $Part.Hits.ContainsKey($g)) { return $false } }
    return ($Part.Hits.ContainsKey('hour') -or $Part.Hits.ContainsKey('date'))
}

# True when a part names only what to act on ("le son", "discord", "excel"), no verb
# and no reply of its own.
function Test-CompoundBare {
    param($Part)
    foreach ($k in $Part.Hits.Keys) {
        if ($script:CommandObjectGroups -notcontains $k -and -not $k.StartsWith('site:') -and -not $k.StartsWith('app:') -and -not (Test-InsideName $Part $k)) { return $false }
    }
    return $true
}

# True when a group's word is part of a site's or program's name ("notes" in "bloc-notes").
function Test-InsideName {
    param($Part, [string]$Group)
    $at = [int]$Part.Hits[$Group]
    foreach ($k in $Part.Hits.Keys) {
        if (($k.StartsWith('site:') -or $k.StartsWith('app:')) -and $Part.Hits[$k] -lt $at -and $Part.Last[$k] -ge $at) { return $true }
    }
    return $false
}

# The verb a list shares: the first word of the part that names a verb group, or nothing.
function Get-CompoundVerb {
    param($Part)
    foreach ($g in $script:CommandVerbGroups) {
        if ($Part.Hits.ContainsKey($g)) { return $Part.Words[[int]$Part.Hits[$g]] }
    }
    return $null
}
