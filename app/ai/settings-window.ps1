# The AI settings window.

function Get-AISettingsMarkup {
    return @"
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
        Title="Norvane - Réglages IA" Width="580" Height="760" ResizeMode="NoResize"
        FontFamily="Segoe UI Variable Text, Segoe UI" TextOptions.TextFormattingMode="Display"
        SnapsToDevicePixels="True" UseLayoutRounding="True" Background="$(Get-ThemeColor 'DialogBg')">
__STYLES__
  <Border Margin="24" CornerRadius="20" Background="$(Get-ThemeColor 'DialogCard')" BorderBrush="$(Get-ThemeColor 'DialogBorder')" BorderThickness="1" Padding="32,28,32,24">
    <Border.Effect>
      <DropShadowEffect BlurRadius="4" ShadowDepth="1" Opacity="0.08" Color="$(Get-ThemeColor 'DialogShadow')"/>
    </Border.Effect>
    <Grid>
      <Grid.RowDefinitions>
        <RowDefinition Height="*"/>
        <RowDefinition Height="Auto"/>
      </Grid.RowDefinitions>
      <!-- The fields scroll; "Annuler" and "Enregistrer" stay in view under them. -->
      <ScrollViewer Grid.Row="0" VerticalScrollBarVisibility="Auto" HorizontalScrollBarVisibility="Disabled" Margin="0,0,-22,0" Padding="0,0,22,0">
      <StackPanel x:Name="AIStack">
        <TextBlock Text="Réglages IA" FontSize="24" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'DialogText')"/>
        <TextBlock Text="Sans clé, je réponds en IA locale (gratuit, limité). Pour une vraie IA qui répond à tout : Ollama gratuit sur ce PC, ou une clé API d'un fournisseur (payant à l'usage, selon le fournisseur)."
                   FontSize="13.5" Foreground="$(Get-ThemeColor 'DialogNote')" TextWrapping="Wrap" LineHeight="19" Margin="0,8,0,0"/>
        <TextBlock Text="FOURNISSEUR" FontSize="11" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'DialogCaption')" Margin="0,24,0,8"/>
        <ComboBox x:Name="AIProviderBox" FontSize="14.5" Padding="12,9,12,9" Height="44">
          <ComboBoxItem Content="IA locale — gratuite, sans clé (limitée)"/>
          <ComboBoxItem Content="Ollama local — gratuit si installé sur ce PC"/>
          <ComboBoxItem Content="API compatible OpenAI — avec ta clé"/>
        </ComboBox>
        <TextBlock x:Name="AIHintText" FontSize="13" Foreground="$(Get-ThemeColor 'DialogLabel')" TextWrapping="Wrap" LineHeight="18" Margin="0,12,0,0"/>
        <TextBlock Text="URL DE BASE" FontSize="11" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'DialogCaption')" Margin="0,20,0,8"/>
        <Border CornerRadius="10" Background="$(Get-ThemeColor 'FieldBg')" BorderBrush="$(Get-ThemeColor 'FieldBorder')" BorderThickness="1">
          <TextBox x:Name="AIBaseBox" BorderThickness="0" Background="Transparent" Foreground="$(Get-ThemeColor 'DialogText')" CaretBrush="$(Get-AccentBlue)"
                   FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="MODÈLE (VIDE = AUTOMATIQUE)" FontSize="11" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'DialogCaption')" Margin="0,18,0,8"/>
        <Border CornerRadius="10" Background="$(Get-ThemeColor 'FieldBg')" BorderBrush="$(Get-ThemeColor 'FieldBorder')" BorderThickness="1">
          <TextBox x:Name="AIModelBox" BorderThickness="0" Background="Transparent" Foreground="$(Get-ThemeColor 'DialogText')" CaretBrush="$(Get-AccentBlue)"
                   FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="CLÉ API (FOURNISSEUR API UNIQUEMENT)" FontSize="11" FontWeight="SemiBold" Foreground="$(Get-ThemeColor 'DialogCaption')" Margin="0,18,0,8"/>
        <Border CornerRadius="10" Background="$(Get-ThemeColor 'FieldBg')" BorderBrush="$(Get-ThemeColor 'FieldBorder')" BorderThickness="1">
          <PasswordBox x:Name="AIKeyBox" BorderThickness="0" Background="Transparent" Foreground="$(Get-ThemeColor 'DialogText')" CaretBrush="$(Get-AccentBlue)"
                       FontSize="14.5" Padding="13,10,13,10"/>
        </Border>
        <TextBlock Text="Ta clé est stockée chiffrée sur ce PC (compte Windows) et envoyée uniquement au fournisseur choisi. Laisse vide pour garder la clé déjà enregistrée. Ne colle ta clé que si l'URL de base est bien celle de ton fournisseur."
                   FontSize="12" Foreground="$(Get-ThemeColor 'DialogCaption')" TextWrapping="Wrap" LineHeight="16" Margin="0,8,0,0"/>
        <TextBlock x:Name="AIStatusText" FontSize="13" Foreground="$(Get-ThemeColor 'DialogLabel')" TextWrapping="Wrap" LineHeight="18" Margin="0,16,0,0" MinHeight="36"/>
        <StackPanel Orientation="Horizontal" Margin="0,8,0,0">
          <Button x:Name="AITestBtn" Content="Tester" Style="{StaticResource ChipBtn}" Margin="0,0,8,0"/>
          <Button x:Name="AIClearKeyBtn" Content="Effacer la clé" Style="{StaticResource ChipBtn}" Margin="0"/>
        </StackPanel>
      </StackPanel>
      </ScrollViewer>
      <StackPanel Grid.Row="1" Orientation="Horizontal" HorizontalAlignment="Right" Margin="0,16,0,0">
        <Button x:Name="AICancelBtn" Content="Annuler" Style="{StaticResource ChipBtn}" Margin="0,0,8,0"/>
        <Button x:Name="AISaveBtn" Content="Enregistrer" Style="{StaticResource ChipBtn}" Margin="0" Background="$(Get-AccentBlue)" Foreground="$(Get-ThemeColor 'OnAccent')"/>
      </StackPanel>
    </Grid>
  </Border>
</Window>
"@
}

function Get-AIProviderValue {
    param([int]$index)
    switch ($index) { 1 { return 'ollama' } 2 { return 'openai' } default { return 'local' } }
}

function Get-AIProviderIndex {
    param($cfg)
    $provider = [string]$cfg.provider
    if ($provider -eq 'ollama') { return 1 }
    if ($provider -eq 'openai') { return 2 }
    return 0
}

# Hint for the selected entry and the base address to show: only an empty or
# default-looking address is replaced, so a custom one survives a switch.
function Get-AIHintUpdate {
    param([int]$index, [string]$baseText)
    $base = $baseText
    if ($index -eq 1) {
        $hint = "Ollama : installe-le depuis ollama.com, puis un modèle, par exemple « ollama pull llama3.1 ». Tout reste sur ton PC, gratuit. URL habituelle : " + (Get-OllamaDefaultUrl) + " — modèle vide = premier modèle installé."
        if (-not $base -or $base -match 'openai') { $base = Get-OllamaDefaultUrl }
    } elseif ($index -eq 2) {
        $hint = "API compatible OpenAI : crée un compte chez le fournisseur, génère une clé API, colle-la ci-dessous. C'est souvent payant à l'usage (petits montants par message, selon le modèle) : vérifie les prix et mets une limite de dépense chez le fournisseur. Tes messages partent chez ce fournisseur."
        if (-not $base -or $base -match 'localhost') { $base = Get-OpenAIDefaultUrl }
    } else {
        $hint = "IA locale : je comprends les commandes PC et je réponds aux questions simples, sans internet et sans clé. Pour les vraies questions ouvertes, active Ollama ou une clé API."
    }
    [pscustomobject]@{ Hint = $hint; Base = $base }
}

# The configuration the window would save: an empty key box keeps the stored
# key, "Effacer la clé" drops it, a typed key wins over both.
function New-AICandidateConfig {
    param([int]$providerIndex, [string]$baseText, [string]$modelText, [string]$keyText, $clearKey, $savedCfg)
    $encrypted = ''
    if ($savedCfg) { $encrypted = [string]$savedCfg.apiKeyEncrypted }
    if ($clearKey) { $encrypted = '' }
    # Pasted keys often drag a blank along; no key contains one.
    $typed = ([string]$keyText).Trim()
    if ($typed) { $encrypted = Protect-AIKey $typed }
    New-AIConfigRecord -provider (Get-AIProviderValue $providerIndex) -baseUrl ([string]$baseText).Trim() `
        -model ([string]$modelText).Trim() -apiKeyEncrypted $encrypted
}

function Test-AIBaseUrlValid {
    param([string]$baseUrl)
    $uri = $null
    if (-not [Uri]::TryCreate($baseUrl, [UriKind]::Absolute, [ref]$uri)) { return $false }
    return ($uri.Scheme -eq 'http' -or $uri.Scheme -eq 'https')
}

# The status line that stops "Tester" before any request, or '' to go on.
function Get-AITestPrecheck {
    param($cand)
    if ([string]$cand.provider -eq 'local') {
        return "Mode IA locale : rien à tester, ça marche déjà. Choisis Ollama ou API pour tester une vraie IA connectée."
    }
    if ([string]$cand.provider -eq 'openai') {
        if (-not (Unprotect-AIKey ([string]$cand.apiKeyEncrypted))) { return "Colle d'abord ta clé API, puis Tester." }
        if ((Get-AIAddressProblem (Get-OpenAIChatUrl $cand.baseUrl) $true) -eq $script:AIPlainKeyText) { return $script:AIPlainKeyText }
    }
    return ''
}

function Format-AITestSuccess {
    param([string]$answer)
    return "Ça marche ! Réponse de l'IA : « " + $answer + " »`nClique Enregistrer pour l'activer."
}

function Format-AITestFailure {
    param($err)
    return "Test échoué : " + (Get-AIErrorText $err)
}

# The status line of an ended test, from its question's outcome.
function Get-AITestStatus {
    param($test)
    $outcome = Get-AIExchangeOutcome $test
    if ($outcome.Kind -eq 'failed') { return Format-AITestFailure $outcome.Failure }
    # A reply that stopped before its end says nothing good of the connection.
    if ($outcome.Cut -eq 'early') { return Format-AITestFailure (New-AIErrorRecord $script:AIClosedEarlyText '') }
    return Format-AITestSuccess $outcome.Text
}

# The Tester's question on a candidate configuration, as an exchange record without a
# bubble. Status holds the status line once the test has ended.
function New-AITestRecord {
    param($cand)
    return (New-AIExchangeRecord $script:AITestQuestion $cand -FromTester $true -BrokenNote 'Test IA en arriere-plan interrompu : ')
}

# Starts the test's question on a background thread, so the window stays alive while
# the AI takes its time.
function Start-AITest {
    param($cand)
    $test = New-AITestRecord $cand
    Start-AIExchangeWork $test
    if ($null -eq $test.Work) { $test.Status = Get-AITestStatus $test }
    return $test
}

# One look at a running test: '' while the request runs, then its status line, the
# thread freed.
function Step-AITest {
    param($test)
    if ($test.Status) { return $test.Status }
    if (Step-AIExchangeWork $test) { $test.Status = Get-AITestStatus $test }
    return $test.Status
}

# The window closes during a test: its request is aborted and its thread freed.
function Stop-AITest {
    param($test)
    if ($null -eq $test -or $null -eq $test.Work -or $test.Work.Closed) { return }
    Stop-BackgroundWork $test.Work
    [void](Close-BackgroundWork $test.Work)
}

# The status line that refuses a save, or '' when the candidate may be saved.
function Get-AISaveProblem {
    param($cand)
    if ([string]$cand.provider -eq 'local') { return '' }
    if (-not (Test-AIBaseUrlValid ([string]$cand.baseUrl))) {
        return $script:AIBadUrlText
    }
    if ([string]$cand.provider -eq 'openai') {
        if (-not (Unprotect-AIKey ([string]$cand.apiKeyEncrypted))) {
            return "Il manque la clé API pour le fournisseur API. Colle-la, ou choisis Ollama / IA locale."
        }
        return (Get-AIAddressProblem (Get-OpenAIChatUrl $cand.baseUrl) $true)
    }
    return ''
}

# Validates and saves; the window closes and says ChatText only when Saved.
function Invoke-AISettingsSave {
    param($cand)
    $problem = Get-AISaveProblem $cand
    if ($problem) { return [pscustomobject]@{ Saved = $false; Status = $problem; ChatText = '' } }
    try {
        Save-AIConfig $cand
    } catch {
        return [pscustomobject]@{ Saved = $false; Status = ("Enregistrement impossible : " + $_.Exception.Message); ChatText = '' }
    }
    Update-AIBadge
    # The first question after the save does not wait for its thread to open.
    if ($script:MainWindowLive) { Invoke-BestEffort 'preparation des reponses IA' { Open-AIExchangeAhead } }
    if ([string]$cand.provider -eq 'local') {
        $chat = "IA locale activée : gratuit, sans clé. Je comprends les commandes PC et les questions simples."
    } else {
        $chat = "IA connectée activée (" + (Get-AIStatusText) + "). Pose-moi une vraie question !"
    }
    return [pscustomobject]@{ Saved = $true; Status = ''; ChatText = $chat }
}

function Update-AISettingsHint {
    $controls = $script:AIControls
    $index = [int]$controls.AIProviderBox.SelectedIndex
    $update = Get-AIHintUpdate $index ([string]$controls.AIBaseBox.Text)
    $controls.AIHintText.Text = $update.Hint
    if ($update.Base -ne [string]$controls.AIBaseBox.Text) { $controls.AIBaseBox.Text = $update.Base }
}

# The configuration the window's fields describe now.
function Read-AISettingsCandidate {
    $controls = $script:AIControls
    return (New-AICandidateConfig ([int]$controls.AIProviderBox.SelectedIndex) ([string]$controls.AIBaseBox.Text) `
            ([string]$controls.AIModelBox.Text) ([string]$controls.AIKeyBox.Password) $script:AIClearKey (Get-AIConfig))
}

function Complete-AITestView {
    param([string]$Text)
    $script:AITestTimer.Stop()
    $script:AITest = $null
    $script:AIControls.AIStatusText.Text = $Text
    $script:AIControls.AITestBtn.IsEnabled = $true
}

function Show-AISettings {
    $built = Read-XamlWindow (Get-AISettingsMarkup) 'reglages IA'
    $window = $built.Window
    $controls = $built.Controls
    $script:AIWindow = $window
    $script:AIControls = $controls
    $script:AIClearKey = $false

    $cfg = Get-AIConfig
    $controls.AIProviderBox.SelectedIndex = Get-AIProviderIndex $cfg
    $controls.AIBaseBox.Text = [string]$cfg.baseUrl
    $controls.AIModelBox.Text = [string]$cfg.model
    if ([string]$cfg.apiKeyEncrypted) { $controls.AIStatusText.Text = "Une clé API est déjà enregistrée (chiffrée sur ce PC)." }
    Update-AISettingsHint
    $controls.AIProviderBox.Add_SelectionChanged({ Update-AISettingsHint })

    $script:AITest = $null
    # A look that fails ends the test with its message ($_ is the error here).
    $script:AITestTimer = New-PollingTimer $script:AITestPollMs 'Test IA' {
        $text = [string](@(Step-AITest $script:AITest) | Select-Object -Last 1)
        if (-not $text) { return $true }
        Complete-AITestView $text
        return $false
    } {
        $text = "Test échoué : " + $_.Exception.Message
        Invoke-BestEffort 'fin du test IA' { Stop-AITest $script:AITest }
        Complete-AITestView $text
        return $false
    }
    $controls.AITestBtn.Add_Click({
        if ($null -ne $script:AITest) { return }
        try {
            $cand = Read-AISettingsCandidate
            $stop = Get-AITestPrecheck $cand
            if ($stop) { $script:AIControls.AIStatusText.Text = $stop; return }
            $script:AIControls.AIStatusText.Text = $script:AITestRunningText
            $script:AIControls.AITestBtn.IsEnabled = $false
            $script:AITest = Start-AITest $cand
            if ($script:AITest.Status) { Complete-AITestView $script:AITest.Status } else { $script:AITestTimer.Start() }
        } catch {
            Complete-AITestView ("Test échoué : " + $_.Exception.Message)
        }
    })
    $window.Add_Closed({
        Invoke-BestEffort 'arret du test IA' {
            $script:AITestTimer.Stop()
            Stop-AITest $script:AITest
        }
        $script:AITest = $null
    })
    $controls.AIClearKeyBtn.Add_Click({
        $script:AIClearKey = $true
        $script:AIControls.AIKeyBox.Clear()
        $script:AIControls.AIStatusText.Text = "La clé sera effacée quand tu cliqueras Enregistrer."
    })
    $controls.AICancelBtn.Add_Click({ $script:AIWindow.Close() })
    $controls.AISaveBtn.Add_Click({
        try {
            $result = Invoke-AISettingsSave (Read-AISettingsCandidate)
        } catch {
            $script:AIControls.AIStatusText.Text = "Enregistrement impossible : " + $_.Exception.Message
            return
        }
        if ($result.Saved) {
            $script:AIWindow.Close()
            $null = Say $result.ChatText
        } else {
            $script:AIControls.AIStatusText.Text = $result.Status
        }
    })

    # Without a shown main window (an error at start-up) the window simply has no owner.
    Invoke-Cosmetic { $window.Owner = $script:MainWindow }
    Start-Stagger $controls.AIStack 30
    Prepare-VisibleWindow $window 'reglages IA'
    Set-WindowInWorkArea $window
    [void]$window.ShowDialog()
}
