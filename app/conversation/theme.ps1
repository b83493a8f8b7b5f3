# Every theme colour of the app, in one place: the two themes of the main window
# (the bubbles among them), the dark screens drawn in the dark theme's colours (the
# login), the light dialogs (settings, AI settings, the Ask dialog) and the accent
# they all share. Markups and code take a colour here by its key, never as a literal;
# one-off decorative tints (status dots, file kinds) stay where they are drawn.

# Key -> dark value, light value. A colour that both themes share has it twice.
function Get-ThemePalette {
    if ($null -ne $script:ThemePalette) { return $script:ThemePalette }
    $script:ThemePalette = @{
        # The accent and what is drawn on it.
        Accent          = @('#2563EB', '#2563EB')
        AccentLight     = @('#2F7CF6', '#2F7CF6')
        AccentDeep      = @('#1D4ED8', '#1D4ED8')
        OnAccent        = @('#FFFFFF', '#FFFFFF')
        # The mark's gradient runs from cyan through the accent to violet.
        BrandFrom       = @('#38BDF8', '#38BDF8')
        BrandTo         = @('#7C3AED', '#7C3AED')
        # Main window surfaces.
        MainBg          = @('#050A18', '#F4F7FC')
        TopBg           = @('#0A1428', '#FFFFFF')
        SideBg          = @('#081126', '#FFFFFF')
        Divider         = @('#1B2A47', '#DDE6F2')
        CardBg          = @('#0B1730', '#FFFFFF')
        CardBorder      = @('#1E2F52', '#DDE6F2')
        CardHover       = @('#102040', '#EEF3FB')
        CardHoverBorder = @('#2F5AA8', '#2F5AA8')
        SideText        = @('#C7D2E8', '#374151')
        SideHover       = @('#101E38', '#EEF3FB')
        ChipBg          = @('#081126', '#FFFFFF')
        ChipBorder      = @('#24365C', '#DDE6F2')
        ChipText        = @('#E6EDF9', '#171A21')
        ChipHover       = @('#101E38', '#EEF3FB')
        DangerText      = @('#DC2626', '#DC2626')
        DangerHover     = @('#2A1D22', '#FEF2F2')
        ScrollThumb     = @('#24365C', '#CBD5E1')
        # The style set's grey thumb, which every window has until the theme first changes.
        ScrollThumbStart = @('#D1D5DB', '#D1D5DB')
        # Main window texts and badges.
        TitleText       = @('#FFFFFF', '#111827')
        SubtitleText    = @('#A9BAD6', '#5B6B84')
        # Light values dark enough to read (4.5:1) on the light cards, composer and window.
        CardNote        = @('#A9BAD6', '#4E6EA3')
        HintText        = @('#7C8DB0', '#617087')
        UserLabel       = @('#8FA3C4', '#6B7280')
        ReadyText       = @('#6EE7B7', '#047857')
        ReadyBg         = @('#0B2B22', '#ECFDF5')
        ReadyBorder     = @('#14532D', '#A7F3D0')
        ComposerBg      = @('#0B1730', '#FFFFFF')
        ComposerBorder  = @('#24365C', '#DDE6F2')
        # Raised controls of the dark screens, in both themes (the new request button).
        RaisedBg        = @('#101E38', '#101E38')
        RaisedBorder    = @('#24365C', '#24365C')
        CardShadow      = @('#1E3A6E', '#1E3A6E')
        # The keyboard focus ring drawn around the dark screens' buttons.
        FocusRing       = @('#7DD3FC', '#7DD3FC')
        WarningText     = @('#B45309', '#B45309')
        # The assistant's bubbles; the user's are drawn in the accent, in both themes.
        BubbleBg        = @('#0B1730', '#FFFFFF')
        BubbleBorder    = @('#1E2F52', '#DDE6F2')
        BubbleText      = @('#F3F4F6', '#171A21')
        BubbleSender    = @('#9CA3AF', '#6B7280')
        BubbleShadow    = @('#1E3A6E', '#1E3A6E')
        # Inside a reply written in Markdown: code, links, quotes.
        CodeBg          = @('#081126', '#F4F7FC')
        CodeBorder      = @('#1E2F52', '#DDE6F2')
        CodeText        = @('#E6EDF9', '#171A21')
        LinkText        = @('#38BDF8', '#2563EB')
        QuoteBar        = @('#24365C', '#CBD5E1')
        # The light dialogs.
        DialogBg        = @('#EEF3FB', '#EEF3FB')
        DialogCard      = @('#FFFFFF', '#FFFFFF')
        DialogBorder    = @('#DDE6F2', '#DDE6F2')
        DialogText      = @('#171A21', '#171A21')
        DialogLabel     = @('#374151', '#374151')
        DialogNote      = @('#6B7280', '#6B7280')
        DialogCaption   = @('#9CA3AF', '#9CA3AF')
        DialogShadow    = @('#000000', '#000000')
        FieldBg         = @('#FFFFFF', '#FFFFFF')
        FieldBorder     = @('#E5E7EB', '#E5E7EB')
        DialogHeading   = @('#7C8DB0', '#7C8DB0')
        # The track under the action animation's progress bar.
        ProgressTrack   = @('#16264A', '#16264A')
    }
    return $script:ThemePalette
}

# One colour of the palette, in the theme in force unless Dark says which.
function Get-ThemeColor {
    param([string]$Key, $Dark = $script:Dark)
    $pair = (Get-ThemePalette)[$Key]
    if ($null -eq $pair) { throw ('Couleur de theme inconnue : ' + $Key) }
    if ([bool]$Dark) { return $pair[0] }
    return $pair[1]
}

# The app's one accent blue, used by every window and every colour set from code.
function Get-AccentBlue { return (Get-ThemeColor 'Accent' $true) }
