# The lexicon generated from the Lefff (tools/gen-lexicon -> commands/lexicon.ps1) and
# how the word groups take it in: each form with its kinds, orders in their group,
# participles apart, SMS spellings, and no everyday word turned into an order.
BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    $script:Root = New-TestHome
    $script:Repo = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:Lexicon = Get-CommandLexicon
    function Get-Hits { param([string]$Text) (New-CommandRequest $Text $script:Lexicon).Hits }
    # The generator's output (stdout, stderr, exit code) on a seeds text of a test's own,
    # and the seeds after it; -Fill lets it decide the thesaurus lines first.
    function Invoke-Generator {
        param([string]$Seeds, [switch]$Fill)
        $file = Join-Path $script:Root ('seeds-' + [guid]::NewGuid().ToString('N') + '.txt')
        [IO.File]::WriteAllText($file, $Seeds)
        $errFile = $file + '.err'
        $flags = @('--seeds', $file, '--stdout')
        if ($Fill) { $flags += '--fill' }
        $out = & node (Join-Path $script:Repo 'tools/gen-lexicon') @flags 2> $errFile
        $code = $LASTEXITCODE
        return [pscustomobject]@{ Out = ($out -join "`n"); Err = [IO.File]::ReadAllText($errFile); Code = $code; Seeds = [IO.File]::ReadAllText($file) }
    }
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'The generator' -Tag 'LinuxOnly: the generator runs on node with the Lefff packages that tools/setup installs on the build machine' {
    It 'made the committed lexicon.ps1, byte for byte' {
        $made = & node (Join-Path $script:Repo 'tools/gen-lexicon') --stdout
        $LASTEXITCODE | Should -Be 0
        $committed = [IO.File]::ReadAllText((Join-Path $script:Repo 'app/commands/lexicon.ps1'), [Text.UTF8Encoding]::new($false))
        $committed.StartsWith([string][char]0xFEFF) | Should -BeTrue
        ($made -join "`n") + "`n" | Should -BeExactly $committed
    }

    It 'inflects a verb by kind, with its SMS spellings but none that is a word of its own' {
        $r = Invoke-Generator "[g]`nverb: fermer, ranger, éteindre`n" -Fill
        $r.Code | Should -Be 0
        $r.Out | Should -Match "'imperative' = '[^']*\bferm; ferme; fermez; fermons\b"
        $r.Out | Should -Match "'infinitive' = 'eteind; eteindre; eteinds; fermer; ranger'"
        $r.Out | Should -Match "'participle' = '[^']*\beteint; eteinte; eteintes; eteints\b"
        # "rang" (a rank) is no spelling of "range": a word of its own, never read as a typo.
        $forms = @($r.Out -split "`n" | Where-Object { $_ -match "^\s+'(imperative|infinitive|present|participle|noun)' = " }) -join "`n"
        $forms | Should -Not -Match '\brang\b'
        ($r.Out -split 'function Get-CommandLexiconKnownWords')[1] | Should -Match "'rang'"
    }

    It 'makes no SMS spelling for a dangerous action but those kept by hand' {
        $r = Invoke-Generator "[g]`nsms: ask`nsms-keep: eteind`nverb: fermer, éteindre`n" -Fill
        $r.Code | Should -Be 0
        $r.Out | Should -Not -Match '\bferm\b|\beteinds\b'
        $r.Out | Should -Match '\beteind\b'
    }

    It 'stops on <Case>' -ForEach @(
        @{ Case = 'a form in two groups'; Seeds = "[a]`nverb: fermer`n[b]`nverb: fermer`n"; Fill = $true; Says = 'forms in two groups, not marked shared: ferme \(a, b\)' }
        @{ Case = 'a thesaurus candidate left undecided'; Seeds = "[a]`nverb: redémarrer`nthesaurus redémarrer: reject`n"; Fill = $false; Says = 'neither kept nor rejected: redémarrer: repartir' }
        @{ Case = 'a lemma of the thesaurus without its line'; Seeds = "[a]`nverb: fermer`n"; Fill = $false; Says = 'no thesaurus line for fermer' }
        @{ Case = 'a verb the Lefff lacks'; Seeds = "[a]`nverb: rebooter`n"; Fill = $true; Says = 'no verb "rebooter"' }
        @{ Case = 'a dropped form that is not made'; Seeds = "[a]`nverb: fermer`ndrop: fermage`n"; Fill = $true; Says = 'drop "fermage"' }
    ) {
        $r = Invoke-Generator $Seeds -Fill:$Fill
        $r.Code | Should -Be 1
        $r.Err | Should -Match $Says
    }

    It 'fills in the thesaurus lines, every candidate rejected but those seeded anywhere' {
        $r = Invoke-Generator "[a]`nverb: redémarrer, fermer`n[b]`nverb: repartir, arrêter`n" -Fill
        $r.Code | Should -Be 0
        $r.Seeds | Should -Match '(?m)^thesaurus redémarrer: reject$'
        $r.Seeds | Should -Match '(?m)^thesaurus fermer: reject barrer, rayer, barricader, bloquer, '
        $r.Seeds | Should -Not -Match '(?m)^thesaurus fermer: .*\barrêter\b'
    }
}

Describe 'The kinds of the generated forms' {
    It '"<Form>" is <Kinds>' -ForEach @(
        @{ Form = 'eteins'; Kinds = 'imperative present' }
        @{ Form = 'eteindre'; Kinds = 'infinitive' }
        @{ Form = 'eteint'; Kinds = 'participle present' }
        @{ Form = 'eteintes'; Kinds = 'participle' }
        @{ Form = 'ranger'; Kinds = 'infinitive' }
        @{ Form = 'rangee'; Kinds = 'participle' }
        @{ Form = 'rangement'; Kinds = 'noun' }
        @{ Form = 'ouvert'; Kinds = 'participle' }
    ) {
        $table = Get-CommandWordKinds
        (@($table[$Form]) | Sort-Object) -join ' ' | Should -Be $Kinds
    }

    It 'puts orders in the action group and a participle that is none in <group>-done, never both' {
        $groups = Get-CommandWordGroups
        $done = Get-CommandDoneWordGroups
        $sort = [System.Collections.Generic.HashSet[string]]::new()
        foreach ($written in $groups['sort'].Split(';')) { foreach ($form in (Expand-KeywordForms $written.Trim())) { [void]$sort.Add($form) } }
        foreach ($w in 'rangez', 'trions', 'organiser', 'triage') { $sort.Contains($w) | Should -BeTrue -Because $w }
        $sortDone = @($done['sort-done'].Split(';') | ForEach-Object { $_.Trim() })
        $sortDone | Should -Contain 'rangee'
        $sortDone | Should -Contain 'organisees'
        foreach ($g in $done.Keys) {
            $action = $g.Substring(0, $g.Length - 5)
            $forms = [System.Collections.Generic.HashSet[string]]::new()
            foreach ($written in ([string]$groups[$action]).Split(';')) { foreach ($form in (Expand-KeywordForms $written.Trim())) { [void]$forms.Add($form) } }
            foreach ($w in $done[$g].Split(';')) { $forms.Contains($w.Trim()) | Should -BeFalse -Because "$($w.Trim()) of $g is a participle only" }
        }
        @($done['off-done'].Split(';') | ForEach-Object { $_.Trim() }) | Should -Be @('eteinte', 'eteintes', 'eteints')
        # Statements are words of their own, not typos of an order.
        Get-CommandKnownWords | Should -Contain 'triee'
        (Get-Hits 'ma soeur a triee ses habits').ContainsKey('sort') | Should -BeFalse
    }
}

Describe 'The word groups with the generated forms' {
    It 'reads "<Text>" as <Group>' -ForEach @(
        @{ Text = 'restart le pc'; Group = 'restart' }
        @{ Text = 'tu peux rebooter le pc'; Group = 'restart' }
        @{ Text = 'lock le pc vite'; Group = 'lock' }
        @{ Text = 'verrouillez l ordinateur'; Group = 'lock' }
        @{ Text = 'fais un screen'; Group = 'capture' }
        @{ Text = 'monte la zik'; Group = 'volume' }
        @{ Text = 'baisse les hp'; Group = 'volume' }
        @{ Text = 'amplifie le son'; Group = 'up-verb' }
        @{ Text = 'atténue le son'; Group = 'down-verb' }
        @{ Text = 'supprime les fichiers temp'; Group = 'clean' }
        @{ Text = 'verrouille lordi'; Group = 'pc' }
        @{ Text = 'ma bécane rame'; Group = 'pc' }
        @{ Text = 'eteind le pc'; Group = 'off' }
        @{ Text = 'extinction dans 10 minutes'; Group = 'off' }
        @{ Text = 'annule lextinction'; Group = 'power-word' }
        @{ Text = 'arete le minuteur'; Group = 'stop' }
        @{ Text = 'interromps le chrono'; Group = 'stop' }
        @{ Text = 'kill firefox'; Group = 'close' }
        @{ Text = 'mets de l ordre dans mes fichiers'; Group = 'sort' }
        @{ Text = 'remets comme avant'; Group = 'undo' }
        @{ Text = 'écris une note'; Group = 'note' }
        @{ Text = 'mémorise que j aime le thé'; Group = 'remember' }
        @{ Text = 'tu peux tout oublier sur moi'; Group = 'forget' }
        @{ Text = 'crée un répertoire'; Group = 'create' }
        @{ Text = 'crée un répertoire'; Group = 'folder' }
        @{ Text = 'c quoi mon processeur'; Group = 'pc-part' }
        @{ Text = 'sa va toi'; Group = 'how-are-you' }
    ) {
        (Get-Hits $Text).ContainsKey($Group) | Should -BeTrue
    }

    It 'leaves "<Text>" out of <Group>' -ForEach @(
        # Everyday words that are also forms of an action word.
        @{ Text = 'ma femme est enceinte'; Group = 'volume' }
        @{ Text = 'tu veilles tard'; Group = 'sleep' }
        @{ Text = 'ouvre google'; Group = 'search' }
        @{ Text = 'tues genial'; Group = 'close' }
        @{ Text = 'la classe est finie'; Group = 'sort' }
        @{ Text = 'un rang de perles'; Group = 'sort' }
        @{ Text = 'le mont blanc'; Group = 'up-verb' }
        # A participle tells what was done: it is no order.
        @{ Text = 'les lumieres sont eteintes'; Group = 'off' }
        @{ Text = 'j ai ouvert youtube'; Group = 'open' }
    ) {
        (Get-Hits $Text).ContainsKey($Group) | Should -BeFalse
    }

    It 'reads a dangerous action typed in a spelling of its own as a typo, so that the user is asked: "<Text>"' -ForEach @(
        @{ Text = 'ferm chrome'; Group = 'close' }
        @{ Text = 'etein le pc'; Group = 'off' }
        @{ Text = 'redemarer le pc'; Group = 'restart' }
        @{ Text = 'verouille le pc'; Group = 'lock' }
    ) {
        $req = New-CommandRequest $Text $script:Lexicon
        $req.Hits.ContainsKey($Group) | Should -BeTrue
        $req.Typos.ContainsKey($Group) | Should -BeTrue
    }
}
