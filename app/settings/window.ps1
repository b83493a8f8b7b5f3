# The settings window itself (WPF).

function Get-SettingsXaml {
    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Paramètres" Width="620" Height="820" ResizeMode="CanResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="$(Get-ThemeColor 'DialogBg')">
__STYLES__
    <Border Margin="24" CornerRadius="20" Background="$(Get-ThemeColor 'DialogCard')" BorderBrush="$(Get-ThemeColor 'DialogBorder')"
            BorderThickness="1" Padding="32,28,32,24">
        <Border.Effect>
            <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-ThemeColor 'DialogShadow')"/>
        </Border.Effect>
        <Grid>
            <Grid.RowDefinitions>
                <RowDefinition Height="*"/>
                <RowDefinition Height="Auto"/>
            </Grid.RowDefinitions>
            <!-- The settings scroll; the status line and the buttons under them stay in view. -->
            <ScrollViewer Grid.Row="0" VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled"
                          Margin="0,0,-22,0" Padding="0,0,22,0">
                <StackPanel x:Name="SettingsRoot"/>
            </ScrollViewer>
            <StackPanel x:Name="SettingsFooter" Grid.Row="1" Margin="0,6,0,0"/>
        </Grid>
    </Border>
</Window>
"@
}

function New-SettingsButton($style, [string]$text, [string]$action) {
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $style
    $button.Tag = $action
    $button.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Left
    $button.add_Click({ param($sender, $e) Invoke-SettingsAction ([string]$sender.Tag) })
    return $button
}

function New-SettingsTextBlock([string]$text, [double]$size, [string]$color) {
    $block = New-Object System.Windows.Controls.TextBlock
    $block.Text = $text
    $block.FontSize = $size
    $block.Foreground = Get-Brush $color
    return $block
}

# Adds each item's control under the window's root; a setting's control goes into
# the field map under the setting's key, the status line as SettingsStatus.
function Build-SettingsContent($win, $controls, $fields, $items) {
    $root = $controls.SettingsRoot
    $chip = $win.FindResource('ChipBtn')
    foreach ($item in $items) {
        $el = $null
        switch ($item.Kind) {
            'title' {
                $el = New-SettingsTextBlock $item.Text 24 (Get-ThemeColor 'DialogText')
                $el.FontWeight = [System.Windows.FontWeights]::SemiBold
            }
            'heading' {
                $el = New-SettingsTextBlock $item.Text 11 (Get-ThemeColor 'DialogHeading')
                $el.FontWeight = [System.Windows.FontWeights]::SemiBold
                $el.Margin = New-Object System.Windows.Thickness(0, 26, 0, 10)
            }
            'text' {
                $el = New-SettingsTextBlock $item.Text 13.5 (Get-ThemeColor 'DialogLabel')
                $el.TextWrapping = [System.Windows.TextWrapping]::Wrap
                $el.LineHeight = 19
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
            }
            'check' {
                $el = New-Object System.Windows.Controls.CheckBox
                $el.Content = $item.Text
                $el.FontSize = 14.5
                $el.Foreground = Get-Brush (Get-ThemeColor 'DialogText')
                $el.Margin = New-Object System.Windows.Thickness(0, 6, 0, 6)
                $el.IsChecked = [bool]$item.Value
                $fields[$item.Key] = $el
            }
            'box' {
                $box = New-Object System.Windows.Controls.TextBox
                $box.BorderThickness = New-Object System.Windows.Thickness(0)
                $box.Background = [System.Windows.Media.Brushes]::Transparent
                $box.Foreground = Get-Brush (Get-ThemeColor 'DialogText')
                $box.FontSize = 14.5
                $box.Padding = New-Object System.Windows.Thickness(13, 10, 13, 10)
                $box.Text = [string]$item.Value
                $el = New-Object System.Windows.Controls.Border
                $el.CornerRadius = New-Object System.Windows.CornerRadius(10)
                $el.Background = Get-Brush (Get-ThemeColor 'FieldBg')
                $el.BorderBrush = Get-Brush (Get-ThemeColor 'FieldBorder')
                $el.BorderThickness = New-Object System.Windows.Thickness(1)
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
                $el.Child = $box
                $fields[$item.Key] = $box
            }
            'combo' {
                $el = New-Object System.Windows.Controls.ComboBox
                foreach ($entry in @('jamais', 'quotidien', 'hebdomadaire')) { [void]$el.Items.Add($entry) }
                $el.SelectedItem = [string]$item.Value
                $el.FontSize = 14.5
                $el.Height = 44
                $el.Margin = New-Object System.Windows.Thickness(0, 2, 0, 8)
                $fields[$item.Key] = $el
            }
            'button' { $el = New-SettingsButton $chip $item.Text $item.Action }
            'status' {
                $el = New-SettingsTextBlock '' 13 (Get-ThemeColor 'DialogLabel')
                $el.TextWrapping = [System.Windows.TextWrapping]::Wrap
                $fields['SettingsStatus'] = $el
            }
            'actions' {
                $el = New-Object System.Windows.Controls.StackPanel
                $el.Orientation = [System.Windows.Controls.Orientation]::Horizontal
                $el.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Right
                $el.Margin = New-Object System.Windows.Thickness(0, 18, 0, 0)
                [void]$el.Children.Add((New-SettingsButton $chip 'Annuler' 'cancel'))
                $save = New-SettingsButton $chip 'Enregistrer' 'save'
                $save.Background = Get-Brush (Get-AccentBlue)
                $save.Foreground = Get-Brush (Get-ThemeColor 'OnAccent')
                [void]$el.Children.Add($save)
            }
        }
        if ($null -eq $el) { continue }
        # The status line and the buttons stay under the scrolled settings.
        if ($item.Kind -in 'status', 'actions' -and $null -ne $controls.SettingsFooter) {
            [void]$controls.SettingsFooter.Children.Add($el)
        } else {
            [void]$root.Children.Add($el)
        }
    }
}

# Builds the window and shows it until it closes; returns what should open next.
function Show-SettingsDialog {
    $built = Read-XamlWindow (Get-SettingsXaml) 'les Parametres'
    $win = $built.Window
    $null = Set-WindowIcon $win
    # Refused while the main window is not shown yet; the window then opens unowned.
    Invoke-Cosmetic { $win.Owner = $script:MainWindow }
    $script:SettingsControls = $built.Controls
    $script:SettingsFields = @{}
    $script:SettingsWindow = $win
    try {
        $null = Build-SettingsContent $win $script:SettingsControls $script:SettingsFields (Get-SettingsLayout)
        $null = Start-Stagger $script:SettingsControls.SettingsRoot 18
        $null = Prepare-VisibleWindow $win 'parametres'
        Set-WindowInWorkArea $win
        $null = $win.ShowDialog()
    } finally {
        $script:SettingsWindow = $null
        $script:SettingsControls = @{}
        $script:SettingsFields = @{}
    }
    # 'ia' when "Réglages IA…" closed the window.
    return [string]$win.Tag
}

# Opens the settings; a window that cannot open is reported in the log, the chat and a message box.
function Show-Settings {
    $next = ''
    try {
        $next = Show-SettingsDialog
    } catch {
        $msg = $_.Exception.Message
        Write-NorvaneLog ('Parametres erreur : ' + $msg)
        Invoke-BestEffort 'Parametres, message du chat' { [void](Say ("Les Paramètres n'ont pas pu s'ouvrir : " + $msg + ' (détail dans Norvane-log.txt)')) }
        Invoke-BestEffort 'Parametres, boite de message' { $null = Show-PlatformMessageBox -Text ("Les Paramètres n'ont pas pu s'ouvrir :" + "`n" + $msg) -Caption 'Norvane' }
    }
    # Opened after the settings window is gone, so its own failures are not reported as ours.
    if ($next -eq 'ia') { $null = Show-AISettings }
}
