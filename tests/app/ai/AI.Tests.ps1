BeforeAll {
    . "$PSScriptRoot/../peers/ai-common.ps1"
    $script:Bom = New-Object System.Text.UTF8Encoding($true)
    function Write-ConfigFile([string]$text) {
        [void][IO.Directory]::CreateDirectory($script:DataFolder)
        [IO.File]::WriteAllText((Join-Path $script:DataFolder 'ia-config.json'), $text, $script:Bom)
    }
}

AfterAll { Remove-AITestData }

Describe 'AI configuration store' {
    BeforeEach { Use-FreshDataDir }

    It 'gives the defaults when there is no file' {
        $cfg = Get-AIConfig
        $cfg.provider | Should -Be 'local'
        $cfg.baseUrl | Should -Be 'https://api.openai.com/v1'
        $cfg.model | Should -Be ''
        $cfg.apiKeyEncrypted | Should -Be ''
        Test-Path (Join-Path $script:DataFolder 'ia-config.json') | Should -BeFalse
    }

    It 'takes members from the file, keeps defaults for missing or empty ones, ignores extras' {
        Write-ConfigFile '{"provider":"Ollama","baseUrl":"","model":"","extra":"x"}'
        $cfg = Get-AIConfig
        $cfg.provider | Should -Be 'Ollama'
        $cfg.baseUrl | Should -Be 'https://api.openai.com/v1'
        $cfg.model | Should -Be ''
        @($cfg.PSObject.Properties.Name) -join ',' | Should -Be 'provider,baseUrl,model,apiKeyEncrypted'
        # Case does not matter for the provider.
        Test-AIConfigured $cfg | Should -BeTrue
        Get-AIStatusText | Should -Be 'IA connectée · Ollama local'
    }

    It 'returns the live cached record without reading the file again' {
        Write-ConfigFile '{"provider":"ollama","model":"llama3.1"}'
        $first = Get-AIConfig
        Write-ConfigFile '{"provider":"local"}'
        $second = Get-AIConfig
        [object]::ReferenceEquals($first, $second) | Should -BeTrue
        $second.model | Should -Be 'llama3.1'
    }

    It 'logs an unreadable file, reads it as the defaults and leaves it alone' {
        Write-ConfigFile '{"provider": "ollama", oops'
        $cfg = Get-AIConfig
        $cfg.provider | Should -Be 'local'
        $script:LogLines.Count | Should -Be 1
        $script:LogLines[0] | Should -BeLike 'Config IA illisible, retour IA locale : ?*'
        [IO.File]::ReadAllText((Join-Path $script:DataFolder 'ia-config.json')) | Should -Be '{"provider": "ollama", oops'
    }

    It 'writes the four members in order, indented, UTF-8 with a byte-order mark, and reads them back' {
        $cfg = New-AIConfigRecord -provider 'openai' -baseUrl 'https://example.test/v1' -model 'modèle-é' -apiKeyEncrypted (Protect-AIKey 'sk-x')
        Save-AIConfig $cfg
        [object]::ReferenceEquals((Get-AIConfig), $cfg) | Should -BeTrue

        $path = Join-Path $script:DataFolder 'ia-config.json'
        $bytes = [IO.File]::ReadAllBytes($path)
        $bytes[0..2] | Should -Be @(0xEF, 0xBB, 0xBF)
        $text = [IO.File]::ReadAllText($path, [Text.Encoding]::UTF8)
        $text | Should -Match '\n\s+"provider"'
        $names = [regex]::Matches($text, '"(\w+)"\s*:') | ForEach-Object { $_.Groups[1].Value }
        $names -join ',' | Should -Be 'provider,baseUrl,model,apiKeyEncrypted'

        $script:AIConfigCache = $null
        $back = Get-AIConfig
        foreach ($name in 'provider', 'baseUrl', 'model', 'apiKeyEncrypted') { $back.$name | Should -BeExactly $cfg.$name }
        Unprotect-AIKey $back.apiKeyEncrypted | Should -BeExactly 'sk-x'
    }

    It 'raises a failed write and keeps the previous record' {
        $before = Get-AIConfig
        # A file where the data folder should be.
        [IO.File]::WriteAllText($script:DataFolder, 'x')
        { Save-AIConfig (New-AIConfigRecord -provider 'ollama') } | Should -Throw
        [object]::ReferenceEquals((Get-AIConfig), $before) | Should -BeTrue
    }
}

Describe 'Protected key' {
    It 'round-trips a key as lower-case hexadecimal that does not show it' {
        $plain = 'sk-proj-Ab9_zé€'
        $protected = Protect-AIKey $plain
        $protected | Should -MatchExactly '^[0-9a-f]+$'
        $protected.Contains($plain) | Should -BeFalse
        Unprotect-AIKey $protected | Should -BeExactly $plain
    }

    It 'unprotects "<Text>" to empty without raising' -TestCases @(
        @{ Text = '' }, @{ Text = $null }, @{ Text = 'zz' }, @{ Text = 'abc' }, @{ Text = 'not hex at all' }, @{ Text = '00' }
    ) {
        param($Text)
        { Unprotect-AIKey $Text } | Should -Not -Throw
        Unprotect-AIKey $Text | Should -BeExactly ''
    }

    It 'protects nothing to nothing' {
        Protect-AIKey '' | Should -BeExactly ''
    }
}

Describe 'Whether a connected AI is usable' {
    It '<Name>' -TestCases @(
        @{ Name = 'ollama needs no key'; Provider = 'ollama'; Key = ''; Expected = $true }
        @{ Name = 'OLLAMA in capitals'; Provider = 'OLLAMA'; Key = ''; Expected = $true }
        @{ Name = 'openai with a readable key'; Provider = 'openai'; Key = 'good'; Expected = $true }
        @{ Name = 'OpenAI with a readable key'; Provider = 'OpenAI'; Key = 'good'; Expected = $true }
        @{ Name = 'openai without key'; Provider = 'openai'; Key = ''; Expected = $false }
        @{ Name = 'openai with an unreadable key'; Provider = 'openai'; Key = 'zz'; Expected = $false }
        @{ Name = 'local even with a key'; Provider = 'local'; Key = 'good'; Expected = $false }
        @{ Name = 'an unknown provider acts like local'; Provider = 'claude'; Key = 'good'; Expected = $false }
    ) {
        param($Provider, $Key, $Expected)
        if ($Key -eq 'good') { $Key = Protect-AIKey 'sk-live' }
        Test-AIConfigured (New-AIConfigRecord -provider $Provider -apiKeyEncrypted $Key) | Should -Be $Expected
    }

    It 'is false for no record' { Test-AIConfigured $null | Should -BeFalse }
}

Describe 'AI status text, ready badge and state answer' {
    BeforeEach {
        Use-FreshDataDir
        $script:MainControls = @{ ReadyText = [pscustomobject]@{ Text = 'IA locale' }; ReadyDot = [pscustomobject]@{ Fill = $null } }
    }

    It '<Name>' -TestCases @(
        @{ Name = 'local, nothing detected'; Provider = 'local'; Key = ''; Detected = $false
            Status = 'IA locale'; Dot = '#22C55E'; Reply = 'Je suis en IA locale : commandes PC*' }
        @{ Name = 'local, Ollama detected'; Provider = 'local'; Key = ''; Detected = $true
            Status = 'IA locale · Ollama détecté'; Dot = '#F59E0B'; Reply = "Je suis en IA locale pour l'instant, mais j'ai détecté Ollama*" }
        @{ Name = 'ollama'; Provider = 'ollama'; Key = ''; Detected = $false
            Status = 'IA connectée · Ollama local'; Dot = '#2563EB'; Reply = 'Je suis en IA connectée · Ollama local : pose-moi*' }
        @{ Name = 'api with key'; Provider = 'openai'; Key = 'good'; Detected = $true
            Status = 'IA connectée · API'; Dot = '#2563EB'; Reply = 'Je suis en IA connectée · API : pose-moi*' }
        @{ Name = 'api whose key cannot be read'; Provider = 'openai'; Key = 'zz'; Detected = $false
            Status = 'IA locale'; Dot = '#22C55E'; Reply = 'Je suis en IA locale : commandes PC*' }
    ) {
        param($Provider, $Key, $Detected, $Status, $Dot, $Reply)
        if ($Key -eq 'good') { $Key = Protect-AIKey 'sk-live' }
        $script:AIConfigCache = New-AIConfigRecord -provider $Provider -apiKeyEncrypted $Key
        $script:OllamaDetected = $Detected
        Get-AIStatusText | Should -BeExactly $Status
        Update-AIBadge
        $script:MainControls.ReadyText.Text | Should -BeExactly $Status
        $script:MainControls.ReadyDot.Fill | Should -Be "brush:$Dot"
        Say-AIStatus
        $script:Said.Count | Should -Be 1
        $script:Said[0] | Should -BeLikeExactly $Reply
    }

    It 'never raises when the badge is not there yet' {
        $script:MainControls = $null
        { Update-AIBadge } | Should -Not -Throw
    }
}

Describe 'Remove-Accents' {
    It 'turns <In> into <Out>' -TestCases @(
        @{ In = 'É'; Out = 'E' }
        @{ In = 'ça'; Out = 'ca' }
        @{ In = 'Range mes TÉLÉCHARGEMENTS à côté'; Out = 'Range mes TELECHARGEMENTS a cote' }
        @{ In = 'œuvre Æ straße'; Out = 'œuvre Æ straße' }
        @{ In = 'e' + [char]0x0301 + 'te'; Out = 'ete' }
        @{ In = ''; Out = '' }
    ) {
        param($In, $Out)
        Remove-Accents $In | Should -BeExactly $Out
    }

    It 'gives the empty text for nothing' { Remove-Accents $null | Should -BeExactly '' }
}

Describe 'Local Ollama probe' {
    It 'is true with a listener on the Ollama port and false once it is gone' {
        $listener = New-Object System.Net.Sockets.TcpListener([Net.IPAddress]::Loopback, 11434)
        try { $listener.Start() } catch {
            Set-ItResult -Skipped -Because 'port 11434 is taken by something else on this machine'
            return
        }
        try {
            Test-OllamaLocal | Should -BeTrue
        } finally {
            $listener.Stop()
        }
        Test-OllamaLocal | Should -BeFalse
    }
}
