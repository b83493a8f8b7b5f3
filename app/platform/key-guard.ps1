# Keys held back from a box the app opens by itself: for its first moment every key of
# the interface thread is dropped, so that a word being typed cannot answer it.

# The hook procedure's delegate type (int code, wParam, lParam -> result), emitted in
# memory like the native calls, since no framework type fits a native callback.
function New-HookProcType {
    $name = New-Object Reflection.AssemblyName 'Norvane.Native.HookProc'
    $assembly = [Reflection.Emit.AssemblyBuilder]::DefineDynamicAssembly($name, [Reflection.Emit.AssemblyBuilderAccess]::Run)
    $module = $assembly.DefineDynamicModule($name.Name)
    $type = $module.DefineType('HookProc', [Reflection.TypeAttributes]'Public, Sealed, Class, AutoClass', [MulticastDelegate])
    $ctor = $type.DefineConstructor([Reflection.MethodAttributes]'RTSpecialName, HideBySig, Public',
        [Reflection.CallingConventions]::Standard, [Type[]]@([object], [IntPtr]))
    $ctor.SetImplementationFlags([Reflection.MethodImplAttributes]'Runtime, Managed')
    $invoke = $type.DefineMethod('Invoke', [Reflection.MethodAttributes]'Public, HideBySig, NewSlot, Virtual',
        [IntPtr], [Type[]]@([int], [IntPtr], [IntPtr]))
    $invoke.SetImplementationFlags([Reflection.MethodImplAttributes]'Runtime, Managed')
    return $type.CreateType()
}

function Get-KeyGuardNative {
    if ($null -eq $script:KeyGuardNative) {
        $proc = New-HookProcType
        $unicode = [Runtime.InteropServices.CharSet]::Unicode
        $script:KeyGuardNative = @{
            Proc     = $proc
            Set      = New-PInvokeType 'user32.dll' 'SetWindowsHookEx' ([IntPtr]) @([int], $proc, [IntPtr], [uint32]) $unicode
            Next     = New-PInvokeType 'user32.dll' 'CallNextHookEx' ([IntPtr]) @([IntPtr], [int], [IntPtr], [IntPtr]) $unicode
            Unhook   = New-PInvokeType 'user32.dll' 'UnhookWindowsHookEx' ([bool]) @([IntPtr]) $unicode
            ThreadId = New-PInvokeType 'kernel32.dll' 'GetCurrentThreadId' ([uint32]) @() $unicode
        }
    }
    return $script:KeyGuardNative
}

# Drops every key of this thread for the next Milliseconds; called just before the box opens.
function Start-PlatformKeyGuard {
    param([int]$Milliseconds)
    Stop-PlatformKeyGuard
    $native = Get-KeyGuardNative
    $script:KeyGuardUntil = [Environment]::TickCount + $Milliseconds
    # Kept in state: the native side holds no reference, and a collected delegate would crash.
    $script:KeyGuardProc = [System.Management.Automation.LanguagePrimitives]::ConvertTo(([scriptblock] {
                param($code, $wParam, $lParam)
                if ($code -ge 0 -and [Environment]::TickCount - $script:KeyGuardUntil -lt 0) { return [IntPtr]1 }
                $next = (Get-KeyGuardNative).Next
                return $next::CallNextHookEx([IntPtr]::Zero, $code, $wParam, $lParam)
            }), $native.Proc)
    $set = $native.Set
    $thread = $native.ThreadId
    # WH_KEYBOARD on this thread only: other apps' keys are never seen.
    $script:KeyGuardHook = $set::SetWindowsHookEx(2, $script:KeyGuardProc, [IntPtr]::Zero, $thread::GetCurrentThreadId())
    $script:KeyGuardTimer = New-UiTimer $Milliseconds $null { param($sender, $e) $sender.Stop(); Stop-PlatformKeyGuard }
    $script:KeyGuardTimer.Start()
}

function Stop-PlatformKeyGuard {
    if ($null -ne $script:KeyGuardTimer) { Invoke-Cosmetic { $script:KeyGuardTimer.Stop() } }
    $script:KeyGuardTimer = $null
    if ($script:KeyGuardHook -ne [IntPtr]::Zero) {
        $unhook = (Get-KeyGuardNative).Unhook
        [void]$unhook::UnhookWindowsHookEx($script:KeyGuardHook)
    }
    $script:KeyGuardHook = [IntPtr]::Zero
    $script:KeyGuardProc = $null
}
