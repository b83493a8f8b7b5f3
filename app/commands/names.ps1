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
    foreach ($c in $Name.ToCharArray()) {
        if ([int]$c -lt 32 -or '<>:"|?*'.IndexOf($c) -ge 0) {
            return 'Ce nom contient un caractère refusé par Windows (< > : " / \ | ? * ou un caractère invisible) : rien n''a été créé.'
        }
    }
    $stem = $Name.Split('.')[0].TrimEnd(' ')
    if ($stem -match '^(?i)(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$') {
        return "« $stem » est un nom réservé par Windows : choisis-en un autre. Rien n'a été créé."
    }
    if ($Name.EndsWith('.') -or $Name.EndsWith(' ')) {
        return "Un nom ne peut pas finir par un point ou un espace : rien n'a été créé."
    }
    return $null
}
