# The folders the app works in, from the environment: set as the script loads
# (frame/state.ps1) and again at start-up.

function Set-NorvaneFolders {
    $profileDir = Get-EnvFolder 'USERPROFILE' 'UserProfile'
    $appData = Get-EnvFolder 'APPDATA' 'ApplicationData'
    $script:Downloads = [IO.Path]::Combine($profileDir, 'Downloads')
    $script:Desktop = [Environment]::GetFolderPath('Desktop')
    if (-not $script:Desktop) { $script:Desktop = [IO.Path]::Combine($profileDir, 'Desktop') }
    $script:Pictures = [Environment]::GetFolderPath('MyPictures')
    if (-not $script:Pictures) { $script:Pictures = [IO.Path]::Combine($profileDir, 'Pictures') }
    $script:DataFolder = [IO.Path]::Combine($appData, 'Ostrelle')
    $script:Journal = [IO.Path]::Combine($script:DataFolder, 'journal.json')
}
