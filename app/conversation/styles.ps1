# The shared style set every window puts in place of its __STYLES__ line.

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
    # The windows' brushes as they start, in the dark theme; the light dialogs use few of
    # them. The danger hover starts at its light value and the thumb grey until the
    # theme first changes.
    $brushes = @(
        @('MainBg', 'MainBg', $true), @('TopBg', 'TopBg', $true), @('SideBg', 'SideBg', $true),
        @('CardBg', 'CardBg', $true), @('CardBorder', 'CardBorder', $true), @('CardHover', 'CardHover', $true),
        @('SideText', 'SideText', $true), @('SideHover', 'SideHover', $true), @('ChipBg', 'ChipBg', $true),
        @('ChipBorder', 'ChipBorder', $true), @('ChipText', 'ChipText', $true), @('ChipHover', 'ChipHover', $true),
        @('DangerText', 'DangerText', $true), @('DangerHover', 'DangerHover', $false),
        @('ScrollThumb', 'ScrollThumbStart', $true), @('CardNote', 'CardNote', $true)
    )
    $brushXaml = ($brushes | ForEach-Object {
            '    <SolidColorBrush x:Key="' + $_[0] + '" Color="' + (Get-ThemeColor $_[1] $_[2]) + '"/>' }) -join "`n"
    $roundShadow = '<Border.Effect><DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="' +
    (Get-ThemeColor 'AccentDeep' $true) + '"/></Border.Effect>'

    return @"
<Window.Resources>
$brushXaml
    <Style x:Key="FocusRing">
      <Setter Property="Control.Template">
        <Setter.Value>
          <ControlTemplate>
            <Rectangle Margin="-4" RadiusX="17" RadiusY="17" StrokeThickness="2" Stroke="$(Get-ThemeColor 'FocusRing' $true)"
                       SnapsToDevicePixels="True"/>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
    </Style>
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
    <Style x:Key="FoldBtn" TargetType="Button" BasedOn="{StaticResource SideBtn}">
      <Setter Property="Foreground" Value="$(Get-ThemeColor 'HintText' $true)"/>
      <Setter Property="FontSize" Value="11"/>
      <Setter Property="FontWeight" Value="Bold"/>
      <Setter Property="HorizontalContentAlignment" Value="Stretch"/>
      <Setter Property="Padding" Value="14,7"/>
      <Setter Property="Margin" Value="14,10,14,0"/>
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
      <Setter Property="Foreground" Value="$(Get-ThemeColor 'TitleText' $true)"/>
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
                <Setter TargetName="Frame" Property="BorderBrush" Value="$(Get-ThemeColor 'CardHoverBorder' $true)"/>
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
            <ControlTemplate.Triggers>
              <!-- A bar kept in place while there is nothing to scroll shows no thumb. -->
              <Trigger Property="IsEnabled" Value="False">
                <Setter TargetName="PART_Track" Property="Visibility" Value="Hidden"/>
              </Trigger>
            </ControlTemplate.Triggers>
          </ControlTemplate>
        </Setter.Value>
      </Setter>
    </Style>
</Window.Resources>
"@
}

# Puts the style set in place of the __STYLES__ line of a window's markup. A markup
# without that line (the splash) is left as it is, and the set is not built for it.
function Merge-XamlStyles {
    param([string]$Xaml)
    if ($Xaml.IndexOf('__STYLES__', [StringComparison]::Ordinal) -lt 0) { return $Xaml }
    if ($null -eq $script:XamlStyles) { $script:XamlStyles = Get-XamlStyleSet }
    return [regex]::Replace($Xaml, '(?m)^[ \t]*__STYLES__[ \t]*\r?$', $script:XamlStyles.Replace('$', '$$'))
}
