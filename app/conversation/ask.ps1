# The Ask dialog: one line of free text.

function Get-AskXaml {
    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane" Width="480" Height="252" ResizeMode="NoResize" FontFamily="Segoe UI Variable Text, Segoe UI"
        TextOptions.TextFormattingMode="Display" SnapsToDevicePixels="True" Background="$(Get-ThemeColor 'DialogBg')">
__STYLES__
  <Border Margin="20" CornerRadius="20" Background="$(Get-ThemeColor 'DialogCard')" BorderBrush="$(Get-ThemeColor 'DialogBorder')" BorderThickness="1" Padding="26">
    <Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-ThemeColor 'DialogShadow')"/></Border.Effect>
    <StackPanel>
      <TextBlock Name="AskText" FontSize="15" Foreground="$(Get-ThemeColor 'DialogText')" TextWrapping="Wrap" LineHeight="21"/>
      <Border Margin="0,16,0,0" CornerRadius="10" Background="$(Get-ThemeColor 'FieldBg')" BorderBrush="$(Get-ThemeColor 'FieldBorder')" BorderThickness="1">
        <TextBox Name="AskBox" Background="Transparent" BorderThickness="0" Foreground="$(Get-ThemeColor 'DialogText')" FontSize="15"
                 CaretBrush="$(Get-AccentBlue)" Padding="13,10"/>
      </Border>
      <StackPanel Orientation="Horizontal" HorizontalAlignment="Right" Margin="0,18,0,0">
        <Button Name="AskCancel" Style="{StaticResource ChipBtn}" Content="Annuler" Margin="0,0,8,0"/>
        <Button Name="AskOk" Style="{StaticResource ChipBtn}" Content="OK" Background="$(Get-AccentBlue)" Foreground="$(Get-ThemeColor 'OnAccent')"
                Margin="0"/>
      </StackPanel>
    </StackPanel>
  </Border>
</Window>
"@
}

# How the Ask dialog ends: OK and Enter give the box's text exactly as typed,
# anything else (Annuler, the close box) gives nothing.
function Get-AskResult {
    param([string]$Action, $Text)
    if ($Action -eq 'ok' -or $Action -eq 'enter') { return (ConvertTo-BubbleText $Text) }
    return $null
}

function Complete-Ask {
    param([string]$Action)
    $script:AskResult = Get-AskResult $Action $script:AskControls.AskBox.Text
    Invoke-BestEffort 'fermeture de la question' { $script:AskWindow.Close() }
}

function Invoke-AskKey {
    param($KeyArgs)
    if ([string]$KeyArgs.Key -eq 'Return' -or [string]$KeyArgs.Key -eq 'Enter') {
        $KeyArgs.Handled = $true
        Complete-Ask 'enter'
    }
}

function Ask {
    param($msg, $defaut)
    $script:AskResult = $null
    $built = Read-XamlWindow (Get-AskXaml) 'la question'
    $window = $built.Window
    $controls = $built.Controls
    $script:AskWindow = $window
    $script:AskControls = $controls
    $controls.AskText.Text = ConvertTo-BubbleText $msg
    $controls.AskBox.Text = ConvertTo-BubbleText $defaut
    Set-WindowIcon $window
    Invoke-BestEffort 'proprietaire de la question' { if ($script:MainWindow) { $window.Owner = $script:MainWindow } }
    $controls.AskOk.Add_Click({ Complete-Ask 'ok' })
    $controls.AskCancel.Add_Click({ Complete-Ask 'cancel' })
    $controls.AskBox.Add_KeyDown({ param($sender, $e) Invoke-AskKey $e })
    Prepare-VisibleWindow $window 'question'
    # After the presentation's own Loaded handler, which focuses the window.
    $window.Add_Loaded({ param($sender, $e) Invoke-Cosmetic { [void]$script:AskControls.AskBox.Focus(); $script:AskControls.AskBox.SelectAll() } })
    [void]$window.ShowDialog()
    return $script:AskResult
}
