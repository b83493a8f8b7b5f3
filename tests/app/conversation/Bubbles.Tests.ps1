# Replies in Markdown, streamed replies drawn at a steady pace, and a chat that keeps
# only its last bubbles laid out. WPF itself is driven by the real app's checks
# (tests/realapp) and bench/long-chat; here the logic around it.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:RepoRoot = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $PSScriptRoot))
    $script:Markdig = Join-Path $script:RepoRoot '.deps/nuget/markdig/1.6.0/lib/net462'
    # The blocks of a Markdown text, written short: kind, then what it holds.
    function Get-Shape($Blocks) {
        @(foreach ($b in @($Blocks)) {
                switch ($b.Kind) {
                    'list' { 'list(' + $b.Ordered + ',' + $b.Start + ':' + ((@($b.Items) | ForEach-Object { (Get-Shape $_) -join '+' }) -join '|') + ')' }
                    'quote' { 'quote(' + ((Get-Shape $b.Blocks) -join '+') + ')' }
                    'code' { 'code[' + $b.Language + ']' + $b.Text }
                    'rule' { 'rule' }
                    default { $b.Kind + [string]$b.Level + ':' + (Get-InlineShape $b.Inlines) }
                }
            })
    }
    function Get-InlineShape($Inlines) {
        (@(foreach ($i in @($Inlines)) {
                    switch ($i.Kind) {
                        'text' { $i.Text }
                        'code' { '`' + $i.Text + '`' }
                        'break' { '/' }
                        'link' { '[' + (Get-InlineShape $i.Inlines) + '](' + $i.Url + ')' }
                        default { $i.Kind + '{' + (Get-InlineShape $i.Inlines) + '}' }
                    }
                }) -join '')
    }
}

Describe 'Markdown replies' {
    BeforeEach {
        Reset-AppState
        $script:MarkdownLibraryDir = $script:Markdig
    }

    It 'reads <Case>' -TestCases @(
        @{ Case = 'emphasis, code and links'; Text = 'Un **gras**, un *italique*, du `code` et [un lien](https://exemple.fr) <https://a.fr>'
            Shape = @('paragraph:Un bold{gras}, un italic{italique}, du `code` et [un lien](https://exemple.fr) [https://a.fr](https://a.fr)') }
        @{ Case = 'headings by level'; Text = "# Un`n### Trois"; Shape = @('heading1:Un', 'heading3:Trois') }
        @{ Case = 'lists, ordered from their first number, nested'; Text = "- a`n- b`n  1. c`n`n3. d`n4. e"
            Shape = @('list(False,1:paragraph:a|paragraph:b+list(True,1:paragraph:c))', 'list(True,3:paragraph:d|paragraph:e)') }
        @{ Case = 'a fenced block keeps its text and language'; Text = "Voici :`n`n``````powershell`nGet-Date`n  -Format t`n``````"
            Shape = @('paragraph:Voici :', "code[powershell]Get-Date`n  -Format t") }
        @{ Case = 'quotes, rules, hard and soft breaks'; Text = "> cité`n`n---`nligne  `nsuite`nmême"
            Shape = @('quote(paragraph:cité)', 'rule', 'paragraph:ligne/suite même') }
        @{ Case = 'an image as its description, raw HTML as text'; Text = '![un chat](chat.png) <b>x</b>'
            Shape = @('paragraph:un chat <b>x</b>') }
    ) {
        Get-Shape (ConvertFrom-MarkdownText $Text) | Should -Be $Shape
    }

    It 'shows plain paragraphs as a plain bubble and anything marked up as a document' {
        Test-MarkdownPlain (ConvertFrom-MarkdownText "Bonjour !`nÇa va ?`n`nDeuxième paragraphe.") | Should -BeTrue
        foreach ($text in '**gras**', '- liste', '# titre', '`x`', '[a](https://a.fr)', "``````n`nx`n``````") {
            Test-MarkdownPlain (ConvertFrom-MarkdownText $text) | Should -BeFalse -Because $text
        }
    }

    It 'copies a reply as it reads: no marks, bullets and numbers, a link''s address' {
        $text = "Trois **geysers** :`n`n- *Strokkur*`n- Geysir`n`n3. un`n4. deux`n`nVoir [le site](https://exemple.fr).`n`n```````n`$x = 1`n``````"
        $record = New-BubbleRecord 'Norvane' $text $false $true $true
        Get-BubbleCopyText $record | Should -BeExactly ("Trois geysers :`n`n$([char]0x2022) Strokkur`n$([char]0x2022) Geysir`n`n3. un`n4. deux`n`n" +
            "Voir le site (https://exemple.fr).`n`n`$x = 1")
        # Not a Markdown reply, or no library: the text itself.
        $record.Markdown = $false
        Get-BubbleCopyText $record | Should -BeExactly $text
    }

    It 'opens only web and mail links: <Url> is <Safe>' -TestCases @(
        @{ Url = 'https://exemple.fr/a?b=c'; Safe = $true }
        @{ Url = 'http://exemple.fr'; Safe = $true }
        @{ Url = 'mailto:lea@exemple.fr'; Safe = $true }
        @{ Url = 'file:///C:/Windows/System32/cmd.exe'; Safe = $false }
        @{ Url = 'C:\Windows\notepad.exe'; Safe = $false }
        @{ Url = 'ms-settings:privacy'; Safe = $false }
        @{ Url = 'https://exemple.fr & calc'; Safe = $false }
        @{ Url = ''; Safe = $false }
    ) {
        $script:Started = New-Object System.Collections.ArrayList
        function Start-PlatformProcess { param($FilePath) [void]$script:Started.Add($FilePath) }
        Test-MarkdownLinkSafe $Url | Should -Be $Safe
        Open-MarkdownLink $Url
        $script:Started.Count | Should -Be ([int]$Safe)
    }

    It 'gives nothing without the library, once logged, so that the reply shows as plain text' {
        $script:Logged = New-Object System.Collections.ArrayList
        function Write-NorvaneLog { param($Message) [void]$script:Logged.Add($Message) }
        $script:MarkdownLibraryDir = Join-Path $TestDrive 'vide'
        ConvertFrom-MarkdownText '**gras**' | Should -BeNullOrEmpty
        ConvertFrom-MarkdownText '**gras**' | Should -BeNullOrEmpty
        $script:Logged.Count | Should -Be 1
        $script:Logged[0] | Should -BeLike 'Markdown indisponible, texte brut : *Markdig.dll absent'
    }
}

Describe 'A streamed reply' {
    BeforeEach {
        Reset-AppState
        $script:Shown = New-Object System.Collections.ArrayList
        $script:Timers = New-Object System.Collections.ArrayList
        function Set-BubbleMessage { param($Frame, [string]$Text, [bool]$Markdown) [void]$script:Shown.Add("$Text|$Markdown") }
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick)
            $t = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Running = $false }
            $t | Add-Member ScriptMethod Start { $this.Running = $true }
            $t | Add-Member ScriptMethod Stop { $this.Running = $false }
            [void]$script:Timers.Add($t); return $t }
        function Request-ChatScrollToEnd { }
        $script:MainWindowLive = $true
        $script:Bubble = [pscustomobject]@{ Frame = 'cadre'; Text = $null; Stop = $null; Markdown = $true
            Pending = $null; Timer = $null; Shown = [DateTime]::MinValue }
    }

    It 'is drawn at once, then at most once per pause with the text arrived last, and whole at the end' {
        foreach ($text in 'Les', 'Les gey', 'Les geysers', 'Les geysers jaillissent') { Set-ReplyBubbleText $script:Bubble $text }
        @($script:Shown) | Should -Be @('Les|True')
        $script:Timers.Count | Should -Be 1
        $script:Timers[0].Milliseconds | Should -BeLessOrEqual $script:ChatStreamRenderMs
        & $script:Timers[0].OnTick $script:Timers[0] $null
        @($script:Shown) | Should -Be @('Les|True', 'Les geysers jaillissent|True')
        $script:Timers[0].Running | Should -BeFalse

        # What arrives after the last drawing is drawn when the reply ends, and the timer stops.
        Set-ReplyBubbleText $script:Bubble 'Les geysers jaillissent souvent.'
        $script:Timers.Count | Should -Be 2
        Complete-ReplyBubble $script:Bubble
        $script:Shown[-1] | Should -Be 'Les geysers jaillissent souvent.|True'
        $script:Shown.Count | Should -Be 3
        $script:Timers[1].Running | Should -BeFalse
        $script:Bubble.Timer | Should -BeNullOrEmpty
    }

    It 'is drawn at every piece without the window (terminal, tests), and a dictation bubble stays plain' {
        $script:MainWindowLive = $false
        $script:Bubble.Markdown = $false
        Set-ReplyBubbleText $script:Bubble 'a'
        Set-ReplyBubbleText $script:Bubble 'ab'
        Complete-ReplyBubble $script:Bubble
        @($script:Shown) | Should -Be @('a|False', 'ab|False')
        $script:Timers.Count | Should -Be 0
    }
}

Describe 'A long chat' {
    BeforeEach {
        Reset-AppState
        $script:Logged = New-Object System.Collections.ArrayList
        function Write-NorvaneLog { param($Message) [void]$script:Logged.Add($Message) }
        # Frames as the chat keeps them: each carries its record in its Tag.
        function New-Frame([int]$N) { [pscustomobject]@{ Tag = [pscustomobject]@{ Text = "bulle $N" }; Parent = $null } }
        function New-BubbleFrame { param($Record) [pscustomobject]@{ Tag = $Record; Parent = $null; Rebuilt = $true } }
        $script:Scroll = [pscustomobject]@{ VerticalOffset = 0.0; ExtentHeight = 0.0; Target = $null }
        $script:Scroll | Add-Member ScriptMethod UpdateLayout { $this.ExtentHeight = 40.0 * $script:MainControls.ChatPanel.Children.Count }
        $script:Scroll | Add-Member ScriptMethod ScrollToVerticalOffset { param($y) $this.Target = $y }
        $script:MainControls = @{ ChatPanel = [pscustomobject]@{ Children = New-Object System.Collections.ArrayList }; ChatScroll = $script:Scroll }
        $script:ChatLiveMax = 5
        $script:ChatRestoreBatch = 3
        function Add-Frames([int]$From, [int]$To) {
            for ($n = $From; $n -le $To; $n++) {
                $f = New-Frame $n
                $f.Parent = $script:MainControls.ChatPanel
                [void]$script:MainControls.ChatPanel.Children.Add($f)
                Limit-ChatPanel
            }
        }
        function Get-PanelTexts { @($script:MainControls.ChatPanel.Children | ForEach-Object { $_.Tag.Text }) }
    }

    It 'keeps the last bubbles laid out and the older ones as records, in order' {
        Add-Frames 1 12
        Get-PanelTexts | Should -Be @('bulle 8', 'bulle 9', 'bulle 10', 'bulle 11', 'bulle 12')
        @($script:ChatArchive | ForEach-Object Text) | Should -Be @(1..7 | ForEach-Object { "bulle $_" })
        Get-ChatBubbleCount | Should -Be 12
    }

    It 'brings the previous batch back above, the view kept on the bubble it showed' {
        Add-Frames 1 12
        $script:Scroll.ExtentHeight = 200.0
        $script:Scroll.VerticalOffset = 10.0
        Restore-ChatBubbles
        Get-PanelTexts | Should -Be @(5..12 | ForEach-Object { "bulle $_" })
        @($script:MainControls.ChatPanel.Children[0..2] | ForEach-Object { [bool]$_.Rebuilt }) | Should -Be @($true, $true, $true)
        $script:ChatArchive.Count | Should -Be 4
        # Three bubbles of 40 were added above: the view moves down by their height.
        $script:Scroll.Target | Should -Be 130.0
        Get-ChatBubbleCount | Should -Be 12
        # The next bubble lets the oldest go again.
        Add-Frames 13 13
        Get-PanelTexts | Should -Be @(9..13 | ForEach-Object { "bulle $_" })
        Get-ChatBubbleCount | Should -Be 13
    }

    It 'withdraws a bubble laid out or kept as a record, and clears both' {
        Add-Frames 1 8
        $archived = [pscustomobject]@{ Tag = $script:ChatArchive[1]; Parent = $null }
        Remove-ChatBubble $archived
        @($script:ChatArchive | ForEach-Object Text) | Should -Be @('bulle 1', 'bulle 3')
        $script:MainControls.ChatPanel | Add-Member ScriptMethod Remove { }
        Clear-Chat
        Get-ChatBubbleCount | Should -Be 0
        $script:Logged.Count | Should -Be 0
    }

    It 'the new-request button empties the kept records too' {
        Add-Frames 1 9
        $script:MainControls.WelcomePanel = [pscustomobject]@{ Visibility = 'Collapsed' }
        $script:MainControls.CmdBox = [pscustomobject]@{ Text = 'x' }
        $script:MainControls.CmdBox | Add-Member ScriptMethod Focus { }
        Invoke-NewRequest
        Get-ChatBubbleCount | Should -Be 0
    }
}
