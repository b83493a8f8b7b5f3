# Switching between the light and dark themes, and the fade between them; the
# colours themselves are in theme.ps1.

# The one writer of the theme flag.
function Set-ThemeFlag {
    param([bool]$Dark)
    $script:Dark = $Dark
}

# Everything the theme changes, in the order it is applied: target, property and the
# key of its colour in the palette (theme.ps1). "Resources" targets are brushes of the
# window; the theme button, first, names the other theme.
function Get-ThemeTable {
    [pscustomobject]@{ Target = 'ThemeBtn'; Property = 'Content'; Dark = 'Clair'; Light = 'Sombre' }
    $rows = @(
        @('MainWindow', 'Background', 'MainBg'),
        @('SidebarBorder', 'Background', 'SideBg'),
        @('SidebarBorder', 'BorderBrush', 'Divider'),
        @('SidebarTitle', 'Foreground', 'TitleText'),
        @('UserLabelText', 'Foreground', 'UserLabel'),
        @('SideFooterBorder', 'BorderBrush', 'Divider'),
        @('HeaderTitle', 'Foreground', 'TitleText'),
        @('CardTitles', 'Foreground', 'TitleText'),
        @('HeaderSubtitle', 'Foreground', 'SubtitleText'),
        @('ReadyText', 'Foreground', 'ReadyText'),
        @('Composer', 'Background', 'ComposerBg'),
        @('Composer', 'BorderBrush', 'ComposerBorder'),
        @('CmdBox', 'Foreground', 'TitleText'),
        @('PlaceholderText', 'Foreground', 'HintText'),
        @('ReadyBadge', 'Background', 'ReadyBg'),
        @('ReadyBadge', 'BorderBrush', 'ReadyBorder'),
        @('ComposerNote', 'Foreground', 'HintText'),
        @('VoiceBtn', 'Background', 'Accent'),
        @('VoiceBtn', 'Foreground', 'OnAccent'),
        @('VoiceIcon', 'Stroke', 'OnAccent'),
        @('Resources', 'MainBg', 'MainBg'),
        @('Resources', 'TopBg', 'TopBg'),
        @('Resources', 'SideBg', 'SideBg'),
        @('Resources', 'CardBg', 'CardBg'),
        @('Resources', 'CardBorder', 'CardBorder'),
        @('Resources', 'CardHover', 'CardHover'),
        @('Resources', 'SideText', 'SideText'),
        @('Resources', 'SideHover', 'SideHover'),
        @('Resources', 'ChipBg', 'ChipBg'),
        @('Resources', 'ChipBorder', 'ChipBorder'),
        @('Resources', 'ChipText', 'ChipText'),
        @('Resources', 'ChipHover', 'ChipHover'),
        @('Resources', 'DangerHover', 'DangerHover'),
        @('Resources', 'ScrollThumb', 'ScrollThumb'),
        @('Resources', 'CardNote', 'CardNote')
    )
    foreach ($row in $rows) {
        [pscustomobject]@{ Target = $row[0]; Property = $row[1]; Key = $row[2]
            Dark = (Get-ThemeColor $row[2] $true); Light = (Get-ThemeColor $row[2] $false) }
    }
}

# Sets one value of the theme table on the main window.
function Set-ThemeValue {
    param([string]$Target, [string]$Property, [string]$Value)
    if ($Target -eq 'Resources') {
        $script:MainWindow.Resources[$Property] = Get-Brush $Value
        return
    }
    if ($Property -eq 'Content') {
        $script:MainControls.ThemeBtn.Content = $Value
        return
    }
    if ($Target -eq 'CardTitles') {
        foreach ($name in 'CardRangeBtn', 'CardCleanBtn', 'CardGameBtn', 'CardShutdownBtn') {
            $script:MainControls[$name].Content.Children[0].Foreground = Get-Brush $Value
        }
        return
    }
    $element = $script:MainControls[$Target]
    if ($Target -eq 'MainWindow') { $element = $script:MainWindow }
    $element.$Property = Get-Brush $Value
}

function Apply-ThemeColors {
    $dark = [bool]$script:Dark
    foreach ($row in Get-ThemeTable) {
        $value = $row.Light
        if ($dark) { $value = $row.Dark }
        Set-ThemeValue $row.Target $row.Property $value
    }
}

# Ends a fade: removes the opacity animation so the content is fully shown.
function Set-ContentOpaque {
    Invoke-Cosmetic {
        $content = $script:MainWindow.Content
        Invoke-Cosmetic { $content.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) }
        $content.Opacity = 1
    }
}

function Complete-ThemeToggle {
    param($Timer)
    try {
        $Timer.Stop()
        Apply-ThemeColors
        Start-OpacityTo $script:MainWindow.Content 1 220
        [void](Say 'Thème changé. Les anciennes bulles gardent leurs couleurs.')
    } catch {
        Set-ContentOpaque
        Write-NorvaneLog ('Theme en fondu refuse : ' + $_.Exception.Message)
    } finally {
        $script:ThemeBusy = $false
    }
}

function Invoke-ThemeToggle {
    if ($script:ThemeBusy) { return }
    $script:ThemeBusy = $true
    Set-ThemeFlag (-not $script:Dark)
    try {
        Start-OpacityTo $script:MainWindow.Content 0.25 140
        $script:ThemeTimer = New-UiTimer 150 $script:MainWindow { param($sender, $e) Complete-ThemeToggle $sender }
        $script:ThemeTimer.Start()
    } catch {
        Invoke-BestEffort 'couleurs du theme' { Apply-ThemeColors }
        Set-ContentOpaque
        $script:ThemeBusy = $false
    }
}

# The theme saved in the settings, applied before the main window is shown.
function Apply-SavedTheme {
    try {
        # Read like every other setting flag: a text such as "false" is not true.
        $saved = ConvertTo-SettingFlag (Get-Settings).sombre
        if ($saved -ne [bool]$script:Dark) {
            Set-ThemeFlag $saved
            Apply-ThemeColors
        }
    } catch {
        Write-NorvaneLog ('Theme enregistre refuse : ' + $_.Exception.Message)
    }
}
