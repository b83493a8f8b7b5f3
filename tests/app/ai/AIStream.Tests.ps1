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
            [pscustomobject]@{ Text = ($pieces -join ''); Count = $pieces.Count; Cut = $state.Cut }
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
            $read.Cut | Should -BeFalse
        }
    }

    It 'cuts the answer at the reply limit and stops reading' {
        $read = Read-InChunks 'ollama' $script:Ndjson 7 -ReplyLimit 5
        $read.Text | Should -BeExactly 'Bonjo'
        $read.Cut | Should -BeTrue
    }

    It 'fails with <Name>, the message cut like an error body' -ForEach @(
        @{ Name = 'a malformed line in a stream'; Protocol = 'ollama'; Text = ('{"message":{"content":"a"}}' + "`n" + '{"message": ' + ('y' * 5000) + "`n"); Like = "Réponse illisible de l'IA : *" }
        @{ Name = 'a malformed event'; Protocol = 'openai'; Text = ('data: {' + ('y' * 5000) + "`n`n"); Like = "Réponse illisible de l'IA : *" }
        @{ Name = 'a malformed whole reply'; Protocol = 'openai'; Text = ('<html>' + ('y' * 5000)); Like = "Réponse illisible de l'IA : *" }
        @{ Name = 'an error sent inside the stream'; Protocol = 'ollama'; Text = ('{"error":"' + ('z' * 5000) + '"}' + "`n"); Like = "Erreur renvoyée par l'IA : zzz*" }
    ) {
        $message = $null
        try { Read-InChunks $Protocol $Text 100 | Out-Null } catch { $message = $_.Exception.Message }
        $message | Should -BeLike $Like
        $message.Length | Should -BeLessOrEqual 260
    }

    It 'refuses a reply that goes past the read limit without any answer' {
        $state = New-AIStreamState 'openai' 1000 20000
        { Add-AIStreamChars $state (': ' + ('k' * 2000) + "`n") } | Should -Throw "La réponse de l'IA est trop longue*"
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

    It 'the stop button ends the request, keeps what arrived, and the peer sees its connection closed' {
        Reset-AIPeer $script:Peer @{ endless = $true; delayMs = 100 }
        $job = Submit-AIExchange 'Parle sans fin' (New-OllamaCfg) 'local' (New-CommandRequest 'parle sans fin' (Get-CommandLexicon))
        Wait-AIExchanges -Until { $job.Text.Length -gt 0 }
        Stop-AIExchange $job.Id
        Wait-AIExchanges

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
