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
            Fill = @((Get-ThemeColor 'AccentLight' $Dark), (Get-ThemeColor 'AccentDeep' $Dark)); Border = $null
            ShadowOpacity = 0.08; ShadowColor = (Get-ThemeColor 'AccentDeep' $Dark)
            HeadRow = $false; TextColor = (Get-ThemeColor 'OnAccent' $Dark); SenderColor = $null
        }
    }
    return [pscustomobject]@{
        Alignment = 'Left'; Margin = '0,6,90,6'; Corners = '19,19,19,6'
        Fill = @(Get-ThemeColor 'BubbleBg' $Dark); Border = (Get-ThemeColor 'BubbleBorder' $Dark)
        ShadowOpacity = 0.06; ShadowColor = (Get-ThemeColor 'BubbleShadow' $Dark)
        HeadRow = $true; TextColor = (Get-ThemeColor 'BubbleText' $Dark); SenderColor = (Get-ThemeColor 'BubbleSender' $Dark)
    }
}

function Hide-Welcome {
    Invoke-Cosmetic { $script:MainControls.WelcomePanel.Visibility = [System.Windows.Visibility]::Collapsed }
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
    $avatar.Background = Get-GradientBrush (Get-ThemeColor 'BrandFrom') (Get-AccentBlue)
    $star = New-Object System.Windows.Shapes.Path
    $star.Width = 14
    $star.Height = 14
    $star.Stretch = [System.Windows.Media.Stretch]::Uniform
    $star.Fill = Get-Brush (Get-ThemeColor 'OnAccent')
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

    [void]$script:MainControls.ChatPanel.Children.Add($frame)
    Start-FadeRise $frame 10 240 0
    Invoke-Cosmetic { $script:MainControls.ChatScroll.ScrollToEnd() }
    # Once more after layout has measured the new bubble.
    Invoke-Cosmetic { Request-ChatScrollToEnd }
    return $frame
}

# Scrolls the chat to its end once layout has run, from the dispatcher's queue.
function Request-ChatScrollToEnd {
    [void]$script:MainControls.ChatScroll.Dispatcher.BeginInvoke([System.Windows.Threading.DispatcherPriority]::Background,
        [Action]{ Invoke-Cosmetic { $script:MainControls.ChatScroll.ScrollToEnd() } })
}

function Say {
    param($msg)
    $bubble = Add-Bubble 'Norvane' $msg $false
    Speak-Response $msg
    return $bubble
}

# Lets WPF lay out and draw what is pending, before a blocking call.
function Update-ChatLayout {
    Invoke-Cosmetic {
        $script:MainWindow.UpdateLayout()
        $script:MainWindow.Dispatcher.Invoke([Action]{ }, [System.Windows.Threading.DispatcherPriority]::Render)
    }
}

# Withdraws a bubble returned by Say from the chat panel that holds it.
function Remove-ChatBubble {
    param($Bubble)
    Invoke-BestEffort 'retrait d''une bulle' {
        if ($null -ne $Bubble -and $null -ne $Bubble.Parent) { [void]$Bubble.Parent.Children.Remove($Bubble) }
    }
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
    Set-LiveRegion $textBlock
    $stop = New-Object System.Windows.Controls.Button
    $stop.Content = 'Arrêter'
    Invoke-Cosmetic { $stop.Style = $script:MainWindow.FindResource('ChipBtn') }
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
    # At the end unless the scroll position says otherwise (or cannot be read).
    $atEnd = -not (Invoke-Cosmetic {
            $scroll = $script:MainControls.ChatScroll
            $scroll.VerticalOffset -lt ($scroll.ScrollableHeight - 48)
        })
    $Bubble.Text.Text = $Text
    Send-LiveRegionChange $Bubble.Text
    # Follows the growing text unless the user has scrolled up to read.
    if ($atEnd) { Invoke-Cosmetic { Request-ChatScrollToEnd } }
}

function Complete-ReplyBubble {
    param($Bubble)
    Invoke-Cosmetic { [void]$Bubble.Frame.Child.Children.Remove($Bubble.Stop) }
}
