# Terminal host of the assistant: loads the app's own sources and holds the
# conversation on standard input and output instead of in the main window.
# One request per line; the answers to questions come from the next line.
# Programs, addresses and power commands are printed, not done; the screen, the
# running programs and the PC summary are those of a simulated PC; file operations
# are real, in the folders the environment names.

$ErrorActionPreference = 'Continue'
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding($false)
$root = Split-Path -Parent $PSScriptRoot

# Windows folders, from the environment or laid out under the home folder.
$homeDir = [Environment]::GetFolderPath('UserProfile')
if (-not $homeDir) { $homeDir = $HOME }
$defaults = [ordered]@{
    USERPROFILE  = $homeDir
    APPDATA      = [IO.Path]::Combine($homeDir, 'AppData', 'Roaming')
    LOCALAPPDATA = [IO.Path]::Combine($homeDir, 'AppData', 'Local')
    TEMP         = [IO.Path]::Combine($homeDir, 'AppData', 'Local', 'Temp')
}
foreach ($name in $defaults.Keys) {
    if (-not [Environment]::GetEnvironmentVariable($name)) { [Environment]::SetEnvironmentVariable($name, $defaults[$name]) }
    [void][IO.Directory]::CreateDirectory([Environment]::GetEnvironmentVariable($name))
}

# The same sources as the app script, in the same order; the start-up
# sequence is left out because it opens windows.
foreach ($name in Get-Content -LiteralPath (Join-Path $root 'app/order.txt')) {
    if ($name -like '*.ps1' -and $name -ne 'startup.ps1') { . (Join-Path (Join-Path $root 'app') $name) }
}

# The shell folders follow the profile here, so a sandbox profile holds them all.
$script:Desktop = [IO.Path]::Combine($env:USERPROFILE, 'Desktop')
$script:Pictures = [IO.Path]::Combine($env:USERPROFILE, 'Pictures')
foreach ($dir in @($script:DataFolder, $script:Downloads, $script:Desktop, $script:Pictures)) {
    [void][IO.Directory]::CreateDirectory($dir)
}

# Extra definitions for tests (for example a stand-in command handler).
if ($env:NORVANE_CHAT_EXTRA) { . $env:NORVANE_CHAT_EXTRA }

$script:InputRedirected = [Console]::IsInputRedirected

function Write-ChatLine {
    param([string]$Text)
    [Console]::Out.WriteLine($Text)
    [Console]::Out.Flush()
}

# Next line of input, or nothing at the end of input.
function Read-ChatLine {
    param([string]$Prompt = '> ')
    if (-not $script:InputRedirected) { [Console]::Out.Write($Prompt) }
    return [Console]::In.ReadLine()
}

# An answer read from a pipe is echoed, so the transcript shows the exchange.
function Write-ChatAnswer {
    param($Line)
    if ($script:InputRedirected -and $null -ne $Line) { Write-ChatLine ('Toi: ' + $Line) }
}

function Test-ChatYes {
    param($Line)
    if ($null -eq $Line) { return $false }
    return (@('o', 'oui', 'y', 'yes') -contains $Line.Trim().ToLowerInvariant())
}

function Format-ChatValue {
    param($Value)
    if ($null -eq $Value) { return '$null' }
    if ($Value -is [string]) { return "'" + $Value + "'" }
    if ($Value -is [System.Collections.IEnumerable] -and -not ($Value -is [System.Collections.IDictionary])) {
        return ((@($Value) | ForEach-Object { Format-ChatValue $_ }) -join ', ')
    }
    return [string]$Value
}

function Write-SimulatedCall {
    param([string]$Name, $Bound, $Rest)
    $parts = @($Name)
    foreach ($key in @($Bound.Keys)) {
        $value = $Bound[$key]
        if ($value -is [System.Management.Automation.SwitchParameter]) {
            if ($value.IsPresent) { $parts += ('-' + $key) } else { $parts += ('-' + $key + ':$false') }
        } else {
            $parts += ('-' + $key + ' ' + (Format-ChatValue $value))
        }
    }
    foreach ($value in @($Rest)) { $parts += (Format-ChatValue $value) }
    Write-ChatLine ('[simulé] ' + ($parts -join ' '))
}

# Every call that reaches Windows or the outside is printed instead, with the
# parameters the app passed.
foreach ($command in @(Get-Command -Noun 'Platform*' | Where-Object { $_.CommandType -eq 'Function' })) {
    $ast = $command.ScriptBlock.Ast
    $params = ''
    if ($ast.Body.ParamBlock) {
        $params = ((@($ast.Body.ParamBlock.Attributes | ForEach-Object { $_.Extent.Text }) + $ast.Body.ParamBlock.Extent.Text) -join "`n")
    } elseif ($ast.Parameters) {
        $params = 'param(' + ((@($ast.Parameters) | ForEach-Object { $_.Extent.Text }) -join ', ') + ')'
    }
    $body = $params + "`nWrite-SimulatedCall '" + $command.Name + "' `$PSBoundParameters `$args"
    Set-Item -LiteralPath ('function:script:' + $command.Name) -Value ([scriptblock]::Create($body))
}

# A simulated PC, so that each request shows what it really does: a screen at 50 %
# whose brightness changes, a few running programs that can be closed, the values of a
# PC summary and a drive C:, and French dates.
$frFR = [Globalization.CultureInfo]::GetCultureInfo('fr-FR')
[Threading.Thread]::CurrentThread.CurrentCulture = $frFR
[Threading.Thread]::CurrentThread.CurrentUICulture = $frFR
$script:SimBrightness = 50
$script:SimProcesses = New-Object System.Collections.ArrayList
$simId = 4100
foreach ($name in 'chrome', 'chrome', 'chrome', 'notepad', 'explorer', 'discord', 'spotify') {
    [void]$script:SimProcesses.Add([pscustomobject]@{ ProcessName = $name; Id = $simId })
    $simId += 12
}
$script:SimGiB = [decimal]1073741824
# The simulated PC lives in this session: its queries run here.
Use-SystemQueryInSession

function Get-PlatformCim {
    param([string]$Namespace, [string]$ClassName)
    switch ($ClassName) {
        'WmiMonitorBrightness' { return @([pscustomobject]@{ CurrentBrightness = $script:SimBrightness }) }
        'Win32_ComputerSystem' { return @([pscustomobject]@{ Name = 'PC-SALON'; TotalPhysicalMemory = 16 * $script:SimGiB }) }
        'Win32_OperatingSystem' { return @([pscustomobject]@{ Caption = 'Microsoft Windows 11 Famille' }) }
        'Win32_Processor' { return @([pscustomobject]@{ Name = 'Intel(R) Core(TM) i5-1235U' }) }
    }
    throw "classe $ClassName absente"
}
function Set-PlatformBrightness {
    param([int]$Value)
    Write-ChatLine ('[simulé] luminosité de l''écran : ' + $script:SimBrightness + ' % -> ' + $Value + ' %')
    $script:SimBrightness = $Value
}
function Get-PlatformDriveSpace {
    param([string]$Letter)
    return [pscustomobject]@{ Free = 120.4 * $script:SimGiB; Used = 355.6 * $script:SimGiB }
}
function Get-PlatformProcess { return @($script:SimProcesses) }
function Stop-PlatformProcess {
    param($Process)
    Write-ChatLine ('[simulé] arrêt de ' + $Process.ProcessName + ' (processus ' + $Process.Id + ')')
    $script:SimProcesses.Remove($Process)
}

# The media keys a volume request sends, named as a user knows them.
$script:SimVolume = 40
function Send-PlatformKeys {
    param([string]$Keys)
    $steps = @{ 0xAF = 2; 0xAE = -2; 0xAD = 0 }
    foreach ($key in $Keys.ToCharArray()) {
        $code = [int]$key
        if (-not $steps.ContainsKey($code)) { Write-ChatLine ('[simulé] touche ' + $code); continue }
        if ($code -eq 0xAD) { Write-ChatLine '[simulé] son coupé ou rétabli'; continue }
        $script:SimVolume = [Math]::Max(0, [Math]::Min(100, $script:SimVolume + $steps[$code]))
    }
    if ($Keys.Trim([char]0xAD).Length -gt 0) { Write-ChatLine ('[simulé] volume : ' + $script:SimVolume + ' %') }
}

# The chat primitives, for a terminal.
$script:MainControls = @{ ChatPanel = [pscustomobject]@{ Children = New-Object System.Collections.ArrayList } }

function Add-Bubble {
    param($who, $msg, $isUser)
    $sender = [string]$who
    if ($isUser) { $sender = 'Toi' }
    $text = ConvertTo-BubbleText $msg
    Write-ChatLine ($sender + ': ' + $text)
    $bubble = [pscustomobject]@{ Who = $sender; Text = $text; IsUser = [bool]$isUser }
    [void]$script:MainControls.ChatPanel.Children.Add($bubble)
    return $bubble
}

function Hide-Welcome { }

function Say {
    param($msg)
    return (Add-Bubble 'Norvane' $msg $false)
}

function SayUser {
    param($msg)
    return (Add-Bubble '' $msg $true)
}

# An AI reply bubble: a line cannot grow here, so its waiting text is printed, then
# its final text once the reply has ended.
function New-ReplyBubble {
    param([string]$Text, $StopTag)
    $frame = Add-Bubble 'Norvane' $Text $false
    return [pscustomobject]@{ Frame = $frame; Text = $Text }
}
function Set-ReplyBubbleText { param($Bubble, [string]$Text) $Bubble.Text = $Text }
function Complete-ReplyBubble { param($Bubble) $null = Add-Bubble 'Norvane' $Bubble.Text $false }

function Confirm {
    param($msg)
    Write-ChatLine ('Norvane [oui/non]: ' + (ConvertTo-BubbleText $msg))
    $line = Read-ChatLine '[oui/non] > '
    Write-ChatAnswer $line
    return (Test-ChatYes $line)
}

# An empty line keeps the text the dialog starts with; the end of input is
# the dialog closed without an answer.
function Ask {
    param($msg, $defaut)
    $start = ConvertTo-BubbleText $defaut
    $question = 'Norvane [question]: ' + (ConvertTo-BubbleText $msg)
    if ($start) { $question += ' [' + $start + ']' }
    Write-ChatLine $question
    $line = Read-ChatLine '? > '
    Write-ChatAnswer $line
    if ($null -eq $line) { return $null }
    if ($line -eq '') { return $start }
    return $line
}

function Show-ActionAnimation {
    param($kind, $title)
    Write-ChatLine ('[animation ' + [string]$kind + '] ' + [string]$title)
}

function Show-Settings { Write-ChatLine '[fenêtre] Paramètres' }
function Show-AISettings { Write-ChatLine '[fenêtre] Réglages IA' }

if (-not $script:InputRedirected) {
    Write-ChatLine 'Norvane dans le terminal : une demande par ligne, Ctrl+D pour quitter.'
}
$handler = Get-Command Run-Command -CommandType Function -ErrorAction SilentlyContinue
while ($null -ne ($line = Read-ChatLine)) {
    $request = Get-ComposerRequest $line
    if (-not $request) { continue }
    if (-not $handler) {
        Write-ChatLine ('[aucune commande] rien ne traite encore les demandes : ' + $request)
        continue
    }
    try {
        Run-Command $request | Out-Null
    } catch {
        [Console]::Error.WriteLine('[erreur] ' + $_.Exception.Message)
    }
}
exit 0
