BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"

    # Markup of one kind, built under a French culture so a decimal comma would show.
    function Get-OverlayDoc {
        param([string]$Kind, [string]$Title = 'Titre', [int]$Seed = 7)
        $old = [Threading.Thread]::CurrentThread.CurrentCulture
        [Threading.Thread]::CurrentThread.CurrentCulture = 'fr-FR'
        try { $xaml = Get-ActionAnimationXaml $Kind $Title (New-Object System.Random($Seed)) }
        finally { [Threading.Thread]::CurrentThread.CurrentCulture = $old }
        $doc = New-Object System.Xml.XmlDocument
        $doc.LoadXml($xaml)
        $ns = New-Object System.Xml.XmlNamespaceManager($doc.NameTable)
        $ns.AddNamespace('w', 'http://schemas.microsoft.com/winfx/2006/xaml/presentation')
        $ns.AddNamespace('x', 'http://schemas.microsoft.com/winfx/2006/xaml')
        return [pscustomobject]@{ Xaml = $xaml; Doc = $doc; Ns = $ns }
    }
    function Select-All { param($o, [string]$XPath) @($o.Doc.SelectNodes($XPath, $o.Ns)) }
    function Get-Named { param($o, [string]$Name) $o.Doc.SelectSingleNode("//*[@x:Name='$Name']", $o.Ns) }
    function Get-Anim {
        param($o, [string]$Target, [string]$Property)
        @(Select-All $o "//w:DoubleAnimation[@Storyboard.TargetName='$Target' and @Storyboard.TargetProperty='$Property']")
    }
    function Get-Ms { param([string]$Time) [int][TimeSpan]::Parse($Time, [Globalization.CultureInfo]::InvariantCulture).TotalMilliseconds }
    function Num { param([string]$Text) [double]::Parse($Text, [Globalization.CultureInfo]::InvariantCulture) }
    $script:Tx = '(UIElement.RenderTransform).(TranslateTransform.X)'
    $script:Ty = '(UIElement.RenderTransform).(TranslateTransform.Y)'
}

Describe 'Overlay markup' {
    It 'builds a well-formed window for <Kind> whose animations all name real elements' -ForEach @(
        @{ Kind = 'ranger' }, @{ Kind = 'generique' }, @{ Kind = 'nettoyer' }, @{ Kind = 'jeu' }, @{ Kind = 'ouvrir' },
        @{ Kind = 'veille' }, @{ Kind = 'extinction' }, @{ Kind = 'capture' }, @{ Kind = 'volume' }, @{ Kind = 'luminosite' }, @{ Kind = 'inconnu' }
    ) {
        $o = Get-OverlayDoc $Kind
        $w = $o.Doc.DocumentElement
        $w.LocalName | Should -Be 'Window'
        foreach ($a in 'Title=Norvane', 'Width=560', 'Height=400', 'ResizeMode=NoResize', 'WindowStartupLocation=CenterOwner', 'Background=#050A18', 'FontFamily=Segoe UI Variable Text, Segoe UI') {
            $k, $v = $a.Split('=')
            $w.GetAttribute($k) | Should -Be $v
        }
        $canvas = Get-Named $o 'AnimCanvas'
        $canvas.Width + 'x' + $canvas.Height | Should -Be '460x215'
        (Get-Named $o 'ProgressFill').Width | Should -Be '0'

        $names = @(Select-All $o '//@x:Name' | ForEach-Object Value)
        $names.Count | Should -Be @($names | Select-Object -Unique).Count
        $anims = Select-All $o '//w:DoubleAnimation'
        foreach ($a in $anims) {
            if ($a.HasAttribute('Storyboard.TargetName')) { $names | Should -Contain $a.GetAttribute('Storyboard.TargetName') }
            foreach ($attr in 'From', 'To', 'Duration', 'BeginTime') { $a.GetAttribute($attr) | Should -Not -BeNullOrEmpty }
            $a.GetAttribute('EasingFunction') | Should -Be '{StaticResource OverlayEase}'
        }
        @(Select-All $o '//w:CubicEase[@x:Key="OverlayEase"]')[0].EasingMode | Should -Be 'EaseInOut'
        $o.Xaml | Should -Not -Match '="-?\d+,\d+"' -Because 'numbers use a point in every culture'

        $fill = Get-Anim $o 'ProgressFill' 'Width'
        "$($fill.From) $($fill.To) $(Get-Ms $fill.Duration) $(Get-Ms $fill.BeginTime)" | Should -Be '0 460 1650 40'
        $fade = @($anims | Where-Object { -not $_.HasAttribute('Storyboard.TargetName') })
        "$($fade.Count) $($fade[0].GetAttribute('Storyboard.TargetProperty')) $($fade[0].From) $($fade[0].To) $(Get-Ms $fade[0].Duration)" | Should -Be '1 Opacity 0 1 220'
    }

    It 'lands each <Kind> tile on its folder''s box, under the box and clear of the label' -ForEach @(
        @{ Kind = 'ranger'; Tiles = 16 }, @{ Kind = 'nettoyer'; Tiles = 14 }
    ) {
        $o = Get-OverlayDoc $Kind -Seed 5
        $folders = @(Select-All $o '//w:Canvas/w:StackPanel')
        foreach ($folder in $folders) {
            # The folder, drawn after the tiles' layer, covers a tile that reaches it: its check mark stays in sight.
            [int]$folder.GetAttribute('Panel.ZIndex') | Should -BeGreaterThan 0
            $folder.GetAttribute('Canvas.Top') | Should -Be '138'
            $folder.FirstChild.Height | Should -Be '44'
            $folder.LastChild.Margin | Should -Be '0,5,0,0'
        }
        for ($i = 0; $i -lt $Tiles; $i++) {
            $tile = Get-Named $o "Tile$i"
            $tile.HasAttribute('Panel.ZIndex') | Should -BeFalse
            $top = (Num $tile.GetAttribute('Canvas.Top')) + (Num (Get-Anim $o "Tile$i" $script:Ty).To)
            $top | Should -BeGreaterOrEqual 138
            # The label starts 5 px below the box's bottom at 182.
            $top + 42 | Should -BeLessOrEqual 182
        }
    }

    It 'flies each sorting tile to the centre of its folder, then shows the checks' {
        $o = Get-OverlayDoc 'ranger' -Seed 3
        $folders = @(Select-All $o '//w:Canvas/w:StackPanel')
        @($folders | ForEach-Object { $_.GetAttribute('Canvas.Left') }) | Should -Be @('18', '130', '242', '354')
        @($folders | ForEach-Object { $_.LastChild.Text }) | Should -Be @('Images', 'Vidéos', 'Musique', 'Documents')
        for ($i = 0; $i -lt 16; $i++) {
            $tile = Get-Named $o "Tile$i"
            $f = $i % 4
            $tile.FirstChild.NextSibling.Text | Should -Be @('IMG', 'VID', 'MP3', 'DOC')[$f]
            $x = Num $tile.GetAttribute('Canvas.Left'); $y = Num $tile.GetAttribute('Canvas.Top')
            $x | Should -BeGreaterOrEqual 25; $x | Should -BeLessOrEqual 414
            $y | Should -BeGreaterOrEqual 0; $y | Should -BeLessOrEqual 54
            $mx = Get-Anim $o "Tile$i" $script:Tx
            $my = Get-Anim $o "Tile$i" $script:Ty
            $x + (Num $mx.To) | Should -Be (18 + 112 * $f + 29)
            $y + (Num $my.To) | Should -Be 139
            Get-Ms $mx.BeginTime | Should -Be (90 + 55 * $i)
            $op = Get-Anim $o "Tile$i" 'Opacity'
            "$($op.From) $($op.To) $(Get-Ms $op.Duration) $(Get-Ms $op.BeginTime)" | Should -Be "1 0.15 350 $(950 + 55 * $i)"
        }
        for ($i = 0; $i -lt 4; $i++) {
            (Get-Named $o "Check$i").Opacity | Should -Be '0'
            Get-Ms (Get-Anim $o "Check$i" 'Opacity').BeginTime | Should -Be 1450
        }
    }

    It 'grows the bars downward so they end on one bottom line' {
        $o = Get-OverlayDoc 'volume'
        for ($i = 0; $i -lt 7; $i++) {
            $bar = Get-Named $o "Bar$i"
            $h = Get-Anim $o "Bar$i" 'Height'
            $bar.GetAttribute('Canvas.Left') | Should -Be "$(58 + 52 * $i)"
            $bar.Height | Should -Be '14'
            "$($h.From) $($h.To)" | Should -Be "14 $(38 + 22 * $i)"
            (Num $bar.GetAttribute('Canvas.Top')) + (Num $h.To) | Should -Be 196
        }
    }

    It 'draws <Glyph> for <Kind>' -ForEach @(
        @{ Kind = 'generique'; Glyph = [string][char]0x2713; Size = '92'; Tiles = 10 }
        @{ Kind = 'quelconque'; Glyph = [string][char]0x2713; Size = '92'; Tiles = 10 }
        @{ Kind = 'jeu'; Glyph = [string][char]0x2605; Size = '92'; Tiles = 12 }
        @{ Kind = 'veille'; Glyph = [string][char]0x263E; Size = '92'; Tiles = 0 }
        @{ Kind = 'extinction'; Glyph = [string][char]0x23FB; Size = '88'; Tiles = 0 }
        @{ Kind = 'capture'; Glyph = [string][char]0x25CE; Size = '84'; Tiles = 0 }
    ) {
        $o = Get-OverlayDoc $Kind
        $sign = Get-Named $o 'Sign'
        "$($sign.Text) $($sign.FontSize) $($sign.GetAttribute('Canvas.Left')),$($sign.GetAttribute('Canvas.Top'))" | Should -Be "$Glyph $Size 175,45"
        $grow = Get-Anim $o 'Sign' '(UIElement.RenderTransform).(ScaleTransform.ScaleX)'
        "$($grow.From) $($grow.To) $(Get-Ms $grow.Duration) $(Get-Ms $grow.BeginTime)" | Should -Be '0.6 1.15 650 80'
        @(Select-All $o '//w:Border[starts-with(@x:Name,"Tile")]').Count | Should -Be $Tiles
    }

    It 'flashes the photo frame and dims the canvas as described' {
        $o = Get-OverlayDoc 'capture'
        $flash = @(Get-Anim $o 'Photo' 'Opacity' | ForEach-Object { "$($_.From)>$($_.To)@$(Get-Ms $_.BeginTime)/$(Get-Ms $_.Duration)" })
        $flash | Should -Be @('0>0.92@420/180', '0.92>0.12@760/650')
        $dim = Get-Anim (Get-OverlayDoc 'veille') 'AnimCanvas' 'Opacity'
        "$($dim.From)>$($dim.To)@$(Get-Ms $dim.BeginTime)/$(Get-Ms $dim.Duration)" | Should -Be '1>0.45@350/1300'
    }

    It 'keeps a title with markup characters as plain text' {
        $title = "J'ouvre <Tom & Jerry> ""vite""..."
        $o = Get-OverlayDoc 'ouvrir' $title
        @(Select-All $o '//w:TextBlock[@FontSize="20"]')[0].Text | Should -Be $title
        @(Select-All $o '//w:TextBlock[@FontSize="12"]')[0].Text | Should -Be 'Clique pour passer'
    }
}

Describe 'Show-ActionAnimation when the overlay cannot be built' {
    BeforeEach { Reset-Standins }

    It 'closes the previous overlay, logs one line and returns at once so the action runs' {
        $closed = New-Object System.Collections.ArrayList
        $previous = [pscustomobject]@{ Log = $closed } | Add-Member -MemberType ScriptMethod -Name Close -Value { [void]$this.Log.Add('closed') } -PassThru
        $script:ActionAnimWindow = $previous
        function ConvertFrom-Xaml { param($Xaml) throw 'XamlReader indisponible' }

        @(& $script:RealShowActionAnimation 'ranger' 'Je range tes fichiers...').Count | Should -Be 0
        $closed.Count | Should -Be 1
        (Get-Reactions) -join '|' | Should -Be 'Log: Animation action refusee : XamlReader indisponible'
    }

    It 'ends the wait at once and logs one line when the overlay built in steps cannot show' {
        # The action waits in the loop of that frame: a show that fails must not leave it waiting.
        $window = [pscustomobject]@{} | Add-Member -MemberType ScriptMethod -Name Show -Value { throw 'fenetre fermee' } -PassThru
        $frame = [pscustomobject]@{ Continue = $true }
        Show-ActionAnimationWindow $window $frame
        $frame.Continue | Should -BeFalse
        @(Get-Reactions).Count | Should -Be 1
        @(Get-Reactions)[0] | Should -BeLike 'Log: Animation action refusee : *fenetre fermee*'
    }
}
