# The main window: its markup, its named elements and the greeting.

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
              <Button Name="$($_[0])" Style="{StaticResource QuickBtn}" AutomationProperties.Name="$($_[2])">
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
            <Button Name="$($_[0])" Grid.Row="$($_[1])" Grid.Column="$($_[2])" Style="{StaticResource CardBtn}"
                    AutomationProperties.Name="$($_[3])" AutomationProperties.HelpText="$($_[4])">
              <StackPanel>
                <TextBlock Text="$($_[3])" FontSize="19" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'TitleText')"/>
                <TextBlock Text="$($_[4])" Margin="0,8,0,0" FontSize="14.5" Foreground="{DynamicResource CardNote}"
                           TextWrapping="Wrap" LineHeight="20"/>
              </StackPanel>
            </Button>
"@ }) -join "`n"

    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane — Assistant" Width="1240" Height="860" MinWidth="1020" MinHeight="680"
        ResizeMode="CanResize" FontFamily="Segoe UI Variable Text, Segoe UI"
        TextOptions.TextFormattingMode="Display" SnapsToDevicePixels="True" Background="$(Get-ThemeColor 'MainBg')">
__STYLES__
  <Grid Background="{DynamicResource MainBg}">
    <Grid.RowDefinitions>
      <RowDefinition Height="58"/>
      <RowDefinition Height="*"/>
    </Grid.RowDefinitions>

    <Border Name="TopBarBorder" Grid.Row="0" Background="{DynamicResource TopBg}" BorderBrush="$(Get-ThemeColor 'Divider' $true)"
            BorderThickness="0,0,0,1">
      <Grid Margin="22,0" VerticalAlignment="Center">
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Left" VerticalAlignment="Center">
          <Ellipse Width="13" Height="13" Fill="#F87171" Margin="0,0,9,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <Ellipse Width="13" Height="13" Fill="#FBBF24" Margin="0,0,9,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <Ellipse Width="13" Height="13" Fill="#34D399" Margin="0,0,16,0" IsHitTestVisible="False" VerticalAlignment="Center"/>
          <TextBlock Name="SidebarTitle" Text="Norvane — Assistant" FontSize="16" FontWeight="SemiBold"
                     Foreground="$(Get-ThemeColor 'TitleText')" VerticalAlignment="Center"/>
        </StackPanel>
        <StackPanel Orientation="Horizontal" HorizontalAlignment="Right" VerticalAlignment="Center">
          <Border Name="ReadyBadge" CornerRadius="999" Background="$(Get-ThemeColor 'ReadyBg')" BorderBrush="$(Get-ThemeColor 'ReadyBorder')" BorderThickness="1"
                  Padding="13,6" Margin="0,0,12,0" VerticalAlignment="Center">
            <StackPanel Orientation="Horizontal">
              <Ellipse Name="ReadyDot" Width="8" Height="8" Fill="#34D399" Margin="0,0,7,0" VerticalAlignment="Center"/>
              <TextBlock Name="ReadyText" Text="IA locale" FontSize="12.5" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'ReadyText')"
                         VerticalAlignment="Center"/>
            </StackPanel>
          </Border>
          <Button Name="SettingsBtn" Style="{StaticResource ChipBtn}" Content="⚙ Paramètres" FontWeight="SemiBold" AutomationProperties.Name="Paramètres"
                  Margin="0,0,10,0" VerticalAlignment="Center"/>
          <Button Name="ThemeBtn" Style="{StaticResource ChipBtn}" Content="Clair" Margin="0" VerticalAlignment="Center"
                  ToolTip="Changer de thème" AutomationProperties.HelpText="Passe au thème qu'il nomme"/>
        </StackPanel>
      </Grid>
    </Border>

    <Grid Grid.Row="1">
      <Grid.ColumnDefinitions>
        <ColumnDefinition Width="292"/>
        <ColumnDefinition Width="*"/>
      </Grid.ColumnDefinitions>

      <Border Name="SidebarBorder" Grid.Column="0" Background="{DynamicResource SideBg}" BorderBrush="$(Get-ThemeColor 'Divider')"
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
                    AutomationProperties.Name="Nouvelle demande" ToolTip="Nouvelle demande (Ctrl+N)"
                    Background="$(Get-ThemeColor 'RaisedBg' $true)" BorderBrush="$(Get-ThemeColor 'RaisedBorder' $true)" BorderThickness="1"
                    Foreground="$(Get-ThemeColor 'TitleText' $true)">
              <StackPanel Orientation="Horizontal" HorizontalAlignment="Center" VerticalAlignment="Center">
                <Border Width="26" Height="26" CornerRadius="8" Background="$(Get-AccentBlue)" VerticalAlignment="Center">
                  <TextBlock Text="+" FontSize="18" FontWeight="Bold" Foreground="$(Get-ThemeColor 'OnAccent')" HorizontalAlignment="Center"
                             VerticalAlignment="Center">
                    <TextBlock.RenderTransform><TranslateTransform Y="-2"/></TextBlock.RenderTransform>
                  </TextBlock>
                </Border>
                <TextBlock Text="Nouvelle demande" FontSize="16" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'TitleText' $true)"
                           Margin="12,0,0,0" VerticalAlignment="Center"/>
              </StackPanel>
            </Button>
            <Grid Margin="4,14,0,0">
              <Grid.ColumnDefinitions>
                <ColumnDefinition Width="Auto"/>
                <ColumnDefinition Width="*"/>
              </Grid.ColumnDefinitions>
              <Ellipse Grid.Column="0" Width="8" Height="8" Fill="#22C55E" Margin="0,0,8,0" VerticalAlignment="Center"/>
              <TextBlock Name="UserLabelText" Grid.Column="1" Text="Invite" FontSize="13" Foreground="$(Get-ThemeColor 'UserLabel')"
                         TextTrimming="CharacterEllipsis" TextWrapping="NoWrap" VerticalAlignment="Center"/>
            </Grid>
          </StackPanel>
          <StackPanel Grid.Row="1" Margin="0,18,0,4">
            <Button Name="QuickFoldBtn" Style="{StaticResource FoldBtn}" Margin="14,0,14,4" FontSize="11.5">
              <DockPanel LastChildFill="False">
                <TextBlock Text="ACTIONS RAPIDES" DockPanel.Dock="Left"/>
                <TextBlock Name="QuickFoldMark" Text="▼" DockPanel.Dock="Right" Margin="8,0,0,0" FontSize="8" VerticalAlignment="Center"/>
              </DockPanel>
            </Button>
            <StackPanel Name="QuickPanel">
$quickXaml
            </StackPanel>
          </StackPanel>
          <ScrollViewer Grid.Row="2" VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled">
            <StackPanel Name="SidePanel" Margin="0,2,0,16"/>
          </ScrollViewer>
          <Border Name="SideFooterBorder" Grid.Row="3" BorderBrush="$(Get-ThemeColor 'Divider')" BorderThickness="0,1,0,0" Margin="26,0"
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
          <Border Grid.Column="0" Width="46" Height="46" CornerRadius="13" Background="$(Get-AccentBlue)" Margin="0,2,16,0"
                  VerticalAlignment="Top">
            <Path Width="24" Height="24" Stretch="Uniform" Stroke="$(Get-ThemeColor 'OnAccent')" StrokeThickness="2.4"
                  StrokeStartLineCap="Round" StrokeEndLineCap="Round" HorizontalAlignment="Center"
                  VerticalAlignment="Center" Data="M12,3 V11 M6.3,6.5 A8,8 0 1 0 17.7,6.5"/>
          </Border>
          <StackPanel Grid.Column="1" VerticalAlignment="Center">
            <TextBlock Name="HeaderTitle" Text="Bonjour ! Qu'est-ce que je fais pour ton PC ?"
                       FontFamily="Segoe UI Variable Display, Segoe UI" FontSize="30" FontWeight="Bold"
                       Foreground="$(Get-ThemeColor 'TitleText')" TextWrapping="Wrap"/>
            <TextBlock Name="HeaderSubtitle" Margin="0,7,0,0" FontSize="15.5" Foreground="$(Get-ThemeColor 'SubtitleText')" TextWrapping="Wrap"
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

        <ScrollViewer Name="ChatScroll" Grid.Row="2" VerticalScrollBarVisibility="Visible"
                      HorizontalScrollBarVisibility="Disabled" Padding="42,14,32,8">
          <StackPanel Name="ChatPanel"/>
        </ScrollViewer>

        <WrapPanel Name="ChipsPanel" Grid.Row="3" Margin="42,4,42,0"/>

        <StackPanel Grid.Row="4" Margin="42,8,42,24">
          <Border Name="Composer" CornerRadius="20" Background="$(Get-ThemeColor 'ComposerBg')" BorderBrush="$(Get-ThemeColor 'ComposerBorder')" BorderThickness="1"
                  Padding="9" RenderTransformOrigin="0.5,0.5">
            <Grid>
              <Grid.ColumnDefinitions>
                <ColumnDefinition Width="56"/>
                <ColumnDefinition Width="*"/>
                <ColumnDefinition Width="56"/>
              </Grid.ColumnDefinitions>
              <Button Name="VoiceBtn" Grid.Column="0" Style="{StaticResource RoundBtn}" Width="48" Height="48" VerticalAlignment="Bottom"
                      Background="$(Get-ThemeColor 'Accent')" Foreground="$(Get-ThemeColor 'OnAccent')" ToolTip="Parler"
                      AutomationProperties.Name="Parler">
                <Path Name="VoiceIcon" Width="22" Height="22" Stretch="Uniform" Stroke="$(Get-ThemeColor 'OnAccent')" StrokeThickness="1.9"
                      StrokeStartLineCap="Round" StrokeEndLineCap="Round"
                      Data="M12,3 a3,3 0 0 1 3,3 v5 a3,3 0 0 1 -6,0 V6 a3,3 0 0 1 3,-3 Z M5,11 a7,7 0 0 0 14,0 M12,18 v3"/>
              </Button>
              <Grid Grid.Column="1">
                <!-- Shift+Enter adds a line: the box grows to four lines, then scrolls. -->
                <TextBox Name="CmdBox" MaxLength="4000" Background="Transparent" BorderThickness="0" Foreground="$(Get-ThemeColor 'TitleText')" FontSize="16"
                         CaretBrush="$(Get-ThemeColor 'BrandFrom')" SelectionBrush="$(Get-ThemeColor 'AccentDeep')" VerticalContentAlignment="Center"
                         Padding="16,10" MinHeight="48" MaxHeight="$script:ComposerMaxHeight" AcceptsReturn="True" TextWrapping="Wrap"
                         VerticalScrollBarVisibility="Auto" AutomationProperties.Name="Ta demande"
                         AutomationProperties.HelpText="Entrée envoie, Maj+Entrée ajoute une ligne, Échap arrête ou efface"/>
                <TextBlock Name="PlaceholderText" Text="Écris ta demande… ex : range mes téléchargements" FontSize="16"
                           Foreground="$(Get-ThemeColor 'HintText')" Margin="18,0,0,0" VerticalAlignment="Center" IsHitTestVisible="False"/>
              </Grid>
              <Button Name="SendBtn" Grid.Column="2" Style="{StaticResource RoundBtn}" Width="48" Height="48" VerticalAlignment="Bottom"
                      Background="$(Get-AccentBlue)" Foreground="$(Get-ThemeColor 'OnAccent')" ToolTip="Envoyer (Entrée)"
                      AutomationProperties.Name="Envoyer">
                <Path Width="20" Height="20" Stretch="Uniform" Fill="$(Get-ThemeColor 'OnAccent')"
                      Data="M12,3 L19,12 L14.5,12 L14.5,21 L9.5,21 L9.5,12 L5,12 Z"/>
              </Button>
            </Grid>
          </Border>
          <TextBlock Name="ComposerNote" HorizontalAlignment="Center" Margin="0,10,0,0" FontSize="12.5"
                     Foreground="$(Get-ThemeColor 'HintText')" Text="Je demande toujours avant de supprimer, éteindre ou déplacer en masse."/>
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

# Builds the main window, keeps its control map and wires its own events.
function New-MainWindow {
    Set-ThemeFlag $true
    $built = Read-XamlWindow (Get-MainWindowXaml) 'la fenetre principale'
    Set-WindowIcon $built.Window
    Set-WindowInWorkArea $built.Window
    $script:MainWindow = $built.Window
    $script:MainControls = $built.Controls
    $script:MainControls.UserLabelText.Text = Get-UserLabelText
    Register-ComposerEvents
    $script:MainControls.ThemeBtn.Add_Click({ Invoke-ThemeToggle })
}

# The greeting once the user's first name is known.
function Get-GreetingTitle {
    param([string]$FirstName)
    if (-not $FirstName -or -not $FirstName.Trim()) { return "Bonjour ! Qu'est-ce que je fais pour ton PC ?" }
    return ('Bonjour ' + $FirstName + " ! Qu'est-ce que je fais pour ton PC ?")
}

function Set-Greeting {
    param([string]$FirstName)
    if ($FirstName -and $FirstName.Trim()) { $script:MainControls.HeaderTitle.Text = Get-GreetingTitle $FirstName }
}

# The main window is built while the login screen shows, one step per tick after the
# login's entrance, so that it opens at once after the choice. The interpreter's
# warm-up comes first, one piece per tick: the user types only in the main window.
function Start-MainWindowPrebuild {
    $script:MainWindowSteps = New-Object System.Collections.Queue
    $script:MainWindowSteps.Enqueue({ New-MainWindow })
    $script:MainWindowSteps.Enqueue({ Initialize-MainWindowActions; $script:MainWindowReady = $true })
    $start = New-UiTimer 650 $null {
        param($sender, $e)
        $sender.Stop()
        $steps = New-PollingTimer 20 'Fenetre principale en avance' { Step-MainWindowPrebuild } { $script:MainWindowSteps.Clear(); return $false }
        $steps.Start()
    }
    $start.Start()
}

function Step-MainWindowPrebuild {
    if ($null -eq $script:MainWindowSteps) { return $false }
    if (Step-CommandWarmup) { return $true }
    if ($script:MainWindowSteps.Count -eq 0) { return $false }
    & $script:MainWindowSteps.Dequeue()
    return ($script:MainWindowSteps.Count -gt 0)
}

# The main window once the login has chosen: built now unless it was built behind the
# login, and labelled with the account the login chose.
function Complete-MainWindow {
    if ($null -ne $script:MainWindowSteps) { $script:MainWindowSteps.Clear() }
    Initialize-CommandTables -Later
    if (-not $script:MainWindowReady) {
        New-MainWindow
        Initialize-MainWindowActions
        $script:MainWindowReady = $true
    }
    $script:MainControls.UserLabelText.Text = Get-UserLabelText
}

# Requests of every kind the warm-up runs dry, none of them acting: a reply, the time,
# a calculation, a site to open, a power action and a sort (both refused at their
# confirmation), a volume key, an open question, one nobody understands, the agent's.
function Get-CommandWarmTexts {
    return @('salut', 'il est quelle heure', 'combien font 7 x 8', 'ouvre google', "éteins l'ordinateur", 'range mes documents',
        'monte le son', 'pourquoi la mer est salée', 'blablabla truc', 'que sais-tu de moi', 'ouvre google et baisse le son')
}

# The interpreter's lexicon and tables, built before the main window takes a request,
# then each warm-up text read, tried on every rule's test, and run dry, so that the first
# request costs what the others do. One piece per call, each small enough for a tick of
# the login screen; false when nothing was left to do. Every builder keeps its table.
function Step-CommandWarmup {
    $texts = @(Get-CommandWarmTexts)
    $step = $script:CommandWarmStep
    if ($step -ge 3 + 2 * $texts.Count) {
        $script:CommandTablesWarm = $true
        return $false
    }
    $script:CommandWarmStep = $step + 1
    if ($step -eq 0) { $null = Get-CommandLexicon; return $true }
    if ($step -eq 1) { $null = Get-CommandRules; return $true }
    if ($step -eq 2) { $null = Get-AgentRules; $null = Get-AgentPlans; return $true }
    $text = $texts[[int][Math]::Floor(($step - 3) / 2)]
    if (($step - 3) % 2 -eq 0) {
        # The tests only look, no rule acts.
        $req = New-CommandRequest $text $script:CommandLexicon
        foreach ($rule in @($script:CommandRules.Rules) + @($script:AgentRules.Rules)) {
            if ($null -ne $rule.Test) { Invoke-Cosmetic { $null = & $rule.Test $req } }
        }
    } else {
        Invoke-DryRequest $text
    }
    return $true
}

# The whole warm-up now; with Later, only the tables: the main window waits for no dry
# run, and those left go on once its entrance has played, one piece per tick.
function Initialize-CommandTables {
    param([switch]$Later)
    if (-not $Later) {
        while (Step-CommandWarmup) { }
        return
    }
    while ($script:CommandWarmStep -lt 3 -and (Step-CommandWarmup)) { }
    if ($script:CommandTablesWarm -or $script:CommandWarmStep -ge 3 + 2 * @(Get-CommandWarmTexts).Count) { return }
    $start = New-UiTimer 700 $null {
        param($sender, $e)
        $sender.Stop()
        $steps = New-PollingTimer 20 "Rodage de l'interpreteur" { Step-CommandWarmup } { return $false }
        $steps.Start()
    }
    $start.Start()
}

# One request down its whole road (reading, agent, rules, reply) with every effect it
# could have replaced by a sink defined here: PowerShell finds a command in its callers'
# scopes first, so for this call nothing is said, asked, logged, shown, started, queried
# or written. The confirmations answer no. Script values the road sets are put back.
function Invoke-DryRequest {
    param([string]$Text)
    $sinks = @('Say', 'SayUser', 'Confirm', 'Ask', 'Write-NorvaneLog', 'Add-Bubble', 'Hide-Welcome', 'Show-ActionAnimation',
        'Speak-Response', 'Show-Notification', 'Record-AgentAction', 'Start-SystemQuery', 'Submit-AIExchange', 'Show-AISettings',
        'Show-Settings', 'Get-AIConfig', 'Test-AIConfigured', 'Save-AgentMemory', 'Save-Settings',
        'Write-StoreFile', 'Write-StoreText', 'Write-StoreRecord', 'Save-DesktopNote', 'Start-TimerMinutes', 'New-UiTimer', 'New-PollingTimer',
        # A sort would list the user's folder and ready its thread and overlay: not for a dry run.
        'Organize-Folder', 'Undo-Organize', 'Start-OrganizerThreadReady', 'Request-ActionAnimationAhead')
    $sinks += @(Get-ChildItem -Path 'function:' | Where-Object { $_.Name -like '*-Platform*' } | ForEach-Object { $_.Name })
    foreach ($name in $sinks) { Set-Item -Path ('function:local:' + $name) -Value { return $null } }
    Set-Item -Path 'function:local:Confirm' -Value { return $false }
    Set-Item -Path 'function:local:Test-AIConfigured' -Value { return $false }
    $before = @{}
    foreach ($v in (Get-Variable -Scope Script)) { $before[$v.Name] = $v.Value }
    try {
        # Replies drawn at random draw here from a generator of their own.
        Set-Variable -Scope Script -Name ReplyRandom -Value (New-Object System.Random)
        Run-Command $Text
    } catch {
        # A warm-up that fails only leaves its piece cold.
        $null = $_
    } finally {
        foreach ($v in @(Get-Variable -Scope Script)) {
            try {
                if (-not $before.ContainsKey($v.Name)) { Remove-Variable -Name $v.Name -Scope Script -Force }
                elseif (-not [object]::ReferenceEquals($before[$v.Name], $v.Value)) { Set-Variable -Name $v.Name -Scope Script -Value $before[$v.Name] -Force }
            } catch {
                # PowerShell's own values (the last result, the error list) are not the app's.
                $null = $_
            }
        }
    }
}
