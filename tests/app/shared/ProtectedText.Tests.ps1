BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
}

Describe 'Protected texts' {
    BeforeEach { Reset-AppState }

    It 'gives each protected text its own plain text, whatever came before' {
        $a = Protect-StoreText 'sk-premiere'
        $b = Protect-StoreText 'sk-seconde'
        @(foreach ($t in $a, $b, $a, 'pas-de-l-hexa', $b) { Unprotect-StoreText $t }) |
            Should -Be @('sk-premiere', 'sk-seconde', 'sk-premiere', '', 'sk-seconde')
    }

    It 'asks Windows once for a text it could unprotect, and again after a refusal' {
        $a = Protect-StoreText 'sk-cle'
        $script:Asked = 0
        $real = Get-Command ConvertTo-SecureString -CommandType Cmdlet
        function ConvertTo-SecureString { $script:Asked++; if ($script:Refuse) { throw 'profil absent' }; & $real @args }
        $script:Refuse = $true
        Unprotect-StoreText $a | Should -BeExactly ''
        $script:Refuse = $false
        @(1..3 | ForEach-Object { Unprotect-StoreText $a }) | Should -Be @('sk-cle', 'sk-cle', 'sk-cle')
        $script:Asked | Should -Be 2
    }
}
