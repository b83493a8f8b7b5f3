# The chat primitives every other part talks through: bubbles, Say, SayUser, Confirm.

# The text a bubble shows: nothing gives an empty line, line breaks stay.
function ConvertTo-BubbleText {
    param($Message)
    if ($null -eq $Message) { return '' }
    return [string]$Message
}

# Look of one bubble, by kind and by the theme in force when it is made.
function Get-BubbleLook {
    param([bool]$IsUser, [bool]$Dark)
    if ($IsUser) {
        return [pscustomobject]@{
            Alignment = 'Right'; Margin = '90,6,0,6'; Corners = '19,19,6,19'
            Fill = @('#2F7CF6', '#1D4ED8'); Border = $null; ShadowOpacity = 0.08; ShadowColor = '#1D4ED8'
            HeadRow = $false; TextColor = '#FFFFFF'; SenderColor = $null
        }
    }
    if ($Dark) {
        $fill = '#0B1730'; $border = '#1E2F52'; $text = '#F3F4F6'; $sender = '#9CA3AF'
    } else {
        $fill = '#FFFFFF'; $border = '#DDE6F2'; $text = '#171A21'; $sender = '#6B7280'
    }
    return [pscustomobject]@{
        Alignment = 'Left'; Margin = '0,6,90,6'; Corners = '19,19,19,6'
        Fill = @($fill); Border = $border; ShadowOpacity = 0.06; ShadowColor = '#1E3A6E'
        HeadRow = $true; TextColor = $text; SenderColor = $sender
    }
}

function Hide-Welcome {
    try { $script:WelcomePanel.Visibility = [System.Windows.Visibility]::Collapsed } catch { }
}

function New-BubbleHead {
    param([string]$Who, $Look)
    $row = New-Object System.Windows.Controls.StackPanel
    $row.Orientation = [System.Windows.Controls.Orientation]::Horizontal
    $row.Margin = New-Object System.Windows.Thickness(0, 0, 0, 7)
    $avatar = New-Object System.Windows.Controls.Border
    $avatar.Width = 26
    $avatar.Height = 26
    $avatar.CornerRadius = New-Object System.Windows.CornerRadius(8)
    $avatar.Background = Get-GradientBrush '#38BDF8' (Get-AccentBlue)
    $star = New-Object System.Windows.Shapes.Path
    $star.Width = 14
    $star.Height = 14
    $star.Stretch = [System.Windows.Media.Stretch]::Uniform
    $star.Fill = Get-Brush '#FFFFFF'
    $star.Data = [System.Windows.Media.Geometry]::Parse($script:StarMark)
    $star.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Center
    $star.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    $avatar.Child = $star
    [void]$row.Children.Add($avatar)
    $label = New-Object System.Windows.Controls.TextBlock
    $label.Text = $Who
    $label.FontSize = 12.5
    $label.FontWeight = [System.Windows.FontWeights]::SemiBold
    $label.Foreground = Get-Brush $Look.SenderColor
    $label.Margin = New-Object System.Windows.Thickness(8, 0, 0, 0)
    $label.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    [void]$row.Children.Add($label)
    return $row
}

function Add-Bubble {
    param($who, $msg, $isUser)
    $isUser = [bool]$isUser
    if ($isUser) { Hide-Welcome }
    $look = Get-BubbleLook -IsUser $isUser -Dark ([bool]$script:Dark)
    $converter = New-Object System.Windows.ThicknessConverter
    $frame = New-Object System.Windows.Controls.Border
    $frame.MaxWidth = 680
    $frame.Padding = New-Object System.Windows.Thickness(18, 14, 18, 14)
    $frame.HorizontalAlignment = [System.Windows.HorizontalAlignment]$look.Alignment
    $frame.Margin = $converter.ConvertFromInvariantString($look.Margin)
    $frame.CornerRadius = (New-Object System.Windows.CornerRadiusConverter).ConvertFromInvariantString($look.Corners)
    if ($look.Fill.Count -gt 1) {
        $frame.Background = Get-GradientBrush $look.Fill[0] $look.Fill[1]
    } else {
        $frame.Background = Get-Brush $look.Fill[0]
    }
    if ($look.Border) {
        $frame.BorderBrush = Get-Brush $look.Border
        $frame.BorderThickness = New-Object System.Windows.Thickness(1)
    }
    $shadow = New-Object System.Windows.Media.Effects.DropShadowEffect
    $shadow.BlurRadius = 4
    $shadow.ShadowDepth = 1
    $shadow.Opacity = $look.ShadowOpacity
    $shadow.Color = [System.Windows.Media.ColorConverter]::ConvertFromString($look.ShadowColor)
    $frame.Effect = $shadow
    $frame.Opacity = 0

    $stack = New-Object System.Windows.Controls.StackPanel
    if ($look.HeadRow) { [void]$stack.Children.Add((New-BubbleHead ([string]$who) $look)) }
    $text = New-Object System.Windows.Controls.TextBlock
    $text.Text = ConvertTo-BubbleText $msg
    $text.FontSize = 15
    $text.LineHeight = 23
    $text.TextWrapping = [System.Windows.TextWrapping]::Wrap
    $text.Foreground = Get-Brush $look.TextColor
    [void]$stack.Children.Add($text)
    $frame.Child = $stack

    [void]$script:ChatPanel.Children.Add($frame)
    Start-FadeRise $frame 10 240 0
    try { $script:ChatScroll.ScrollToEnd() } catch { }
    try {
        # Once more after layout has measured the new bubble.
        [void]$script:ChatScroll.Dispatcher.BeginInvoke([System.Windows.Threading.DispatcherPriority]::Background,
            [Action]{ try { $script:ChatScroll.ScrollToEnd() } catch { } })
    } catch { }
    return $frame
}

function Say {
    param($msg)
    $bubble = Add-Bubble 'Norvane' $msg $false
    if (Get-Command Speak-Response -ErrorAction SilentlyContinue) { Speak-Response $msg }
    return $bubble
}

# Lets WPF lay out and draw what is pending, before a blocking call.
function Update-ChatLayout {
    try {
        $script:MainWindow.UpdateLayout()
        $script:MainWindow.Dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::Render)
    } catch { }
}

# Withdraws a bubble returned by Say from the chat panel that holds it.
function Remove-ChatBubble {
    param($Bubble)
    try {
        if ($null -ne $Bubble -and $null -ne $Bubble.Parent) { [void]$Bubble.Parent.Children.Remove($Bubble) }
    } catch { }
}

function SayUser {
    param($msg)
    return (Add-Bubble '' $msg $true)
}

function Confirm {
    param($msg)
    $answer = Show-PlatformMessageBox -Text (ConvertTo-BubbleText $msg) -Caption 'Norvane' -Buttons $script:BoxButtonsYesNo `
        -Icon $script:BoxIconQuestion -Owner $script:MainWindow
    return ([string]$answer -eq $script:BoxAnswerYes)
}

# A reply that fills in as it arrives: an assistant bubble with its text block and
# a stop button under the text. The button's Tag is the exchange it stops, or
# "voix" for dictation.
function New-ReplyBubble {
    param([string]$Text, $StopTag)
    $frame = Add-Bubble 'Norvane' $Text $false
    $stack = $frame.Child
    $textBlock = $stack.Children[$stack.Children.Count - 1]
    $stop = New-Object System.Windows.Controls.Button
    $stop.Content = 'Arrêter'
    try { $stop.Style = $script:MainWindow.FindResource('ChipBtn') } catch { }
    $stop.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Left
    $stop.Margin = New-Object System.Windows.Thickness(0, 10, 0, 0)
    $stop.Tag = $StopTag
    $stop.Add_Click({
            param($sender, $e)
            if ([string]$sender.Tag -eq 'voix') { Stop-VoiceListening } else { Stop-AIExchange ([int]$sender.Tag) }
        })
    [void]$stack.Children.Add($stop)
    return [pscustomobject]@{ Frame = $frame; Text = $textBlock; Stop = $stop }
}

function Set-ReplyBubbleText {
    param($Bubble, [string]$Text)
    $atEnd = $true
    try { $atEnd = ($script:ChatScroll.VerticalOffset -ge ($script:ChatScroll.ScrollableHeight - 48)) } catch { }
    $Bubble.Text.Text = $Text
    # Follows the growing text unless the user has scrolled up to read.
    if ($atEnd) {
        try {
            [void]$script:ChatScroll.Dispatcher.BeginInvoke([System.Windows.Threading.DispatcherPriority]::Background,
                [Action]{ try { $script:ChatScroll.ScrollToEnd() } catch { } })
        } catch { }
    }
}

function Complete-ReplyBubble {
    param($Bubble)
    try { [void]$Bubble.Frame.Child.Children.Remove($Bubble.Stop) } catch { }
}
