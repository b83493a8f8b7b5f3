BeforeAll {
    . "$PSScriptRoot/../peers/ai-common.ps1"
    $script:OllamaUrl = 'http://localhost:11434'
    $script:ApiUrl = 'https://api.openai.com/v1'
    # The main window's badge, as its control map holds it; set again after each reset.
    function Use-FreshBadge {
        Use-FreshDataDir
        $script:MainControls = @{ ReadyText = [pscustomobject]@{ Text = 'IA locale' }; ReadyDot = [pscustomobject]@{ Fill = $null } }
    }
}

AfterAll { Remove-AITestData }

Describe 'AI settings markup' {
    It 'parses with the style set in place and names every element the handlers use' {
        $saved = $script:XamlStyles
        try {
            if (-not $script:XamlStyles) { $script:XamlStyles = '<Window.Resources><Style x:Key="ChipBtn" TargetType="Button"/></Window.Resources>' }
            $markup = Merge-XamlStyles (Get-AISettingsMarkup)
        } finally { $script:XamlStyles = $saved }
        $markup | Should -Not -Match '__STYLES__'
        $xml = [xml]$markup
        $ns = New-Object System.Xml.XmlNamespaceManager($xml.NameTable)
        $ns.AddNamespace('w', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $ns.AddNamespace('x', 'http://schemas.microsoft.com/winfx/2006/xaml')
        # The style set comes first, before the content.
        $xml.DocumentElement.FirstChild.LocalName | Should -Be 'Window.Resources'
        $xml.DocumentElement.Title | Should -BeExactly 'Norvane - Réglages IA'

        $named = @{}
        foreach ($node in $xml.SelectNodes('//*[@x:Name]', $ns)) { $named[$node.GetAttribute('Name', 'http://schemas.microsoft.com/winfx/2006/xaml')] = $node }
        $expected = @{ AIStack = 'StackPanel'; AIProviderBox = 'ComboBox'; AIHintText = 'TextBlock'; AIBaseBox = 'TextBox'
            AIModelBox = 'TextBox'; AIKeyBox = 'PasswordBox'; AIStatusText = 'TextBlock'; AITestBtn = 'Button'
            AIClearKeyBtn = 'Button'; AICancelBtn = 'Button'; AISaveBtn = 'Button' }
        foreach ($name in $expected.Keys) { $named[$name].LocalName | Should -Be $expected[$name] -Because $name }
        @($named['AIProviderBox'].ChildNodes | ForEach-Object { $_.Content }) | Should -Be @(
            'IA locale — gratuite, sans clé (limitée)', 'Ollama local — gratuit si installé sur ce PC', 'API compatible OpenAI — avec ta clé')
        (@('AITestBtn', 'AIClearKeyBtn', 'AICancelBtn', 'AISaveBtn') | ForEach-Object { $named[$_].Content }) -join '|' |
            Should -BeExactly 'Tester|Effacer la clé|Annuler|Enregistrer'
    }

    It 'has in its markup every control the window code reaches through its control map' {
        $names = @(Get-XamlElementNames (Get-AISettingsMarkup))
        $code = [IO.File]::ReadAllText((Join-Path $PSScriptRoot '../../../app/ai/settings-window.ps1'))
        $used = @([regex]::Matches($code, '(?:AIControls|\$controls)\.(\w+)') | ForEach-Object { $_.Groups[1].Value } | Sort-Object -Unique)
        $used.Count | Should -BeGreaterThan 5
        @($used | Where-Object { $names -notcontains $_ }) | Should -BeNullOrEmpty
    }
}

Describe 'AI settings decisions' {
    BeforeEach { Use-FreshDataDir }

    It 'selects entry <Index> for provider <Provider>' -TestCases @(
        @{ Provider = 'local'; Index = 0 }, @{ Provider = 'ollama'; Index = 1 }, @{ Provider = 'Ollama'; Index = 1 }
        @{ Provider = 'OPENAI'; Index = 2 }, @{ Provider = 'other'; Index = 0 }, @{ Provider = ''; Index = 0 }
    ) {
        param($Provider, $Index)
        Get-AIProviderIndex (New-AIConfigRecord -provider $Provider) | Should -Be $Index
    }

    It 'entry <Index> turns base "<Base>" into "<After>"' -TestCases @(
        @{ Index = 1; Base = 'https://api.openai.com/v1'; After = 'http://localhost:11434' }
        @{ Index = 1; Base = ''; After = 'http://localhost:11434' }
        @{ Index = 1; Base = 'https://my.OpenAI.proxy/v1'; After = 'http://localhost:11434' }
        @{ Index = 1; Base = 'http://192.168.1.20:11434'; After = 'http://192.168.1.20:11434' }
        @{ Index = 2; Base = 'http://localhost:11434'; After = 'https://api.openai.com/v1' }
        @{ Index = 2; Base = 'http://LOCALHOST:8080/v1'; After = 'https://api.openai.com/v1' }
        @{ Index = 2; Base = ''; After = 'https://api.openai.com/v1' }
        @{ Index = 2; Base = 'https://api.mistral.ai/v1'; After = 'https://api.mistral.ai/v1' }
        @{ Index = 0; Base = ''; After = '' }
        @{ Index = 0; Base = 'http://localhost:11434'; After = 'http://localhost:11434' }
    ) {
        param($Index, $Base, $After)
        (Get-AIHintUpdate $Index $Base).Base | Should -BeExactly $After
    }

    It 'brings the default addresses back and forth but leaves a custom one alone' {
        $base = (Get-AIHintUpdate 2 'http://localhost:11434').Base
        $base | Should -Be $script:ApiUrl
        (Get-AIHintUpdate 1 $base).Base | Should -Be $script:OllamaUrl
        $custom = 'https://llm.example.org/v1'
        (Get-AIHintUpdate 2 (Get-AIHintUpdate 1 $custom).Base).Base | Should -Be $custom
    }

    It 'writes the hint of each entry' {
        (Get-AIHintUpdate 0 '').Hint | Should -BeExactly "IA locale : je comprends les commandes PC et je réponds aux questions simples, sans internet et sans clé. Pour les vraies questions ouvertes, active Ollama ou une clé API."
        (Get-AIHintUpdate 1 '').Hint | Should -BeLikeExactly "Ollama : installe-le depuis ollama.com, puis un modèle, par exemple « ollama pull llama3.1 ». Tout reste sur ton PC, gratuit. URL habituelle : http://localhost:11434 — modèle vide = premier modèle installé."
        (Get-AIHintUpdate 2 '').Hint | Should -BeLikeExactly "API compatible OpenAI : crée un compte chez le fournisseur, génère une clé API, colle-la ci-dessous.*Tes messages partent chez ce fournisseur."
    }

    It 'key: <Name>' -TestCases @(
        @{ Name = 'an empty box keeps the stored key'; Box = ''; Clear = $false; Expected = 'sk-stored' }
        @{ Name = 'erasing drops it'; Box = ''; Clear = $true; Expected = '' }
        @{ Name = 'a typed key replaces it'; Box = 'sk-new'; Clear = $false; Expected = 'sk-new' }
        @{ Name = 'a typed key wins over erasing'; Box = 'sk-new'; Clear = $true; Expected = 'sk-new' }
        @{ Name = 'blanks around a pasted key are dropped'; Box = "  sk-new `t"; Clear = $false; Expected = 'sk-new' }
        @{ Name = 'a box of blanks counts as empty'; Box = '   '; Clear = $false; Expected = 'sk-stored' }
    ) {
        param($Box, $Clear, $Expected)
        $saved = New-AIConfigRecord -provider 'openai' -apiKeyEncrypted (Protect-AIKey 'sk-stored')
        $cand = New-AICandidateConfig 2 '  https://api.example.test/v1  ' ' gpt-x ' $Box $Clear $saved
        Unprotect-AIKey $cand.apiKeyEncrypted | Should -BeExactly $Expected
        $cand.provider | Should -Be 'openai'
        $cand.baseUrl | Should -BeExactly 'https://api.example.test/v1'
        $cand.model | Should -BeExactly 'gpt-x'
        # Building a candidate changes nothing stored.
        Unprotect-AIKey $saved.apiKeyEncrypted | Should -BeExactly 'sk-stored'
    }

    It 'Tester stops early for <Name>' -TestCases @(
        @{ Name = 'local mode'; Index = 0; Key = 'sk-x'; Status = "Mode IA locale : rien à tester, ça marche déjà. Choisis Ollama ou API pour tester une vraie IA connectée." }
        @{ Name = 'an API without key'; Index = 2; Key = ''; Status = "Colle d'abord ta clé API, puis Tester." }
        @{ Name = 'nothing with Ollama'; Index = 1; Key = ''; Status = '' }
        @{ Name = 'nothing with an API key'; Index = 2; Key = 'sk-x'; Status = '' }
        @{ Name = 'an API key over plain http to another machine'; Index = 2; Key = 'sk-x'; Base = 'http://api.example.com/v1'
            Status = "Cette adresse n'est pas chiffrée (http) : ta clé partirait en clair. Utilise une adresse https, ou une IA sur ce PC." }
    ) {
        param($Index, $Key, $Status)
        if (-not $Base) { $Base = 'x' }
        Get-AITestPrecheck (New-AICandidateConfig $Index $Base '' $Key $false $null) | Should -BeExactly $Status
    }

    It 'save of <Name>' -TestCases @(
        @{ Name = 'local with an empty base'; Index = 0; Base = ''; Key = ''; Problem = '' }
        @{ Name = 'local with a broken base'; Index = 0; Base = 'pas une adresse'; Key = ''; Problem = '' }
        @{ Name = 'Ollama at the usual address'; Index = 1; Base = 'http://localhost:11434'; Key = ''; Problem = '' }
        @{ Name = 'Ollama without scheme'; Index = 1; Base = 'localhost:11434'; Key = ''; Problem = 'url' }
        @{ Name = 'Ollama over ftp'; Index = 1; Base = 'ftp://localhost/'; Key = ''; Problem = 'url' }
        @{ Name = 'Ollama with a path only'; Index = 1; Base = '/api'; Key = ''; Problem = 'url' }
        @{ Name = 'API without scheme, even with a key'; Index = 2; Base = 'api.openai.com/v1'; Key = 'sk-x'; Problem = 'url' }
        @{ Name = 'API without key'; Index = 2; Base = 'https://api.openai.com/v1'; Key = ''; Problem = 'key' }
        @{ Name = 'API with key'; Index = 2; Base = 'HTTPS://api.openai.com/v1'; Key = 'sk-x'; Problem = '' }
        @{ Name = 'API key over plain http to another machine'; Index = 2; Base = 'http://api.example.com/v1'; Key = 'sk-x'; Problem = 'plain' }
        @{ Name = 'API key over plain http to this PC'; Index = 2; Base = 'http://127.0.0.1:1234/v1'; Key = 'sk-x'; Problem = '' }
        @{ Name = 'Ollama over plain http to another machine, no key'; Index = 1; Base = 'http://192.168.1.20:11434'; Key = 'sk-x'; Problem = '' }
    ) {
        param($Index, $Base, $Key, $Problem)
        $messages = @{ '' = ''
            url = 'URL de base invalide : elle doit commencer par http:// ou https://'
            key = 'Il manque la clé API pour le fournisseur API. Colle-la, ou choisis Ollama / IA locale.'
            plain = "Cette adresse n'est pas chiffrée (http) : ta clé partirait en clair. Utilise une adresse https, ou une IA sur ce PC." }
        Get-AISaveProblem (New-AICandidateConfig $Index $Base '' $Key $false $null) | Should -BeExactly $messages[$Problem]
    }
}

Describe 'Where a key may go' {
    It '<Url> with a key: <Problem>' -TestCases @(
        @{ Url = 'https://api.example.com/v1/chat/completions'; Problem = '' }
        @{ Url = 'http://localhost:1234/v1/chat/completions'; Problem = '' }
        @{ Url = 'http://LOCALHOST/v1/chat/completions'; Problem = '' }
        @{ Url = 'http://127.0.0.1:8080/chat/completions'; Problem = '' }
        @{ Url = 'http://[::1]:8080/chat/completions'; Problem = '' }
        @{ Url = 'http://api.example.com/v1/chat/completions'; Problem = 'plain' }
        @{ Url = 'http://192.168.1.20:1234/v1/chat/completions'; Problem = 'plain' }
        @{ Url = 'http://localhost.example.com/chat/completions'; Problem = 'plain' }
        @{ Url = 'http://127.0.0.1.example.com/chat/completions'; Problem = 'plain' }
        @{ Url = 'http://127.0.0.1@api.example.com/chat/completions'; Problem = 'plain' }
        @{ Url = 'file:///tmp/chat/completions'; Problem = 'url' }
        @{ Url = 'ftp://api.example.com/chat/completions'; Problem = 'url' }
        @{ Url = 'api.example.com/chat/completions'; Problem = 'url' }
    ) {
        param($Url, $Problem)
        $messages = @{ '' = ''; url = $script:AIBadUrlText; plain = $script:AIPlainKeyText }
        Get-AIAddressProblem $Url $true | Should -BeExactly $messages[$Problem]
        if ($Problem -eq 'plain') { Get-AIAddressProblem $Url $false | Should -BeExactly '' }
    }
}

Describe 'Enregistrer' {
    BeforeEach { Use-FreshBadge }

    It 'saves <Name>, updates the badge and gives the chat line' -TestCases @(
        @{ Name = 'local'; Index = 0; Key = ''; Chat = 'IA locale activée : gratuit, sans clé. Je comprends les commandes PC et les questions simples.'; Badge = 'IA locale' }
        @{ Name = 'Ollama'; Index = 1; Key = ''; Chat = 'IA connectée activée (IA connectée · Ollama local). Pose-moi une vraie question !'; Badge = 'IA connectée · Ollama local' }
        @{ Name = 'an API'; Index = 2; Key = 'sk-x'; Chat = 'IA connectée activée (IA connectée · API). Pose-moi une vraie question !'; Badge = 'IA connectée · API' }
    ) {
        param($Index, $Key, $Chat, $Badge)
        $cand = New-AICandidateConfig $Index 'http://localhost:11434' '' $Key $false (Get-AIConfig)
        $result = Invoke-AISettingsSave $cand
        $result.Saved | Should -BeTrue
        $result.ChatText | Should -BeExactly $Chat
        $script:MainControls.ReadyText.Text | Should -BeExactly $Badge
        $script:AIConfigCache = $null
        (Get-AIConfig).provider | Should -Be (Get-AIProviderValue $Index)
    }

    It 'keeps the stored key when saving with an empty box, and refuses an erased key without a new one' {
        Save-AIConfig (New-AIConfigRecord -provider 'openai' -apiKeyEncrypted (Protect-AIKey 'sk-stored'))
        (Invoke-AISettingsSave (New-AICandidateConfig 2 $script:ApiUrl '' '' $false (Get-AIConfig))).Saved | Should -BeTrue
        Unprotect-AIKey (Get-AIConfig).apiKeyEncrypted | Should -BeExactly 'sk-stored'

        $refused = Invoke-AISettingsSave (New-AICandidateConfig 2 $script:ApiUrl '' '' $true (Get-AIConfig))
        $refused.Saved | Should -BeFalse
        $refused.Status | Should -BeExactly 'Il manque la clé API pour le fournisseur API. Colle-la, ou choisis Ollama / IA locale.'
        $script:AIConfigCache = $null
        Unprotect-AIKey (Get-AIConfig).apiKeyEncrypted | Should -BeExactly 'sk-stored'

        (Invoke-AISettingsSave (New-AICandidateConfig 2 $script:ApiUrl '' 'sk-new' $true (Get-AIConfig))).Saved | Should -BeTrue
        $script:AIConfigCache = $null
        Unprotect-AIKey (Get-AIConfig).apiKeyEncrypted | Should -BeExactly 'sk-new'
    }

    It 'saving <Name> with the window open readies the questions'' thread: <Ready>' -TestCases @(
        @{ Name = 'local'; Index = 0; Key = ''; Ready = $false }
        @{ Name = 'Ollama'; Index = 1; Key = ''; Ready = $true }
        @{ Name = 'an API'; Index = 2; Key = 'sk-x'; Ready = $true }
    ) {
        $script:MainWindowLive = $true
        $key = Get-BackgroundKey (Get-BackgroundFunctions @('Invoke-AIStreamRequest')) 'MTA'
        (Invoke-AISettingsSave (New-AICandidateConfig $Index $script:ApiUrl '' $Key $false (Get-AIConfig))).Saved | Should -BeTrue
        $idle = @($script:BackgroundIdle[$key] | Where-Object { $null -ne $_ })
        $idle.Count -gt 0 | Should -Be $Ready
        foreach ($runspace in $idle) { $runspace.Dispose() }
    }

    It 'reports a failed write on the status line and keeps the window open' {
        [IO.File]::WriteAllText($script:DataFolder, 'x')
        $result = Invoke-AISettingsSave (New-AICandidateConfig 1 $script:OllamaUrl '' '' $false $null)
        $result.Saved | Should -BeFalse
        $result.Status | Should -BeLike 'Enregistrement impossible : ?*'
        $result.ChatText | Should -BeExactly ''
    }
}

Describe 'Tester in the background' {
    BeforeAll {
        $script:Peer = Start-AIPeer
        $script:SavedTimeouts = $script:AITimeouts.Clone()
        function Get-ChatRequests { @(Get-AIPeerRequests $script:Peer | Where-Object { $_.method -eq 'POST' }) }
    }
    AfterAll {
        $script:AITimeouts = $script:SavedTimeouts
        Stop-AIPeer $script:Peer
    }
    BeforeEach {
        Use-FreshDataDir
        $script:AITimeouts = $script:SavedTimeouts.Clone()
    }

    It '<Name>: the status line comes through the background thread' -ForEach @(
        @{ Name = 'Ollama, first listed model'; Provider = 'ollama'; Path = ''; Key = ''; Model = ''; Peer = @{}; Like = "Ça marche ! Réponse de l'IA : « Bonjour ! Je suis là. »`nClique Enregistrer pour l'activer." }
        @{ Name = 'an API answering slowly in pieces'; Provider = 'openai'; Path = '/v1'; Key = 'sk-test-key'; Model = ''; Peer = @{ pieces = @('Salut ', 'à ', 'toi « ami » 😀'); delayMs = 150 }; Like = "Ça marche ! Réponse de l'IA : « Salut à toi « ami » 😀 »`nClique Enregistrer pour l'activer." }
        @{ Name = 'an API refusing the key'; Provider = 'openai'; Path = '/v1'; Key = 'sk-wrong'; Model = ''; Peer = @{}; Like = "Test échoué : *401*`nVérifie ta clé API dans Réglages IA (et que ton compte fournisseur a du crédit)." }
        @{ Name = 'Ollama without that model'; Provider = 'ollama'; Path = ''; Key = ''; Model = 'absent:1b'; Peer = @{}; Like = 'Test échoué : Le serveur a répondu par une erreur (HTTP 404 : adresse ou modèle introuvable). — model "absent:1b" not found, try pulling it first' }
        @{ Name = 'a stalled Ollama'; Provider = 'ollama'; Path = ''; Key = ''; Model = 'mistral:7b'; Peer = @{ stall = $true }; Like = "Test échoué : L'opération a expiré." }
    ) {
        $script:AITimeouts.Ollama = 1500
        Reset-AIPeer $script:Peer $Peer
        $encrypted = ''
        if ($Key) { $encrypted = Protect-AIKey $Key }
        $cand = New-AIConfigRecord -provider $Provider -baseUrl ($script:Peer.BaseUrl + $Path) -model $Model -apiKeyEncrypted $encrypted
        $test = Start-AITest $cand
        $test.Work | Should -Not -BeNullOrEmpty
        $text = Wait-AITest $test
        $test.Work.Closed | Should -BeTrue
        $text | Should -BeLikeExactly $Like
        @(Get-ChatRequests).Count | Should -Be 1
        (Get-ChatRequests)[0].json.messages[-1].content | Should -BeExactly 'Dis bonjour en une seule phrase courte.'
        # A later tick gives the same line again.
        Step-AITest $test | Should -BeExactly $text
    }

    It '<Name> fails before the peer gets a chat request' -ForEach @(
        @{ Name = 'an API without a usable key'; Cand = { New-AIConfigRecord -provider 'openai' -baseUrl $script:Peer.BaseUrl }; Started = $false
            Like = 'Test échoué : Aucune clé API enregistrée. Ouvre Réglages IA et colle ta clé.' }
        @{ Name = 'a closed port'; Cand = { New-AIConfigRecord -provider 'ollama' -baseUrl ('http://127.0.0.1:' + (Get-ClosedPort)) -model 'm' }; Started = $true
            Like = "Test échoué : ?*`nSi c'est Ollama : vérifie qu'il tourne sur ce PC (icône Ollama ou commande : ollama serve)." }
    ) {
        Reset-AIPeer $script:Peer
        $test = Start-AITest (& $Cand)
        # A question that cannot be sent has its line at once, without a thread.
        ($null -ne $test.Work) | Should -Be $Started
        Wait-AITest $test | Should -BeLikeExactly $Like
        @(Get-ChatRequests).Count | Should -Be 0
    }

    It 'closing the window aborts the request: the peer sees its connection closed, the thread is free again' {
        Reset-AIPeer $script:Peer @{ stall = $true }
        $test = Start-AITest (New-AIConfigRecord -provider 'ollama' -baseUrl $script:Peer.BaseUrl -model 'mistral:7b')
        # The request waits on the peer while this thread goes on.
        Step-AITest $test | Should -BeExactly ''
        for ($i = 0; $i -lt 200 -and @(Get-ChatRequests).Count -eq 0; $i++) { Start-Sleep -Milliseconds 25 }
        Stop-AITest $test
        $test.Work.Closed | Should -BeTrue
        $script:BackgroundIdle[$test.Work.Key] | Should -Contain $test.Work.Runspace
        for ($i = 0; $i -lt 100 -and -not (Get-ChatRequests)[0].closedEarly; $i++) { Start-Sleep -Milliseconds 50 }
        (Get-ChatRequests)[0].closedEarly | Should -BeTrue
        # Stopping again, or a test that never started, does nothing.
        Stop-AITest $test
        Stop-AITest $null
    }

    It 'a reply that stops before the backend said it was done is no success' {
        Set-AIPeerRaw $script:Peer @('{"message":{"content":"Bonjour"},"done":false}' + "`n")
        $cand = New-AIConfigRecord -provider 'ollama' -baseUrl $script:Peer.BaseUrl -model 'mistral:7b'
        Wait-AITest (Start-AITest $cand) | Should -BeLikeExactly "Test échoué : Le serveur a fermé la connexion avant la fin de la réponse.*"
    }

    It 'a background thread that dies without a word still ends the test with its error' {
        $test = New-AITestRecord (New-AIConfigRecord -provider 'ollama')
        $test.Work = Start-BackgroundWork @() 'param($Sink, $Control, $Argument) throw "plus de fil"' $null
        Wait-AITest $test | Should -BeExactly "Test échoué : La demande à l'IA s'est arrêtée sur une erreur inattendue. Réessaie."
        @($script:LogLines | Where-Object { $_ -like 'Test IA en arriere-plan interrompu : *plus de fil*' }).Count | Should -Be 1
    }
}
