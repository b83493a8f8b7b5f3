# The main window's keys, the global shortcut, the sidebar's folding groups, and the
# windows fitting a small screen, driven without WPF.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"

    function New-XamlNs([xml]$Doc) {
        $ns = New-Object System.Xml.XmlNamespaceManager($Doc.NameTable)
        $ns.AddNamespace('p', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $ns.AddNamespace('x', 'http://schemas.microsoft.com/winfx/2006/xaml')
        return , $ns
    }
    # The element of a markup named Name (Name or x:Name).
    function Get-Named([xml]$Doc, [string]$Name) {
        $Doc.SelectSingleNode("//*[@*[local-name()='Name']='" + $Name + "']")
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
    function New-KeyArgs([string]$Key, [string]$Modifiers = 'None') {
        [pscustomobject]@{ Key = $Key; Handled = $false; KeyboardDevice = [pscustomobject]@{ Modifiers = $Modifiers } }
    }

    $script:TempRoot = Join-Path ([IO.Path]::GetTempPath()) ('norvane-keys-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:TempRoot)
}

AfterAll { Remove-Item -LiteralPath $script:TempRoot -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Composer keys' {
    It '<Key> (Shift <Shift>) in a composer holding "<Text>" is <Action>' -TestCases @(
        @{ Key = 'Return'; Shift = $false; Text = 'range'; Last = ''; Action = 'send' }
        @{ Key = 'Return'; Shift = $true; Text = 'range'; Last = ''; Action = 'newline' }
        @{ Key = 'Up'; Shift = $false; Text = ''; Last = 'range mes fichiers'; Action = 'recall' }
        # Up moves the caret between lines of a request being written.
        @{ Key = 'Up'; Shift = $false; Text = "ligne 1`nligne 2"; Last = 'range mes fichiers'; Action = 'type' }
        @{ Key = 'Up'; Shift = $false; Text = ''; Last = ''; Action = 'type' }
        @{ Key = 'A'; Shift = $false; Text = ''; Last = 'x'; Action = 'type' }
    ) {
        Get-ComposerKeyAction $Key $Shift $Text $Last | Should -Be $Action
    }

    It 'Escape stops the reply first, then a dictation, then empties the composer' {
        Get-EscapeAction @{ Id = 3 } $null 'texte' | Should -Be 'stop-reply'
        Get-EscapeAction @{ Id = 3 } 'voix' '' | Should -Be 'stop-reply'
        Get-EscapeAction $null 'voix' 'texte' | Should -Be 'stop-voice'
        Get-EscapeAction $null $null 'texte' | Should -Be 'clear'
        Get-EscapeAction $null $null '' | Should -Be 'none'
    }

    Context 'on the window' {
        BeforeEach {
            Reset-AppState
            $script:Seen = New-Object System.Collections.ArrayList
            function Run-Command { param($text) [void]$script:Seen.Add('run ' + $text) }
            function Start-Pulse { param($Element) }
            function Stop-AIExchange { param([int]$Id) [void]$script:Seen.Add('stop ' + $Id) }
            function Stop-VoiceListening { [void]$script:Seen.Add('stop voix') }
            function Invoke-NewRequest { [void]$script:Seen.Add('nouvelle demande') }
            function Set-ComposerFocus { [void]$script:Seen.Add('focus') }
            $script:MainControls = @{ SendBtn = 'SendBtn'; CmdBox = [pscustomobject]@{ Text = ''; CaretIndex = 0 } }
        }

        It 'sends, then Up in the empty composer brings the request back with the caret at its end' {
            $box = $script:MainControls.CmdBox
            $box.Text = ' range mes téléchargements '
            Send-Current
            $box.Text | Should -BeExactly ''
            $e = New-KeyArgs 'Up'
            Invoke-ComposerKey $box $e
            $e.Handled | Should -BeTrue
            $box.Text | Should -BeExactly 'range mes téléchargements'
            $box.CaretIndex | Should -Be $box.Text.Length
            @($script:Seen) | Should -Be @('run range mes téléchargements')
        }

        It 'Escape stops the reply being written as its stop button does, and leaves the composer alone' {
            $script:AIExchangeActive = [pscustomobject]@{ Id = 7 }
            $script:MainControls.CmdBox.Text = 'une autre question'
            $e = New-KeyArgs 'Escape'
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeTrue
            @($script:Seen) | Should -Be @('stop 7', 'focus')
            $script:MainControls.CmdBox.Text | Should -BeExactly 'une autre question'
        }

        It 'Ctrl+N is a new request; N alone is typing' {
            $e = New-KeyArgs 'N' 'Control'
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeTrue
            $e = New-KeyArgs 'N'
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeFalse
            @($script:Seen) | Should -Be @('nouvelle demande')
        }

        It 'Shift+Enter is left to the box, which adds the line; Enter sends' {
            $box = $script:MainControls.CmdBox
            $box.Text = "première ligne"
            $e = New-KeyArgs 'Return' 'Shift'
            Invoke-ComposerKey $box $e
            $e.Handled | Should -BeFalse
            $script:Seen.Count | Should -Be 0
            $e = New-KeyArgs 'Return'
            Invoke-ComposerKey $box $e
            $e.Handled | Should -BeTrue
            @($script:Seen) | Should -Be @('run première ligne')
        }

        It 'Escape empties the composer when nothing is being written; with nothing to do it is left to others' {
            $script:MainControls.CmdBox.Text = 'brouillon'
            $e = New-KeyArgs 'Escape'
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeTrue
            $script:MainControls.CmdBox.Text | Should -BeExactly ''
            $e = New-KeyArgs 'Escape'
            Invoke-MainWindowKey $e
            $e.Handled | Should -BeFalse
        }

        It 'the composer counts as being typed in only while focused and for a moment after a key' {
            $now = Get-Date
            $script:ComposerKeyAt = $now.AddMilliseconds(-500)
            Test-ComposerTyping $now $true | Should -BeTrue
            Test-ComposerTyping $now $false | Should -BeFalse
            $script:ComposerKeyAt = $now.AddSeconds(-10)
            Test-ComposerTyping $now $true | Should -BeFalse
        }
    }
}

Describe 'Focus after a click' {
    It 'goes back to the composer, but for a group heading opened from the keyboard' {
        $heading = [pscustomobject]@{ Tag = [pscustomobject]@{ Name = 'Fichiers'; Items = 'panel' } }
        $site = [pscustomobject]@{ Tag = 'youtube' }
        Test-ClickKeepsFocus $heading $true | Should -BeTrue
        Test-ClickKeepsFocus $heading $false | Should -BeFalse
        Test-ClickKeepsFocus $site $true | Should -BeFalse
        Test-ClickKeepsFocus ([pscustomobject]@{ Tag = $null }) $true | Should -BeFalse
    }
}

Describe 'Global shortcut' {
    It 'reads "<Text>" as <Tidy>' -TestCases @(
        @{ Text = 'Ctrl+Alt+N'; Tidy = 'Ctrl+Alt+N'; Mods = 3; Key = 0x4E }
        @{ Text = ' alt + ctrl + n '; Tidy = 'Ctrl+Alt+N'; Mods = 3; Key = 0x4E }
        @{ Text = 'Ctrl+Maj+F12'; Tidy = 'Ctrl+Maj+F12'; Mods = 6; Key = 0x7B }
        @{ Text = 'Win+Shift+7'; Tidy = 'Maj+Win+7'; Mods = 12; Key = 0x37 }
    ) {
        $shortcut = ConvertFrom-ShortcutText $Text
        $shortcut.Text | Should -BeExactly $Tidy
        $shortcut.Modifiers | Should -Be $Mods
        $shortcut.Key | Should -Be $Key
    }

    It 'refuses "<Text>"' -TestCases @(
        @{ Text = '' }, @{ Text = 'N' }, @{ Text = 'Maj+N' }, @{ Text = 'Ctrl+Ctrl+N' }, @{ Text = 'Ctrl+Alt+' },
        @{ Text = 'Ctrl+Alt+Entrée' }, @{ Text = 'Ctrl+F25' }, @{ Text = 'Hyper+N' }, @{ Text = 'Ctrl+Alt+NN' }
    ) {
        ConvertFrom-ShortcutText $Text | Should -BeNullOrEmpty
    }

    Context 'registering' {
        BeforeEach {
            Reset-AppState
            $script:Registered = New-Object System.Collections.ArrayList
            $script:Taken = @()
            function Write-NorvaneLog { param($message) [void]$script:Registered.Add('log ' + $message) }
            function Unregister-PlatformHotKey { [void]$script:Registered.Add('free') }
            function Register-PlatformHotKey {
                param([int]$Modifiers, [int]$Key, [string]$OnPress)
                if ($script:Taken -contains $Key) { return $false }
                [void]$script:Registered.Add("take $Modifiers $Key $OnPress")
                return $true
            }
        }

        It 'registers a valid shortcut to bring the window in front, and tells a taken, an invalid and no shortcut apart' {
            Set-GlobalShortcut 'ctrl+alt+n' | Should -Be 'ok'
            $script:ShortcutText | Should -BeExactly 'Ctrl+Alt+N'
            @($script:Registered) | Should -Be @('free', 'take 3 78 Show-MainWindowInFront', 'log Raccourci global actif : Ctrl+Alt+N')
            $script:Taken = @(78)
            Set-GlobalShortcut 'Ctrl+Alt+N' | Should -Be 'taken'
            $script:ShortcutText | Should -BeExactly ''
            @($script:Registered)[-1] | Should -BeLike 'log Raccourci global Ctrl+Alt+N pris*'
            Set-GlobalShortcut 'Maj+N' | Should -Be 'invalid'
            Set-GlobalShortcut '' | Should -Be 'off'
            $script:ShortcutState | Should -Be 'off'
        }
    }
}

Describe 'Sidebar groups' {
    It 'keeps the open groups as one text: <Name> toggled in "<Saved>" gives "<Next>"' -TestCases @(
        @{ Saved = 'Actions rapides'; Name = 'Fichiers'; Next = 'Actions rapides|Fichiers' }
        @{ Saved = 'Actions rapides|Fichiers'; Name = 'Actions rapides'; Next = 'Fichiers' }
        @{ Saved = ''; Name = 'Mon PC'; Next = 'Mon PC' }
        @{ Saved = ' Mon PC | '; Name = 'Mon PC'; Next = '' }
    ) {
        Get-SideGroupsToggled $Saved $Name | Should -BeExactly $Next
        Test-SideGroupOpen $Next $Name | Should -Be (-not (Test-SideGroupOpen $Saved $Name))
    }

    Context 'clicked' {
        BeforeEach {
            Reset-AppState
            $script:DataFolder = Join-Path $script:TempRoot ([guid]::NewGuid().ToString('N'))
            [void][IO.Directory]::CreateDirectory($script:DataFolder)
            function New-Stand { [pscustomobject]@{ Visibility = 'Visible'; Text = ''; Tag = $null } | Add-Member ScriptMethod Add_Click { param($h) } -PassThru }
            $script:Quick = [pscustomobject]@{ Header = (New-Stand); Items = (New-Stand); Mark = (New-Stand) }
            $script:Files = [pscustomobject]@{ Header = (New-Stand); Items = (New-Stand); Mark = (New-Stand) }
        }

        It 'opens the quick actions only at first, folds and opens on a click, and remembers it in the settings' {
            $quick = New-SideGroup 'Actions rapides' $script:Quick.Header $script:Quick.Items $script:Quick.Mark
            $files = New-SideGroup 'Fichiers' $script:Files.Header $script:Files.Items $script:Files.Mark
            [string]$script:Quick.Items.Visibility | Should -Be 'Visible'
            [string]$script:Files.Items.Visibility | Should -Be 'Collapsed'
            $script:Files.Header.Tag | Should -Be $files
            Switch-SideGroup $files
            Switch-SideGroup $quick
            [string]$script:Files.Items.Visibility | Should -Be 'Visible'
            [string]$script:Quick.Items.Visibility | Should -Be 'Collapsed'
            $script:Files.Mark.Text | Should -Be ([string][char]0x25BC)
            $script:Quick.Mark.Text | Should -Be ([string][char]0x25B6)
            # As the next start reads it.
            $script:SettingsCache = $null
            (Get-Settings).sectionsOuvertes | Should -BeExactly 'Fichiers'
        }
    }
}

Describe 'Windows on a small screen' {
    It 'a <W>x<H> window (at least <MinW>x<MinH>) in a <AreaW>x<AreaH> work area is <FitW>x<FitH>' -TestCases @(
        # The main window on 1366x768 with the taskbar, then on 1280x720.
        @{ W = 1240; H = 860; MinW = 1020; MinH = 680; AreaW = 1366; AreaH = 728; FitW = 1240; FitH = 728; FitMinH = 680 }
        @{ W = 1240; H = 860; MinW = 1020; MinH = 680; AreaW = 1280; AreaH = 680; FitW = 1240; FitH = 680; FitMinH = 680 }
        @{ W = 1240; H = 860; MinW = 1020; MinH = 680; AreaW = 1000; AreaH = 600; FitW = 1000; FitH = 600; FitMinH = 600 }
        # Settings, login and AI settings.
        @{ W = 620; H = 820; MinW = 0; MinH = 0; AreaW = 1366; AreaH = 728; FitW = 620; FitH = 728; FitMinH = 0 }
        @{ W = 520; H = 780; MinW = 0; MinH = 0; AreaW = 1280; AreaH = 680; FitW = 520; FitH = 680; FitMinH = 0 }
        # The stated size where it fits.
        @{ W = 580; H = 760; MinW = 0; MinH = 0; AreaW = 1920; AreaH = 1040; FitW = 580; FitH = 760; FitMinH = 0 }
    ) {
        $size = Get-FittedWindowSize $W $H $MinW $MinH ([pscustomobject]@{ Left = 0; Top = 0; Width = $AreaW; Height = $AreaH })
        $size.Width | Should -Be $FitW
        $size.Height | Should -Be $FitH
        $size.MinHeight | Should -Be $FitMinH
        $size.MinWidth | Should -BeLessOrEqual $size.Width
    }

    It '<Window> keeps <Buttons> out of its scrolled content, so that they stay in view' -TestCases @(
        @{ Window = 'AI settings'; Xaml = { Get-AISettingsMarkup }; Buttons = @('AICancelBtn', 'AISaveBtn'); Scrolled = 'AIStack' }
        @{ Window = 'settings'; Xaml = { Get-SettingsXaml }; Buttons = @('SettingsFooter'); Scrolled = 'SettingsRoot' }
        @{ Window = 'login'; Xaml = { Get-LoginMarkup }; Buttons = @('GoogleBtn', 'GuestBtn', 'CancelLoginBtn'); Scrolled = 'AccountsPanel' }
    ) {
        $doc = [xml](Merge-XamlStyles (& $Xaml))
        $ns = New-XamlNs $doc
        (Get-Named $doc $Scrolled).SelectSingleNode('ancestor::p:ScrollViewer', $ns) | Should -Not -BeNullOrEmpty
        foreach ($name in $Buttons) {
            $node = Get-Named $doc $name
            $node | Should -Not -BeNullOrEmpty
            $node.SelectSingleNode('ancestor::p:ScrollViewer', $ns) | Should -BeNullOrEmpty -Because "$name must not scroll away"
        }
    }

    It 'the settings window puts its status line and its buttons under the scrolled settings' -Tag 'WindowsOnly: the controls are built with WPF' {
        Add-Type -AssemblyName PresentationCore, PresentationFramework
        $root = [pscustomobject]@{ Children = New-Object System.Collections.ArrayList }
        $footer = [pscustomobject]@{ Children = New-Object System.Collections.ArrayList }
        $win = [pscustomobject]@{} | Add-Member ScriptMethod FindResource { param($k) $null } -PassThru
        $items = @((New-SettingsItem 'title' 'Paramètres'), (New-SettingsItem 'status' ''))
        Build-SettingsContent $win @{ SettingsRoot = $root; SettingsFooter = $footer } @{} $items
        $root.Children.Count | Should -Be 1
        $footer.Children.Count | Should -Be 1
    }
}

Describe 'Readable texts and named buttons' {
    It 'reads the <Text> at 4.5:1 at least on <Behind>, in both themes' -TestCases @(
        @{ Text = 'CardNote'; Behind = 'CardBg' }
        @{ Text = 'CardNote'; Behind = 'CardHover' }
        @{ Text = 'HintText'; Behind = 'ComposerBg' }
        @{ Text = 'HintText'; Behind = 'MainBg' }
        @{ Text = 'SubtitleText'; Behind = 'MainBg' }
        @{ Text = 'UserLabel'; Behind = 'SideBg' }
        @{ Text = 'SideText'; Behind = 'SideBg' }
        @{ Text = 'ChipText'; Behind = 'ChipBg' }
    ) {
        foreach ($dark in $true, $false) {
            Get-Contrast (Get-ThemeColor $Text $dark) (Get-ThemeColor $Behind $dark) | Should -BeGreaterOrEqual 4.5 -Because "dark=$dark"
        }
    }

    It 'the card descriptions, the placeholder and the note under the composer follow the theme' {
        $xaml = Get-MainWindowXaml
        $doc = [xml]$xaml
        $ns = New-XamlNs $doc
        $notes = @($doc.SelectNodes("//p:Button[@Style='{StaticResource CardBtn}']//p:TextBlock[2]", $ns))
        $notes.Count | Should -Be 4
        foreach ($note in $notes) { $note.Foreground | Should -Be '{DynamicResource CardNote}' }
        $targets = @(Get-ThemeTable | ForEach-Object { $_.Target + '.' + $_.Property })
        foreach ($wanted in 'Resources.CardNote', 'PlaceholderText.Foreground', 'ComposerNote.Foreground') { $targets | Should -Contain $wanted }
    }

    It 'names in French every button whose content is not plain text, for screen readers' {
        $doc = [xml](Get-MainWindowXaml)
        $ns = New-XamlNs $doc
        $unnamed = @($doc.SelectNodes('//p:Button[*[not(self::p:Button.Background)]]', $ns) |
                Where-Object { -not $_.GetAttribute('AutomationProperties.Name') } | ForEach-Object { $_.GetAttribute('Name') })
        $unnamed | Should -Be @('QuickFoldBtn') -Because 'the folding heading is named from code with its state'
        (Get-Named $doc 'VoiceBtn').GetAttribute('AutomationProperties.Name') | Should -BeExactly 'Parler'
        (Get-Named $doc 'SendBtn').GetAttribute('AutomationProperties.Name') | Should -BeExactly 'Envoyer'
        (Get-Named $doc 'CmdBox').GetAttribute('AutomationProperties.Name') | Should -BeExactly 'Ta demande'
    }

    It 'the sidebar headings and the quick actions heading start at one left edge' {
        $doc = [xml](Merge-XamlStyles (Get-MainWindowXaml))
        $ns = New-XamlNs $doc
        $fold = $doc.SelectSingleNode("//p:Style[@x:Key='FoldBtn']", $ns)
        $margin = ($fold.SelectSingleNode("p:Setter[@Property='Margin']", $ns).Value -split ',')[0]
        $padding = ($fold.SelectSingleNode("p:Setter[@Property='Padding']", $ns).Value -split ',')[0]
        $quick = Get-Named $doc 'QuickFoldBtn'
        ([double]$margin + [double]$padding) | Should -Be 28
        ([double]($quick.GetAttribute('Margin') -split ',')[0] + [double]$padding) | Should -Be 28
    }
}

Describe 'Boxes the app raises on its own' {
    BeforeEach {
        Reset-AppState
        $script:Ran = New-Object System.Collections.ArrayList
        $script:Timer = [pscustomobject]@{ Starts = 0 } | Add-Member ScriptMethod Start { $this.Starts++ } -PassThru
        function New-PollingTimer { param($Milliseconds, $Topic, $Step) $script:Timer }
        function Start-PlatformKeyGuard { param($Milliseconds) [void]$script:Ran.Add("garde $Milliseconds") }
    }

    It 'run at once while the user is not typing' {
        Invoke-WhenComposerIdle { [void]$script:Ran.Add('box') }
        @($script:Ran) | Should -Be @('garde 1000', 'box')
        $script:Timer.Starts | Should -Be 0
    }

    It 'wait while the user types in the composer, then run once' {
        function Test-ComposerTyping { param($Now, $Focused) $script:Typing }
        $script:Typing = $true
        Invoke-WhenComposerIdle { [void]$script:Ran.Add('box') }
        $script:Ran.Count | Should -Be 0
        $script:Timer.Starts | Should -Be 1
        Step-ComposerIdleWait | Should -BeTrue
        $script:Ran.Count | Should -Be 0
        $script:Typing = $false
        Step-ComposerIdleWait | Should -BeFalse
        Step-ComposerIdleWait | Should -BeFalse
        @($script:Ran) | Should -Be @('garde 1000', 'box')
    }
}

Describe 'Key guard' -Tag 'WindowsOnly: a keyboard hook of Windows' {
    BeforeAll { Add-Type -AssemblyName WindowsBase }
    It 'hooks the keys of this thread and lets them go again' {
        Start-PlatformKeyGuard 1000
        $script:KeyGuardHook | Should -Not -Be ([IntPtr]::Zero)
        $script:KeyGuardProc | Should -Not -BeNullOrEmpty
        # The procedure drops a key while the guard lasts and passes it on once over.
        $script:KeyGuardProc.Invoke(0, [IntPtr]0x41, [IntPtr]::Zero) | Should -Be ([IntPtr]1)
        $script:KeyGuardUntil = [Environment]::TickCount - 1
        $script:KeyGuardProc.Invoke(0, [IntPtr]0x41, [IntPtr]::Zero) | Should -Be ([IntPtr]::Zero)
        Stop-PlatformKeyGuard
        $script:KeyGuardHook | Should -Be ([IntPtr]::Zero)
    }
}
