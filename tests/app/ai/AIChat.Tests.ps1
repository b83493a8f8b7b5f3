BeforeAll {
    . "$PSScriptRoot/../peers/ai-common.ps1"
    $script:Peer = Start-AIPeer
    $script:Base = $script:Peer.BaseUrl
    $script:Key = 'sk-test-key'
    $script:ExpectedSystem = "Tu es Norvane, l'assistant personnel de l'utilisateur sur son PC Windows. " +
        "Réponds en français, de façon claire, courte et utile. " +
        "Tu réponds aux questions et tu discutes. Les actions sur le PC (ranger, ouvrir, éteindre...) " +
        "sont exécutées par l'app quand l'utilisateur tape la commande exacte, par exemple " +
        "« range mes téléchargements », « ouvre youtube », « éteins le pc » : si on te demande une action, " +
        "indique cette commande exacte au lieu de prétendre l'avoir faite. " +
        "Ne prétends jamais avoir accès à ce que tu n'as pas (écran, fichiers, internet en direct)."
    $script:KeyHint = "Vérifie ta clé API dans Réglages IA (et que ton compte fournisseur a du crédit)."
    $script:OllamaHint = "Si c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve)."

    function New-OllamaCfg([string]$base = $script:Base, [string]$model = '') {
        New-AIConfigRecord -provider 'ollama' -baseUrl $base -model $model
    }
    function New-ApiCfg([string]$base = ($script:Base + '/v1'), [string]$key = $script:Key, [string]$model = '') {
        New-AIConfigRecord -provider 'openai' -baseUrl $base -model $model -apiKeyEncrypted (Protect-AIKey $key)
    }
    # One question asked without the main window, so answered before Submit-AIExchange
    # returns: the text its bubble ends with.
    function Get-AIAnswer($text, $cfg) {
        $job = Submit-AIExchange $text $cfg 'say'
        if ($null -ne $job.Failure) { throw ('the question failed: ' + $job.Failure) }
        return $script:Bubbles[-1].Texts[-1]
    }
    # A question that fails: its failure record and the explanation the chat says.
    function Get-AIFailure($text, $cfg) {
        $job = Submit-AIExchange $text $cfg 'say'
        if ($null -eq $job.Failure) { throw 'the question did not fail' }
        $explained = Get-AIErrorText $job.Failure
        $script:Said[-1] | Should -BeExactly ('IA connectée injoignable : ' + $explained)
        return [pscustomobject]@{ Record = $job.Failure; Text = $explained }
    }
    function New-History([int]$count) {
        $list = New-Object System.Collections.Generic.List[object]
        for ($i = 0; $i -lt $count; $i++) {
            $role = 'user'
            if ($i % 2) { $role = 'assistant' }
            $list.Add([pscustomobject]@{ role = $role; content = "message $i" })
        }
        return , $list
    }
}

AfterAll {
    Stop-AIPeer $script:Peer
    Remove-AITestData
}

Describe 'Ollama backend' {
    BeforeEach { Use-FreshDataDir; Reset-AIPeer $script:Peer }

    It 'picks the first listed model and sends the Tester question with only the system text, streamed' {
        $script:ChatHistory = New-History 4
        $test = Start-AITest (New-OllamaCfg ($script:Base + '//'))
        Wait-AITest $test | Should -BeExactly "Ça marche ! Réponse de l'IA : « Bonjour ! Je suis là. »`nClique Enregistrer pour l'activer."

        $requests = Get-AIPeerRequests $script:Peer
        $requests.Count | Should -Be 2
        "$($requests[0].method) $($requests[0].path)" | Should -Be 'GET /api/tags'
        "$($requests[1].method) $($requests[1].path)" | Should -Be 'POST /api/chat'
        $requests[1].headers.'content-type' | Should -Be 'application/json; charset=utf-8'
        $body = $requests[1].json
        $body.model | Should -BeExactly 'llama3.1:latest'
        $body.stream | Should -BeExactly $true
        @($body.messages).Count | Should -Be 2
        $body.messages[0].role | Should -Be 'system'
        $body.messages[0].content | Should -BeExactly $script:ExpectedSystem
        $body.messages[1].role | Should -Be 'user'
        $body.messages[1].content | Should -BeExactly 'Dis bonjour en une seule phrase courte.'
        # The history belongs to the caller.
        $script:ChatHistory.Count | Should -Be 4
    }

    It 'uses a configured model as given, trimmed, without asking for the list' {
        Get-AIAnswer 'Salut' (New-OllamaCfg $script:Base '  mistral:7b ') | Should -Not -BeNullOrEmpty
        $requests = Get-AIPeerRequests $script:Peer
        $requests.Count | Should -Be 1
        $requests[0].json.model | Should -BeExactly 'mistral:7b'
    }

    It 'says no model is installed when the list is empty' {
        Reset-AIPeer $script:Peer @{ models = @() }
        $failure = Get-AIFailure 'Salut' (New-OllamaCfg)
        $failure.Text | Should -BeExactly "Ollama tourne mais aucun modèle n'est installé. Installe-en un, par exemple : ollama pull llama3.1"
        @(Get-AIPeerRequests $script:Peer).Count | Should -Be 1
    }

    It 'explains an unknown model with the status code and the server text' {
        $failure = Get-AIFailure 'Salut' (New-OllamaCfg $script:Base 'x')
        $failure.Text | Should -Match '404'
        $failure.Text | Should -Match ([regex]::Escape('not found, try pulling it first'))
    }

    It 'gives the Ollama hint when nothing listens at the address' {
        $failure = Get-AIFailure 'Salut' (New-OllamaCfg ('http://127.0.0.1:' + (Get-ClosedPort)))
        $failure.Text | Should -BeLike "*`n$($script:OllamaHint)"
        $failure.Text | Should -Not -Match ([regex]::Escape($script:KeyHint))
    }

    It 'gives the key hint for a 401 or 403 status, not for digits inside an address: <Message>' -TestCases @(
        @{ Message = 'Response status code does not indicate success: 401 (Unauthorized).'; Key = $true }
        @{ Message = 'Le serveur distant a retourné une erreur : (403) Interdit.'; Key = $true }
        @{ Message = 'Connection refused (127.0.0.1:40107)'; Key = $false }
        @{ Message = 'Connection refused (127.0.0.1:14030)'; Key = $false }
    ) {
        $text = Get-AIErrorText (New-AIErrorRecord $Message '')
        ($text -like "*$($script:KeyHint)*") | Should -Be $Key
    }

    It 'sends a stale API address to the local server on port 11434' {
        $local = Start-AIPeer -Port 11434 -HostName '::'
        if ($local.Error) { $local = Start-AIPeer -Port 11434 -HostName '127.0.0.1' }
        if ($local.Error) {
            Set-ItResult -Skipped -Because 'port 11434 is taken on this machine'
            return
        }
        try {
            Get-AIAnswer 'Salut' (New-OllamaCfg 'https://api.openai.com/v1') | Should -BeExactly 'Bonjour ! Je suis là.'
            (Get-AIPeerRequests $local).path -join ',' | Should -Be '/api/tags,/api/chat'
        } finally {
            Stop-AIPeer $local
        }
    }
}

Describe 'OpenAI-compatible backend' {
    BeforeEach { Use-FreshDataDir; Reset-AIPeer $script:Peer }

    It 'sends the key as a bearer header, temperature 0.7, a stream request and the last eight history entries, oldest first' {
        $script:ChatHistory = New-History 12
        $sent = @($script:ChatHistory | ForEach-Object { $_.role + ':' + $_.content })
        Get-AIAnswer 'Et maintenant ?' (New-ApiCfg) | Should -BeExactly 'Bonjour ! Je suis là.'

        $requests = Get-AIPeerRequests $script:Peer
        $requests.Count | Should -Be 1
        $requests[0].path | Should -Be '/v1/chat/completions'
        $requests[0].headers.authorization | Should -BeExactly 'Bearer sk-test-key'
        $requests[0].headers.'content-type' | Should -Be 'application/json; charset=utf-8'
        $body = $requests[0].json
        @($body.PSObject.Properties.Name) -join ',' | Should -Be 'model,messages,temperature,stream'
        $body.stream | Should -BeExactly $true
        $body.model | Should -BeExactly 'gpt-4o-mini'
        $body.temperature | Should -Be 0.7
        $messages = @($body.messages)
        $messages.Count | Should -Be 10
        $messages[0].content | Should -BeExactly $script:ExpectedSystem
        ($messages[1..8] | ForEach-Object { $_.role + ':' + $_.content }) -join '|' |
            Should -BeExactly ($sent[4..11] -join '|')
        $messages[9].role + ':' + $messages[9].content | Should -BeExactly 'user:Et maintenant ?'
        # The exchange joins the history once answered.
        ($script:ChatHistory | Select-Object -Skip 12 | ForEach-Object { $_.role + ':' + $_.content }) -join '|' |
            Should -BeExactly 'user:Et maintenant ?|assistant:Bonjour ! Je suis là.'
    }

    It 'sends the whole history when it holds fewer than eight entries' {
        $script:ChatHistory = New-History 3
        Get-AIAnswer 'Et alors ?' (New-ApiCfg) | Out-Null
        @((Get-AIPeerRequests $script:Peer)[0].json.messages).Count | Should -Be 5
    }

    It 'posts base <Base> to <Path>' -TestCases @(
        @{ Base = '/v1'; Path = '/v1/chat/completions' }
        @{ Base = '/v1///'; Path = '/v1/chat/completions' }
        @{ Base = '/proxy/chat/completions'; Path = '/proxy/chat/completions' }
        @{ Base = '/x/Chat/Completions/'; Path = '/x/Chat/Completions' }
    ) {
        param($Base, $Path)
        Get-AIAnswer 'Salut' (New-ApiCfg ('  ' + $script:Base + $Base + ' ')) | Out-Null
        (Get-AIPeerRequests $script:Peer)[0].path | Should -BeExactly $Path
    }

    It 'reads an accented answer as UTF-8 even without a charset' {
        Reset-AIPeer $script:Peer @{ reply = "  Ça va très bien, merci ! « oui » 😀`n" }
        Get-AIAnswer 'Ça va ?' (New-ApiCfg) | Should -BeExactly 'Ça va très bien, merci ! « oui » 😀'
        (Get-AIPeerRequests $script:Peer)[0].json.messages[1].content | Should -BeExactly 'Ça va ?'
    }

    It 'cuts a long 401 body at 220 characters and adds the key hint' {
        $bodyText = 'Unauthorized: ' + ('x' * 486)
        Set-AIPeerRoute $script:Peer -Method POST -Path '/v1/chat/completions' -Status 401 -Body $bodyText -ContentType 'text/plain'
        $failure = Get-AIFailure 'Salut' (New-ApiCfg)
        $clientMessage = $failure.Record.Exception.Message
        $clientMessage | Should -Match '401'
        $failure.Text | Should -BeExactly ($clientMessage + ' — ' + $bodyText.Substring(0, 220) + '…' + "`n" + $script:KeyHint)
    }

    It 'explains a refused key the way the real API words it' {
        $failure = Get-AIFailure 'Salut' (New-ApiCfg -key 'sk-wrong-key')
        $failure.Text | Should -Match '401'
        $failure.Text | Should -Match 'Incorrect API key provided'
        $failure.Text | Should -BeLike "*`n$($script:KeyHint)"
    }

    It 'never shows the key when the server echoes it back <Form>, in its error body or its URL' -ForEach @(
        'as typed', 'JSON-escaped, lower hex', 'JSON-escaped, upper hex', 'JSON-escaped dashes only', 'URL-encoded', 'mixed' | ForEach-Object { @{ Form = $_ } }
    ) {
        $secret = 'sk-secret-0123456789abcdef'
        $Echo = (Get-KeyEchoForms $secret)[$Form]
        Reset-AIPeer $script:Peer @{ apiKey = 'another' }
        Set-AIPeerRoute $script:Peer -Method POST -Path '/v1/chat/completions' -Status 401 -ContentType 'text/plain' `
            -Body ('{"error":{"message":"Incorrect API key provided: ' + $Echo + '","code":"invalid_api_key"}} see /keys?k=' + $Echo)
        $failure = Get-AIFailure 'Salut' (New-ApiCfg -key $secret)
        (Get-AIPeerRequests $script:Peer)[0].headers.authorization | Should -BeExactly "Bearer $secret"
        $failure.Text | Should -Match 'Incorrect API key provided'
        foreach ($seen in @($failure.Text, $failure.Record.Exception.Message, ($script:Said -join "`n"), ($script:LogLines -join "`n"))) {
            (ConvertFrom-EchoForms $seen).Contains($secret) | Should -BeFalse
            $seen.Contains($secret.Substring(10)) | Should -BeFalse
        }
    }

    It 'never sends a key over plain HTTP to another machine, even from a configuration saved before' {
        # The peer answers on every interface; the machine's own name is not "this PC" for
        # the check, while the request would still reach the peer.
        $wide = Start-AIPeer -HostName '0.0.0.0'
        try {
            $name = [Net.Dns]::GetHostName()
            Reset-AIPeer $wide
            [IO.Directory]::CreateDirectory($script:DataFolder) | Out-Null
            Save-AIConfig (New-ApiCfg ("http://${name}:" + $wide.Port + '/v1'))
            $script:AIConfigCache = $null
            $failure = Get-AIFailure 'Salut' $null
            $failure.Text | Should -BeExactly $script:AIPlainKeyText
            Wait-AITest (Start-AITest (New-ApiCfg ("http://${name}:" + $wide.Port + '/v1'))) |
                Should -BeExactly ('Test échoué : ' + $script:AIPlainKeyText)
            @(Get-AIPeerRequests $wide).Count | Should -Be 0
            # Without a key the same address is fine.
            Get-AIAnswer 'Salut' (New-OllamaCfg ("http://${name}:" + $wide.Port) 'llama3.1:latest') | Should -BeExactly 'Bonjour ! Je suis là.'
        } finally {
            Stop-AIPeer $wide
        }
    }

    It 'does not follow a redirect with the key' {
        Set-AIPeerRoute $script:Peer -Method POST -Path '/v1/chat/completions' -Status 307 -Body '' `
            -Location ($script:Base + '/elsewhere/chat/completions')
        $failure = Get-AIFailure 'Salut' (New-ApiCfg)
        $failure.Text | Should -Match '307'
        (Get-AIPeerRequests $script:Peer).path -join ',' | Should -Be '/v1/chat/completions'
    }

    It 'uses the saved configuration when none is given' {
        Save-AIConfig (New-ApiCfg -model ' gpt-test ')
        Get-AIAnswer 'Salut' $null | Should -BeExactly 'Bonjour ! Je suis là.'
        (Get-AIPeerRequests $script:Peer)[0].json.model | Should -BeExactly 'gpt-test'
    }
}

Describe 'Answers kept as the server wrote them' {
    BeforeEach { Use-FreshDataDir }

    It 'an answer that looks like a date stays text, <Kind> streamed: <Stream>' -ForEach @(
        @{ Kind = 'ollama'; Stream = $true }, @{ Kind = 'ollama'; Stream = $false }
        @{ Kind = 'api'; Stream = $true }, @{ Kind = 'api'; Stream = $false }
    ) {
        Reset-AIPeer $script:Peer @{ reply = '2025-06-04T10:00:00'; stream = $Stream }
        $cfg = New-OllamaCfg -model 'llama3.1:latest'
        if ($Kind -eq 'api') { $cfg = New-ApiCfg }
        Get-AIAnswer 'Quelle date ?' $cfg | Should -BeExactly '2025-06-04T10:00:00'
    }
}

Describe 'Failures that need no server' {
    BeforeEach { Use-FreshDataDir; Reset-AIPeer $script:Peer }

    It '<Name>' -TestCases @(
        @{ Name = 'local mode'; Provider = 'local'; Key = 'sk-x'; Message = "Aucune IA connectée n'est activée (mode IA locale)." }
        @{ Name = 'unknown provider'; Provider = 'mistral'; Key = 'sk-x'; Message = "Aucune IA connectée n'est activée (mode IA locale)." }
        @{ Name = 'API without key'; Provider = 'openai'; Key = ''; Message = 'Aucune clé API enregistrée. Ouvre Réglages IA et colle ta clé.' }
        @{ Name = 'API with a key from elsewhere'; Provider = 'openai'; Key = 'garbage'; Message = 'Aucune clé API enregistrée. Ouvre Réglages IA et colle ta clé.' }
    ) {
        param($Provider, $Key, $Message)
        $encrypted = Protect-AIKey $Key
        if ($Key -eq 'garbage') { $encrypted = 'zz' }
        $cfg = New-AIConfigRecord -provider $Provider -baseUrl ($script:Base + '/v1') -apiKeyEncrypted $encrypted
        # "connectée" also brings the connection hint; only the message itself matters here.
        (Get-AIFailure 'Salut' $cfg).Text | Should -BeLikeExactly ($Message + '*')
        @(Get-AIPeerRequests $script:Peer).Count | Should -Be 0
    }
}

Describe 'Empty or missing answers' {
    BeforeEach { Use-FreshDataDir; Reset-AIPeer $script:Peer }

    It '<Name> gives the empty-answer message' -TestCases @(
        @{ Name = 'Ollama blanks'; Kind = 'ollama'; Route = $null }
        @{ Name = 'API blanks'; Kind = 'api'; Route = $null }
        @{ Name = 'API reply without choices'; Kind = 'api'; Route = '{"id":"chatcmpl-2","object":"chat.completion"}' }
        @{ Name = 'Ollama reply without message'; Kind = 'ollama'; Route = '{"model":"llama3.1:latest","done":true}' }
    ) {
        param($Kind, $Route)
        Reset-AIPeer $script:Peer @{ reply = "  `n`t " }
        if ($Route) {
            $path = '/api/chat'
            if ($Kind -eq 'api') { $path = '/v1/chat/completions' }
            Set-AIPeerRoute $script:Peer -Method POST -Path $path -Status 200 -Body $Route
        }
        $cfg = New-OllamaCfg -model 'llama3.1:latest'
        if ($Kind -eq 'api') { $cfg = New-ApiCfg }
        (Get-AIFailure 'Salut' $cfg).Text | Should -BeExactly "L'IA a répondu vide. Réessaie."
    }
}

Describe 'Tester in the AI settings window' {
    BeforeEach { Use-FreshDataDir; Reset-AIPeer $script:Peer }

    It 'shows the answer of a test request and saves nothing' {
        $saved = Get-AIConfig
        $script:ChatHistory = New-History 6
        $text = Wait-AITest (Start-AITest (New-ApiCfg))
        $text | Should -BeExactly ("Ça marche ! Réponse de l'IA : « Bonjour ! Je suis là. »`nClique Enregistrer pour l'activer.")
        $request = (Get-AIPeerRequests $script:Peer)[0]
        $request.json.messages[1].content | Should -BeExactly 'Dis bonjour en une seule phrase courte.'
        @($request.json.messages).Count | Should -Be 2
        [object]::ReferenceEquals((Get-AIConfig), $saved) | Should -BeTrue
        Test-Path (Join-Path $script:DataFolder 'ia-config.json') | Should -BeFalse
    }

    It 'prefixes a failed test with its explanation' {
        $text = Wait-AITest (Start-AITest (New-OllamaCfg ('http://127.0.0.1:' + (Get-ClosedPort))))
        $text | Should -BeLike "Test échoué : *`n$($script:OllamaHint)"
    }
}
