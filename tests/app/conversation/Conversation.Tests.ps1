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
    # WCAG contrast ratio of two #RRGGBB colours.
    function Get-Contrast([string]$A, [string]$B) {
        $lum = foreach ($hex in $A, $B) {
            $ch = foreach ($i in 1, 3, 5) {
                $v = [Convert]::ToInt32($hex.Substring($i, 2), 16) / 255
                if ($v -le 0.03928) { $v / 12.92 } else { [Math]::Pow(($v + 0.055) / 1.055, 2.4) }
            }
            0.2126 * $ch[0] + 0.7152 * $ch[1] + 0.0722 * $ch[2]
        }
        return ([Math]::Max($lum[0], $lum[1]) + 0.05) / ([Math]::Min($lum[0], $lum[1]) + 0.05)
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

    It 'has on the main window, once each, every control the theme colours and every button the window wires' {
        $names = @(Get-XamlElementNames (Get-MainWindowXaml))
        @($names | Sort-Object -Unique).Count | Should -Be $names.Count
        $wanted = @(Get-ThemeTable | Where-Object { $_.Target -notin 'MainWindow', 'Resources', 'CardTitles' } | ForEach-Object Target) +
        @(Get-MainButtonTable | ForEach-Object Name)
        foreach ($name in $wanted) { $names | Should -Contain $name }
        # The theme's window brushes are the style set's, which the markup refers to.
        $keys = Get-ResourceKeys ([xml](Merge-XamlStyles (Get-MainWindowXaml)))
        foreach ($row in Get-ThemeTable | Where-Object Target -EQ 'Resources') { $keys | Should -Contain $row.Property }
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

    It 'animates buttons gently: no hover or press grows past 1.02, and every one eases back to full size and opacity' {
        $doc = [xml](Merge-XamlStyles (Get-MainWindowXaml))
        $ns = New-XamlNs $doc
        $ns.AddNamespace('p', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        # The sidebar's 2 px slide aside, every animation of the style set scales or fades.
        $all = @($doc.SelectNodes('//p:Style//p:DoubleAnimation', $ns) |
                Where-Object { $_.GetAttribute('Storyboard.TargetProperty') -notlike '*TranslateTransform*' })
        $all.Count | Should -BeGreaterThan 0
        foreach ($a in $all) { [double]$a.To | Should -BeLessOrEqual 1.02 -Because $a.OuterXml }
        $exits = @($all | Where-Object { $_.SelectSingleNode('ancestor::p:Trigger.ExitActions', $ns) })
        $exits.Count | Should -BeGreaterThan 0
        foreach ($a in $exits) { [double]$a.To | Should -Be 1 -Because $a.OuterXml }
        # The splash fades each of its parts in to full opacity.
        $splash = [xml](Get-SplashXaml)
        $fades = @($splash.SelectNodes("//p:DoubleAnimation[@Storyboard.TargetProperty='Opacity']", $ns))
        $fades.Count | Should -BeGreaterThan 0
        foreach ($a in $fades) { [double]$a.To | Should -Be 1 }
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

    It 'puts the user on the right without a head row, the same in both themes, and the assistant on the left in the theme in force' {
        $userDark = Get-BubbleLook -IsUser $true -Dark $true
        $userLight = Get-BubbleLook -IsUser $true -Dark $false
        ($userDark | ConvertTo-Json -Compress) | Should -Be ($userLight | ConvertTo-Json -Compress)
        $userDark.Alignment | Should -Be 'Right'
        $userDark.HeadRow | Should -BeFalse
        @($userDark.Fill).Count | Should -Be 2

        $dark = Get-BubbleLook -IsUser $false -Dark $true
        $light = Get-BubbleLook -IsUser $false -Dark $false
        foreach ($look in $dark, $light) {
            $look.Alignment | Should -Be 'Left'
            $look.HeadRow | Should -BeTrue
            # Its tail corner faces the other way from the user's, and so does its free margin.
            $look.Corners | Should -Not -Be $userDark.Corners
            $look.Margin.Split(',')[2] | Should -Be $userDark.Margin.Split(',')[0]
        }
        # Dark fill under light text in the dark theme, the other way round in the light one.
        (Get-Contrast $dark.Fill[0] '#000000') | Should -BeLessThan (Get-Contrast $dark.Fill[0] '#FFFFFF')
        (Get-Contrast $light.Fill[0] '#000000') | Should -BeGreaterThan (Get-Contrast $light.Fill[0] '#FFFFFF')
    }

    It 'keeps every bubble readable: <Kind> text on its fill, <Theme> theme' -TestCases @(
        @{ Kind = 'user'; Theme = 'dark'; IsUser = $true; Dark = $true }
        @{ Kind = 'user'; Theme = 'light'; IsUser = $true; Dark = $false }
        @{ Kind = 'assistant'; Theme = 'dark'; IsUser = $false; Dark = $true }
        @{ Kind = 'assistant'; Theme = 'light'; IsUser = $false; Dark = $false }
    ) {
        $look = Get-BubbleLook -IsUser $IsUser -Dark $Dark
        # The user's text sits on the accent, where 3:1 is the floor; the assistant's on a plain fill.
        $floor = 4.5
        if ($IsUser) { $floor = 3 }
        foreach ($fill in $look.Fill) { Get-Contrast $look.TextColor $fill | Should -BeGreaterOrEqual $floor }
        if ($look.SenderColor) { Get-Contrast $look.SenderColor $look.Fill[0] | Should -BeGreaterOrEqual 4.5 }
    }

    It 'Say hands every reply to the spoken replies and never hides the welcome cards; SayUser always does' {
        $script:Bubbles = New-Object System.Collections.ArrayList
        $script:Spoken = New-Object System.Collections.ArrayList
        $script:Hidden = 0
        function Add-Bubble { param($who, $msg, $isUser)
            if ($isUser) { Hide-Welcome }
            $b = [pscustomobject]@{ Who = $who; Msg = $msg; IsUser = [bool]$isUser }
            [void]$script:Bubbles.Add($b); return $b }
        function Hide-Welcome { $script:Hidden++ }
        function Speak-Response { param($text) [void]$script:Spoken.Add($text) }

        $bubble = Say "Avec`nvoix"
        $bubble.Who | Should -Be 'Norvane'
        $bubble.IsUser | Should -BeFalse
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
        $script:AskControls = @{ AskBox = [pscustomobject]@{ Text = $Typed } }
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
        $script:AskControls = @{ AskBox = [pscustomobject]@{ Text = 'x' } }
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
        $script:MainControls = @{ SendBtn = 'SendBtn' }
    }

    It 'sends the trimmed request, pulses and clears the box' {
        $script:MainControls.CmdBox = [pscustomobject]@{ Text = "  range mes téléchargements `t" }
        Send-Current
        @($script:Requests) | Should -Be @('range mes téléchargements')
        $script:Pulses | Should -Be 1
        $script:MainControls.CmdBox.Text | Should -BeExactly ''
    }

    It 'does nothing with only white space: no pulse, no request, the spaces stay' {
        $script:MainControls.CmdBox = [pscustomobject]@{ Text = '   ' }
        Send-Current
        $script:Requests.Count | Should -Be 0
        $script:Pulses | Should -Be 0
        $script:MainControls.CmdBox.Text | Should -BeExactly '   '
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
    It 'colours each target once, in both themes, from the palette; the theme button comes first and names the other theme' {
        $rows = @(Get-ThemeTable)
        $rows[0].Target | Should -Be 'ThemeBtn'
        $rows[0].Dark | Should -BeExactly 'Clair'
        $rows[0].Light | Should -BeExactly 'Sombre'
        $pairs = @($rows | ForEach-Object { $_.Target + '.' + $_.Property })
        @($pairs | Sort-Object -Unique).Count | Should -Be $pairs.Count
        foreach ($row in $rows | Select-Object -Skip 1) {
            $row.Dark | Should -Match '^#[0-9A-F]{6}$'
            $row.Light | Should -Match '^#[0-9A-F]{6}$'
        }
        # The surfaces do change with the theme.
        foreach ($target in 'MainWindow', 'Composer', 'SidebarBorder') {
            $row = $rows | Where-Object { $_.Target -eq $target -and $_.Property -eq 'Background' }
            $row.Dark | Should -Not -Be $row.Light
        }
    }

    It 'applies the <Theme> theme target by target in table order' -TestCases @(
        @{ Theme = 'dark'; Dark = $true; Button = 'Clair' }
        @{ Theme = 'light'; Dark = $false; Button = 'Sombre' }
    ) {
        $script:Sets = New-Object System.Collections.ArrayList
        function Set-ThemeValue { param($Target, $Property, $Value) [void]$script:Sets.Add("$Target|$Property|$Value") }
        $script:Dark = $Dark
        Apply-ThemeColors
        $expected = Get-ThemeTable | ForEach-Object { $v = $_.Light; if ($Dark) { $v = $_.Dark }; $_.Target + '|' + $_.Property + '|' + $v }
        @($script:Sets) | Should -Be @($expected)
        $script:Sets[0] | Should -BeExactly "ThemeBtn|Content|$Button"
    }

    It 'keeps text readable on its background in the <Theme> theme' -TestCases @(
        @{ Theme = 'dark'; Dark = $true }
        @{ Theme = 'light'; Dark = $false }
    ) {
        $text = @('TitleText/MainBg', 'SubtitleText/MainBg', 'TitleText/TopBg', 'TitleText/CardBg', 'TitleText/ComposerBg',
            'SideText/SideBg', 'UserLabel/SideBg', 'ChipText/ChipBg', 'ChipText/ChipHover', 'SideText/SideHover',
            'ReadyText/ReadyBg', 'OnAccent/Accent')
        foreach ($pair in $text) {
            $k = $pair.Split('/')
            Get-Contrast (Get-ThemeColor $k[0] $Dark) (Get-ThemeColor $k[1] $Dark) | Should -BeGreaterOrEqual 4.5 -Because $pair
        }
        # The placeholder and the note under the composer are hints, lighter by design.
        Get-Contrast (Get-ThemeColor 'HintText' $Dark) (Get-ThemeColor 'ComposerBg' $Dark) | Should -BeGreaterOrEqual 2.5
    }

    It 'builds the main window in the dark theme: every coloured target of its markup starts at its dark value' {
        # As New-MainWindow does before it builds the window.
        Set-ThemeFlag $false
        Set-ThemeFlag $true
        $doc = [xml](Get-MainWindowXaml)
        $styles = [xml](Merge-XamlStyles (Get-MainWindowXaml))
        foreach ($row in Get-ThemeTable | Where-Object { $_.Target -notin 'ThemeBtn', 'Resources', 'CardTitles' }) {
            $node = $doc.DocumentElement
            if ($row.Target -ne 'MainWindow') { $node = $doc.SelectSingleNode("//*[@Name='" + $row.Target + "']") }
            $value = $node.GetAttribute($row.Property)
            # A brush of the style set stands for the colour the set starts it at.
            if ($value -match '^\{DynamicResource (\w+)\}$') {
                $value = $styles.SelectSingleNode("//*[@x:Key='" + $Matches[1] + "']", (New-XamlNs $styles)).GetAttribute('Color')
            }
            $value | Should -Be $row.Dark -Because ($row.Target + '.' + $row.Property)
        }
        $ns = New-XamlNs $doc
        $ns.AddNamespace('p', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $cardTitles = Get-ThemeTable | Where-Object Target -EQ 'CardTitles'
        foreach ($card in 'CardRangeBtn', 'CardCleanBtn', 'CardGameBtn', 'CardShutdownBtn') {
            $doc.SelectSingleNode("//*[@Name='$card']//p:TextBlock", $ns).GetAttribute('Foreground') | Should -Be $cardTitles.Dark
        }
    }

    It 'names an unknown colour instead of drawing a default' {
        { Get-ThemeColor 'PasUneCouleur' } | Should -Throw '*PasUneCouleur*'
    }

    It 'sets elements, card titles and window brushes through the real setter' {
        function Get-Brush { param($Color) "brush:$Color" }
        function New-Card { [pscustomobject]@{ Content = [pscustomobject]@{ Children = @([pscustomobject]@{ Foreground = $null }) } } }
        $script:MainControls = @{
            ThemeBtn = [pscustomobject]@{ Content = 'Clair' }
            Composer = [pscustomobject]@{ Background = $null; BorderBrush = $null }
            CardRangeBtn = New-Card; CardCleanBtn = New-Card; CardGameBtn = New-Card; CardShutdownBtn = New-Card
        }
        $script:MainWindow = [pscustomobject]@{ Resources = @{}; Background = $null }

        Set-ThemeValue 'ThemeBtn' 'Content' 'Sombre'
        Set-ThemeValue 'Composer' 'BorderBrush' '#DDE6F2'
        Set-ThemeValue 'CardTitles' 'Foreground' '#111827'
        Set-ThemeValue 'Resources' 'ChipBg' '#FFFFFF'
        Set-ThemeValue 'MainWindow' 'Background' '#F4F7FC'

        $script:MainControls.ThemeBtn.Content | Should -BeExactly 'Sombre'
        $script:MainControls.Composer.BorderBrush | Should -Be 'brush:#DDE6F2'
        foreach ($name in 'CardRangeBtn', 'CardCleanBtn', 'CardGameBtn', 'CardShutdownBtn') {
            $script:MainControls[$name].Content.Children[0].Foreground | Should -Be 'brush:#111827'
        }
        $script:MainWindow.Resources['ChipBg'] | Should -Be 'brush:#FFFFFF'
        $script:MainWindow.Background | Should -Be 'brush:#F4F7FC'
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
