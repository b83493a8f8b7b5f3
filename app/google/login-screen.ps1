# The login screen: the remembered accounts' cards, the Google and guest buttons,
# and the sign-in they start in the background.

function Get-LoginMarkup {
    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Connexion" Width="520" Height="780" ResizeMode="NoResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="$(Get-ThemeColor 'MainBg' $true)">
__STYLES__
  <Grid>
    <Border Width="404" HorizontalAlignment="Center" VerticalAlignment="Center" Margin="0,16" CornerRadius="24"
            Background="$(Get-ThemeColor 'CardBg' $true)" BorderBrush="$(Get-ThemeColor 'CardBorder' $true)" BorderThickness="1" Padding="42,42,42,36">
      <Border.Effect>
        <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-ThemeColor 'CardShadow' $true)"/>
      </Border.Effect>
      <!-- On a short screen the remembered accounts scroll; the buttons stay in view. -->
      <Grid x:Name="LoginStack">
        <Grid.RowDefinitions>
          <RowDefinition Height="Auto"/>
          <RowDefinition Height="*"/>
          <RowDefinition Height="Auto"/>
        </Grid.RowDefinitions>
        <StackPanel Grid.Row="0">
          <Border Width="58" Height="58" CornerRadius="17" HorizontalAlignment="Left">
            <Border.Background>
              <LinearGradientBrush StartPoint="0,0" EndPoint="1,1">
                <GradientStop Color="$(Get-ThemeColor 'BrandFrom' $true)" Offset="0"/>
                <GradientStop Color="$(Get-AccentBlue)" Offset="0.6"/>
                <GradientStop Color="$(Get-ThemeColor 'BrandTo' $true)" Offset="1"/>
              </LinearGradientBrush>
            </Border.Background>
            <Border.Effect>
              <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-AccentBlue)"/>
            </Border.Effect>
            <Path Width="30" Height="30" Stretch="Uniform" Fill="$(Get-ThemeColor 'OnAccent' $true)" HorizontalAlignment="Center" VerticalAlignment="Center"
                  Data="M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z"/>
          </Border>
          <TextBlock Text="Norvane" FontFamily="Segoe UI Variable Display, Segoe UI" FontSize="33" FontWeight="SemiBold"
                     Foreground="$(Get-ThemeColor 'TitleText' $true)" Margin="0,26,0,0"/>
          <TextBlock Text="Ton PC, piloté pour toi." FontSize="16" Foreground="$(Get-ThemeColor 'SideText' $true)" Margin="0,6,0,0"/>
          <TextBlock Text="Range, ouvre, nettoie et commande ton PC en parlant simplement." FontSize="14" Foreground="$(Get-ThemeColor 'SubtitleText' $true)"
                     TextWrapping="Wrap" LineHeight="20" Margin="0,8,0,0"/>
        </StackPanel>
        <ScrollViewer Grid.Row="1" VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled" Focusable="False">
          <StackPanel x:Name="AccountsPanel" Margin="0,24,0,0"/>
        </ScrollViewer>
        <StackPanel Grid.Row="2">
          <Button x:Name="GoogleBtn" Style="{StaticResource PillBtn}" FocusVisualStyle="{StaticResource FocusRing}" Margin="0,14,0,0" Height="52" Background="$(Get-ThemeColor 'RaisedBg' $true)"
                  Foreground="$(Get-ThemeColor 'TitleText' $true)" FontWeight="SemiBold" BorderBrush="$(Get-ThemeColor 'FieldBorder' $true)" BorderThickness="1">
            <StackPanel Orientation="Horizontal">
              <TextBlock Text="G" FontSize="20" FontWeight="Bold" Foreground="#4285F4" Margin="0,0,12,0" VerticalAlignment="Center"/>
              <TextBlock Text="Se connecter avec Google" VerticalAlignment="Center"/>
            </StackPanel>
          </Button>
          <Button x:Name="GuestBtn" Style="{StaticResource PillBtn}" FocusVisualStyle="{StaticResource FocusRing}" Margin="0,12,0,0" Height="52" Foreground="$(Get-ThemeColor 'OnAccent' $true)"
                  FontWeight="SemiBold" BorderThickness="0" Content="Continuer en invité">
            <Button.Background>
              <LinearGradientBrush StartPoint="0,0" EndPoint="1,1">
                <GradientStop Color="$(Get-ThemeColor 'AccentLight' $true)" Offset="0"/>
                <GradientStop Color="$(Get-ThemeColor 'AccentDeep' $true)" Offset="1"/>
              </LinearGradientBrush>
            </Button.Background>
          </Button>
          <TextBlock x:Name="StatusText" Text="" FontSize="13" Foreground="$(Get-ThemeColor 'WarningText' $true)" TextWrapping="Wrap" LineHeight="18"
                     Margin="0,18,0,0" MinHeight="36"/>
          <Button x:Name="CancelLoginBtn" Style="{StaticResource ChipBtn}" FocusVisualStyle="{StaticResource FocusRing}" Content="Annuler la connexion"
                  HorizontalAlignment="Left" Margin="0,4,0,0" Visibility="Collapsed"/>
          <TextBlock FontSize="12" Foreground="$(Get-ThemeColor 'HintText' $true)" TextWrapping="Wrap" LineHeight="17" Margin="0,4,0,0"
                     Text="Ton mot de passe Google n'est jamais demandé dans l'app : la connexion se fait sur la page officielle de Google, dans ton navigateur."/>
        </StackPanel>
      </Grid>
    </Border>
  </Grid>
</Window>
"@
}

function Get-AccountCardLabel {
    param($Account)
    $email = [string]$Account.email
    $name = ([string]$Account.name).Trim()
    if ($name) { return $name + '  ' + [char]0x00B7 + '  ' + $email }
    return $email
}

# One entry per card, in display order: the card's text, its account and the address "Oublier" forgets.
function Get-LoginCardItems {
    foreach ($account in @(Get-RememberedAccounts)) {
        [pscustomobject]@{
            Text    = 'Continuer avec ' + (Get-AccountCardLabel $account)
            Account = $account
            Email   = [string]$account.email
        }
    }
}

function Update-LoginLayout {
    Invoke-Cosmetic { $script:LoginWindow.UpdateLayout() }
    # Let the status text render before the sign-in's runspace opens, which holds the window a moment.
    Invoke-Cosmetic { $script:LoginWindow.Dispatcher.Invoke([Action] { }, [System.Windows.Threading.DispatcherPriority]::Render) }
}

function Set-LoginButtonsEnabled {
    param([bool]$Enabled)
    $controls = $script:LoginControls
    if ($controls.GoogleBtn) { $controls.GoogleBtn.IsEnabled = $Enabled }
    if ($controls.GuestBtn) { $controls.GuestBtn.IsEnabled = $Enabled }
}

function Set-LoginStatus {
    param([string]$Text)
    $status = $script:LoginControls.StatusText
    if ($status) { $status.Text = $Text }
}

# Runs one sign-in on a background thread: the screen stays alive and can cancel it.
function Start-LoginSignIn {
    param([string]$Kind, $Account)
    $script:LoginWork = Start-GoogleSignInWork $Kind $Account
    Set-LoginCancelVisible $true
    Start-LoginTimer
}

# One tick of the login timer: hands a finished sign-in's result, or the failure of one
# that broke off without a result, to Complete-LoginSignIn. Returns true while it runs.
function Step-LoginSignIn {
    $work = $script:LoginWork
    if ($null -eq $work) { return $false }
    $result = $null
    $ended = Test-BackgroundWorkEnded $work
    foreach ($item in (Receive-BackgroundWork $work)) { if ($item.kind -eq 'result') { $result = $item.result } }
    if ($null -eq $result -and -not $ended) { return $true }
    $broken = Close-BackgroundWork $work
    $script:LoginWork = $null
    Set-LoginCancelVisible $false
    if ($null -eq $result) {
        Write-NorvaneLog ('Connexion Google interrompue : ' + $broken)
        $result = New-GoogleFailure ('Connexion Google impossible : ' + $broken)
    }
    Complete-LoginSignIn $result
    return $false
}

function Invoke-LoginCancelClick {
    if ($null -eq $script:LoginWork) { return }
    Stop-BackgroundWork $script:LoginWork
}

function Set-LoginCancelVisible {
    param([bool]$Visible)
    $button = $script:LoginControls.CancelLoginBtn
    if (-not $button) { return }
    if ($Visible) { $button.Visibility = 'Visible' } else { $button.Visibility = 'Collapsed' }
}

function Start-LoginTimer {
    $timer = New-PollingTimer 100 'Connexion Google' { Step-LoginSignIn }
    $timer.Start()
}

function Invoke-LoginCardClick {
    param($Account)
    # The cards stay enabled: a click while a sign-in runs or after one succeeded starts nothing.
    if ($script:LoginClosing -or $null -ne $script:LoginWork) { return }
    Set-LoginButtonsEnabled $false
    Set-LoginStatus 'Reconnexion à ton compte Google...'
    Update-LoginLayout
    Start-LoginSignIn 'reconnect' $Account
}

function Invoke-LoginForgetClick {
    param([string]$Email)
    Forget-GoogleAccount $Email
    Set-LoginStatus 'Compte oublié sur ce PC.'
    Update-LoginAccountsPanel
}

function Invoke-LoginGoogleClick {
    if ($script:LoginClosing -or $null -ne $script:LoginWork) { return }
    Set-LoginButtonsEnabled $false
    Set-LoginStatus 'Ouverture de Google dans ton navigateur...'
    Update-LoginLayout
    Start-LoginSignIn 'login' $null
}

function Invoke-LoginGuestClick {
    $script:UserLabel = 'Invite'
    Close-LoginAnimated 'invite'
}

# A sign-in's result: a success makes the account current and closes the screen,
# a failure is shown and gives the buttons back.
function Complete-LoginSignIn {
    param($Result)
    if ($Result -and $Result.ok) {
        [void](Set-CurrentGoogleAccount ([string]$Result.email) ([string]$Result.name) ([string]$Result.picture) ([string]$Result.refreshToken))
        Close-LoginAnimated 'google'
        return
    }
    $message = ''
    if ($Result) { $message = [string]$Result.msg }
    Set-LoginStatus $message
    Set-LoginButtonsEnabled $true
}

# One card per remembered account, each with its "Oublier" button.
function Update-LoginAccountsPanel {
    $panel = $script:LoginControls.AccountsPanel
    $panel.Children.Clear()
    $items = @(Get-LoginCardItems)
    if ($items.Count -eq 0) { return }

    $heading = New-Object System.Windows.Controls.TextBlock
    $heading.Text = 'Comptes Google déjà connectés sur ce PC'
    $heading.FontSize = 12
    $heading.FontWeight = [System.Windows.FontWeights]::SemiBold
    $heading.Foreground = Get-Brush (Get-ThemeColor 'HintText' $true)
    $heading.Margin = New-Object System.Windows.Thickness(0, 0, 0, 8)
    [void]$panel.Children.Add($heading)

    $pillStyle = $script:LoginWindow.FindResource('PillBtn')
    $chipStyle = $script:LoginWindow.FindResource('ChipBtn')
    $ringStyle = $script:LoginWindow.FindResource('FocusRing')
    foreach ($item in $items) {
        $row = New-Object System.Windows.Controls.Grid
        $row.Margin = New-Object System.Windows.Thickness(0, 0, 0, 8)
        $wide = New-Object System.Windows.Controls.ColumnDefinition
        $wide.Width = New-Object System.Windows.GridLength(1, [System.Windows.GridUnitType]::Star)
        $fit = New-Object System.Windows.Controls.ColumnDefinition
        $fit.Width = [System.Windows.GridLength]::Auto
        [void]$row.ColumnDefinitions.Add($wide)
        [void]$row.ColumnDefinitions.Add($fit)

        $text = New-Object System.Windows.Controls.TextBlock
        $text.Text = $item.Text
        $text.TextTrimming = [System.Windows.TextTrimming]::CharacterEllipsis
        $card = New-Object System.Windows.Controls.Button
        $card.Style = $pillStyle
        $card.Height = 56
        $card.Background = Get-Brush (Get-ThemeColor 'RaisedBg' $true)
        $card.Foreground = Get-Brush (Get-ThemeColor 'TitleText' $true)
        $card.BorderBrush = Get-Brush (Get-ThemeColor 'RaisedBorder' $true)
        $card.BorderThickness = New-Object System.Windows.Thickness(1)
        $card.Content = $text
        $card.Tag = $item.Account
        $card.FocusVisualStyle = $ringStyle
        $card.Add_Click({ param($src, $e) Invoke-LoginCardClick $src.Tag })
        [System.Windows.Controls.Grid]::SetColumn($card, 0)
        [void]$row.Children.Add($card)

        $forget = New-Object System.Windows.Controls.Button
        $forget.Style = $chipStyle
        $forget.Content = 'Oublier'
        $forget.Margin = New-Object System.Windows.Thickness(8, 0, 0, 0)
        $forget.VerticalAlignment = [System.Windows.VerticalAlignment]::Center
        $forget.Tag = $item.Email
        $forget.FocusVisualStyle = $ringStyle
        $forget.Add_Click({ param($src, $e) Invoke-LoginForgetClick ([string]$src.Tag) })
        [System.Windows.Controls.Grid]::SetColumn($forget, 1)
        [void]$row.Children.Add($forget)

        [void]$panel.Children.Add($row)
    }
}

# Builds the window, ready to show: its cards, its events, its entrance.
function New-LoginWindow {
    $built = Read-XamlWindow (Get-LoginMarkup) 'la connexion'
    $window = $built.Window
    $script:LoginWindow = $window
    $script:LoginControls = $built.Controls
    $script:LoginWork = $null

    Update-LoginAccountsPanel
    $script:LoginControls.GoogleBtn.Add_Click({ Invoke-LoginGoogleClick })
    $script:LoginControls.GuestBtn.Add_Click({ Invoke-LoginGuestClick })
    $script:LoginControls.CancelLoginBtn.Add_Click({ Invoke-LoginCancelClick })

    # Built before it shows: the cards enter when it does.
    $window.Add_Loaded({ Start-Stagger $script:LoginControls.LoginStack 45 })
    Prepare-VisibleWindow $window 'de connexion'
    Set-WindowInWorkArea $window
    Register-WindowWait $window
    return $window
}

# Shows the login screen in the splash's place and returns the choice once it has
# closed; the main window is built behind it meanwhile.
function Show-Login {
    $window = New-LoginWindow
    $window.Add_ContentRendered({ Start-MainWindowPrebuild })
    Invoke-SplashHandOver $window
    Wait-WindowClosed $window
    # Closed while the browser sign-in waits: the listener lets the port go.
    if ($null -ne $script:LoginWork) {
        Stop-BackgroundWork $script:LoginWork
        Invoke-BestEffort 'fin de la connexion Google' { [void](Close-BackgroundWork $script:LoginWork) }
        $script:LoginWork = $null
    }
    if ($window.Tag) { return [string]$window.Tag }
}

# The login window left faded behind the main window, closed once that one has
# drawn and made its entrance: Wine holds the thread some two seconds while it closes
# a window, and the entrance should not be what it holds.
function Start-LoginWindowClose {
    $timer = New-UiTimer 800 $null { param($sender, $e) Invoke-Cosmetic { $sender.Stop() }; Close-LoginWindow }
    $timer.Start()
}

function Close-LoginWindow {
    $window = $script:LoginWindow
    if ($null -eq $window -or $window.IsVisible -eq $false) { return }
    Invoke-BestEffort 'fermeture de la connexion' { $window.Close() }
}
