# Main window and conversation: the shared style set, the main window, the chat
# primitives every other part talks through, and the light and dark themes.
# Only definitions and values here.

# ---------------------------------------------------------------------------
# Shared style set
# ---------------------------------------------------------------------------

function Get-XamlStyleSet {
    $ease = '<DoubleAnimation.EasingFunction><CubicEase EasingMode="EaseOut"/></DoubleAnimation.EasingFunction>'
    # One eased animation of the button's inner frame.
    $anim = {
        param($property, $to, $ms)
        '<DoubleAnimation Storyboard.TargetName="Frame" Storyboard.TargetProperty="' + $property + '" To="' + $to +
        '" Duration="0:0:0.' + ('{0:000}' -f $ms) + '">' + $ease + '</DoubleAnimation>'
    }
    $scaleX = '(UIElement.RenderTransform).(ScaleTransform.ScaleX)'
    $scaleY = '(UIElement.RenderTransform).(ScaleTransform.ScaleY)'
    $slide = '(UIElement.RenderTransform).(TranslateTransform.X)'
    # Storyboard that scales (and optionally fades) the frame.
    $motion = {
        param($scale, $opacity, $ms)
        $text = '<BeginStoryboard><Storyboard>' + (& $anim $scaleX $scale $ms) + (& $anim $scaleY $scale $ms)
        if ($opacity) { $text += (& $anim 'Opacity' $opacity $ms) }
        $text + '</Storyboard></BeginStoryboard>'
    }
    # Template of the sidebar-like buttons: hover fill and a 2 px slide, no press effect.
    $sideTemplate = {
        param($hoverKey)
        @"
      <Setter Property="Template">
        <Setter.Value>
          <ControlTemplate TargetType="Button">
            <Grid x:Name="Root">
              <Border x:Name="Frame" CornerRadius="11" Background="{TemplateBinding Background}"
                      Padding="{TemplateBinding Padding}">
                <Border.RenderTransform><TranslateTransform X="0"/></Border.RenderTransform>
                <ContentPresenter HorizontalAlignment="{TemplateBinding HorizontalContentAlignment}"
                                  VerticalAlignment="{TemplateBinding VerticalContentAlignment}"/>
              </Border>
            </Grid>
            <ControlTemplate.Triggers>
              <Trigger Property="IsMouseOver" Value="True">
                <Setter TargetName="Frame" Property="Background" Value="{DynamicResource $hoverKey}"/>
                <Trigger.EnterActions><BeginStoryboard><Storyboard>$(& $anim $slide 2 180)</Storyboard></BeginStoryboard></Trigger.EnterActions>
                <Trigger.ExitActions><BeginStoryboard><Storyboard>$(& $anim $slide 0 180)</Storyboard></BeginStoryboard></Trigger.ExitActions>
              </Trigger>
              <Trigger Property="IsEnabled" Value="False">
                <Setter TargetName="Root" Property="Opacity" Value="0.45"/>
              </Trigger>
            </ControlTemplate.Triggers>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
"@
    }
    # Template of the buttons that scale on hover and press.
    $scaleTemplate = {
        param($frameAttributes, $effect, $hover, $press, $hoverFill)
        $fillSetter = ''
        if ($hoverFill) { $fillSetter = '<Setter TargetName="Frame" Property="Background" Value="{DynamicResource ' + $hoverFill + '}"/>' }
        @"
      <Setter Property="Template">
        <Setter.Value>
          <ControlTemplate TargetType="Button">
            <Grid x:Name="Root">
              <Border x:Name="Frame" $frameAttributes Background="{TemplateBinding Background}"
                      Padding="{TemplateBinding Padding}" RenderTransformOrigin="0.5,0.5">
                <Border.RenderTransform><ScaleTransform ScaleX="1" ScaleY="1"/></Border.RenderTransform>$effect
                <ContentPresenter HorizontalAlignment="Center" VerticalAlignment="Center"/>
              </Border>
            </Grid>
            <ControlTemplate.Triggers>
              <Trigger Property="IsMouseOver" Value="True">
                $fillSetter
                <Trigger.EnterActions>$(& $motion $hover[0] $hover[1] 180)</Trigger.EnterActions>
                <Trigger.ExitActions>$(& $motion 1 $(if ($hover[1]) { 1 }) 180)</Trigger.ExitActions>
              </Trigger>
              <Trigger Property="IsPressed" Value="True">
                <Trigger.EnterActions>$(& $motion $press[0] $press[1] 120)</Trigger.EnterActions>
                <Trigger.ExitActions>$(& $motion 1 $(if ($press[1]) { 1 }) 150)</Trigger.ExitActions>
              </Trigger>
              <Trigger Property="IsEnabled" Value="False">
                <Setter TargetName="Root" Property="Opacity" Value="0.45"/>
              </Trigger>
            </ControlTemplate.Triggers>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
"@
    }
    $brushes = @(
        @('MainBg', '#050A18'), @('TopBg', '#0A1428'), @('SideBg', '#081126'), @('CardBg', '#0B1730'),
        @('CardBorder', '#1E2F52'), @('CardHover', '#102040'), @('SideText', '#C7D2E8'), @('SideHover', '#101E38'),
        @('ChipBg', '#081126'), @('ChipBorder', '#24365C'), @('ChipText', '#E6EDF9'), @('ChipHover', '#101E38'),
        @('DangerText', '#DC2626'), @('DangerHover', '#FEF2F2'), @('ScrollThumb', '#D1D5DB')
    )
    $brushXaml = ($brushes | ForEach-Object { '    <SolidColorBrush x:Key="' + $_[0] + '" Color="' + $_[1] + '"/>' }) -join "`n"
    $roundShadow = '<Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#1D4ED8"/></Border.Effect>'

    return @"
<Window.Resources>
$brushXaml
    <Style x:Key="SideBtn" TargetType="Button">
      <Setter Property="Background" Value="Transparent"/>
      <Setter Property="Foreground" Value="{DynamicResource SideText}"/>
      <Setter Property="FontSize" Value="14.5"/>
      <Setter Property="HorizontalContentAlignment" Value="Left"/>
      <Setter Property="VerticalContentAlignment" Value="Center"/>
      <Setter Property="Padding" Value="14,10"/>
      <Setter Property="Margin" Value="14,2"/>
      <Setter Property="Cursor" Value="Hand"/>
$(& $sideTemplate 'SideHover')
    </Style>
    <Style x:Key="DangerBtn" TargetType="Button" BasedOn="{StaticResource SideBtn}">
      <Setter Property="Foreground" Value="{DynamicResource DangerText}"/>
$(& $sideTemplate 'DangerHover')
    </Style>
    <Style x:Key="QuickBtn" TargetType="Button" BasedOn="{StaticResource SideBtn}">
      <Setter Property="FontSize" Value="15"/>
      <Setter Property="Padding" Value="10,11"/>
      <Setter Property="Margin" Value="18,1"/>
    </Style>
    <Style x:Key="ChipBtn" TargetType="Button">
      <Setter Property="Background" Value="{DynamicResource ChipBg}"/>
      <Setter Property="Foreground" Value="{DynamicResource ChipText}"/>
      <Setter Property="BorderBrush" Value="{DynamicResource ChipBorder}"/>
      <Setter Property="BorderThickness" Value="1"/>
      <Setter Property="FontSize" Value="14"/>
      <Setter Property="Padding" Value="18,10"/>
      <Setter Property="Margin" Value="0,0,8,8"/>
      <Setter Property="Cursor" Value="Hand"/>
$(& $scaleTemplate 'CornerRadius="999" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}"' '' @(1.02, $null) @(0.98, $null) 'ChipHover')
    </Style>
    <Style x:Key="PillBtn" TargetType="Button">
      <Setter Property="FontSize" Value="15"/>
      <Setter Property="Padding" Value="20,12"/>
      <Setter Property="Cursor" Value="Hand"/>
$(& $scaleTemplate 'CornerRadius="14" BorderBrush="{TemplateBinding BorderBrush}" BorderThickness="{TemplateBinding BorderThickness}"' '' @(1.02, 0.96) @(0.98, 0.88) $null)
    </Style>
    <Style x:Key="RoundBtn" TargetType="Button">
      <Setter Property="Width" Value="44"/>
      <Setter Property="Height" Value="44"/>
      <Setter Property="FontSize" Value="17"/>
      <Setter Property="Cursor" Value="Hand"/>
$(& $scaleTemplate 'CornerRadius="22"' $roundShadow @(1.02, 0.94) @(0.96, 0.86) $null)
    </Style>
    <Style x:Key="CardBtn" TargetType="Button">
      <Setter Property="Background" Value="{DynamicResource CardBg}"/>
      <Setter Property="Foreground" Value="#FFFFFF"/>
      <Setter Property="HorizontalContentAlignment" Value="Left"/>
      <Setter Property="VerticalContentAlignment" Value="Top"/>
      <Setter Property="Padding" Value="22,18"/>
      <Setter Property="Cursor" Value="Hand"/>
      <Setter Property="Template">
        <Setter.Value>
          <ControlTemplate TargetType="Button">
            <Border x:Name="Frame" CornerRadius="16" BorderThickness="1" BorderBrush="{DynamicResource CardBorder}"
                    Background="{TemplateBinding Background}" Padding="{TemplateBinding Padding}">
              <ContentPresenter HorizontalAlignment="{TemplateBinding HorizontalContentAlignment}"
                                VerticalAlignment="{TemplateBinding VerticalContentAlignment}"/>
            </Border>
            <ControlTemplate.Triggers>
              <Trigger Property="IsMouseOver" Value="True">
                <Setter TargetName="Frame" Property="Background" Value="{DynamicResource CardHover}"/>
                <Setter TargetName="Frame" Property="BorderBrush" Value="#2F5AA8"/>
              </Trigger>
              <Trigger Property="IsPressed" Value="True">
                <Setter TargetName="Frame" Property="Opacity" Value="0.88"/>
              </Trigger>
            </ControlTemplate.Triggers>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
    </Style>
    <Style TargetType="ScrollBar">
      <Setter Property="Width" Value="10"/>
      <Setter Property="MinWidth" Value="10"/>
      <Setter Property="Background" Value="Transparent"/>
      <Setter Property="Template">
        <Setter.Value>
          <ControlTemplate TargetType="ScrollBar">
            <Grid Background="{TemplateBinding Background}">
              <Track x:Name="PART_Track" IsDirectionReversed="True" Orientation="{TemplateBinding Orientation}">
                <Track.Thumb>
                  <Thumb>
                    <Thumb.Template>
                      <ControlTemplate TargetType="Thumb">
                        <Border CornerRadius="5" Margin="2" Background="{DynamicResource ScrollThumb}"/>
                      </ControlTemplate>
                    </Thumb.Template>
                  </Thumb>
                </Track.Thumb>
              </Track>
            </Grid>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
    </Style>
</Window.Resources>
"@
}

$script:XamlStyles = Get-XamlStyleSet

# Puts the style set in place of the __STYLES__ line of a window's markup.
function Merge-XamlStyles {
    param([string]$Xaml)
    return [regex]::Replace($Xaml, '(?m)^[ \t]*__STYLES__[ \t]*\r?$', $script:XamlStyles.Replace('$', '$$'))
}

# ---------------------------------------------------------------------------
# Main window
# ---------------------------------------------------------------------------

$script:StarMark = 'M24,1 C26,13 35,22 47,24 C35,26 26,35 24,47 C22,35 13,26 1,24 C13,22 22,13 24,1 Z'

# Named elements of the main window, each kept script-wide under its name.
function Get-MainWindowElementNames {
    return @('TopBarBorder', 'SidebarTitle', 'ReadyBadge', 'ReadyDot', 'ReadyText', 'SettingsBtn', 'ThemeBtn',
        'SidebarBorder', 'NewRequestBtn', 'UserLabelText', 'QuickRangeBtn', 'QuickCleanBtn', 'QuickGameBtn',
        'QuickAppBtn', 'QuickPowerBtn', 'SidePanel', 'SideFooterBorder', 'MainArea', 'HeaderTitle',
        'HeaderSubtitle', 'WelcomePanel', 'CardRangeBtn', 'CardCleanBtn', 'CardGameBtn', 'CardShutdownBtn',
        'ChatScroll', 'ChatPanel', 'ChipsPanel', 'Composer', 'VoiceBtn', 'VoiceIcon', 'CmdBox',
        'PlaceholderText', 'SendBtn', 'ComposerNote')
}

function Get-MainWindowXaml {
    $quick = @(
        @('QuickRangeBtn', '#38BDF8', 'Ranger mes fichiers'),
        @('QuickCleanBtn', '#34D399', 'Nettoyer le PC'),
        @('QuickGameBtn', '#C084FC', 'Mode jeu'),
        @('QuickAppBtn', '#FBBF24', 'Ouvrir une appli'),
        @('QuickPowerBtn', '#F472B6', 'Veille / extinction')
    )
    $quickXaml = ($quick | ForEach-Object {
            @"
              <Button Name="$($_[0])" Style="{StaticResource QuickBtn}">
                <StackPanel Orientation="Horizontal">
                  <Ellipse Width="9" Height="9" Fill="$($_[1])" Margin="0,0,14,0" VerticalAlignment="Center"/>
                  <TextBlock Text="$($_[2])" VerticalAlignment="Center"/>
                </StackPanel>
              </Button>
"@ }) -join "`n"
    $cards = @(
        @('CardRangeBtn', 0, 0, 'Range mes téléchargements', 'Photos, devoirs, vidéos… chacun dans son dossier'),
        @('CardCleanBtn', 0, 2, 'Nettoie mon PC', 'Temporaires, corbeille, place récupérée'),
        @('CardGameBtn', 2, 0, 'Mode jeu', 'Ton jeu ouvert, notifications coupées'),
        @('CardShutdownBtn', 2, 2, 'Éteins le PC dans 30 minutes', 'Avec avertissement, annulable')
    )
    $cardXaml = ($cards | ForEach-Object {
            @"
            <Button Name="$($_[0])" Grid.Row="$($_[1])" Grid.Column="$($_[2])" Style="{StaticResource CardBtn}">
              <StackPanel>
                <TextBlock Text="$($_[3])" FontSize="19" FontWeight="SemiBold" Foreground="#FFFFFF"/>
                <TextBlock Text="$($_[4])" Margin="0,8,0,0" FontSize="14.5" Foreground="#A9BAD6"
                           TextWrapping="Wrap" LineHeight="20"/>
              </StackPanel>
            </Button>
"@ }) -join "`n"

    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane — Assistant" Width="1240" Height="860" MinWidth="1020" MinHeight="680"
        ResizeMode="CanResize" FontFamily="Segoe UI Variable Text, Segoe UI"
        TextOptions.TextFormattingMode="Display" SnapsToDevicePixels="True" Background="#050A18">
__STYLES__
  <Grid Background="{DynamicResource MainBg}">
    <Grid.RowDefinitions>
      <RowDefinition Height="58"/>
      <RowDefinition Height="*"/>
    </Grid.RowDefinitions>

    <Border Name="TopBarBorder" Grid.Row="0" Background="{DynamicResource TopBg}" BorderBrush="#1B2A47"
            BorderThickness="0,0,0,1">
      <Grid Margin="22,0" VerticalAlignment="Center">
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Left" VerticalAlignment="Center">
          <Ellipse Width="13" Height="13" Fill="#F87171" Margin="0,0,9,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <Ellipse Width="13" Height="13" Fill="#FBBF24" Margin="0,0,9,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <Ellipse Width="13" Height="13" Fill="#34D399" Margin="0,0,16,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <TextBlock Name="SidebarTitle" Text="Norvane — Assistant" FontSize="16" FontWeight="SemiBold"
                     Foreground="#FFFFFF" VerticalAlignment="Center"/>
        </StackPanel>
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Right" VerticalAlignment="Center">
          <Border Name="ReadyBadge" CornerRadius="999" Background="#0B2B22" BorderBrush="#14532D" BorderThickness="1"
                  Padding="13,6" Margin="0,0,12,0" VerticalAlignment="Center">
            <StackPanel Orientation="Horizontal">
              <Ellipse Name="ReadyDot" Width="8" Height="8" Fill="#34D399" Margin="0,0,7,0" VerticalAlignment="Center"/>
              <TextBlock Name="ReadyText" Text="IA locale" FontSize="12.5" FontWeight="SemiBold" Foreground="#6EE7B7"
                         VerticalAlignment="Center"/>
            </StackPanel>
          </Border>
          <Button Name="SettingsBtn" Style="{StaticResource ChipBtn}" Content="⚙ Paramètres" FontWeight="SemiBold"
                  Margin="0,0,10,0" VerticalAlignment="Center"/>
          <Button Name="ThemeBtn" Style="{StaticResource ChipBtn}" Content="Clair" Margin="0" VerticalAlignment="Center"/>
        </StackPanel>
      </Grid>
    </Border>

    <Grid Grid.Row="1">
      <Grid.ColumnDefinitions>
        <ColumnDefinition Width="292"/>
        <ColumnDefinition Width="*"/>
      </Grid.ColumnDefinitions>

      <Border Name="SidebarBorder" Grid.Column="0" Background="{DynamicResource SideBg}" BorderBrush="#1B2A47"
              BorderThickness="0,0,1,0">
        <Grid>
          <Grid.RowDefinitions>
            <RowDefinition Height="Auto"/>
            <RowDefinition Height="Auto"/>
            <RowDefinition Height="*"/>
            <RowDefinition Height="Auto"/>
          </Grid.RowDefinitions>
          <StackPanel Grid.Row="0" Margin="22,22,22,0">
            <Button Name="NewRequestBtn" Style="{StaticResource PillBtn}" Height="52" HorizontalAlignment="Stretch"
                    Background="#101E38" BorderBrush="#24365C" BorderThickness="1" Foreground="#FFFFFF">
              <StackPanel Orientation="Horizontal" HorizontalAlignment="Center" VerticalAlignment="Center">
                <Border Width="26" Height="26" CornerRadius="8" Background="#2563EB" VerticalAlignment="Center">
                  <TextBlock Text="+" FontSize="18" FontWeight="Bold" Foreground="#FFFFFF" HorizontalAlignment="Center"
                             VerticalAlignment="Center">
                    <TextBlock.RenderTransform><TranslateTransform Y="-2"/></TextBlock.RenderTransform>
                  </TextBlock>
                </Border>
                <TextBlock Text="Nouvelle demande" FontSize="16" FontWeight="SemiBold" Foreground="#FFFFFF"
                           Margin="12,0,0,0" VerticalAlignment="Center"/>
              </StackPanel>
            </Button>
            <Grid Margin="4,14,0,0">
              <Grid.ColumnDefinitions>
                <ColumnDefinition Width="Auto"/>
                <ColumnDefinition Width="*"/>
              </Grid.ColumnDefinitions>
              <Ellipse Grid.Column="0" Width="8" Height="8" Fill="#22C55E" Margin="0,0,8,0" VerticalAlignment="Center"/>
              <TextBlock Name="UserLabelText" Grid.Column="1" Text="Invite" FontSize="13" Foreground="#8FA3C4"
                         TextTrimming="CharacterEllipsis" TextWrapping="NoWrap" VerticalAlignment="Center"/>
            </Grid>
          </StackPanel>
          <StackPanel Grid.Row="1" Margin="0,18,0,4">
            <TextBlock Text="ACTIONS RAPIDES" FontSize="11.5" FontWeight="Bold" Foreground="#7C8DB0" Margin="28,0,0,8"/>
$quickXaml
          </StackPanel>
          <ScrollViewer Grid.Row="2" VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled">
            <StackPanel Name="SidePanel" Margin="0,2,0,16"/>
          </ScrollViewer>
          <Border Name="SideFooterBorder" Grid.Row="3" BorderBrush="#1B2A47" BorderThickness="0,1,0,0" Margin="26,0"
                  Padding="0,16,0,22">
            <TextBlock Text="↓ Télécharger Norvane" FontSize="13.5" Foreground="#38BDF8" Margin="0,3,0,0"/>
          </Border>
        </Grid>
      </Border>

      <Grid Name="MainArea" Grid.Column="1" Background="Transparent">
        <Grid.RowDefinitions>
          <RowDefinition Height="Auto"/>
          <RowDefinition Height="Auto"/>
          <RowDefinition Height="*"/>
          <RowDefinition Height="Auto"/>
          <RowDefinition Height="Auto"/>
        </Grid.RowDefinitions>

        <Grid Grid.Row="0" Margin="42,34,42,4">
          <Grid.ColumnDefinitions>
            <ColumnDefinition Width="Auto"/>
            <ColumnDefinition Width="*"/>
          </Grid.ColumnDefinitions>
          <Border Grid.Column="0" Width="46" Height="46" CornerRadius="13" Background="#2563EB" Margin="0,2,16,0"
                  VerticalAlignment="Top">
            <Path Width="24" Height="24" Stretch="Uniform" Stroke="#FFFFFF" StrokeThickness="2.4"
                  StrokeStartLineCap="Round" StrokeEndLineCap="Round" HorizontalAlignment="Center"
                  VerticalAlignment="Center" Data="M12,3 V11 M6.3,6.5 A8,8 0 1 0 17.7,6.5"/>
          </Border>
          <StackPanel Grid.Column="1" VerticalAlignment="Center">
            <TextBlock Name="HeaderTitle" Text="Bonjour ! Qu'est-ce que je fais pour ton PC ?"
                       FontFamily="Segoe UI Variable Display, Segoe UI" FontSize="30" FontWeight="Bold"
                       Foreground="#FFFFFF" TextWrapping="Wrap"/>
            <TextBlock Name="HeaderSubtitle" Margin="0,7,0,0" FontSize="15.5" Foreground="#A9BAD6" TextWrapping="Wrap"
                       LineHeight="22"
                       Text="Écris-moi comme tu parles : je range, j'ouvre, je nettoie, j'éteins. Je demande toujours avant de supprimer quoi que ce soit."/>
          </StackPanel>
        </Grid>

        <Grid Name="WelcomePanel" Grid.Row="1" Margin="42,24,42,2">
          <Grid.ColumnDefinitions>
            <ColumnDefinition Width="*"/>
            <ColumnDefinition Width="18"/>
            <ColumnDefinition Width="*"/>
          </Grid.ColumnDefinitions>
          <Grid.RowDefinitions>
            <RowDefinition Height="112"/>
            <RowDefinition Height="16"/>
            <RowDefinition Height="112"/>
          </Grid.RowDefinitions>
$cardXaml
        </Grid>

        <ScrollViewer Name="ChatScroll" Grid.Row="2" VerticalScrollBarVisibility="Auto"
                      HorizontalScrollBarVisibility="Disabled" Padding="42,14,34,8">
          <StackPanel Name="ChatPanel"/>
        </ScrollViewer>

        <WrapPanel Name="ChipsPanel" Grid.Row="3" Margin="42,4,42,0"/>

        <StackPanel Grid.Row="4" Margin="42,8,42,24">
          <Border Name="Composer" CornerRadius="20" Background="#0B1730" BorderBrush="#24365C" BorderThickness="1"
                  Padding="9" RenderTransformOrigin="0.5,0.5">
            <Grid>
              <Grid.ColumnDefinitions>
                <ColumnDefinition Width="56"/>
                <ColumnDefinition Width="*"/>
                <ColumnDefinition Width="56"/>
              </Grid.ColumnDefinitions>
              <Button Name="VoiceBtn" Grid.Column="0" Style="{StaticResource RoundBtn}" Width="48" Height="48"
                      Background="#2563EB" Foreground="#FFFFFF" ToolTip="Parler">
                <Path Name="VoiceIcon" Width="22" Height="22" Stretch="Uniform" Stroke="#FFFFFF" StrokeThickness="1.9"
                      StrokeStartLineCap="Round" StrokeEndLineCap="Round"
                      Data="M12,3 a3,3 0 0 1 3,3 v5 a3,3 0 0 1 -6,0 V6 a3,3 0 0 1 3,-3 Z M5,11 a7,7 0 0 0 14,0 M12,18 v3"/>
              </Button>
              <Grid Grid.Column="1">
                <TextBox Name="CmdBox" Background="Transparent" BorderThickness="0" Foreground="#FFFFFF" FontSize="16"
                         CaretBrush="#38BDF8" SelectionBrush="#1D4ED8" VerticalContentAlignment="Center"
                         Padding="16,10"/>
                <TextBlock Name="PlaceholderText" Text="Écris ta demande… ex : range mes téléchargements" FontSize="16"
                           Foreground="#7C8DB0" Margin="18,0,0,0" VerticalAlignment="Center" IsHitTestVisible="False"/>
              </Grid>
              <Button Name="SendBtn" Grid.Column="2" Style="{StaticResource RoundBtn}" Width="48" Height="48"
                      Background="#2563EB" Foreground="#FFFFFF" ToolTip="Envoyer">
                <Path Width="20" Height="20" Stretch="Uniform" Fill="#FFFFFF"
                      Data="M12,3 L19,12 L14.5,12 L14.5,21 L9.5,21 L9.5,12 L5,12 Z"/>
              </Button>
            </Grid>
          </Border>
          <TextBlock Name="ComposerNote" HorizontalAlignment="Center" Margin="0,10,0,0" FontSize="12.5"
                     Foreground="#7C8DB0" Text="Je demande toujours avant de supprimer, éteindre ou déplacer en masse."/>
        </StackPanel>
      </Grid>
    </Grid>
  </Grid>
</Window>
"@
}

# What the user label shows: the current account, "Invite" for a guest.
function Get-UserLabelText {
    $label = [string]$script:UserLabel
    if ($label.Trim()) { return $label }
    return 'Invite'
}

# Builds the main window, keeps every named element and wires its own events.
function New-MainWindow {
    $script:Dark = $true
    $window = ConvertFrom-Xaml (Merge-XamlStyles (Get-MainWindowXaml))
    Set-WindowIcon $window
    $script:MainWindow = $window
    foreach ($name in Get-MainWindowElementNames) {
        $element = $window.FindName($name)
        if ($null -eq $element) { throw ('Element introuvable dans la fenetre principale : ' + $name) }
        Set-Variable -Name $name -Value $element -Scope Script
    }
    $script:UserLabelText.Text = Get-UserLabelText
    Register-ComposerEvents
    $script:ThemeBtn.Add_Click({ Invoke-ThemeToggle })
}

# The greeting once the user's first name is known.
function Get-GreetingTitle {
    param([string]$FirstName)
    if (-not $FirstName -or -not $FirstName.Trim()) { return "Bonjour ! Qu'est-ce que je fais pour ton PC ?" }
    return ('Bonjour ' + $FirstName + " ! Qu'est-ce que je fais pour ton PC ?")
}

function Set-Greeting {
    param([string]$FirstName)
    if ($FirstName -and $FirstName.Trim()) { $script:HeaderTitle.Text = Get-GreetingTitle $FirstName }
}

# ---------------------------------------------------------------------------
# Conversation
# ---------------------------------------------------------------------------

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
    $avatar.Background = Get-GradientBrush '#38BDF8' '#2563EB'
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

function SayUser {
    param($msg)
    return (Add-Bubble '' $msg $true)
}

function Confirm {
    param($msg)
    $answer = Show-PlatformMessageBox -Text (ConvertTo-BubbleText $msg) -Caption 'Norvane' -Buttons 'YesNo' `
        -Icon 'Question' -Owner $script:MainWindow
    return ([string]$answer -eq 'Yes')
}

function Get-AskXaml {
    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane" Width="480" Height="252" ResizeMode="NoResize" FontFamily="Segoe UI Variable Text, Segoe UI"
        TextOptions.TextFormattingMode="Display" SnapsToDevicePixels="True" Background="#EEF3FB">
__STYLES__
  <Border Margin="20" CornerRadius="20" Background="#FFFFFF" BorderBrush="#DDE6F2" BorderThickness="1" Padding="26">
    <Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="#000000"/></Border.Effect>
    <StackPanel>
      <TextBlock Name="AskText" FontSize="15" Foreground="#171A21" TextWrapping="Wrap" LineHeight="21"/>
      <Border Margin="0,16,0,0" CornerRadius="10" Background="#FFFFFF" BorderBrush="#E5E7EB" BorderThickness="1">
        <TextBox Name="AskBox" Background="Transparent" BorderThickness="0" Foreground="#171A21" FontSize="15"
                 CaretBrush="#2563EB" Padding="13,10"/>
      </Border>
      <StackPanel Orientation="Horizontal" HorizontalAlignment="Right" Margin="0,18,0,0">
        <Button Name="AskCancel" Style="{StaticResource ChipBtn}" Content="Annuler" Margin="0,0,8,0"/>
        <Button Name="AskOk" Style="{StaticResource ChipBtn}" Content="OK" Background="#2563EB" Foreground="#FFFFFF"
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
    $script:AskResult = Get-AskResult $Action $script:AskBox.Text
    try { $script:AskWindow.Close() } catch { }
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
    $window = ConvertFrom-Xaml (Merge-XamlStyles (Get-AskXaml))
    $script:AskWindow = $window
    $script:AskBox = $window.FindName('AskBox')
    $window.FindName('AskText').Text = ConvertTo-BubbleText $msg
    $script:AskBox.Text = ConvertTo-BubbleText $defaut
    Set-WindowIcon $window
    try { if ($script:MainWindow) { $window.Owner = $script:MainWindow } } catch { }
    $window.FindName('AskOk').Add_Click({ Complete-Ask 'ok' })
    $window.FindName('AskCancel').Add_Click({ Complete-Ask 'cancel' })
    $script:AskBox.Add_KeyDown({ param($sender, $e) Invoke-AskKey $e })
    Prepare-VisibleWindow $window 'question'
    # After the presentation's own Loaded handler, which focuses the window.
    $window.Add_Loaded({ param($sender, $e) try { [void]$script:AskBox.Focus(); $script:AskBox.SelectAll() } catch { } })
    [void]$window.ShowDialog()
    return $script:AskResult
}

# ---------------------------------------------------------------------------
# Sidebar and chips
# ---------------------------------------------------------------------------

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
    $heading.Foreground = Get-Brush '#7C8DB0'
    $heading.Margin = New-Object System.Windows.Thickness(24, 22, 10, 6)
    [void]$script:SidePanel.Children.Add($heading)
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
    [void]$script:SidePanel.Children.Add($button)
    return $button
}

function New-Chip {
    param([string]$text, [scriptblock]$action)
    $button = New-Object System.Windows.Controls.Button
    $button.Content = $text
    $button.Style = $script:MainWindow.FindResource('ChipBtn')
    if ($action) { $button.Add_Click($action) }
    [void]$script:ChipsPanel.Children.Add($button)
    return $button
}

# ---------------------------------------------------------------------------
# Composer
# ---------------------------------------------------------------------------

# The request the composer holds: its text without surrounding white space,
# or nothing when only white space is left.
function Get-ComposerRequest {
    param($Text)
    $trimmed = ([string]$Text).Trim()
    if ($trimmed) { return $trimmed }
    return $null
}

function Send-Current {
    $text = Get-ComposerRequest $script:CmdBox.Text
    if (-not $text) { return }
    Start-Pulse $script:SendBtn
    $script:CmdBox.Text = ''
    Run-Command $text
}

# Placeholder opacity and fade length for the composer's text.
function Get-PlaceholderFade {
    param($Text)
    if ([string]$Text) { return @(0, 120) }
    return @(1, 150)
}

function Register-ComposerEvents {
    $script:CmdBox.Add_TextChanged({
            param($sender, $e)
            $fade = Get-PlaceholderFade $sender.Text
            Start-OpacityTo $script:PlaceholderText $fade[0] $fade[1]
        })
    $script:CmdBox.Add_GotKeyboardFocus({ Start-ComposerFocus $true })
    $script:CmdBox.Add_LostKeyboardFocus({ Start-ComposerFocus $false })
    $script:CmdBox.Add_KeyDown({
            param($sender, $e)
            if ([string]$e.Key -eq 'Return') {
                $e.Handled = $true
                Send-Current
            }
        })
    $script:SendBtn.Add_Click({ Send-Current })
    $script:VoiceBtn.Add_Click({
            param($sender, $e)
            Start-Pulse $sender
            Start-Voice
        })
    $script:SettingsBtn.Add_Click({ Show-Settings })
}

# ---------------------------------------------------------------------------
# Light and dark theme
# ---------------------------------------------------------------------------

$script:Dark = $true
$script:ThemeBusy = $false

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
        @('VoiceBtn', 'Background', '#2563EB', '#2563EB'),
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
    $script:Dark = -not $script:Dark
    try {
        Start-OpacityTo $script:MainWindow.Content 0.25 140
        $script:ThemeTimer = New-UiTimer 150 $script:MainWindow { param($sender, $e) Complete-ThemeToggle $sender }
        $script:ThemeTimer.Start()
    } catch {
        try { Apply-ThemeColors } catch { }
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
            $script:Dark = $saved
            Apply-ThemeColors
        }
    } catch {
        Write-NorvaneLog ('Theme enregistre refuse : ' + $_.Exception.Message)
    }
}
