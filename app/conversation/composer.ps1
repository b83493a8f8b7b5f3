# The composer: sending a request and its placeholder.

# The request the composer holds: its text without surrounding white space,
# or nothing when only white space is left.
function Get-ComposerRequest {
    param($Text)
    $trimmed = ([string]$Text).Trim()
    if ($trimmed) { return $trimmed }
    return $null
}

function Send-Current {
    $text = Get-ComposerRequest $script:MainControls.CmdBox.Text
    if (-not $text) { return }
    Start-Pulse $script:MainControls.SendBtn
    $script:MainControls.CmdBox.Text = ''
    $script:LastRequest = $text
    Run-Command $text
}

# Placeholder opacity and fade length for the composer's text.
function Get-PlaceholderFade {
    param($Text)
    if ([string]$Text) { return @(0, 120) }
    return @(1, 150)
}

# What a key of the composer does: Enter sends, Shift+Enter is left to the box (a new
# line), Up in an empty composer brings the last request back; anything else is typing.
function Get-ComposerKeyAction {
    param([string]$Key, [bool]$Shift, [string]$Text, [string]$LastRequest)
    if ($Key -eq 'Return') {
        if ($Shift) { return 'newline' }
        return 'send'
    }
    if ($Key -eq 'Up' -and -not $Text -and $LastRequest) { return 'recall' }
    return 'type'
}

# What Escape does, first that applies: stop the reply being written, stop a
# dictation, empty the composer; nothing when all three are idle.
function Get-EscapeAction {
    param($ActiveReply, $Dictation, [string]$Text)
    if ($null -ne $ActiveReply) { return 'stop-reply' }
    if ($null -ne $Dictation) { return 'stop-voice' }
    if ($Text) { return 'clear' }
    return 'none'
}

function Invoke-ComposerKey {
    param($Box, $KeyArgs)
    $script:ComposerKeyAt = Get-Date
    $shift = ([string]$KeyArgs.KeyboardDevice.Modifiers) -match 'Shift'
    switch (Get-ComposerKeyAction ([string]$KeyArgs.Key) $shift ([string]$Box.Text) ([string]$script:LastRequest)) {
        'send' {
            $KeyArgs.Handled = $true
            Send-Current
        }
        'recall' {
            $KeyArgs.Handled = $true
            $Box.Text = [string]$script:LastRequest
            $Box.CaretIndex = $Box.Text.Length
        }
    }
}

function Invoke-EscapeKey {
    $action = Get-EscapeAction $script:AIExchangeActive $script:VoiceWork ([string]$script:MainControls.CmdBox.Text)
    switch ($action) {
        'stop-reply' { Stop-AIExchange ([int]$script:AIExchangeActive.Id) }
        'stop-voice' { Stop-VoiceListening }
        'clear' { $script:MainControls.CmdBox.Text = '' }
    }
    return ($action -ne 'none')
}

# Keys of the whole main window: Escape and Ctrl+N wherever the focus is.
function Invoke-MainWindowKey {
    param($KeyArgs)
    $key = [string]$KeyArgs.Key
    $ctrl = ([string]$KeyArgs.KeyboardDevice.Modifiers) -match 'Control'
    if ($key -eq 'Escape') {
        if (Invoke-EscapeKey) { $KeyArgs.Handled = $true }
        Set-ComposerFocus
    } elseif ($key -eq 'N' -and $ctrl) {
        $KeyArgs.Handled = $true
        Invoke-NewRequest
    }
}

# The caret back in the composer, once the click or key that moved it away is done.
function Set-ComposerFocus {
    Invoke-Cosmetic {
        $box = $script:MainControls.CmdBox
        [void]$box.Dispatcher.BeginInvoke([System.Windows.Threading.DispatcherPriority]::Input, [Action] {
                Invoke-Cosmetic { [void]$script:MainControls.CmdBox.Focus() }
            })
    }
}

# A sidebar group's heading opened from the keyboard keeps the focus, so that Tab goes
# on into its buttons; every other click hands the caret back to the composer.
function Test-ClickKeepsFocus {
    param($Source, [bool]$ByKeyboard)
    if (-not $ByKeyboard -or $null -eq $Source) { return $false }
    $tag = $Source.Tag
    return ($null -ne $tag -and $tag -is [psobject] -and $null -ne $tag.PSObject.Properties['Items'])
}

# True while the user is typing in the composer: it has the focus and got a key lately.
# A box the app raises on its own waits until this is over, or it would take the keys.
function Test-ComposerTyping {
    param($Now = (Get-Date), $Focused)
    if ($null -eq $Focused) {
        $Focused = [bool](Invoke-Cosmetic { $script:MainControls.CmdBox.IsKeyboardFocusWithin })
    }
    if (-not $Focused) { return $false }
    return (($Now - $script:ComposerKeyAt).TotalMilliseconds -lt $script:ComposerTypingMs)
}

# Runs what would raise a box on its own (an automatic tidy asks before it moves
# anything) once the user has stopped typing in the composer, and drops the keys of
# the box's first second, so that no keystroke meant for a request answers it. One waits at a time; a newer one replaces it.
function Invoke-WhenComposerIdle {
    param([scriptblock]$Action)
    if (-not (Test-ComposerTyping)) {
        Invoke-UnpromptedBox $Action
        return
    }
    $script:IdleWaitAction = $Action
    if ($null -eq $script:IdleWaitTimer) {
        $script:IdleWaitTimer = New-PollingTimer 400 'Attente de la fin de saisie' { Step-ComposerIdleWait }
    }
    $script:IdleWaitTimer.Start()
}

# One look of that wait: true while the user still types.
function Step-ComposerIdleWait {
    param($Now = (Get-Date))
    if (Test-ComposerTyping $Now) { return $true }
    # Taken before it runs: the box it opens lets this timer tick again.
    $action = $script:IdleWaitAction
    $script:IdleWaitAction = $null
    if ($null -ne $action) { Invoke-UnpromptedBox $action }
    return $false
}

# The box of Action ignores the keys of its first moment, then takes them as usual.
function Invoke-UnpromptedBox {
    param([scriptblock]$Action)
    Invoke-BestEffort 'touches retenues' { Start-PlatformKeyGuard $script:UnpromptedBoxKeyGuardMs }
    & $Action
}

# Marks the text of the reply being written as a polite live region: a screen reader
# reads what arrives without cutting in.
function Set-LiveRegion {
    param($Element)
    Invoke-Cosmetic {
        [System.Windows.Automation.AutomationProperties]::SetLiveSetting($Element, [System.Windows.Automation.AutomationLiveSetting]::Polite)
    }
}

function Send-LiveRegionChange {
    param($Element)
    Invoke-Cosmetic {
        $event = [System.Windows.Automation.Peers.AutomationEvents]::LiveRegionChanged
        if (-not [System.Windows.Automation.Peers.AutomationPeer]::ListenerExists($event)) { return }
        $peer = [System.Windows.Automation.Peers.UIElementAutomationPeer]::CreatePeerForElement($Element)
        if ($null -ne $peer) { $peer.RaiseAutomationEvent($event) }
    }
}

# Registers the global shortcut of Text (empty: none); returns 'ok', 'off', 'invalid'
# or 'taken' (another app holds it), and keeps it for the settings window to show.
function Set-GlobalShortcut {
    param([string]$Text)
    $script:ShortcutText = ''
    $state = 'off'
    $shortcut = $null
    if (([string]$Text).Trim()) {
        $shortcut = ConvertFrom-ShortcutText $Text
        $state = 'invalid'
    }
    Invoke-BestEffort 'raccourci global libere' { Unregister-PlatformHotKey }
    if ($null -ne $shortcut) {
        $state = 'taken'
        $registered = [bool](@(Invoke-BestEffort 'raccourci global' {
                    Register-PlatformHotKey $shortcut.Modifiers $shortcut.Key 'Show-MainWindowInFront' }) | Select-Object -Last 1)
        if ($registered) {
            $state = 'ok'
            $script:ShortcutText = $shortcut.Text
            Write-NorvaneLog ('Raccourci global actif : ' + $shortcut.Text)
        } else {
            Write-NorvaneLog ('Raccourci global ' + $shortcut.Text + ' pris par une autre application')
        }
    }
    $script:ShortcutState = $state
    return $state
}

# The global shortcut's press: the main window in front, the caret in the composer.
function Show-MainWindowInFront {
    $window = $script:MainWindow
    if ($null -eq $window) { return }
    Invoke-Cosmetic {
        if ($window.WindowState -eq [System.Windows.WindowState]::Minimized) { $window.WindowState = [System.Windows.WindowState]::Normal }
    }
    Invoke-Cosmetic { [void]$window.Activate() }
    # Over other apps' windows for a moment, as Windows lets the shortcut's owner do.
    Invoke-Cosmetic { $window.Topmost = $true; $window.Topmost = $false }
    Invoke-Cosmetic { [void]$script:MainControls.CmdBox.Focus() }
}

function Register-ComposerEvents {
    # From now on background work is polled by timers: the window has a dispatcher.
    $script:MainWindowLive = $true
    # A request or a dictation still running must not keep the app alive once closed.
    $script:MainWindow.Add_Closed({ Stop-BackgroundTalks })
    # Windows keeps a shortcut until its owner frees it.
    $script:MainWindow.Add_Closed({ Invoke-BestEffort 'raccourci global libere' { Unregister-PlatformHotKey } })
    $null = Set-GlobalShortcut ([string](Get-Settings).raccourciGlobal)
    Invoke-BestEffort 'preparation des reponses IA' { Open-AIExchangeAhead }
    $script:MainControls.CmdBox.Add_TextChanged({
            param($sender, $e)
            $fade = Get-PlaceholderFade $sender.Text
            Start-OpacityTo $script:MainControls.PlaceholderText $fade[0] $fade[1]
        })
    $script:MainControls.CmdBox.Add_GotKeyboardFocus({ Start-ComposerFocus $true })
    $script:MainControls.CmdBox.Add_LostKeyboardFocus({ Start-ComposerFocus $false })
    # Before the box's own handling, which would take Enter as a new line.
    $script:MainControls.CmdBox.Add_PreviewKeyDown({ param($sender, $e) Invoke-ComposerKey $sender $e })
    $script:MainWindow.Add_PreviewKeyDown({ param($sender, $e) Invoke-MainWindowKey $e })
    # The composer has the focus whenever the window is active and after any button.
    $script:MainWindow.Add_Activated({ Set-ComposerFocus })
    $script:MainWindow.AddHandler([System.Windows.Controls.Primitives.ButtonBase]::ClickEvent,
        [System.Windows.RoutedEventHandler] {
            param($sender, $e)
            $byKeyboard = [bool](Invoke-Cosmetic { [System.Windows.Input.InputManager]::Current.MostRecentInputDevice -is [System.Windows.Input.KeyboardDevice] })
            if (-not (Test-ClickKeepsFocus $e.OriginalSource $byKeyboard)) { Set-ComposerFocus }
        })
    $script:MainControls.SendBtn.Add_Click({ Send-Current })
    $script:MainControls.VoiceBtn.Add_Click({
            param($sender, $e)
            Start-Pulse $sender
            Start-Voice
        })
    $script:MainControls.SettingsBtn.Add_Click({ Show-Settings })
}
