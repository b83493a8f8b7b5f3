# Main window markup, chat primitives and theme, driven without WPF.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"

    function Get-XmlNames([xml]$Doc) {
        @($Doc.SelectNodes('//*[@Name or @x:Name]', (New-XamlNs $Doc)) | ForEach-Object {
                if ($_.GetAttribute('Name')) { $_.GetAttribute('Name') } else { $_.GetAttribute('Name', 'http://schemas.microsoft.com/winfx/2006/xaml') }
            })
    }
    function New-XamlNs([xml]$Doc) {
        $ns = New-Object System.Xml.XmlNamespaceManager($Doc.NameTable)
        $ns.AddNamespace('x', 'http://schemas.microsoft.com/winfx/2006/xaml')
        return ,$ns
    }
    function Get-ResourceRefs([string]$Xaml) {
        @([regex]::Matches($Xaml, '\{(?:Static|Dynamic)Resource (\w+)\}') | ForEach-Object { $_.Groups[1].Value } | Sort-Object -Unique)
    }
    function Get-ResourceKeys([xml]$Doc) {
        @($Doc.SelectNodes('//*[@x:Key]', (New-XamlNs $Doc)) | ForEach-Object { $_.GetAttribute('Key', 'http://schemas.microsoft.com/winfx/2006/xaml') })
    }
}

Describe 'Window markup' {
    It '<Window>: parses as XML, carries the style set where it asks for it, defines every resource it refers to' -TestCases @(
        @{ Window = 'main window'; Xaml = { Merge-XamlStyles (Get-MainWindowXaml) }; Styled = $true }
        @{ Window = 'Ask dialog'; Xaml = { Merge-XamlStyles (Get-AskXaml) }; Styled = $true }
        @{ Window = 'splash'; Xaml = { Get-SplashXaml }; Styled = $false }
    ) {
        $text = & $Xaml
        $text | Should -Not -Match '__STYLES__'
        $doc = [xml]$text
        $doc.DocumentElement.LocalName | Should -Be 'Window'
        $keys = Get-ResourceKeys $doc
        foreach ($ref in Get-ResourceRefs $text) { $keys | Should -Contain $ref }
        if ($Styled) {
            # The style set is the window's first child, before its content.
            $doc.DocumentElement.FirstChild.LocalName | Should -Be 'Window.Resources'
            foreach ($key in 'SideBtn', 'DangerBtn', 'QuickBtn', 'ChipBtn', 'PillBtn', 'RoundBtn', 'CardBtn', 'MainBg', 'ScrollThumb') {
                $keys | Should -Contain $key
            }
        }
    }

    It 'names every element the code fetches from the main window, once each' {
        $names = Get-XmlNames ([xml](Merge-XamlStyles (Get-MainWindowXaml)))
        foreach ($name in Get-MainWindowElementNames) {
            @($names | Where-Object { $_ -ceq $name }).Count | Should -Be 1 -Because $name
        }
        @(Get-MainWindowElementNames).Count | Should -Be 35
    }

    It 'names the Ask dialog parts and the splash targets of its storyboard' {
        $askNames = Get-XmlNames ([xml](Merge-XamlStyles (Get-AskXaml)))
        foreach ($name in 'AskText', 'AskBox', 'AskCancel', 'AskOk') { $askNames | Should -Contain $name }

        $splash = [xml](Get-SplashXaml)
        $splashNames = Get-XmlNames $splash
        $ns = New-XamlNs $splash
        $ns.AddNamespace('p', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $targets = @($splash.SelectNodes('//p:DoubleAnimation', $ns) | ForEach-Object { $_.GetAttribute('Storyboard.TargetName') })
        $targets.Count | Should -Be 23
        foreach ($target in $targets) { $splashNames | Should -Contain $target }
        (Get-ResourceKeys $splash) | Should -Contain 'SplashAnim'
    }

    It 'times the splash storyboard as tabled: the ring turns longest and the bar fills last' {
        $splash = [xml](Get-SplashXaml)
        $ns = New-XamlNs $splash
        $ns.AddNamespace('p', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $ends = @($splash.SelectNodes('//p:DoubleAnimation', $ns) | ForEach-Object {
                ([TimeSpan]::Parse($_.BeginTime) + [TimeSpan]::Parse($_.Duration)).TotalMilliseconds })
        ($ends | Measure-Object -Maximum).Maximum | Should -Be 2000
        $bar = $splash.SelectSingleNode("//p:DoubleAnimation[@Storyboard.TargetName='ProgressFill']", $ns)
        [TimeSpan]::Parse($bar.BeginTime).TotalMilliseconds | Should -Be 250
        [TimeSpan]::Parse($bar.Duration).TotalMilliseconds | Should -Be 1650
    }
}

Describe 'Bubbles' {
    It 'shows the message as text: <Case>' -TestCases @(
        @{ Case = 'absent message gives an empty line'; Message = $null; Text = '' }
        @{ Case = 'empty message'; Message = ''; Text = '' }
        @{ Case = 'line breaks kept'; Message = "Ligne 1`nLigne 2`n`nFin"; Text = "Ligne 1`nLigne 2`n`nFin" }
        @{ Case = 'a number'; Message = 42; Text = '42' }
    ) {
        ConvertTo-BubbleText $Message | Should -BeExactly $Text
    }

    It 'looks like a <Kind> bubble in the <Theme> theme' -TestCases @(
        @{ Kind = 'user'; Theme = 'dark'; IsUser = $true; Dark = $true; Align = 'Right'; Margin = '90,6,0,6'; Corners = '19,19,6,19'; Fill = @('#2F7CF6', '#1D4ED8'); Border = $null; Text = '#FFFFFF'; Head = $false; Sender = $null }
        @{ Kind = 'user'; Theme = 'light'; IsUser = $true; Dark = $false; Align = 'Right'; Margin = '90,6,0,6'; Corners = '19,19,6,19'; Fill = @('#2F7CF6', '#1D4ED8'); Border = $null; Text = '#FFFFFF'; Head = $false; Sender = $null }
        @{ Kind = 'assistant'; Theme = 'dark'; IsUser = $false; Dark = $true; Align = 'Left'; Margin = '0,6,90,6'; Corners = '19,19,19,6'; Fill = @('#0B1730'); Border = '#1E2F52'; Text = '#F3F4F6'; Head = $true; Sender = '#9CA3AF' }
        @{ Kind = 'assistant'; Theme = 'light'; IsUser = $false; Dark = $false; Align = 'Left'; Margin = '0,6,90,6'; Corners = '19,19,19,6'; Fill = @('#FFFFFF'); Border = '#DDE6F2'; Text = '#171A21'; Head = $true; Sender = '#6B7280' }
    ) {
        $look = Get-BubbleLook -IsUser $IsUser -Dark $Dark
        $look.Alignment | Should -Be $Align
        $look.Margin | Should -Be $Margin
        $look.Corners | Should -Be $Corners
        @($look.Fill) | Should -Be $Fill
        $look.Border | Should -Be $Border
        $look.TextColor | Should -Be $Text
        $look.HeadRow | Should -Be $Head
        $look.SenderColor | Should -Be $Sender
    }

    It 'Say speaks only where spoken replies exist and never hides the welcome cards; SayUser always does' {
        $script:Bubbles = New-Object System.Collections.ArrayList
        $script:Spoken = New-Object System.Collections.ArrayList
        $script:Hidden = 0
        function Add-Bubble { param($who, $msg, $isUser)
            if ($isUser) { Hide-Welcome }
            $b = [pscustomobject]@{ Who = $who; Msg = $msg; IsUser = [bool]$isUser }
            [void]$script:Bubbles.Add($b); return $b }
        function Hide-Welcome { $script:Hidden++ }

        $bubble = Say 'Sans voix'
        $bubble.Who | Should -Be 'Norvane'
        $bubble.IsUser | Should -BeFalse

        function Speak-Response { param($text) [void]$script:Spoken.Add($text) }
        [void](Say "Avec`nvoix")
        @($script:Spoken) | Should -Be @("Avec`nvoix")
        $script:Hidden | Should -Be 0

        $mine = SayUser 'range mes téléchargements'
        $mine.IsUser | Should -BeTrue
        $script:Hidden | Should -Be 1
        $script:Spoken.Count | Should -Be 1
    }
}

Describe 'Confirm and Ask' {
    It 'Confirm is true only for Yes (box answered <Answer>)' -TestCases @(
        @{ Answer = 'Yes'; Result = $true }
        @{ Answer = 'No'; Result = $false }
        @{ Answer = 'None'; Result = $false }
        @{ Answer = ''; Result = $false }
    ) {
        $script:Box = $null
        $script:Answer = $Answer
        function Show-PlatformMessageBox { param($Text, $Caption, $Buttons, $Icon, $Owner)
            $script:Box = @{ Text = $Text; Caption = $Caption; Buttons = $Buttons; Icon = $Icon; Owner = $Owner }
            return $script:Answer }
        $script:MainWindow = 'fenetre principale'
        Confirm "Je range 3 fichiers ?`nOn y va ?" | Should -BeExactly $Result
        $script:Box.Text | Should -BeExactly "Je range 3 fichiers ?`nOn y va ?"
        $script:Box.Caption | Should -BeExactly 'Norvane'
        $script:Box.Buttons | Should -Be 'YesNo'
        $script:Box.Icon | Should -Be 'Question'
        $script:Box.Owner | Should -Be 'fenetre principale'
    }

    It 'Ask gives <Expect> after <Action>' -TestCases @(
        @{ Action = 'ok'; Typed = '  Mes photos  '; Expect = 'the exact text'; Result = '  Mes photos  ' }
        @{ Action = 'enter'; Typed = 'Devoirs'; Expect = 'the exact text'; Result = 'Devoirs' }
        @{ Action = 'ok'; Typed = ''; Expect = 'an empty text'; Result = '' }
        @{ Action = 'cancel'; Typed = 'Devoirs'; Expect = 'nothing'; Result = $null }
        @{ Action = 'close'; Typed = 'Devoirs'; Expect = 'nothing'; Result = $null }
    ) {
        $script:AskBox = [pscustomobject]@{ Text = $Typed }
        $script:AskWindow = [pscustomobject]@{ Closed = 0 }
        $script:AskWindow | Add-Member ScriptMethod Close { $this.Closed++ }
        $script:AskResult = $null
        if ($Action -eq 'close') {
            # The title bar's close box runs no handler: the result stays as Ask set it.
        } elseif ($Action -eq 'enter') {
            $e = [pscustomobject]@{ Key = 'Return'; Handled = $false }
            Invoke-AskKey $e
            $e.Handled | Should -BeTrue
        } else {
            Complete-Ask $Action
        }
        if ($null -eq $Result) { $script:AskResult | Should -BeNullOrEmpty; $script:AskResult | Should -Be $null }
        else { $script:AskResult | Should -BeExactly $Result }
        if ($Action -ne 'close') { $script:AskWindow.Closed | Should -Be 1 }
    }

    It 'Ask ignores keys other than Enter (Escape is not bound)' {
        $script:AskBox = [pscustomobject]@{ Text = 'x' }
        $script:AskWindow = [pscustomobject]@{ Closed = 0 }
        $script:AskWindow | Add-Member ScriptMethod Close { $this.Closed++ }
        $script:AskResult = $null
        $e = [pscustomobject]@{ Key = 'Escape'; Handled = $false }
        Invoke-AskKey $e
        $e.Handled | Should -BeFalse
        $script:AskWindow.Closed | Should -Be 0
        $script:AskResult | Should -Be $null
    }
}

Describe 'Composer' {
    BeforeEach {
        $script:Requests = New-Object System.Collections.ArrayList
        $script:Pulses = 0
        function Run-Command { param($text) [void]$script:Requests.Add($text) }
        function Start-Pulse { param($Element) $script:Pulses++ }
        $script:SendBtn = 'SendBtn'
    }

    It 'sends the trimmed request, pulses and clears the box' {
        $script:CmdBox = [pscustomobject]@{ Text = "  range mes téléchargements `t" }
        Send-Current
        @($script:Requests) | Should -Be @('range mes téléchargements')
        $script:Pulses | Should -Be 1
        $script:CmdBox.Text | Should -BeExactly ''
    }

    It 'does nothing with only white space: no pulse, no request, the spaces stay' {
        $script:CmdBox = [pscustomobject]@{ Text = '   ' }
        Send-Current
        $script:Requests.Count | Should -Be 0
        $script:Pulses | Should -Be 0
        $script:CmdBox.Text | Should -BeExactly '   '
    }

    It 'fades the placeholder out when text is typed and back in when empty' {
        Get-PlaceholderFade 'r' | Should -Be @(0, 120)
        Get-PlaceholderFade '' | Should -Be @(1, 150)
    }
}

Describe 'Small texts of the main window' {
    It 'upper-cases sidebar headings with the culture rules' {
        Get-SectionHeading 'Apps et sites' | Should -BeExactly 'APPS ET SITES'
        Get-SectionHeading 'Sécurité' | Should -BeExactly 'SÉCURITÉ'
    }

    It 'picks the danger style only for a dangerous button' {
        Get-SideBtnStyleKey $true | Should -Be 'DangerBtn'
        Get-SideBtnStyleKey $false | Should -Be 'SideBtn'
        Get-SideBtnStyleKey $null | Should -Be 'SideBtn'
    }

    It 'shows the user label, "Invite" when there is none: <Label>' -TestCases @(
        @{ Label = $null; Shown = 'Invite' }
        @{ Label = ''; Shown = 'Invite' }
        @{ Label = 'Invite'; Shown = 'Invite' }
        @{ Label = 'Ana Lopez (ana@example.com)'; Shown = 'Ana Lopez (ana@example.com)' }
        @{ Label = 'ana@example.com'; Shown = 'ana@example.com' }
    ) {
        $script:UserLabel = $Label
        Get-UserLabelText | Should -BeExactly $Shown
    }

    It 'greets by first name when one is known' {
        Get-GreetingTitle 'Léa' | Should -BeExactly "Bonjour Léa ! Qu'est-ce que je fais pour ton PC ?"
        Get-GreetingTitle '' | Should -BeExactly "Bonjour ! Qu'est-ce que je fais pour ton PC ?"
    }
}

Describe 'Theme' {
    BeforeAll {
        # The palette as the look of the app defines it, kept apart from the code's table.
        $script:Palette = @(
            'ThemeBtn|Content|Clair|Sombre', 'MainWindow|Background|#050A18|#F4F7FC',
            'SidebarBorder|Background|#081126|#FFFFFF', 'SidebarBorder|BorderBrush|#1B2A47|#DDE6F2',
            'SidebarTitle|Foreground|#FFFFFF|#111827', 'UserLabelText|Foreground|#8FA3C4|#6B7280',
            'SideFooterBorder|BorderBrush|#1B2A47|#DDE6F2', 'HeaderTitle|Foreground|#FFFFFF|#111827',
            'CardTitles|Foreground|#FFFFFF|#111827', 'HeaderSubtitle|Foreground|#A9BAD6|#5B6B84',
            'ReadyText|Foreground|#6EE7B7|#047857', 'Composer|Background|#0B1730|#FFFFFF',
            'Composer|BorderBrush|#24365C|#DDE6F2', 'CmdBox|Foreground|#FFFFFF|#111827',
            'PlaceholderText|Foreground|#7C8DB0|#8A97AB', 'ReadyBadge|Background|#0B2B22|#ECFDF5',
            'ReadyBadge|BorderBrush|#14532D|#A7F3D0', 'ComposerNote|Foreground|#7C8DB0|#8A97AB',
            'VoiceBtn|Background|#2563EB|#2563EB', 'VoiceBtn|Foreground|#FFFFFF|#FFFFFF',
            'VoiceIcon|Stroke|#FFFFFF|#FFFFFF',
            'Resources|MainBg|#050A18|#F4F7FC', 'Resources|TopBg|#0A1428|#FFFFFF', 'Resources|SideBg|#081126|#FFFFFF',
            'Resources|CardBg|#0B1730|#FFFFFF', 'Resources|CardBorder|#1E2F52|#DDE6F2',
            'Resources|CardHover|#102040|#EEF3FB', 'Resources|SideText|#C7D2E8|#374151',
            'Resources|SideHover|#101E38|#EEF3FB', 'Resources|ChipBg|#081126|#FFFFFF',
            'Resources|ChipBorder|#24365C|#DDE6F2', 'Resources|ChipText|#E6EDF9|#171A21',
            'Resources|ChipHover|#101E38|#EEF3FB', 'Resources|DangerHover|#2A1D22|#FEF2F2',
            'Resources|ScrollThumb|#24365C|#CBD5E1'
        )
    }

    It 'sets every target of the <Theme> palette in order; the theme button names the other theme' -TestCases @(
        @{ Theme = 'dark'; Dark = $true; Column = 2; Button = 'Clair' }
        @{ Theme = 'light'; Dark = $false; Column = 3; Button = 'Sombre' }
    ) {
        $script:Sets = New-Object System.Collections.ArrayList
        function Set-ThemeValue { param($Target, $Property, $Value) [void]$script:Sets.Add("$Target|$Property|$Value") }
        $script:Dark = $Dark
        Apply-ThemeColors
        $expected = $script:Palette | ForEach-Object { $p = $_.Split('|'); $p[0] + '|' + $p[1] + '|' + $p[$Column] }
        @($script:Sets) | Should -Be @($expected)
        $script:Sets[0] | Should -BeExactly "ThemeBtn|Content|$Button"
    }

    It 'sets elements, card titles and window brushes through the real setter' {
        function Get-Brush { param($Color) "brush:$Color" }
        function New-Card { [pscustomobject]@{ Content = [pscustomobject]@{ Children = @([pscustomobject]@{ Foreground = $null }) } } }
        $script:ThemeBtn = [pscustomobject]@{ Content = 'Clair' }
        $script:Composer = [pscustomobject]@{ Background = $null; BorderBrush = $null }
        $script:MainWindow = [pscustomobject]@{ Resources = @{} }
        $script:CardRangeBtn = New-Card; $script:CardCleanBtn = New-Card; $script:CardGameBtn = New-Card; $script:CardShutdownBtn = New-Card

        Set-ThemeValue 'ThemeBtn' 'Content' 'Sombre'
        Set-ThemeValue 'Composer' 'BorderBrush' '#DDE6F2'
        Set-ThemeValue 'CardTitles' 'Foreground' '#111827'
        Set-ThemeValue 'Resources' 'ChipBg' '#FFFFFF'

        $script:ThemeBtn.Content | Should -BeExactly 'Sombre'
        $script:Composer.BorderBrush | Should -Be 'brush:#DDE6F2'
        foreach ($card in $script:CardRangeBtn, $script:CardCleanBtn, $script:CardGameBtn, $script:CardShutdownBtn) {
            $card.Content.Children[0].Foreground | Should -Be 'brush:#111827'
        }
        $script:MainWindow.Resources['ChipBg'] | Should -Be 'brush:#FFFFFF'
    }

    Context 'the theme button' {
        BeforeEach {
            $script:Timers = New-Object System.Collections.ArrayList
            $script:Said = New-Object System.Collections.ArrayList
            $script:Fades = New-Object System.Collections.ArrayList
            $script:Applied = New-Object System.Collections.ArrayList
            function New-UiTimer { param($Milliseconds, $Tag, $OnTick)
                $t = [pscustomobject]@{ Milliseconds = $Milliseconds; OnTick = $OnTick; Stopped = 0 }
                $t | Add-Member ScriptMethod Start { }
                $t | Add-Member ScriptMethod Stop { $this.Stopped++ }
                [void]$script:Timers.Add($t); return $t }
            function Start-OpacityTo { param($Element, $To, $Milliseconds) [void]$script:Fades.Add("$To/$Milliseconds") }
            function Say { param($msg) [void]$script:Said.Add($msg) }
            function Apply-ThemeColors { [void]$script:Applied.Add([bool]$script:Dark) }
            $script:MainWindow = [pscustomobject]@{ Content = [pscustomobject]@{ Opacity = 1 } }
            $script:Dark = $true
            $script:ThemeBusy = $false
        }

        It 'makes one switch and one message for two clicks within 150 ms' {
            Invoke-ThemeToggle
            Invoke-ThemeToggle
            $script:Timers.Count | Should -Be 1
            $script:Timers[0].Milliseconds | Should -Be 150
            $script:Dark | Should -BeFalse
            $script:Applied.Count | Should -Be 0

            & $script:Timers[0].OnTick $script:Timers[0] $null
            $script:Timers[0].Stopped | Should -Be 1
            @($script:Applied) | Should -Be @($false)
            @($script:Fades) | Should -Be @('0.25/140', '1/220')
            @($script:Said) | Should -Be @('Thème changé. Les anciennes bulles gardent leurs couleurs.')
            $script:ThemeBusy | Should -BeFalse

            Invoke-ThemeToggle
            $script:Dark | Should -BeTrue
        }

        It 'logs a failed colour change, shows the content again and frees the button' {
            $script:Logged = New-Object System.Collections.ArrayList
            function Write-NorvaneLog { param($Message) [void]$script:Logged.Add($Message) }
            function Apply-ThemeColors { throw 'pinceau cassé' }
            $script:MainWindow.Content.Opacity = 0.25
            Invoke-ThemeToggle
            & $script:Timers[0].OnTick $script:Timers[0] $null
            @($script:Logged) | Should -Be @('Theme en fondu refuse : pinceau cassé')
            $script:MainWindow.Content.Opacity | Should -Be 1
            $script:Said.Count | Should -Be 0
            $script:ThemeBusy | Should -BeFalse
            $script:Dark | Should -BeFalse
        }

        It 'applies the colours at once, silently, when no timer can be started' {
            function New-UiTimer { throw 'pas de dispatcher' }
            Invoke-ThemeToggle
            @($script:Applied) | Should -Be @($false)
            $script:Said.Count | Should -Be 0
            $script:ThemeBusy | Should -BeFalse
        }
    }

    Context 'the saved theme at start-up' {
        BeforeEach {
            $script:Applied = New-Object System.Collections.ArrayList
            $script:Logged = New-Object System.Collections.ArrayList
            function Apply-ThemeColors { [void]$script:Applied.Add([bool]$script:Dark) }
            function Write-NorvaneLog { param($Message) [void]$script:Logged.Add($Message) }
            $script:Dark = $true
        }

        It 'saved sombre <Saved> gives dark=<Dark>, applied: <Applied>' -TestCases @(
            @{ Saved = $true; Dark = $true; Applied = $false }
            @{ Saved = $false; Dark = $false; Applied = $true }
            @{ Saved = $null; Dark = $false; Applied = $true }
            @{ Saved = 'false'; Dark = $false; Applied = $true }
            @{ Saved = 'true'; Dark = $true; Applied = $false }
        ) {
            $script:SavedSombre = $Saved
            function Get-Settings { [pscustomobject]@{ sombre = $script:SavedSombre } }
            Apply-SavedTheme
            $script:Dark | Should -Be $Dark
            ($script:Applied.Count -eq 1) | Should -Be $Applied
        }

        It 'logs a settings failure and goes on' {
            function Get-Settings { throw 'fichier illisible' }
            { Apply-SavedTheme } | Should -Not -Throw
            @($script:Logged) | Should -Be @('Theme enregistre refuse : fichier illisible')
            $script:Dark | Should -BeTrue
        }
    }
}
