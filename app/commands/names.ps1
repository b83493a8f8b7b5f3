# A name that becomes a path must stay a plain child of its target folder. The checks are
# explicit because other file systems accept what Windows refuses.

# Returns why the name is refused (a French sentence for the chat), or nothing when it is safe.
function Test-SafeChildName {
    param([string]$Name)
    if ([string]::IsNullOrWhiteSpace($Name)) {
        return "Il me faut un nom : rien n'a été créé."
    }
    if ($Name -match '[\\/]' -or $Name -eq '.' -or $Name -eq '..' -or $Name -match '^[A-Za-z]:') {
        return "Donne juste un nom, sans chemin (pas de \, de /, de .. ni de lecteur comme C:) : rien n'a été créé."
    }
    for ($i = 0; $i -lt $Name.Length; $i++) {
        $c = $Name[$i]
        # Half of a broken character pair has no name on disk.
        $broken = [char]::IsLowSurrogate($c) -or ([char]::IsHighSurrogate($c) -and -not ($i + 1 -lt $Name.Length -and [char]::IsLowSurrogate($Name[$i + 1])))
        if ([int]$c -lt 32 -or '<>:"|?*'.IndexOf($c) -ge 0 -or $broken) {
            return 'Ce nom contient un caractère refusé par Windows (< > : " / \ | ? * ou un caractère invisible) : rien n''a été créé.'
        }
        # Format and control characters (zero-width spaces, direction marks, tags): Windows takes
        # them, but they hide part of a name, and U+202E shows "fac<U+202E>txt.exe" as "facexe.txt".
        $category = [Globalization.CharUnicodeInfo]::GetUnicodeCategory($Name, $i)
        if ($category -eq [Globalization.UnicodeCategory]::Format -or $category -eq [Globalization.UnicodeCategory]::Control) {
            return "Ce nom contient un caractère invisible ou qui change le sens de l'écriture : rien n'a été créé."
        }
        if ([char]::IsHighSurrogate($c)) { $i++ }
    }
    if ($Name.Length -gt 255) {
        return "Ce nom est trop long pour Windows (255 caractères au plus) : rien n'a été créé."
    }
    $stem = $Name.Split('.')[0].TrimEnd(' ')
    # The console's own CONIN$ and CONOUT$, and the superscript digits Windows reads as 1 to 3.
    if ($stem -match '^(?i)(CON|PRN|AUX|NUL|COM[1-9¹²³]|LPT[1-9¹²³]|CONIN\$|CONOUT\$)$') {
        return "« $stem » est un nom réservé par Windows : choisis-en un autre. Rien n'a été créé."
    }
    # Ordinal: a culture's comparison skips ignorable characters before the end.
    if ($Name.EndsWith('.', [StringComparison]::Ordinal) -or $Name.EndsWith(' ', [StringComparison]::Ordinal)) {
        return "Un nom ne peut pas finir par un point ou un espace : rien n'a été créé."
    }
    return $null
}
