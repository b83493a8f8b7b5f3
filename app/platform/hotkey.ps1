# The global shortcut: a hot key of Windows (RegisterHotKey) on a message-only window
# of the interface thread.

# Modifier names of a shortcut's text, French and English, and their RegisterHotKey bits.
function Get-HotKeyModifierBits {
    @{ 'ctrl' = 2; 'ctl' = 2; 'control' = 2; 'alt' = 1; 'maj' = 4; 'shift' = 4; 'win' = 8 }
}

# A shortcut's text ("Ctrl+Alt+N") as its modifier bits, virtual key and tidy text, or
# nothing when it is not one: at least Ctrl, Alt or Win, and one letter, digit or F1-F24.
function ConvertFrom-ShortcutText {
    param([string]$Text)
    $parts = @(([string]$Text).Split('+') | ForEach-Object { $_.Trim() })
    if ($parts.Count -lt 2 -or ($parts | Where-Object { -not $_ })) { return $null }
    $bits = Get-HotKeyModifierBits
    $mods = 0
    foreach ($name in $parts[0..($parts.Count - 2)]) {
        $bit = $bits[$name.ToLowerInvariant()]
        if ($null -eq $bit -or ($mods -band $bit)) { return $null }
        $mods = $mods -bor $bit
    }
    # Shift alone would take a capital letter from whoever types it.
    if (-not ($mods -band 11)) { return $null }
    $key = $parts[-1].ToUpperInvariant()
    $vk = $null
    if ($key -match '^[A-Z0-9]$') { $vk = [int][char]$key }
    elseif ($key -match '^F([1-9]|1[0-9]|2[0-4])$') { $vk = 0x6F + [int]$Matches[1] }
    if ($null -eq $vk) { return $null }
    $names = @()
    foreach ($pair in @(@(2, 'Ctrl'), @(1, 'Alt'), @(4, 'Maj'), @(8, 'Win'))) { if ($mods -band $pair[0]) { $names += $pair[1] } }
    [pscustomobject]@{ Modifiers = $mods; Key = $vk; Text = (($names + $key) -join '+') }
}

function Get-HotKeyNative {
    if ($null -eq $script:HotKeyNative) {
        $script:HotKeyNative = @{
            Register   = New-PInvokeType 'user32.dll' 'RegisterHotKey' ([bool]) @([IntPtr], [int], [uint32], [uint32]) ([Runtime.InteropServices.CharSet]::Auto)
            Unregister = New-PInvokeType 'user32.dll' 'UnregisterHotKey' ([bool]) @([IntPtr], [int]) ([Runtime.InteropServices.CharSet]::Auto)
        }
    }
    return $script:HotKeyNative
}

# Registers the shortcut; OnPress names the function its key press calls. False when
# Windows refuses it (another app holds it). A shortcut already held is freed first.
function Register-PlatformHotKey {
    param([int]$Modifiers, [int]$Key, [string]$OnPress)
    Unregister-PlatformHotKey
    $native = Get-HotKeyNative
    if ($null -eq $script:HotKeySource) {
        $parameters = New-Object System.Windows.Interop.HwndSourceParameters('Norvane raccourci')
        # HWND_MESSAGE: a window that only gets messages, never shown.
        $parameters.ParentWindow = [IntPtr](-3)
        $parameters.WindowStyle = 0
        $source = New-Object System.Windows.Interop.HwndSource($parameters)
        $source.AddHook([System.Windows.Interop.HwndSourceHook] {
                param($hwnd, $msg, $wParam, $lParam, $handled)
                if ($msg -eq $script:WmHotKey -and [int]$wParam -eq $script:HotKeyId -and $script:HotKeyAction) {
                    Invoke-BestEffort 'raccourci global' { & $script:HotKeyAction }
                }
                return [IntPtr]::Zero
            })
        $script:HotKeySource = $source
    }
    # No repeats while the keys are held down.
    $register = $native.Register
    $ok = $register::RegisterHotKey($script:HotKeySource.Handle, $script:HotKeyId, [uint32]($Modifiers -bor 0x4000), [uint32]$Key)
    if ($ok) { $script:HotKeyAction = $OnPress }
    return [bool]$ok
}

function Unregister-PlatformHotKey {
    if ($null -eq $script:HotKeySource -or -not $script:HotKeyAction) { return }
    $unregister = (Get-HotKeyNative).Unregister
    [void]$unregister::UnregisterHotKey($script:HotKeySource.Handle, $script:HotKeyId)
    $script:HotKeyAction = $null
}
