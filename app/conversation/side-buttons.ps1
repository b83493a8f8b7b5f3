# Builders for the sidebar's sections and buttons and for the suggestion chips.

function Get-SectionHeading {
    param([string]$Text)
    return $Text.ToUpper([Globalization.CultureInfo]::CurrentCulture)
}

# The sidebar's groups fold. The names of the open ones are saved as one text, split by "|".
function Get-OpenSideGroups {
    param([string]$Saved)
    return @(([string]$Saved).Split('|') | ForEach-Object { $_.Trim() } | Where-Object { $_ })
}

function Test-SideGroupOpen {
    param([string]$Saved, [string]$Name)
    return ((Get-OpenSideGroups $Saved) -contains $Name)
}

# The saved text once the group Name is opened or folded by a click.
function Get-SideGroupsToggled {
    param([string]$Saved, [string]$Name)
    $open = Get-OpenSideGroups $Saved
    if ($open -contains $Name) { $open = @($open | Where-Object { $_ -ne $Name }) } else { $open = @($open) + $Name }
    return ($open -join '|')
}

# A group of the sidebar: its heading button, the panel of its buttons, the heading's mark.
function New-SideGroup {
    param([string]$Name, $Header, $Items, $Mark)
    $group = [pscustomobject]@{ Name = $Name; Header = $Header; Items = $Items; Mark = $Mark }
    $Header.Tag = $group
    Set-SideGroupLook $group (Test-SideGroupOpen ([string](Get-Settings).sectionsOuvertes) $Name)
    $Header.Add_Click({ param($sender, $e) Switch-SideGroup $sender.Tag })
    return $group
}

function Set-SideGroupLook {
    param($Group, [bool]$Open)
    $state = 'replié'
    if ($Open) {
        $Group.Items.Visibility = 'Visible'
        $Group.Mark.Text = [string][char]0x25BC
        $state = 'ouvert'
    } else {
        $Group.Items.Visibility = 'Collapsed'
        $Group.Mark.Text = [string][char]0x25B6
    }
    Invoke-Cosmetic { [System.Windows.Automation.AutomationProperties]::SetName($Group.Header, $Group.Name + ', ' + $state) }
}

# A click on a group's heading: it opens or folds, the choice is saved, an opened group
# scrolls into view.
function Switch-SideGroup {
    param($Group)
    $s = Get-Settings
    $next = Get-SideGroupsToggled ([string]$s.sectionsOuvertes) $Group.Name
    $open = Test-SideGroupOpen $next $Group.Name
    Set-SideGroupLook $Group $open
    $s.sectionsOuvertes = $next
    Invoke-BestEffort 'groupes du panneau enregistres' { Save-Settings $s }
    if ($open) {
        Invoke-Cosmetic {
            $Group.Items.UpdateLayout()
            $Group.Items.BringIntoView()
            # Then its heading, should the buttons be taller than the list.
            $Group.Header.BringIntoView()
        }
    }
}

# A heading of the sidebar, folding the buttons under it; returns their panel.
function Add-Section {
    param([string]$text)
    $heading = New-Object System.Windows.Controls.TextBlock
    $heading.Text = Get-SectionHeading $text
    $mark = New-Object System.Windows.Controls.TextBlock
    $mark.Margin = New-Object System.Windows.Thickness(8, 0, 0, 0)
    $mark.FontSize = 8
    $mark.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
    $dock = New-Object System.Windows.Controls.DockPanel
    $dock.LastChildFill = $false
    [System.Windows.Controls.DockPanel]::SetDock($mark, [System.Windows.Controls.Dock]::Right)
    [void]$dock.Children.Add($heading)
    [void]$dock.Children.Add($mark)
    $header = New-Object System.Windows.Controls.Button
    $header.Style = $script:MainWindow.FindResource('FoldBtn')
    $header.Content = $dock
    $items = New-Object System.Windows.Controls.StackPanel
    [void]$script:MainControls.SidePanel.Children.Add($header)
    [void]$script:MainControls.SidePanel.Children.Add($items)
    $null = New-SideGroup $text $header $items $mark
    return $items
}

function Get-SideBtnStyleKey {
    param($Danger)
    if ($Danger) { return 'DangerBtn' }
    return 'SideBtn'
}

# A button of the sidebar, under its group's heading when Panel is given.
function New-SideBtn {
    param([string]$text, [scriptblock]$action, $danger, $panel)
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $script:MainWindow.FindResource((Get-SideBtnStyleKey $danger))
    if ($action) { $button.Add_Click($action) }
    if ($null -eq $panel) { $panel = $script:MainControls.SidePanel }
    [void]$panel.Children.Add($button)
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
