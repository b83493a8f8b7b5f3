BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    . "$PSScriptRoot/../fixtures/google/test-folders.ps1"
    $script:SavedId = $env:NORVANE_GOOGLE_CLIENT_ID
}

AfterAll {
    $env:NORVANE_GOOGLE_CLIENT_ID = $script:SavedId
    Remove-GoogleTestRoot
}

Describe 'Base64url and the PKCE challenge' {
    It 'turns the RFC 7636 verifier octets into its verifier and S256 challenge' {
        # RFC 7636, Appendix B.
        [byte[]]$octets = 116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
            22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121
        $verifier = ConvertTo-Base64Url $octets
        $verifier | Should -BeExactly 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk'
        Get-PkceChallenge $verifier | Should -BeExactly 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM'
    }

    It 'gives <Expected> for <Hex>' -ForEach @(
        @{ Hex = 'FBFF'; Expected = '-_8' }      # "+/8=" in standard Base64
        @{ Hex = 'FBEF'; Expected = '--8' }
        @{ Hex = '00'; Expected = 'AA' }         # two "=" removed
        @{ Hex = '000000'; Expected = 'AAAA' }
    ) {
        $bytes = [byte[]]@(for ($i = 0; $i -lt $Hex.Length; $i += 2) { [Convert]::ToByte($Hex.Substring($i, 2), 16) })
        ConvertTo-Base64Url $bytes | Should -BeExactly $Expected
    }
}

Describe 'Encoding of the authorization parameters' {
    It 'encodes <Text> as <Expected>' -ForEach @(
        @{ Text = 'openid email profile'; Expected = 'openid%20email%20profile' }
        @{ Text = 'http://127.0.0.1:8765/callback'; Expected = 'http%3A%2F%2F127.0.0.1%3A8765%2Fcallback' }
        @{ Text = 'Marie.Curie+test@example.com'; Expected = 'Marie.Curie%2Btest%40example.com' }
        @{ Text = "o'brien!(*)@x.fr"; Expected = 'o%27brien%21%28%2A%29%40x.fr' }
        @{ Text = 'élodie~_-.'; Expected = '%C3%A9lodie~_-.' }
    ) {
        ConvertTo-UriData $Text | Should -BeExactly $Expected
    }
}

Describe 'Get-GoogleConfig' {
    BeforeEach {
        Remove-Item Env:NORVANE_GOOGLE_CLIENT_ID -ErrorAction SilentlyContinue
        foreach ($dir in $script:GoogleScriptDir, $script:DataFolder) {
            Remove-Item -LiteralPath (Join-Path $dir 'google-client-id.txt') -ErrorAction SilentlyContinue
        }
    }

    It '<Case>' -ForEach @(
        @{ Case = 'nothing anywhere gives nothing'; Env = $null; Work = $null; Data = $null; Expected = $null }
        @{ Case = 'the environment wins over both files'; Env = ' env-id '; Work = 'work-id'; Data = 'data-id'; Expected = 'env-id' }
        @{ Case = 'the script folder comes before the data folder'; Env = $null; Work = "  work-id`r`n"; Data = 'data-id'; Expected = 'work-id' }
        @{ Case = 'a blank file in the script folder is skipped'; Env = $null; Work = "  `r`n "; Data = 'data-id'; Expected = 'data-id' }
        @{ Case = 'a blank environment value falls back to the files'; Env = '   '; Work = $null; Data = 'data-id'; Expected = 'data-id' }
        @{ Case = 'a file with a byte-order mark is read without it'; Env = $null; Work = $null; Data = ([char]0xFEFF + 'bom-id'); Expected = 'bom-id' }
    ) {
        if ($Env) { $env:NORVANE_GOOGLE_CLIENT_ID = $Env }
        $utf8 = New-Object System.Text.UTF8Encoding($false)
        if ($null -ne $Work) { [IO.File]::WriteAllText((Join-Path $script:GoogleScriptDir 'google-client-id.txt'), $Work, $utf8) }
        if ($null -ne $Data) { [IO.File]::WriteAllText((Join-Path $script:DataFolder 'google-client-id.txt'), $Data, $utf8) }
        $got = Get-GoogleConfig 'google-client-id.txt' 'NORVANE_GOOGLE_CLIENT_ID'
        if ($null -eq $Expected) { $got | Should -BeNullOrEmpty } else { $got | Should -BeExactly $Expected }
    }
}
