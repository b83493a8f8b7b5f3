# The chat primitives every other part talks through: bubbles, Say, SayUser, Confirm.
# Every bubble's text can be selected and copied; a reply has its copy button. The chat
# keeps its last bubbles laid out (ChatLiveMax) and the older ones as records
# (ChatArchive), which come back in batches when the user scrolls up to them: adding
# a bubble costs the same after thousands of them.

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

# What a bubble is, kept on its frame (Tag) and in the archive once the frame is let go.
function New-BubbleRecord {
    param([string]$Who, [string]$Text, [bool]$IsUser, [bool]$Dark, [bool]$Markdown = $false)
    return [pscustomobject]@{ Who = $Who; Text = $Text; IsUser = $IsUser; Dark = $Dark; Markdown = $Markdown }
}

# Brushes and shadows are shared between bubbles, frozen: thousands of bubbles, a
# handful of colours.
function Get-ChatBrush {
    param([string]$Color, [string]$To)
    $key = $Color + '>' + $To
    $brush = $script:ChatBrushes[$key]
    if ($null -eq $brush) {
        if ($To) { $brush = Get-GradientBrush $Color $To } else { $brush = Get-Brush $Color }
        Invoke-Cosmetic { $brush.Freeze() }
        $script:ChatBrushes[$key] = $brush
    }
    return $brush
}

function Get-ChatShadow {
    param([double]$Opacity, [string]$Color)
    $key = [string]$Opacity + $Color
    $shadow = $script:ChatBrushes[$key]
    if ($null -eq $shadow) {
        $shadow = New-Object System.Windows.Media.Effects.DropShadowEffect
        $shadow.BlurRadius = 4
        $shadow.ShadowDepth = 1
        $shadow.Opacity = $Opacity
        $shadow.Color = [System.Windows.Media.ColorConverter]::ConvertFromString($Color)
        Invoke-Cosmetic { $shadow.Freeze() }
        $script:ChatBrushes[$key] = $shadow
    }
    return $shadow
}

function New-BubbleHead {
    param([string]$Who, $Look, $Record)
    $row = New-Object System.Windows.Controls.Grid
    $row.Margin = New-Object System.Windows.Thickness(0, 0, 0, 7)
    foreach ($star in $false, $false, $true) {
        $column = New-Object System.Windows.Controls.ColumnDefinition
        if ($star) { $column.Width = New-Object System.Windows.GridLength(1, [System.Windows.GridUnitType]::Star) }
        else { $column.Width = [System.Windows.GridLength]::Auto }
        [void]$row.ColumnDefinitions.Add($column)
    }
    $avatar = New-Object System.Windows.Controls.Border
    $avatar.Width = 26
    $avatar.Height = 26
    $avatar.CornerRadius = New-Object System.Windows.CornerRadius(8)
    $avatar.Background = Get-ChatBrush (Get-ThemeColor 'BrandFrom') (Get-AccentBlue)
    $star = New-Object System.Windows.Shapes.Path
    $star.Width = 14
    $star.Height = 14
    $star.Stretch = [System.Windows.Media.Stretch]::Uniform
    $star.Fill = Get-ChatBrush (Get-ThemeColor 'OnAccent')
    if ($null -eq $script:StarGeometry) {
        $script:StarGeometry = [System.Windows.Media.Geometry]::Parse($script:StarMark)
        Invoke-Cosmetic { $script:StarGeometry.Freeze() }
    }
    $star.Data = $script:StarGeometry
    $star.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Center
    $star.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    $avatar.Child = $star
    [void]$row.Children.Add($avatar)
    $label = New-Object System.Windows.Controls.TextBlock
    $label.Text = $Who
    $label.FontSize = 12.5
    $label.FontWeight = [System.Windows.FontWeights]::SemiBold
    $label.Foreground = Get-ChatBrush $Look.SenderColor
    $label.Margin = New-Object System.Windows.Thickness(8, 0, 0, 0)
    $label.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    [System.Windows.Controls.Grid]::SetColumn($label, 1)
    [void]$row.Children.Add($label)
    # Copies the reply as it reads now: the record is the one the stream updates.
    $copy = New-ChatSmallButton 'Copier' 'Copier la réponse' $Look.SenderColor $Record
    $copy.Add_Click({ param($sender, $e) Copy-ChatText (Get-BubbleCopyText $sender.Tag) })
    $copy.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Right
    $copy.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    $copy.Margin = New-Object System.Windows.Thickness(14, 0, 0, 0)
    [System.Windows.Controls.Grid]::SetColumn($copy, 2)
    [void]$row.Children.Add($copy)
    return $row
}

# Read-only, borderless and transparent: it reads like a text block, and its text can
# be selected and copied (Ctrl+C, or its menu).
function New-ChatTextBox {
    param([string]$Text, [string]$Color, [double]$Size = 15, [double]$LineHeight = 23)
    $box = New-Object System.Windows.Controls.TextBox
    $box.Text = $Text
    $box.IsReadOnly = $true
    $box.IsReadOnlyCaretVisible = $false
    $box.IsTabStop = $false
    $box.BorderThickness = New-Object System.Windows.Thickness(0)
    $box.Background = [System.Windows.Media.Brushes]::Transparent
    $box.Padding = New-Object System.Windows.Thickness(0)
    # The text box's own inset of 2 px on each side, taken back so that the text sits
    # where a text block's would.
    $box.Margin = New-Object System.Windows.Thickness(-2, 0, -2, 0)
    $box.FontSize = $Size
    [System.Windows.Controls.TextBlock]::SetLineHeight($box, $LineHeight)
    $box.TextWrapping = [System.Windows.TextWrapping]::Wrap
    $box.Foreground = Get-ChatBrush $Color
    $box.CaretBrush = Get-ChatBrush $Color
    $box.FocusVisualStyle = $null
    return $box
}

# The message part of a bubble: a reply in Markdown as a document, any other text (or
# Markdown without any, or without the library) as selectable plain text.
function New-BubbleMessage {
    param($Record, $Look)
    $text = ConvertTo-BubbleText $Record.Text
    if ($Record.Markdown) {
        $blocks = $null
        try { $blocks = ConvertFrom-MarkdownText $text } catch { Write-NorvaneLog ('Markdown illisible, texte brut : ' + $_.Exception.Message) }
        if ($null -ne $blocks -and -not (Test-MarkdownPlain $blocks)) {
            $viewer = New-Object System.Windows.Controls.RichTextBox
            $viewer.IsReadOnly = $true
            # Links and the code blocks' buttons work inside the read-only document.
            $viewer.IsDocumentEnabled = $true
            $viewer.IsTabStop = $false
            $viewer.BorderThickness = New-Object System.Windows.Thickness(0)
            $viewer.Background = [System.Windows.Media.Brushes]::Transparent
            $viewer.Padding = New-Object System.Windows.Thickness(0)
            $viewer.Margin = New-Object System.Windows.Thickness(-2, 0, -2, 0)
            $viewer.Foreground = Get-ChatBrush $Look.TextColor
            $viewer.CaretBrush = Get-ChatBrush $Look.TextColor
            $viewer.FocusVisualStyle = $null
            $viewer.Document = New-MarkdownDocument $blocks $Look $Record.Dark
            return $viewer
        }
    }
    $box = New-ChatTextBox (Format-FrenchSpacing $text) $Look.TextColor
    if ($Record.IsUser) {
        # The system's selection blue would vanish on the blue bubble.
        $box.SelectionBrush = Get-ChatBrush (Get-ThemeColor 'OnAccent' $true)
        $box.SelectionOpacity = 0.35
    }
    return $box
}

# A bubble's frame, from its record, in the colours of the theme it was made in.
function New-BubbleFrame {
    param($Record)
    $look = Get-BubbleLook -IsUser $Record.IsUser -Dark $Record.Dark
    $frame = New-Object System.Windows.Controls.Border
    $frame.Tag = $Record
    $frame.MaxWidth = 680
    $frame.Padding = New-Object System.Windows.Thickness(18, 14, 18, 14)
    $frame.HorizontalAlignment = [System.Windows.HorizontalAlignment]$look.Alignment
    $frame.Margin = (New-Object System.Windows.ThicknessConverter).ConvertFromInvariantString($look.Margin)
    $frame.CornerRadius = (New-Object System.Windows.CornerRadiusConverter).ConvertFromInvariantString($look.Corners)
    if ($look.Fill.Count -gt 1) {
        $frame.Background = Get-ChatBrush $look.Fill[0] $look.Fill[1]
    } else {
        $frame.Background = Get-ChatBrush $look.Fill[0]
    }
    if ($look.Border) {
        $frame.BorderBrush = Get-ChatBrush $look.Border
        $frame.BorderThickness = New-Object System.Windows.Thickness(1)
    }
    $frame.Effect = Get-ChatShadow $look.ShadowOpacity $look.ShadowColor
    $stack = New-Object System.Windows.Controls.StackPanel
    if ($look.HeadRow) { [void]$stack.Children.Add((New-BubbleHead ([string]$Record.Who) $look $Record)) }
    [void]$stack.Children.Add((New-BubbleMessage $Record $look))
    $frame.Child = $stack
    return $frame
}

# Shows new text in a bubble: its record first, then what it shows.
function Set-BubbleMessage {
    param($Frame, [string]$Text, [bool]$Markdown)
    $record = $Frame.Tag
    $record.Text = $Text
    $record.Markdown = $Markdown
    $stack = $Frame.Child
    $index = 0
    if (-not $record.IsUser) { $index = 1 }
    $current = $stack.Children[$index]
    $look = Get-BubbleLook -IsUser $record.IsUser -Dark $record.Dark
    $message = New-BubbleMessage $record $look
    # Plain text into plain text: the box keeps its place (and a selection in it).
    if ($message -is [System.Windows.Controls.TextBox] -and $current -is [System.Windows.Controls.TextBox]) {
        $current.Text = $message.Text
        return
    }
    $stack.Children.RemoveAt($index)
    $stack.Children.Insert($index, $message)
}

# The chat's scroll viewer: the wheel scrolls the chat wherever the pointer is (a text
# box under it would keep the wheel), and reaching the top brings older bubbles back.
function Register-ChatScroll {
    $scroll = $script:MainControls.ChatScroll
    if ($null -eq $scroll -or $script:ChatScrollHooked -ceq [string]$scroll.GetHashCode()) { return }
    $script:ChatScrollHooked = [string]$scroll.GetHashCode()
    $scroll.Add_PreviewMouseWheel({
            param($sender, $e)
            $sender.ScrollToVerticalOffset($sender.VerticalOffset - $e.Delta * 0.4)
            $e.Handled = $true
        })
    $scroll.Add_ScrollChanged({
            param($sender, $e)
            if ($script:ChatRestorePending -or $script:ChatArchive.Count -eq 0) { return }
            if ($e.VerticalChange -ge 0 -or $sender.VerticalOffset -gt 60) { return }
            $script:ChatRestorePending = $true
            [void]$sender.Dispatcher.BeginInvoke([System.Windows.Threading.DispatcherPriority]::Background,
                [Action]{ Invoke-BestEffort 'bulles plus anciennes' { Restore-ChatBubbles } })
        })
}

# Older bubbles back at the top of the chat, the view kept on what it showed.
function Restore-ChatBubbles {
    $script:ChatRestorePending = $false
    $archive = $script:ChatArchive
    if ($archive.Count -eq 0) { return }
    $take = [Math]::Min($script:ChatRestoreBatch, $archive.Count)
    $records = $archive.GetRange($archive.Count - $take, $take)
    $archive.RemoveRange($archive.Count - $take, $take)
    $panel = $script:MainControls.ChatPanel
    $scroll = $script:MainControls.ChatScroll
    $before = $scroll.ExtentHeight
    for ($i = 0; $i -lt $take; $i++) { $panel.Children.Insert($i, (New-BubbleFrame $records[$i])) }
    $scroll.UpdateLayout()
    $scroll.ScrollToVerticalOffset($scroll.VerticalOffset + $scroll.ExtentHeight - $before)
}

# Lets the oldest laid-out bubbles go, keeping their records.
function Limit-ChatPanel {
    $children = $script:MainControls.ChatPanel.Children
    while ($children.Count -gt $script:ChatLiveMax) {
        $oldest = $children[0]
        $children.RemoveAt(0)
        if ($null -ne $oldest.Tag) { $script:ChatArchive.Add($oldest.Tag) }
    }
}

# Every bubble of the chat, laid out or kept as a record.
function Get-ChatBubbleCount {
    return ($script:MainControls.ChatPanel.Children.Count + $script:ChatArchive.Count)
}

# Empties the chat, the bubbles kept as records included.
function Clear-Chat {
    $script:ChatArchive.Clear()
    $script:MainControls.ChatPanel.Children.Clear()
}

function Add-Bubble {
    param($who, $msg, $isUser)
    $isUser = [bool]$isUser
    if ($isUser) { Hide-Welcome }
    $record = New-BubbleRecord ([string]$who) (ConvertTo-BubbleText $msg) $isUser ([bool]$script:Dark)
    $frame = New-BubbleFrame $record
    $frame.Opacity = 0
    [void]$script:MainControls.ChatPanel.Children.Add($frame)
    Limit-ChatPanel
    Invoke-Cosmetic { Register-ChatScroll }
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

# Withdraws a bubble returned by Say from the chat, laid out or kept as a record.
function Remove-ChatBubble {
    param($Bubble)
    Invoke-BestEffort 'retrait d''une bulle' {
        if ($null -eq $Bubble) { return }
        if ($null -ne $Bubble.Parent) { [void]$Bubble.Parent.Children.Remove($Bubble) }
        elseif ($null -ne $Bubble.Tag) { [void]$script:ChatArchive.Remove($Bubble.Tag) }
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

# A reply that fills in as it arrives: an assistant bubble with its text and a stop
# button under it. The button's Tag is the exchange it stops, or "voix" for dictation.
# An AI reply is Markdown; what arrives is shown at most every ChatStreamRenderMs.
function New-ReplyBubble {
    param([string]$Text, $StopTag)
    $frame = Add-Bubble 'Norvane' $Text $false
    $stack = $frame.Child
    $message = $stack.Children[$stack.Children.Count - 1]
    Set-LiveRegion $frame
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
    return [pscustomobject]@{ Frame = $frame; Text = $message; Stop = $stop; Markdown = ([string]$StopTag -ne 'voix')
        Pending = $null; Timer = $null; Shown = [DateTime]::MinValue }
}

# Shows the text that arrived last, if any.
function Show-ReplyPending {
    param($Bubble)
    if ($null -eq $Bubble.Pending) { return }
    $text = [string]$Bubble.Pending
    $Bubble.Pending = $null
    $Bubble.Shown = [DateTime]::UtcNow
    Set-BubbleMessage $Bubble.Frame $text $Bubble.Markdown
    Send-LiveRegionChange $Bubble.Frame
}

function Set-ReplyBubbleText {
    param($Bubble, [string]$Text)
    # At the end unless the scroll position says otherwise (or cannot be read).
    $atEnd = -not (Invoke-Cosmetic {
            $scroll = $script:MainControls.ChatScroll
            $scroll.VerticalOffset -lt ($scroll.ScrollableHeight - 48)
        })
    $Bubble.Pending = $Text
    $wait = $script:ChatStreamRenderMs - ([DateTime]::UtcNow - $Bubble.Shown).TotalMilliseconds
    if (-not $script:MainWindowLive -or $wait -le 0) {
        Show-ReplyPending $Bubble
    } elseif ($null -eq $Bubble.Timer) {
        # Re-rendered once the pause is over, with whatever has arrived by then.
        $Bubble.Timer = New-UiTimer ([int][Math]::Ceiling($wait)) $Bubble {
            param($sender, $e)
            $sender.Stop()
            $sender.Tag.Timer = $null
            Show-ReplyPending $sender.Tag
            Invoke-Cosmetic { Request-ChatScrollToEnd }
        }
        $Bubble.Timer.Start()
    }
    # Follows the growing text unless the user has scrolled up to read.
    if ($atEnd) { Invoke-Cosmetic { Request-ChatScrollToEnd } }
}

function Complete-ReplyBubble {
    param($Bubble)
    if ($null -ne $Bubble.Timer) {
        Invoke-Cosmetic { $Bubble.Timer.Stop() }
        $Bubble.Timer = $null
    }
    Show-ReplyPending $Bubble
    Invoke-Cosmetic { [void]$Bubble.Frame.Child.Children.Remove($Bubble.Stop) }
}
