# The light and dark themes and the fade between them.

# The one writer of the theme flag.
function Set-ThemeFlag {
    param([bool]$Dark)
    $script:Dark = $Dark
}

# Every colour the theme changes, in the order it is applied: target, property,
# dark value, light value. "Resources" targets are brushes of the window.
function Get-ThemeTable {
    $rows = @(
        @('ThemeBtn', 'Content', 'Clair', 'Sombre'),
        @('MainWindow', 'Background', '#050A18', '#F4F7FC'),
        @('SidebarBorder', 'Background', '#081126', '#FFFFFF'),
        @('SidebarBorder', 'BorderBrush', '#1B2A47', '#DDE6F2'),
        @('SidebarTitle', 'Foreground', '#FFFFFF', '#111827'),
        @('UserLabelText', 'Foreground', '#8FA3C4', '#6B7280'),
        @('SideFooterBorder', 'BorderBrush', '#1B2A47', '#DDE6F2'),
        @('HeaderTitle', 'Foreground', '#FFFFFF', '#111827'),
        @('CardTitles', 'Foreground', '#FFFFFF', '#111827'),
        @('HeaderSubtitle', 'Foreground', '#A9BAD6', '#5B6B84'),
        @('ReadyText', 'Foreground', '#6EE7B7', '#047857'),
        @('Composer', 'Background', '#0B1730', '#FFFFFF'),
        @('Composer', 'BorderBrush', '#24365C', '#DDE6F2'),
        @('CmdBox', 'Foreground', '#FFFFFF', '#111827'),
        @('PlaceholderText', 'Foreground', '#7C8DB0', '#8A97AB'),
        @('ReadyBadge', 'Background', '#0B2B22', '#ECFDF5'),
        @('ReadyBadge', 'BorderBrush', '#14532D', '#A7F3D0'),
        @('ComposerNote', 'Foreground', '#7C8DB0', '#8A97AB'),
        @('VoiceBtn', 'Background', (Get-AccentBlue), (Get-AccentBlue)),
        @('VoiceBtn', 'Foreground', '#FFFFFF', '#FFFFFF'),
        @('VoiceIcon', 'Stroke', '#FFFFFF', '#FFFFFF'),
        @('Resources', 'MainBg', '#050A18', '#F4F7FC'),
        @('Resources', 'TopBg', '#0A1428', '#FFFFFF'),
        @('Resources', 'SideBg', '#081126', '#FFFFFF'),
        @('Resources', 'CardBg', '#0B1730', '#FFFFFF'),
        @('Resources', 'CardBorder', '#1E2F52', '#DDE6F2'),
        @('Resources', 'CardHover', '#102040', '#EEF3FB'),
        @('Resources', 'SideText', '#C7D2E8', '#374151'),
        @('Resources', 'SideHover', '#101E38', '#EEF3FB'),
        @('Resources', 'ChipBg', '#081126', '#FFFFFF'),
        @('Resources', 'ChipBorder', '#24365C', '#DDE6F2'),
        @('Resources', 'ChipText', '#E6EDF9', '#171A21'),
        @('Resources', 'ChipHover', '#101E38', '#EEF3FB'),
        @('Resources', 'DangerHover', '#2A1D22', '#FEF2F2'),
        @('Resources', 'ScrollThumb', '#24365C', '#CBD5E1')
    )
    foreach ($row in $rows) {
        [pscustomobject]@{ Target = $row[0]; Property = $row[1]; Dark = $row[2]; Light = $row[3] }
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
        $script:ThemeBtn.Content = $Value
        return
    }
    if ($Target -eq 'CardTitles') {
        foreach ($card in @($script:CardRangeBtn, $script:CardCleanBtn, $script:CardGameBtn, $script:CardShutdownBtn)) {
            $card.Content.Children[0].Foreground = Get-Brush $Value
        }
        return
    }
    $element = Get-Variable -Name $Target -Scope Script -ValueOnly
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
    try {
        $content = $script:MainWindow.Content
        try { $content.BeginAnimation([System.Windows.UIElement]::OpacityProperty, $null) } catch { }
        $content.Opacity = 1
    } catch { }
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
