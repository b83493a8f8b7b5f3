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
    Run-Command $text
}

# Placeholder opacity and fade length for the composer's text.
function Get-PlaceholderFade {
    param($Text)
    if ([string]$Text) { return @(0, 120) }
    return @(1, 150)
}

function Register-ComposerEvents {
    # From now on background work is polled by timers: the window has a dispatcher.
    $script:MainWindowLive = $true
    # A request or a dictation still running must not keep the app alive once closed.
    $script:MainWindow.Add_Closed({ Stop-BackgroundTalks })
    Invoke-BestEffort 'preparation des reponses IA' { Open-AIExchangeAhead }
    $script:MainControls.CmdBox.Add_TextChanged({
            param($sender, $e)
            $fade = Get-PlaceholderFade $sender.Text
            Start-OpacityTo $script:MainControls.PlaceholderText $fade[0] $fade[1]
        })
    $script:MainControls.CmdBox.Add_GotKeyboardFocus({ Start-ComposerFocus $true })
    $script:MainControls.CmdBox.Add_LostKeyboardFocus({ Start-ComposerFocus $false })
    $script:MainControls.CmdBox.Add_KeyDown({
            param($sender, $e)
            if ([string]$e.Key -eq 'Return') {
                $e.Handled = $true
                Send-Current
            }
        })
    $script:MainControls.SendBtn.Add_Click({ Send-Current })
    $script:MainControls.VoiceBtn.Add_Click({
            param($sender, $e)
            Start-Pulse $sender
            Start-Voice
        })
    $script:MainControls.SettingsBtn.Add_Click({ Show-Settings })
}
