# The shared window parts every window is built with: the control map read from
# the markup, the polling timer, and the two ways a step may fail quietly.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
    $script:NorvaneLog = Join-Path ([IO.Path]::GetTempPath()) ('norvane-parts-' + [guid]::NewGuid().ToString('N') + '.txt')
    function Get-LogText { if (Test-Path -LiteralPath $script:NorvaneLog) { return [IO.File]::ReadAllText($script:NorvaneLog) } return '' }
}

AfterAll {
    if (Test-Path -LiteralPath $script:NorvaneLog) { Remove-Item -LiteralPath $script:NorvaneLog }
}

Describe 'Read-XamlWindow' {
    BeforeAll {
        # A stand-in window that knows only the names it was given; the markup is
        # still read by the XML reader, as on Windows.
        function New-NamedWindow([string[]]$Names) {
            $window = [pscustomobject]@{ Known = @{} }
            foreach ($name in $Names) { $window.Known[$name] = [pscustomobject]@{ Name = $name } }
            $window | Add-Member ScriptMethod FindName { param($Name) return $this.Known[$Name] }
            return $window
        }
        $script:Markup = @'
<Window xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
        xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Window.Resources>
__STYLES__
  </Window.Resources>
  <StackPanel>
    <TextBox Name="NameBox"/>
    <Button x:Name="OkBtn"/>
    <TextBlock Text="sans nom"/>
  </StackPanel>
</Window>
'@
    }

    It 'maps every name of the markup, x:Name too, to its element, and merges the styles' {
        $script:Merged = $null
        function ConvertFrom-Xaml { param($Xaml) $script:Merged = $Xaml; return (New-NamedWindow @('NameBox', 'OkBtn')) }
        $built = Read-XamlWindow $script:Markup 'la fenetre de test'
        @($built.Controls.Keys | Sort-Object) | Should -Be @('NameBox', 'OkBtn')
        $built.Controls.OkBtn.Name | Should -Be 'OkBtn'
        $built.Window.Known.Count | Should -Be 2
        $script:Merged | Should -Not -Match '__STYLES__'
        $script:Merged | Should -Match 'x:Key="ChipBtn"'
    }

    It 'refuses a markup name the loaded window does not have, naming it and the window' {
        function ConvertFrom-Xaml { param($Xaml) return (New-NamedWindow @('NameBox')) }
        { Read-XamlWindow $script:Markup 'la fenetre de test' } | Should -Throw '*la fenetre de test : OkBtn*'
    }

    It 'leaves names inside the shared styles out of the map' {
        function ConvertFrom-Xaml { param($Xaml) return (New-NamedWindow @('NameBox', 'OkBtn')) }
        $script:XamlStyles = $null
        $styled = Merge-XamlStyles $script:Markup
        # The style set has template parts with names of their own; they are not the window's.
        (@(Get-XamlElementNames $styled).Count -ge 2) | Should -BeTrue
        @((Read-XamlWindow $script:Markup 'x').Controls.Keys).Count | Should -Be 2
    }
}

Describe 'New-PollingTimer' {
    BeforeAll {
        function New-UiTimer { param($Milliseconds, $Tag, $OnTick)
            $timer = [pscustomobject]@{ Milliseconds = $Milliseconds; Tag = $Tag; OnTick = $OnTick; Stopped = 0 }
            $timer | Add-Member ScriptMethod Stop { $this.Stopped++ }
            return $timer }
        function Invoke-Tick($Timer) { & $Timer.OnTick $Timer $null }
    }

    It 'keeps polling while its step says there is more, then stops itself' {
        $script:Left = 3
        $timer = New-PollingTimer 40 'Essai' { $script:Left--; Write-Output 'bruit'; return ($script:Left -gt 0) }
        $timer.Milliseconds | Should -Be 40
        Invoke-Tick $timer; Invoke-Tick $timer
        $timer.Stopped | Should -Be 0
        Invoke-Tick $timer
        $timer.Stopped | Should -Be 1
    }

    It 'logs a failed step under its topic and stops, unless the fault handler says to go on' {
        $timer = New-PollingTimer 100 'Dictee' { throw 'micro absent' }
        Invoke-Tick $timer
        $timer.Stopped | Should -Be 1
        Get-LogText | Should -Match 'Dictee : micro absent'

        $script:Faults = 0
        $goOn = New-PollingTimer 100 'Reponse IA' { throw 'coupure' } { $script:Faults++; return $true }
        Invoke-Tick $goOn
        $script:Faults | Should -Be 1
        $goOn.Stopped | Should -Be 0
    }
}

Describe 'Quiet failures' {
    It 'Invoke-BestEffort logs the failed step by name and returns its output otherwise' {
        Invoke-BestEffort 'copie du fichier' { 'fait' } | Should -Be 'fait'
        Invoke-BestEffort 'copie du fichier' { throw 'disque plein' }
        Get-LogText | Should -Match 'Echec sans gravite \(copie du fichier\) : disque plein'
    }

    It 'Invoke-Cosmetic drops a failure without a log line and returns its output otherwise' {
        Invoke-Cosmetic { 'vu' } | Should -Be 'vu'
        $before = Get-LogText
        Invoke-Cosmetic { throw 'pas de fenetre' }
        Get-LogText | Should -Be $before
    }
}
