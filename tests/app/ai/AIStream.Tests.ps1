BeforeAll {
    . "$PSScriptRoot/../peers/ai-common.ps1"
    $script:Peer = Start-AIPeer
    $script:Base = $script:Peer.BaseUrl
    $script:SavedTimeouts = $script:AITimeouts.Clone()

    # The main window's timer; each test steps the questions itself.
    function Start-AIExchangeTimer { }

    function New-OllamaCfg { New-AIConfigRecord -provider 'ollama' -baseUrl $script:Base -model 'llama3.1:latest' }
    function New-ApiCfg { New-AIConfigRecord -provider 'openai' -baseUrl ($script:Base + '/v1') -apiKeyEncrypted (Protect-AIKey 'sk-test-key') }
    function Get-Cfg([string]$Kind) { if ($Kind -eq 'api') { New-ApiCfg } else { New-OllamaCfg } }

    # What the main window's timer does, until nothing is left or the time is up.
    function Wait-AIExchanges {
        param([int]$TimeoutMs = 30000, [scriptblock]$Until = $null)
        $clock = [Diagnostics.Stopwatch]::StartNew()
        while (Step-AIExchanges) {
            if ($Until -and (& $Until)) { return }
            if ($clock.ElapsedMilliseconds -gt $TimeoutMs) { throw 'the exchange did not end' }
            Start-Sleep -Milliseconds 15
        }
    }
    function Reset-Exchanges {
        Use-FreshDataDir
        $script:MainWindowLive = $true
        $script:ChatHistory = New-Object 'System.Collections.Generic.List[object]'
        $script:AITimeouts = $script:SavedTimeouts.Clone()
    }
    # The peer notes a closed connection a moment after the client has gone.
    function Wait-PeerClosed {
        for ($i = 0; $i -lt 100; $i++) {
            $chat = @(Get-AIPeerRequests $script:Peer | Where-Object { $_.method -eq 'POST' })[-1]
            if ($chat.closedEarly) { return $chat }
            Start-Sleep -Milliseconds 50
        }
        return $chat
    }
}

AfterAll {
    $script:AITimeouts = $script:SavedTimeouts
    Stop-AIPeer $script:Peer
    Remove-AITestData
}

Describe 'Reading a reply in pieces' {
    BeforeAll {
        $script:Ndjson = '{"message":{"role":"assistant","content":"Bon"},"done":false}' + "`n" +
            '{"message":{"role":"assistant","content":"jour à toi"},"done":false}' + "`r`n" +
            '{"message":{"role":"assistant","content":" !"},"done":false}' + "`n" +
            '{"message":{"role":"assistant","content":""},"done":true}' + "`n" +
            '{"message":{"role":"assistant","content":"after done"},"done":false}' + "`n"
        $script:Sse = ": keep-alive`n`n" + 'data: {"choices":[{"index":0,"delta":{"role":"assistant","content":""}}]}' + "`n`n" +
            'data: {"choices":[{"index":0,"delta":{"content":"Bon"}}]}' + "`n`n" + "event: message`n" +
            'data: {"choices":[{"index":0,"delta":{"content":"jour à toi"}}]}' + "`r`n`r`n" +
            'data:{"choices":[{"index":0,"delta":{"content":" !"},"finish_reason":null}]}' + "`n`n" +
            "data: [DONE]`n`n" + 'data: {"choices":[{"index":0,"delta":{"content":"after done"}}]}' + "`n`n"
        $script:PrettyOllama = "{`n  `"model`": `"m`",`n  `"message`": {`n    `"role`": `"assistant`",`n    `"content`": `"Bonjour à toi !`"`n  },`n  `"done`": true`n}"
        $script:PrettyApi = "{`n  `"choices`": [ { `"message`": { `"content`": `"Bonjour à toi !`" } } ]`n}`n"
        function Read-InChunks([string]$Protocol, [string]$Text, [int]$Size, [int]$ReplyLimit = 20000) {
            $state = New-AIStreamState $Protocol 4000000 $ReplyLimit
            $pieces = New-Object System.Collections.ArrayList
            for ($i = 0; $i -lt $Text.Length -and -not $state.Done; $i += $Size) {
                foreach ($p in (Add-AIStreamChars $state $Text.Substring($i, [Math]::Min($Size, $Text.Length - $i)))) { [void]$pieces.Add($p) }
            }
            foreach ($p in (Complete-AIStreamState $state)) { [void]$pieces.Add($p) }
            [pscustomobject]@{ Text = ($pieces -join ''); Count = $pieces.Count; Cut = $state.Cut; Fault = $state.Fault }
        }
    }

    It '<Name> gives the same answer whatever the piece size' -ForEach @(
        @{ Name = 'Ollama lines'; Protocol = 'ollama'; Source = 'Ndjson'; Pieces = 3 }
        @{ Name = 'server-sent events'; Protocol = 'openai'; Source = 'Sse'; Pieces = 3 }
        @{ Name = 'a whole Ollama reply over several lines'; Protocol = 'ollama'; Source = 'PrettyOllama'; Pieces = 1 }
        @{ Name = 'a whole API reply over several lines'; Protocol = 'openai'; Source = 'PrettyApi'; Pieces = 1 }
    ) {
        $text = Get-Variable -Scope Script -Name $Source -ValueOnly
        foreach ($size in @(1, 5, 64, $text.Length)) {
            $read = Read-InChunks $Protocol $text $size
            $read.Text | Should -BeExactly 'Bonjour à toi !' -Because "pieces of $size"
            $read.Count | Should -Be $Pieces
            $read.Cut | Should -BeExactly ''
        }
    }

    It 'cuts the answer at the reply limit and stops reading' {
        $read = Read-InChunks 'ollama' $script:Ndjson 7 -ReplyLimit 5
        $read.Text | Should -BeExactly 'Bonjo'
        $read.Cut | Should -BeExactly 'limit'
    }

    It 'fails with <Name>, in French, the parser''s words kept for the log' -ForEach @(
        @{ Name = 'a malformed line in a stream'; Protocol = 'ollama'; Text = ('{"message":{"content":"a"}}' + "`n" + '{"message": ' + ('y' * 5000) + "`n"); Like = "Réponse illisible de l'IA : son JSON est mal formé."; Pieces = 'a' }
        @{ Name = 'a malformed event'; Protocol = 'openai'; Text = ('data: {' + ('y' * 5000) + "`n`n"); Like = "Réponse illisible de l'IA : son JSON est mal formé."; Pieces = '' }
        @{ Name = 'a web page'; Protocol = 'openai'; Text = ("<!DOCTYPE html>`n<html><head><title>Bienvenue</title></head><body>" + ('y' * 5000)); Like = "Le serveur a renvoyé une page web au lieu d'une réponse de l'IA. Vérifie l'URL de base."; Pieces = '' }
        @{ Name = 'a gzip body'; Protocol = 'ollama'; Text = ([string][char]0x1F + [char]0xFFFD + [char]8 + [char]0 + 'zzz'); Like = "Le serveur a renvoyé des données compressées (gzip) au lieu d'une réponse de l'IA."; Pieces = '' }
        @{ Name = 'binary data'; Protocol = 'openai'; Text = ('PK' + [char]3 + [char]4 + [char]0 + [char]0 + [char]0xFFFD + 'abc'); Like = "Le serveur a renvoyé des données binaires illisibles au lieu d'une réponse de l'IA."; Pieces = '' }
        @{ Name = 'some other text'; Protocol = 'openai'; Text = "404 page not found`n"; Like = "Réponse illisible de l'IA : ce n'est pas le format attendu (« 404 page not found »)."; Pieces = '' }
        @{ Name = 'an error sent inside the stream'; Protocol = 'ollama'; Text = ('{"message":{"content":"a"}}' + "`n" + '{"error":"' + ('z' * 5000) + '"}' + "`n"); Like = "Erreur renvoyée par l'IA : zzz*"; Pieces = 'a' }
    ) {
        $read = Read-InChunks $Protocol $Text 100
        $read.Fault.Message | Should -BeLike $Like
        $read.Fault.Message.Length | Should -BeLessOrEqual 260
        $read.Text | Should -BeExactly $Pieces
    }

    It 'refuses a reply that goes past the read limit without any answer' {
        $state = New-AIStreamState 'openai' 1000 20000
        Add-AIStreamChars $state (': ' + ('k' * 2000) + "`n") | Out-Null
        $state.Fault.Message | Should -BeLike "La réponse de l'IA est trop longue*"
    }
}

Describe 'Streams that do not end well, split at every byte' {
    BeforeAll {
        $script:Line = { param($content) '{"model":"m","message":{"role":"assistant","content":"' + $content + '"},"done":false}' + "`n" }
        $script:Chunk = { param($content, $finish = 'null') 'data: {"choices":[{"index":0,"delta":{"content":"' + $content + '"},"finish_reason":' + $finish + '}]}' + "`n`n" }
        # Everything the parser makes of the bytes, fed in two parts cut at Split.
        function Read-Split([string]$Protocol, [byte[]]$Bytes, [int]$Split) {
            $state = New-AIStreamState $Protocol 4000000 20000
            $pieces = New-Object System.Collections.ArrayList
            foreach ($part in @(@(0, $Split), @($Split, ($Bytes.Length - $Split)))) {
                if ($part[1] -le 0 -or $state.Done) { continue }
                $buffer = New-Object byte[] $part[1]
                [Array]::Copy($Bytes, $part[0], $buffer, 0, $part[1])
                foreach ($p in (Add-AIStreamBytes $state $buffer $part[1])) { [void]$pieces.Add($p) }
            }
            foreach ($p in (Complete-AIStreamState $state)) { [void]$pieces.Add($p) }
            $fault = ''
            if ($state.Fault) { $fault = $state.Fault.Message }
            return ('text=' + ($pieces -join '') + ' | cut=' + $state.Cut + ' | fault=' + $fault)
        }
    }

    It '<Name>' -ForEach @(
        @{ Name = 'Ollama: text, then an error object'; Protocol = 'ollama'
            Build = { (& $script:Line 'Bon') + (& $script:Line 'jour à toi') + '{"error":"le modèle a planté"}' + "`n" + (& $script:Line 'jamais lu') }
            Expected = "text=Bonjour à toi | cut= | fault=Erreur renvoyée par l'IA : le modèle a planté" }
        @{ Name = 'Ollama: text, then the stream ends without done'; Protocol = 'ollama'
            Build = { (& $script:Line 'Bon') + (& $script:Line 'jour à toi') }
            Expected = 'text=Bonjour à toi | cut=early | fault=' }
        @{ Name = 'Ollama: done, stopped by the model''s length limit'; Protocol = 'ollama'
            Build = { (& $script:Line 'Bonjour') + '{"model":"m","message":{"role":"assistant","content":""},"done_reason":"length","done":true}' + "`n" }
            Expected = 'text=Bonjour | cut=length | fault=' }
        @{ Name = 'events: text, then an error event with two data lines'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + (& $script:Chunk 'jour à toi') + "event: error`ndata: surcharge`ndata: réessaie`n`n" + (& $script:Chunk 'jamais lu') }
            Expected = "text=Bonjour à toi | cut= | fault=Erreur renvoyée par l'IA : surcharge`nréessaie" }
        @{ Name = 'events: text, then an error event in JSON'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + "event: error`r`ndata: {`"type`":`"error`",`"error`":{`"type`":`"overloaded_error`",`"message`":`"Overloaded`"}}`r`n`r`n" }
            Expected = "text=Bon | cut= | fault=Erreur renvoyée par l'IA : Overloaded" }
        @{ Name = 'events: text, then an error object'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + 'data: {"error":{"message":"quota dépassé"}}' + "`n`n" }
            Expected = "text=Bon | cut= | fault=Erreur renvoyée par l'IA : quota dépassé" }
        @{ Name = 'events: one object over several data lines'; Protocol = 'openai'
            Build = { "data: {`"choices`":[{`"index`":0,`ndata: `"delta`":{`"content`":`"Bonjour à toi`"},`ndata: `"finish_reason`":`"stop`"}]}`n`ndata: [DONE]`n`n" }
            Expected = 'text=Bonjour à toi | cut= | fault=' }
        @{ Name = 'events: a finish_reason without [DONE] is whole'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + (& $script:Chunk 'jour' '"stop"') }
            Expected = 'text=Bonjour | cut= | fault=' }
        @{ Name = 'events: the stream ends without finish_reason or [DONE]'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + (& $script:Chunk 'jour') }
            Expected = 'text=Bonjour | cut=early | fault=' }
        @{ Name = 'events: stopped at the model''s length limit'; Protocol = 'openai'
            Build = { (& $script:Chunk 'Bon') + (& $script:Chunk 'jour' '"length"') + "data: [DONE]`n`n" }
            Expected = 'text=Bonjour | cut=length | fault=' }
    ) {
        $bytes = [Text.Encoding]::UTF8.GetBytes((& $Build))
        $whole = Read-Split $Protocol $bytes $bytes.Length
        $whole | Should -BeExactly $Expected
        for ($split = 0; $split -lt $bytes.Length; $split++) {
            Read-Split $Protocol $bytes $split | Should -BeExactly $Expected -Because "the bytes are cut after $split"
        }
    }
}

Describe 'Replies that are not whole, over the wire' {
    BeforeEach { Reset-Exchanges }

    It '<Name>' -ForEach @(
        @{ Name = 'Ollama text, then an error object cut between two writes: the text stays, marked cut, then the error'; Kind = 'ollama'; Type = 'application/x-ndjson'; End = 'end'
            Chunks = @(('{"message":{"content":"Voici le début"},"done":false}' + "`n" + '{"err'), ('or":"le modèle a planté"}' + "`n"))
            Shows = "Voici le début`n(Réponse coupée par une erreur.)"; Said = "IA connectée injoignable : Erreur renvoyée par l'IA : le modèle a planté"; History = '' }
        @{ Name = 'an API event stream, then an error event'; Kind = 'api'; Type = 'text/event-stream'; End = 'end'
            Chunks = @(('data: {"choices":[{"delta":{"content":"Voici le début"},"finish_reason":null}]}' + "`n`nevent: er"), "ror`ndata: surcharge`n`n")
            Shows = "Voici le début`n(Réponse coupée par une erreur.)"; Said = "IA connectée injoignable : Erreur renvoyée par l'IA : surcharge"; History = '' }
        @{ Name = 'an Ollama stream that ends without done: shown, kept and spoken as cut'; Kind = 'ollama'; Type = 'application/x-ndjson'; End = 'end'
            Chunks = @(('{"message":{"content":"Voici le début"},"done":false}' + "`n"), ('{"message":{"content":" et la suite"},"done":false}' + "`n"))
            Shows = "Voici le début et la suite`n(Réponse coupée : le serveur s'est arrêté avant la fin.)"; Said = ''
            History = "user:Raconte|assistant:Voici le début et la suite`n(Réponse coupée : le serveur s'est arrêté avant la fin.)" }
        @{ Name = 'a connection dropped in the middle of an answer'; Kind = 'api'; Type = 'text/event-stream'; End = 'destroy'
            Chunks = @(('data: {"choices":[{"delta":{"content":"Voici le début"},"finish_reason":null}]}' + "`n`n"), 'data: {"choi')
            Shows = "Voici le début`n(Réponse coupée par une erreur.)"; Said = "IA connectée injoignable : Le serveur a fermé la connexion avant la fin de la réponse.*"; History = '' }
        @{ Name = 'a connection dropped before any answer'; Kind = 'ollama'; Type = 'application/x-ndjson'; End = 'destroy'
            Chunks = @('{"message":{"con')
            Shows = $null; Said = "IA connectée injoignable : Le serveur a fermé la connexion avant la fin de la réponse.*"; History = '' }
        @{ Name = 'a web page instead of an answer'; Kind = 'api'; Type = 'text/html'; End = 'end'
            Chunks = @("<!DOCTYPE html>`n<html><head><title>Portail</title></head>", '<body>Connecte-toi</body></html>')
            Shows = $null; Said = "IA connectée injoignable : Le serveur a renvoyé une page web au lieu d'une réponse de l'IA. Vérifie l'URL de base."; History = '' }
        @{ Name = 'a gzip body'; Kind = 'ollama'; Type = 'application/json'; End = 'end'
            Chunks = @(, [byte[]](0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xAB, 0x56, 0x4A, 0x2D, 0x2A))
            Shows = $null; Said = "IA connectée injoignable : Le serveur a renvoyé des données compressées (gzip) au lieu d'une réponse de l'IA."; History = '' }
        @{ Name = 'a 502 error page'; Kind = 'api'; Type = 'text/html'; End = 'end'; Status = 502
            Chunks = @('<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1></center></body></html>')
            Shows = $null; Said = "IA connectée injoignable : Le serveur a répondu par une erreur (HTTP 502 : serveur indisponible ou surchargé). — page web « 502 Bad Gateway »"; History = '' }
    ) {
        $code = 200
        if ($Status) { $code = $Status }
        Set-AIPeerRaw $script:Peer $Chunks -Type $Type -End $End -Status $code
        $job = Submit-AIExchange 'Raconte' (Get-Cfg $Kind) 'say' ''
        Wait-AIExchanges

        $bubble = $script:Bubbles[0]
        if ($null -eq $Shows) { $bubble.Removed | Should -BeTrue } else { $bubble.Texts[-1] | Should -BeExactly $Shows }
        if ($Said) { @($script:Said).Count | Should -Be 1; $script:Said[0] | Should -BeLike $Said } else { $script:Said.Count | Should -Be 0 }
        ($script:ChatHistory | ForEach-Object { $_.role + ':' + $_.content }) -join '|' | Should -BeExactly $History
        if ($History) { $script:Spoken | Should -Be @($Shows) } else { $script:Spoken.Count | Should -Be 0 }
        # The client's and the parser's own words, English, reach the log only.
        ($script:Said -join "`n") | Should -Not -Match 'JSON|prematurely|Unexpected|response|refused'
    }

    It 'an answer whose finish_reason came is whole even if the server then keeps the connection open' {
        $script:AITimeouts.OpenAI = 20000
        Set-AIPeerRaw $script:Peer @('data: {"choices":[{"delta":{"content":"Fini."},"finish_reason":"stop"}]}' + "`n`n") -Type 'text/event-stream' -End 'hold'
        $clock = [Diagnostics.Stopwatch]::StartNew()
        Submit-AIExchange 'Salut' (New-ApiCfg) 'say' '' | Out-Null
        Wait-AIExchanges
        $clock.ElapsedMilliseconds | Should -BeLessThan 10000
        $script:Bubbles[0].Texts[-1] | Should -BeExactly 'Fini.'
        $script:Said.Count | Should -Be 0
    }

    It 'a refused connection is said in French, the client''s words logged without accents' {
        $cfg = New-AIConfigRecord -provider 'ollama' -baseUrl ('http://127.0.0.1:' + (Get-ClosedPort)) -model 'm'
        Submit-AIExchange 'Salut' $cfg 'say' '' | Out-Null
        Wait-AIExchanges
        $script:Said[0] | Should -BeExactly ("IA connectée injoignable : Impossible de joindre le serveur (connexion refusée).`n" +
            "Si c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve).")
        $logged = @($script:LogLines | Where-Object { $_ -like 'Requete IA en echec : *' })
        $logged.Count | Should -Be 1
        $logged[0] | Should -Not -Match '[^\x00-\x7F]'
    }
}

Describe 'Answers streamed into their bubble' {
    BeforeEach { Reset-Exchanges }

    It '<Kind> <Flow>: the bubble grows in order, final text and history exact' -ForEach @(
        @{ Kind = 'ollama'; Flow = 'streaming slowly'; Stream = $true; Grows = $true }
        @{ Kind = 'api'; Flow = 'streaming slowly'; Stream = $true; Grows = $true }
        @{ Kind = 'ollama'; Flow = 'not streaming'; Stream = $false; Grows = $false }
        @{ Kind = 'api'; Flow = 'not streaming'; Stream = $false; Grows = $false }
    ) {
        $pieces = @('Voici ', 'une ', 'réponse ', 'en « ', 'morceaux » 😀.')
        Reset-AIPeer $script:Peer @{ pieces = $pieces; delayMs = 150; stream = $Stream; reply = ($pieces -join '') }
        $job = Submit-AIExchange 'Raconte' (Get-Cfg $Kind) 'say' ''
        $bubble = $script:Bubbles[0]
        $bubble.Texts[0] | Should -BeExactly 'Norvane réfléchit…'
        Wait-AIExchanges

        $final = $pieces -join ''
        $texts = @($bubble.Texts | Select-Object -Skip 1)
        $texts[-1] | Should -BeExactly $final
        for ($i = 1; $i -lt $texts.Count; $i++) { $texts[$i].StartsWith($texts[$i - 1]) | Should -BeTrue -Because 'text only grows' }
        if ($Grows) { $texts.Count | Should -BeGreaterThan 2 } else { $texts.Count | Should -Be 1 }
        $bubble.Completed | Should -BeTrue
        $bubble.Removed | Should -BeFalse
        ($script:ChatHistory | ForEach-Object { $_.role + ':' + $_.content }) -join '|' | Should -BeExactly "user:Raconte|assistant:$final"
        $script:Spoken | Should -Be @($final)
        $script:Said.Count | Should -Be 0
        $chat = @(Get-AIPeerRequests $script:Peer)[-1]
        $chat.json.stream | Should -BeTrue
    }

    It 'a key the answer echoes <Form> never shows, not even in part while it streams' -ForEach @(
        'as typed', 'JSON-escaped, lower hex', 'JSON-escaped, upper hex', 'JSON-escaped dashes only', 'URL-encoded', 'mixed' | ForEach-Object { @{ Form = $_ } }
    ) {
        $secret = 'sk-secret-0123456789abcdef'
        $Echo = (Get-KeyEchoForms $secret)[$Form]
        # The echo comes in pieces cut inside it, so a look may fall between any two.
        $pieces = @('Ta clé : ') + @(for ($i = 0; $i -lt $Echo.Length; $i += 5) { $Echo.Substring($i, [Math]::Min(5, $Echo.Length - $i)) }) + @(' et voilà.')
        Reset-AIPeer $script:Peer @{ apiKey = $secret; pieces = $pieces; delayMs = 60 }
        $cfg = New-AIConfigRecord -provider 'openai' -baseUrl ($script:Base + '/v1') -apiKeyEncrypted (Protect-AIKey $secret)
        $job = Submit-AIExchange 'Répète ma clé' $cfg 'say' ''
        Wait-AIExchanges

        $texts = @($script:Bubbles[0].Texts | Select-Object -Skip 1)
        $texts.Count | Should -BeGreaterOrEqual 3
        $texts[-1] | Should -BeExactly 'Ta clé : *** et voilà.'
        for ($i = 1; $i -lt $texts.Count; $i++) { $texts[$i].StartsWith($texts[$i - 1]) | Should -BeTrue -Because 'text only grows' }
        foreach ($text in $texts) {
            $text | Should -Not -Match 'secret|0123|cdef|%..%|\\u00'
        }
        $script:ChatHistory[1].content | Should -BeExactly 'Ta clé : *** et voilà.'
        $script:Spoken | Should -Be @('Ta clé : *** et voilà.')
    }

    It 'a stand-in key of a few letters leaves the words of the answer alone' {
        Reset-AIPeer $script:Peer @{ apiKey = 'lm'; reply = 'Le film est calme.' }
        $cfg = New-AIConfigRecord -provider 'openai' -baseUrl ($script:Base + '/v1') -apiKeyEncrypted (Protect-AIKey 'lm')
        Submit-AIExchange 'Raconte' $cfg 'say' '' | Out-Null
        Wait-AIExchanges
        $script:Bubbles[0].Texts[-1] | Should -BeExactly 'Le film est calme.'
    }

    It '<Way> ends the request, keeps what arrived, and the peer sees its connection closed' -ForEach @(
        @{ Way = 'the stop button'; Escape = $false }
        # The window's own key path, down to the request's thread, with a draft in the composer.
        @{ Way = 'Escape'; Escape = $true }
    ) {
        $script:MainControls = @{ CmdBox = [pscustomobject]@{ Text = 'et les volcans' } }
        Reset-AIPeer $script:Peer @{ endless = $true; delayMs = 100 }
        $job = Submit-AIExchange 'Parle sans fin' (New-OllamaCfg) 'local' (New-CommandRequest 'parle sans fin' (Get-CommandLexicon))
        Wait-AIExchanges -Until { $job.Text.Length -gt 0 }
        if ($Escape) {
            $e = [pscustomobject]@{ Key = 'Escape'; Handled = $false; KeyboardDevice = [pscustomobject]@{ Modifiers = 'None' } }
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeTrue
        } else {
            Stop-AIExchange $job.Id
        }
        Wait-AIExchanges
        $script:MainControls.CmdBox.Text | Should -BeExactly 'et les volcans'

        $bubble = $script:Bubbles[0]
        $bubble.Texts[-1] | Should -Match '^(encore du texte )+$'
        $bubble.Texts[-1] | Should -BeExactly $job.Text.ToString().TrimStart()
        $bubble.Completed | Should -BeTrue
        (Wait-PeerClosed).closedEarly | Should -BeTrue
        # A stop is no failure: no error and no local answer.
        $script:Said.Count | Should -Be 0
        $script:ChatHistory[1].content | Should -BeExactly $bubble.Texts[-1].Trim()
    }

    It 'a question asked meanwhile waits its turn and is sent with the first exchange in its history' {
        Reset-AIPeer $script:Peer @{ pieces = @('un ', 'deux ', 'trois'); delayMs = 200 }
        $first = Submit-AIExchange 'Compte' (New-ApiCfg) 'say' ''
        $second = Submit-AIExchange 'Et après ?' (New-ApiCfg) 'say' ''
        $script:Bubbles.Count | Should -Be 2
        $script:Bubbles[1].Texts[0] | Should -BeExactly 'Norvane réfléchit…'
        Wait-AIExchanges

        $chats = @(Get-AIPeerRequests $script:Peer)
        $chats.Count | Should -Be 2
        $chats[0].complete | Should -BeTrue
        $messages = @($chats[1].json.messages)
        ($messages | ForEach-Object { $_.role + ':' + $_.content }) -join '|' |
            Should -BeExactly ('system:' + (Get-AISystemText) + '|user:Compte|assistant:un deux trois|user:Et après ?')
        $script:ChatHistory.Count | Should -Be 4
    }

    It 'a waiting question stopped before its turn is never sent' {
        Reset-AIPeer $script:Peer @{ pieces = @('un ', 'deux'); delayMs = 150 }
        $first = Submit-AIExchange 'Compte' (New-OllamaCfg) 'say' ''
        $second = Submit-AIExchange 'Encore' (New-OllamaCfg) 'say' ''
        Stop-AIExchange $second.Id
        $script:Bubbles[1].Texts[-1] | Should -BeExactly 'Réponse arrêtée.'
        $script:Bubbles[1].Completed | Should -BeTrue
        Wait-AIExchanges
        @(Get-AIPeerRequests $script:Peer | Where-Object { $_.method -eq 'POST' }).Count | Should -Be 1
        $script:ChatHistory.Count | Should -Be 2
    }

    It 'a stalled peer (headers, then nothing) ends with the timeout text, with the window and without it' {
        Reset-AIPeer $script:Peer @{ stall = $true }
        $script:AITimeouts.Ollama = 1500
        $job = Submit-AIExchange 'Tu es là ?' (New-OllamaCfg) 'say' ''
        Wait-AIExchanges
        $script:Said | Should -Be @("IA connectée injoignable : L'opération a expiré.")
        $script:Bubbles[0].Removed | Should -BeTrue
        $script:ChatHistory.Count | Should -Be 0

        $script:MainWindowLive = $false
        $job = Submit-AIExchange 'Tu es là ?' (New-OllamaCfg) 'say' ''
        $script:AIExchangeActive | Should -BeNullOrEmpty
        $script:Said | Should -Be @("IA connectée injoignable : L'opération a expiré.", "IA connectée injoignable : L'opération a expiré.")
        $script:Bubbles[1].Removed | Should -BeTrue
    }

    It 'a failed question removes its bubble, says the same error as before and answers locally' {
        $cfg = New-AIConfigRecord -provider 'ollama' -baseUrl ('http://127.0.0.1:' + (Get-ClosedPort)) -model 'm'
        $job = Submit-AIExchange 'pourquoi le ciel est bleu' $cfg 'local' (New-CommandRequest 'pourquoi le ciel est bleu' (Get-CommandLexicon))
        Wait-AIExchanges
        $script:Bubbles[0].Removed | Should -BeTrue
        $script:Said.Count | Should -Be 2
        $script:Said[0] | Should -BeLike "IA connectée injoignable : *`nSi c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve).`nJe te réponds en IA locale en attendant."
        $script:Said[1] | Should -BeLike 'Bonne question !*'
        $script:LastQuestion | Should -BeExactly 'pourquoi le ciel est bleu'
    }
}

Describe 'Bounded replies' {
    BeforeEach { Reset-Exchanges }

    It '<Name>: the reply is cut, the connection closed, memory stays bounded' -ForEach @(
        @{ Name = 'an endless stream'; State = @{ endless = $true; delayMs = 0 }; Kind = 'ollama' }
        @{ Name = 'a 30 MB stream'; State = @{ huge = 30000000 }; Kind = 'api' }
    ) {
        Reset-AIPeer $script:Peer $State
        [GC]::Collect()
        $before = [GC]::GetTotalMemory($true)
        $job = Submit-AIExchange 'Vas-y' (Get-Cfg $Kind) 'say' ''
        Wait-AIExchanges -TimeoutMs 60000
        $grown = [GC]::GetTotalMemory($true) - $before

        $text = $script:Bubbles[0].Texts[-1]
        $text | Should -BeLike ('*' + $script:AICutNote)
        $text.Length | Should -BeLessOrEqual (20000 + $script:AICutNote.Length)
        $text.Length | Should -BeGreaterThan 19000
        (Wait-PeerClosed).closedEarly | Should -BeTrue
        $grown | Should -BeLessThan 50MB
        # One history entry is cut again, so the next request stays small.
        $script:ChatHistory[1].content.Length | Should -Be 4001
        Reset-AIPeer $script:Peer
        Submit-AIExchange 'Et ensuite ?' (Get-Cfg $Kind) 'say' '' | Out-Null
        Wait-AIExchanges
        ([string](Get-AIPeerRequests $script:Peer)[-1].body).Length | Should -BeLessThan 6000
    }

    It 'a 30 MB reply in one block is refused without reading it all' {
        Reset-AIPeer $script:Peer @{ huge = 30000000; stream = $false }
        [GC]::Collect()
        $before = [GC]::GetTotalMemory($true)
        $job = Submit-AIExchange 'Vas-y' (New-OllamaCfg) 'say' ''
        Wait-AIExchanges -TimeoutMs 60000
        $grown = [GC]::GetTotalMemory($true) - $before
        $script:Said | Should -Be @("IA connectée injoignable : La réponse de l'IA est trop longue : plus de 4000000 caractères lus sans texte utilisable.")
        $grown | Should -BeLessThan 50MB
    }

    It 'a pasted question of a million characters is cut in the history' {
        Add-ChatHistory 'user' ('q' * 1000000)
        $script:ChatHistory[0].content | Should -BeExactly (('q' * 4000) + '…')
    }
}

Describe 'Background runspaces' {
    BeforeEach { Reset-Exchanges }

    It 'one opened ahead is the one the first question uses, and it is used again after' {
        $functions = Get-BackgroundFunctions @('Invoke-AIStreamRequest')
        $functions | Should -Contain 'Open-AIHttpResponse'
        $functions | Should -Contain 'Add-AIStreamChars'
        $functions | Should -Not -Contain 'Get-AIConfig'
        $key = Get-BackgroundKey $functions 'MTA'
        $script:BackgroundIdle.Remove($key)
        Open-BackgroundAhead $functions
        $ahead = $script:BackgroundIdle[$key][0]

        Reset-AIPeer $script:Peer
        $job = Submit-AIExchange 'Salut' (New-OllamaCfg) 'say' ''
        [object]::ReferenceEquals($job.Work.Runspace, $ahead) | Should -BeTrue
        Wait-AIExchanges
        $script:Bubbles[0].Texts[-1] | Should -BeExactly 'Bonjour ! Je suis là.'
        $job = Submit-AIExchange 'Encore' (New-OllamaCfg) 'say' ''
        [object]::ReferenceEquals($job.Work.Runspace, $ahead) | Should -BeTrue
        Wait-AIExchanges
    }
}

Describe 'The first word of a reply' {
    BeforeEach { Reset-Exchanges }

    It 'the timer looks at a frame''s pace until the first word, then at the usual one, and again for the next question' {
        # A stand-in for the window's timer: only its period is read and set.
        $script:AIExchangeTimer = [pscustomobject]@{ Interval = [TimeSpan]::FromMilliseconds(1000); IsEnabled = $true }
        Reset-AIPeer $script:Peer @{ pieces = @('Bon', 'jour', ' !'); delayMs = 150 }
        $first = Submit-AIExchange 'Salut' (New-OllamaCfg) 'say' ''
        $second = Submit-AIExchange 'Encore' (New-OllamaCfg) 'say' ''
        # A look before the first piece has come.
        $null = Step-AIExchanges
        $script:AIExchangeTimer.Interval.TotalMilliseconds | Should -Be $script:AIExchangeFirstPollMs
        Wait-AIExchanges -Until { $first.Shown -gt 0 }
        $script:AIExchangeTimer.Interval.TotalMilliseconds | Should -Be $script:AIExchangePollMs
        Wait-AIExchanges -Until { [object]::ReferenceEquals($script:AIExchangeActive, $second) }
        $script:AIExchangeTimer.Interval.TotalMilliseconds | Should -Be $script:AIExchangeFirstPollMs
        Wait-AIExchanges
        $script:AIExchangeFirstPollMs | Should -BeLessThan $script:AIExchangePollMs
        $script:Bubbles[1].Texts[-1] | Should -BeExactly 'Bonjour !'
        $script:AIExchangeTimer = $null
    }

    It 'the first question of the session readies the Markdown parser while its request is on its way, with the window only' -ForEach @(
        @{ Live = $true; Loaded = $true }
        @{ Live = $false; Loaded = $null }
    ) {
        $script:MarkdownLibraryDir = Join-Path (Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))) 'launcher/assets'
        $script:MarkdownLoaded = $null
        $script:MainWindowLive = $Live
        Reset-AIPeer $script:Peer @{ pieces = @('Bon', 'jour'); delayMs = 300 }
        $job = Submit-AIExchange 'Salut' (New-OllamaCfg) 'say' ''
        # With the window, nothing of the answer has been looked at yet.
        if ($Live) { $job.Shown | Should -Be 0 }
        $script:MarkdownLoaded | Should -Be $Loaded
        if ($Live) { Wait-AIExchanges }
        $script:Bubbles[0].Texts[-1] | Should -BeExactly 'Bonjour'
    }

    It 'the request leaves before its bubble is built; a bubble that cannot be built stops it' {
        $record = ${function:New-ReplyBubble}
        function New-ReplyBubble {
            param([string]$Text, [int]$Id)
            $script:SentBeforeBubble = $false
            for ($i = 0; $i -lt 40 -and -not $script:SentBeforeBubble; $i++) {
                $script:SentBeforeBubble = @(Get-AIPeerRequests $script:Peer | Where-Object { $_.method -eq 'POST' }).Count -gt 0
                if (-not $script:SentBeforeBubble) { Start-Sleep -Milliseconds 50 }
            }
            if ($script:BubbleFails) { throw 'pas de bulle' }
            & $record $Text $Id
        }
        $script:BubbleFails = $false
        Reset-AIPeer $script:Peer @{ pieces = @('Bon', 'jour'); delayMs = 100 }
        $null = Submit-AIExchange 'Salut' (New-OllamaCfg) 'say' ''
        $script:SentBeforeBubble | Should -BeTrue
        Wait-AIExchanges
        $script:Bubbles[0].Texts[-1] | Should -BeExactly 'Bonjour'

        $script:BubbleFails = $true
        Reset-AIPeer $script:Peer @{ pieces = @('Bon', 'jour'); delayMs = 2000 }
        { Submit-AIExchange 'Encore' (New-OllamaCfg) 'say' '' } | Should -Throw 'pas de bulle'
        $script:AIExchangeActive | Should -BeNullOrEmpty
        (Wait-PeerClosed).closedEarly | Should -BeTrue
    }

    It 'a key''s mask is made once for the questions sent with it, and anew for another key' {
        $make = ${function:New-AIKeyMask}
        $script:MasksMade = 0
        function New-AIKeyMask { param([string]$Secret) $script:MasksMade++; & $make $Secret }
        foreach ($secret in 'sk-first-0123456789', 'sk-first-0123456789', 'sk-other-9876543210') {
            Reset-AIPeer $script:Peer @{ apiKey = $secret; reply = "Ta clé : $secret." }
            $cfg = New-AIConfigRecord -provider 'openai' -baseUrl ($script:Base + '/v1') -apiKeyEncrypted (Protect-AIKey $secret)
            $null = Submit-AIExchange 'Répète ma clé' $cfg 'say' ''
            Wait-AIExchanges
            $script:Bubbles[-1].Texts[-1] | Should -BeExactly 'Ta clé : ***.'
        }
        $script:MasksMade | Should -Be 2
    }

    It 'a question''s thread gets the functions its request calls, and no cmdlet taken for one' {
        Open-BackgroundAhead (Get-BackgroundFunctions @('Invoke-AIStreamRequest'))
        $functions = Get-BackgroundFunctions @('Invoke-AIStreamRequest')
        $functions | Should -Contain 'Open-AIHttpResponse'
        $functions | Should -Not -Contain 'ConvertTo-Json'
        Get-FunctionInfo 'New-Object' | Should -BeNullOrEmpty
        (Get-FunctionInfo 'Invoke-AIStreamRequest').Name | Should -Be 'Invoke-AIStreamRequest'
    }
}
