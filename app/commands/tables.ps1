# The tables of file categories, sites and programs.

# Category (also the subfolder name) -> extensions, lower case with the leading point.
$Categories = [ordered]@{
    'Images'     = @('.jpg', '.jpeg', '.png', '.gif', '.webp', '.bmp', '.svg', '.ico')
    'Vidéos'     = @('.mp4', '.mkv', '.avi', '.mov', '.webm', '.wmv')
    'Musique'    = @('.mp3', '.wav', '.flac', '.ogg', '.m4a')
    'Documents'  = @('.pdf', '.doc', '.docx', '.txt', '.odt', '.xls', '.xlsx', '.ppt', '.pptx', '.csv', '.md')
    'Archives'   = @('.zip', '.rar', '.7z', '.tar', '.gz')
    'Programmes' = @('.exe', '.msi', '.bat', '.ps1', '.apk')
}

# Sites opened in the default browser; the keys are what the user types.
$Sites = [ordered]@{
    'youtube'  = 'https://www.youtube.com/'
    'google'   = 'https://www.google.com/'
    'gmail'    = 'https://mail.google.com/'
    'twitch'   = 'https://www.twitch.tv/'
    'discord'  = 'https://discord.com/app'
    'spotify'  = 'https://open.spotify.com/'
    'netflix'  = 'https://www.netflix.com/'
    'amazon'   = 'https://www.amazon.fr/'
    'vinted'   = 'https://www.vinted.fr/'
    'fortnite' = 'https://www.fortnite.com/'
}

# Programs and URIs handed to the shell as they are.
$Apps = [ordered]@{
    'bloc-notes'                = 'notepad.exe'
    'calculatrice'              = 'calc.exe'
    'paint'                     = 'mspaint.exe'
    'explorateur'               = 'explorer.exe'
    'paramètres'                = 'ms-settings:'
    'parametres'                = 'ms-settings:'
    'gestionnaire des tâches'   = 'taskmgr.exe'
    'panneau de configuration'  = 'control.exe'
}
