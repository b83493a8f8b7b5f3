# Dates, times, numbers and spacing the user reads are French whatever the Windows language.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    Reset-AppState
    # Runs a block under another current culture, as on an English Windows.
    function Invoke-InCulture([string]$Name, [scriptblock]$Block) {
        $thread = [Threading.Thread]::CurrentThread
        $saved = $thread.CurrentCulture
        $thread.CurrentCulture = [Globalization.CultureInfo]::GetCultureInfo($Name)
        try { & $Block } finally { $thread.CurrentCulture = $saved }
    }
}

Describe 'French numbers' {
    It 'writes <Value> as <Shown> under an English culture' -TestCases @(
        @{ Value = 7.5; Shown = '7,5' }
        @{ Value = (10 / 3); Shown = '3,333333333' }
        @{ Value = (0.1 + 0.2); Shown = '0,3' }
        @{ Value = 540; Shown = '540' }
        @{ Value = -2.25; Shown = '-2,25' }
        @{ Value = 1234567.5; Shown = "1$([char]0xA0)234$([char]0xA0)567,5" }
        @{ Value = [decimal]15.9; Shown = '15,9' }
        @{ Value = 0; Shown = '0' }
        @{ Value = 1e20; Shown = '1E+20' }
    ) {
        Invoke-InCulture 'en-US' { Format-FrenchNumber $Value } | Should -BeExactly $Shown
    }

    It 'answers a calculation in French: a third has ten significant digits, a decimal a comma' {
        Invoke-InCulture 'en-US' {
            Get-CalculationReply 'combien font 10 / 3' | Should -BeExactly '10 / 3 = 3,333333333'
            Get-CalculationReply 'combien font 2,5 x 3' | Should -BeExactly '2,5 * 3 = 7,5'
        }
    }

    It 'shows sizes in Go with a comma under an English culture' {
        Invoke-InCulture 'en-US' { Format-GiB ([uint64]17072495821) } | Should -BeExactly '15,9'
    }
}

Describe 'French dates and times' {
    It 'names the day and the month in French, under <Culture>' -TestCases @(
        @{ Culture = 'en-US' }
        @{ Culture = 'de-DE' }
        @{ Culture = 'fi-FI' }
    ) {
        Invoke-InCulture $Culture {
            Format-FrenchDate ([datetime]'2027-01-02T09:05:00') | Should -BeExactly 'samedi 2 janvier 2027'
            # Finnish writes times with a point.
            Format-FrenchTime ([datetime]'2027-01-02T21:05:00') | Should -BeExactly '21:05'
        }
    }
}

Describe 'French spacing' {
    It 'keeps punctuation on its word: <Case>' -TestCases @(
        @{ Case = 'before : ; ? !'; Text = 'Ça va ? Oui ! Note : rien ; fin'; Shown = "Ça va$([char]0xA0)? Oui$([char]0xA0)! Note$([char]0xA0): rien$([char]0xA0); fin" }
        @{ Case = 'inside « »'; Text = 'dis « ouvre discord »'; Shown = "dis «$([char]0xA0)ouvre discord$([char]0xA0)»" }
        @{ Case = 'before a percent sign'; Text = 'Volume : 70 %'; Shown = "Volume$([char]0xA0): 70$([char]0xA0)%" }
        @{ Case = 'several spaces become one'; Text = 'Quoi  ?'; Shown = "Quoi$([char]0xA0)?" }
        @{ Case = 'no space, nothing added'; Text = 'https://exemple.fr 14:05 «x»'; Shown = 'https://exemple.fr 14:05 «x»' }
        @{ Case = 'line breaks stay'; Text = "Ligne 1 :`nLigne 2"; Shown = "Ligne 1$([char]0xA0):`nLigne 2" }
        @{ Case = 'empty'; Text = ''; Shown = '' }
    ) {
        Format-FrenchSpacing $Text | Should -BeExactly $Shown
    }
}
