# Builders for the sidebar's sections and buttons and for the suggestion chips.

function Get-SectionHeading {
    param([string]$Text)
    return $Text.ToUpper([Globalization.CultureInfo]::CurrentCulture)
}

function Add-Section {
    param([string]$text)
    $heading = New-Object System.Windows.Controls.TextBlock
    $heading.Text = Get-SectionHeading $text
    $heading.FontSize = 11
    $heading.FontWeight = [System.Windows.FontWeights]::Bold
    $heading.Foreground = Get-Brush (Get-ThemeColor 'HintText' $true)
    $heading.Margin = New-Object System.Windows.Thickness(24, 22, 10, 6)
    [void]$script:MainControls.SidePanel.Children.Add($heading)
}

function Get-SideBtnStyleKey {
    param($Danger)
    if ($Danger) { return 'DangerBtn' }
    return 'SideBtn'
}

function New-SideBtn {
    param([string]$text, [scriptblock]$action, $danger)
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $script:MainWindow.FindResource((Get-SideBtnStyleKey $danger))
    if ($action) { $button.Add_Click($action) }
    [void]$script:MainControls.SidePanel.Children.Add($button)
    return $button
}

function New-Chip {
    param([string]$text, [scriptblock]$action)
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $script:MainWindow.FindResource('ChipBtn')
    if ($action) { $button.Add_Click($action) }
    [void]$script:MainControls.ChipsPanel.Children.Add($button)
    return $button
}
