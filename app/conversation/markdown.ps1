# The AI's replies in Markdown: Markdig (carried by the launcher beside the app script)
# parses the text, its syntax tree becomes a plain tree of blocks and inlines here,
# and that tree becomes a WPF flow document in the reply bubble. Without the library
# the reply shows as plain text.

# Loads Markdig once; true when its types are there. On Windows PowerShell its .NET
# Framework dependencies are loaded first, from the same folder; PowerShell 7 has them.
function Import-MarkdownLibrary {
    if ($null -ne $script:MarkdownLoaded) { return $script:MarkdownLoaded }
    $script:MarkdownLoaded = $false
    $folder = $script:MarkdownLibraryDir
    if (-not $folder -and $script:AppScript) { $folder = Split-Path -Parent $script:AppScript }
    if (-not $folder) { return $false }
    $main = Join-Path $folder 'Markdig.dll'
    if (-not [IO.File]::Exists($main)) {
        Write-NorvaneLog ('Markdown indisponible, texte brut : ' + $main + ' absent')
        return $false
    }
    try {
        if ($PSVersionTable.PSEdition -ne 'Core') {
            foreach ($name in $script:MarkdownDependencies) {
                $path = Join-Path $folder $name
                if ([IO.File]::Exists($path)) { [void][Reflection.Assembly]::LoadFrom($path) }
            }
        }
        [void][Reflection.Assembly]::LoadFrom($main)
        $script:MarkdownPipeline = (New-Object Markdig.MarkdownPipelineBuilder).Build()
        $script:MarkdownLoaded = $true
    } catch {
        Write-NorvaneLog ('Markdown indisponible, texte brut : ' + $_.Exception.Message)
    }
    return $script:MarkdownLoaded
}

# Loads the library and runs its parser once over every kind of inline, so that the
# first reply of the session does not wait for them.
function Initialize-MarkdownParse {
    if ($null -ne $script:MarkdownLoaded) { return }
    $null = ConvertFrom-MarkdownText "# a`n`n**b** *c* ``d`` [e](https://example.com) <https://example.com>`n`n- f`n`n> g"
}

# The text's blocks as plain records, or nothing without the library:
#   paragraph / heading (Level) : Inlines
#   list (Ordered, Start)       : Items, each a list of blocks
#   quote                       : Blocks
#   code (Language)             : Text
#   rule
# Inlines: text (Text), bold / italic (Inlines), code (Text), link (Url, Inlines), break.
function ConvertFrom-MarkdownText {
    param([string]$Text)
    if (-not (Import-MarkdownLibrary)) { return $null }
    $document = [Markdig.Markdown]::Parse([string]$Text, $script:MarkdownPipeline)
    return , @(ConvertFrom-MarkdownBlocks $document)
}

function ConvertFrom-MarkdownBlocks {
    param($Container)
    foreach ($block in $Container) {
        if ($block -is [Markdig.Syntax.HeadingBlock]) {
            [pscustomobject]@{ Kind = 'heading'; Level = [int]$block.Level; Inlines = @(ConvertFrom-MarkdownInlines $block.Inline) }
        } elseif ($block -is [Markdig.Syntax.ParagraphBlock]) {
            [pscustomobject]@{ Kind = 'paragraph'; Inlines = @(ConvertFrom-MarkdownInlines $block.Inline) }
        } elseif ($block -is [Markdig.Syntax.ListBlock]) {
            $start = 0
            if (-not [int]::TryParse([string]$block.OrderedStart, [ref]$start)) { $start = 1 }
            $items = New-Object System.Collections.ArrayList
            foreach ($item in $block) { [void]$items.Add(@(ConvertFrom-MarkdownBlocks $item)) }
            [pscustomobject]@{ Kind = 'list'; Ordered = [bool]$block.IsOrdered; Start = $start; Items = $items.ToArray() }
        } elseif ($block -is [Markdig.Syntax.QuoteBlock]) {
            [pscustomobject]@{ Kind = 'quote'; Blocks = @(ConvertFrom-MarkdownBlocks $block) }
        } elseif ($block -is [Markdig.Syntax.FencedCodeBlock]) {
            [pscustomobject]@{ Kind = 'code'; Language = [string]$block.Info; Text = $block.Lines.ToString() }
        } elseif ($block -is [Markdig.Syntax.CodeBlock]) {
            [pscustomobject]@{ Kind = 'code'; Language = ''; Text = $block.Lines.ToString() }
        } elseif ($block -is [Markdig.Syntax.ThematicBreakBlock]) {
            [pscustomobject]@{ Kind = 'rule' }
        } elseif ($block -is [Markdig.Syntax.LeafBlock]) {
            # Raw HTML and the rest: shown as the text they hold.
            [pscustomobject]@{ Kind = 'paragraph'; Inlines = @([pscustomobject]@{ Kind = 'text'; Text = $block.Lines.ToString() }) }
        } elseif ($block -is [Markdig.Syntax.ContainerBlock]) {
            ConvertFrom-MarkdownBlocks $block
        }
    }
}

function ConvertFrom-MarkdownInlines {
    param($Container)
    if ($null -eq $Container) { return }
    foreach ($inline in $Container) {
        if ($inline -is [Markdig.Syntax.Inlines.LiteralInline]) {
            [pscustomobject]@{ Kind = 'text'; Text = $inline.Content.ToString() }
        } elseif ($inline -is [Markdig.Syntax.Inlines.EmphasisInline]) {
            $kind = 'italic'
            if ($inline.DelimiterCount -ge 2) { $kind = 'bold' }
            [pscustomobject]@{ Kind = $kind; Inlines = @(ConvertFrom-MarkdownInlines $inline) }
        } elseif ($inline -is [Markdig.Syntax.Inlines.CodeInline]) {
            [pscustomobject]@{ Kind = 'code'; Text = [string]$inline.Content }
        } elseif ($inline -is [Markdig.Syntax.Inlines.AutolinkInline]) {
            [pscustomobject]@{ Kind = 'link'; Url = [string]$inline.Url; Inlines = @([pscustomobject]@{ Kind = 'text'; Text = [string]$inline.Url }) }
        } elseif ($inline -is [Markdig.Syntax.Inlines.LinkInline]) {
            $children = @(ConvertFrom-MarkdownInlines $inline)
            # An image shows its description; no picture is fetched.
            if ($inline.IsImage) { $children }
            else { [pscustomobject]@{ Kind = 'link'; Url = [string]$inline.Url; Inlines = $children } }
        } elseif ($inline -is [Markdig.Syntax.Inlines.LineBreakInline]) {
            if ($inline.IsHard) { [pscustomobject]@{ Kind = 'break' } }
            else { [pscustomobject]@{ Kind = 'text'; Text = ' ' } }
        } elseif ($inline -is [Markdig.Syntax.Inlines.HtmlEntityInline]) {
            [pscustomobject]@{ Kind = 'text'; Text = $inline.Transcoded.ToString() }
        } elseif ($inline -is [Markdig.Syntax.Inlines.HtmlInline]) {
            [pscustomobject]@{ Kind = 'text'; Text = [string]$inline.Tag }
        } elseif ($inline -is [Markdig.Syntax.Inlines.ContainerInline]) {
            ConvertFrom-MarkdownInlines $inline
        }
    }
}

# True when the blocks are paragraphs of plain text only: such a reply is shown
# like any other bubble, sized to its text.
function Test-MarkdownPlain {
    param($Blocks)
    foreach ($block in @($Blocks)) {
        if ($block.Kind -ne 'paragraph') { return $false }
        foreach ($inline in @($block.Inlines)) {
            if ($inline.Kind -ne 'text' -and $inline.Kind -ne 'break') { return $false }
        }
    }
    return $true
}

# The text of the blocks as it reads, for the clipboard: no Markdown marks, a bullet
# or a number before each list item, a link's address after its text.
function ConvertTo-MarkdownPlainText {
    param($Blocks, [string]$Indent = '')
    $parts = foreach ($block in @($Blocks)) {
        switch ($block.Kind) {
            'list' {
                $n = [int]$block.Start
                $lines = foreach ($item in @($block.Items)) {
                    $mark = [string][char]0x2022 + ' '
                    if ($block.Ordered) { $mark = [string]$n + '. '; $n++ }
                    $Indent + $mark + (ConvertTo-MarkdownPlainText $item ($Indent + '   ')).TrimStart()
                }
                $lines -join "`n"
            }
            'quote' { ConvertTo-MarkdownPlainText $block.Blocks $Indent }
            'code' { $block.Text }
            'rule' { '---' }
            default { $Indent + (ConvertTo-MarkdownInlineText $block.Inlines) }
        }
    }
    return (@($parts) -join "`n`n")
}

function ConvertTo-MarkdownInlineText {
    param($Inlines)
    $parts = foreach ($inline in @($Inlines)) {
        switch ($inline.Kind) {
            'text' { $inline.Text }
            'code' { $inline.Text }
            'break' { "`n" }
            'link' {
                $label = ConvertTo-MarkdownInlineText $inline.Inlines
                if ($label -eq $inline.Url) { $label } else { $label + ' (' + $inline.Url + ')' }
            }
            default { ConvertTo-MarkdownInlineText $inline.Inlines }
        }
    }
    return (@($parts) -join '')
}

# What the copy button of a reply copies: its text as it reads.
function Get-BubbleCopyText {
    param($Record)
    $text = ConvertTo-BubbleText $Record.Text
    if (-not $Record.Markdown) { return $text }
    $blocks = $null
    try { $blocks = ConvertFrom-MarkdownText $text } catch { $blocks = $null }
    if ($null -eq $blocks) { return $text }
    return (ConvertTo-MarkdownPlainText $blocks)
}

# Only web and mail addresses open from a reply: a link the AI wrote must not start
# a program or open a file.
function Test-MarkdownLinkSafe {
    param([string]$Url)
    return ($Url -match '^(https?://|mailto:)\S+$')
}

function Open-MarkdownLink {
    param([string]$Url)
    if (-not (Test-MarkdownLinkSafe $Url)) { return }
    Invoke-BestEffort 'ouverture d''un lien' { Start-PlatformProcess $Url }
}

function Copy-ChatText {
    param([string]$Text)
    Invoke-BestEffort 'copie du texte' { [System.Windows.Clipboard]::SetText([string]$Text) }
}

# The small buttons' look: their text alone, on a surface that takes the click.
function Get-ChatButtonTemplateXaml {
    return @'
<ControlTemplate xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" TargetType="Button">
  <Border Background="Transparent" Padding="6,1,6,1" CornerRadius="6">
    <ContentPresenter VerticalAlignment="Center"/>
  </Border>
</ControlTemplate>
'@
}

# A small flat button (copy), drawn in the bubble's secondary colour; its caller
# wires its click, which finds what to copy in the Tag.
function New-ChatSmallButton {
    param([string]$Text, [string]$ToolTip, [string]$Color, $Tag)
    if ($null -eq $script:ChatButtonTemplate) { $script:ChatButtonTemplate = ConvertFrom-Xaml (Get-ChatButtonTemplateXaml) }
    $button = New-Object System.Windows.Controls.Button
    $button.Template = $script:ChatButtonTemplate
    $button.Content = $Text
    $button.ToolTip = $ToolTip
    $button.FontSize = 11.5
    $button.Foreground = Get-Brush $Color
    $button.Cursor = [System.Windows.Input.Cursors]::Hand
    $button.Focusable = $false
    $button.Tag = $Tag
    return $button
}

# The WPF document of a reply's blocks, in the bubble's colours (Look, chat.ps1).
function New-MarkdownDocument {
    param($Blocks, $Look, [bool]$Dark)
    $document = New-Object System.Windows.Documents.FlowDocument
    $document.PagePadding = New-Object System.Windows.Thickness(0)
    $document.FontSize = 15
    $document.LineHeight = 23
    $document.Foreground = Get-Brush $Look.TextColor
    Add-MarkdownBlocks $document.Blocks $Blocks $Look $Dark
    # No gap under the last block.
    if ($document.Blocks.Count -gt 0) { $document.Blocks.LastBlock.Margin = New-Object System.Windows.Thickness(0) }
    return $document
}

function Add-MarkdownBlocks {
    param($Target, $Blocks, $Look, [bool]$Dark)
    foreach ($block in @($Blocks)) {
        $element = New-MarkdownBlock $block $Look $Dark
        if ($null -ne $element) { [void]$Target.Add($element) }
    }
}

function New-MarkdownBlock {
    param($Block, $Look, [bool]$Dark)
    $gap = New-Object System.Windows.Thickness(0, 0, 0, 8)
    switch ($Block.Kind) {
        'paragraph' {
            $p = New-Object System.Windows.Documents.Paragraph
            $p.Margin = $gap
            Add-MarkdownInlines $p.Inlines $Block.Inlines $Dark
            return $p
        }
        'heading' {
            $p = New-Object System.Windows.Documents.Paragraph
            $p.Margin = New-Object System.Windows.Thickness(0, 4, 0, 6)
            $p.FontWeight = [System.Windows.FontWeights]::Bold
            $p.FontSize = [Math]::Max(15, 21 - 2 * ([int]$Block.Level - 1))
            $p.LineHeight = $p.FontSize + 8
            Add-MarkdownInlines $p.Inlines $Block.Inlines $Dark
            return $p
        }
        'list' {
            $list = New-Object System.Windows.Documents.List
            $list.Margin = $gap
            $list.Padding = New-Object System.Windows.Thickness(22, 0, 0, 0)
            if ($Block.Ordered) {
                $list.MarkerStyle = [System.Windows.TextMarkerStyle]::Decimal
                $list.StartIndex = [Math]::Max(1, [int]$Block.Start)
            } else {
                $list.MarkerStyle = [System.Windows.TextMarkerStyle]::Disc
            }
            foreach ($item in @($Block.Items)) {
                $listItem = New-Object System.Windows.Documents.ListItem
                Add-MarkdownBlocks $listItem.Blocks $item $Look $Dark
                foreach ($inner in $listItem.Blocks) { $inner.Margin = New-Object System.Windows.Thickness(0, 0, 0, 2) }
                [void]$list.ListItems.Add($listItem)
            }
            return $list
        }
        'quote' {
            $section = New-Object System.Windows.Documents.Section
            $section.Margin = $gap
            $section.Padding = New-Object System.Windows.Thickness(12, 0, 0, 0)
            $section.BorderThickness = New-Object System.Windows.Thickness(3, 0, 0, 0)
            $section.BorderBrush = Get-Brush (Get-ThemeColor 'QuoteBar' $Dark)
            Add-MarkdownBlocks $section.Blocks $Block.Blocks $Look $Dark
            return $section
        }
        'code' {
            $container = New-Object System.Windows.Documents.BlockUIContainer
            $container.Margin = $gap
            $container.Child = New-MarkdownCodePanel ([string]$Block.Text) $Look $Dark
            return $container
        }
        'rule' {
            $p = New-Object System.Windows.Documents.Paragraph
            $p.Margin = $gap
            $p.FontSize = 4
            $p.LineHeight = 4
            $p.BorderThickness = New-Object System.Windows.Thickness(0, 0, 0, 1)
            $p.BorderBrush = Get-Brush (Get-ThemeColor 'CodeBorder' $Dark)
            return $p
        }
    }
    return $null
}

# A code block: monospace, its own scroll sideways, selectable, with its copy button.
function New-MarkdownCodePanel {
    param([string]$Code, $Look, [bool]$Dark)
    $frame = New-Object System.Windows.Controls.Border
    $frame.Background = Get-Brush (Get-ThemeColor 'CodeBg' $Dark)
    $frame.BorderBrush = Get-Brush (Get-ThemeColor 'CodeBorder' $Dark)
    $frame.BorderThickness = New-Object System.Windows.Thickness(1)
    $frame.CornerRadius = New-Object System.Windows.CornerRadius(10)
    $frame.Padding = New-Object System.Windows.Thickness(12, 6, 6, 10)
    $grid = New-Object System.Windows.Controls.Grid
    $copy = New-ChatSmallButton 'Copier' 'Copier le code' $Look.SenderColor $Code
    $copy.Add_Click({ param($sender, $e) Copy-ChatText ([string]$sender.Tag) })
    $copy.HorizontalAlignment = [System.Windows.HorizontalAlignment]::Right
    $copy.VerticalAlignment = [System.Windows.VerticalAlignment]::Top
    $box = New-ChatTextBox $Code (Get-ThemeColor 'CodeText' $Dark) 13.5 19
    $box.FontFamily = New-Object System.Windows.Media.FontFamily($script:ChatCodeFont)
    $box.TextWrapping = [System.Windows.TextWrapping]::NoWrap
    $box.HorizontalScrollBarVisibility = [System.Windows.Controls.ScrollBarVisibility]::Auto
    $box.Margin = New-Object System.Windows.Thickness(-2, 22, 0, 0)
    [void]$grid.Children.Add($box)
    [void]$grid.Children.Add($copy)
    $frame.Child = $grid
    return $frame
}

function Add-MarkdownInlines {
    param($Target, $Inlines, [bool]$Dark)
    foreach ($inline in @($Inlines)) {
        $element = $null
        switch ($inline.Kind) {
            'text' { $element = New-Object System.Windows.Documents.Run((Format-FrenchSpacing ([string]$inline.Text))) }
            'break' { $element = New-Object System.Windows.Documents.LineBreak }
            'code' {
                $element = New-Object System.Windows.Documents.Run([string]$inline.Text)
                $element.FontFamily = New-Object System.Windows.Media.FontFamily($script:ChatCodeFont)
                $element.FontSize = 13.5
                $element.Background = Get-Brush (Get-ThemeColor 'CodeBg' $Dark)
            }
            'bold' {
                $element = New-Object System.Windows.Documents.Bold
                Add-MarkdownInlines $element.Inlines $inline.Inlines $Dark
            }
            'italic' {
                $element = New-Object System.Windows.Documents.Italic
                Add-MarkdownInlines $element.Inlines $inline.Inlines $Dark
            }
            'link' {
                $element = New-Object System.Windows.Documents.Hyperlink
                Add-MarkdownInlines $element.Inlines $inline.Inlines $Dark
                $element.Foreground = Get-Brush (Get-ThemeColor 'LinkText' $Dark)
                $element.Tag = [string]$inline.Url
                $element.ToolTip = [string]$inline.Url
                $element.Cursor = [System.Windows.Input.Cursors]::Hand
                $element.Add_Click({ param($sender, $e) Open-MarkdownLink ([string]$sender.Tag) })
            }
        }
        if ($null -ne $element) { [void]$Target.Add($element) }
    }
}
