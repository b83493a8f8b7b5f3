# The process's AppUserModelID, set through shell32. The P/Invoke method is
# emitted in memory: Add-Type would compile C#, which on Windows PowerShell
# runs csc.exe at every start.

# A type emitted in memory whose one static method calls $Name in $Dll.
function New-PInvokeType {
    param([string]$Dll, [string]$Name, [Type]$ReturnType, [Type[]]$ParameterTypes, [Runtime.InteropServices.CharSet]$CharSet)
    $assemblyName = New-Object Reflection.AssemblyName ('Norvane.Native.' + $Name)
    $assembly = [Reflection.Emit.AssemblyBuilder]::DefineDynamicAssembly($assemblyName, [Reflection.Emit.AssemblyBuilderAccess]::Run)
    $module = $assembly.DefineDynamicModule($assemblyName.Name)
    $type = $module.DefineType('Native', [Reflection.TypeAttributes]'Public, Abstract, Sealed, Class')
    $method = $type.DefinePInvokeMethod($Name, $Dll, [Reflection.MethodAttributes]'Public, Static, PinvokeImpl',
        [Reflection.CallingConventions]::Standard, $ReturnType, $ParameterTypes,
        [Runtime.InteropServices.CallingConvention]::Winapi, $CharSet)
    # As DllImport does by default: the native result comes back as it is.
    $method.SetImplementationFlags($method.GetMethodImplementationFlags() -bor [Reflection.MethodImplAttributes]::PreserveSig)
    return $type.CreateType()
}

# shell32's SetCurrentProcessExplicitAppUserModelID (Unicode string in, HRESULT out).
function Get-AppIdType {
    return New-PInvokeType 'shell32.dll' 'SetCurrentProcessExplicitAppUserModelID' ([int]) @([string]) ([Runtime.InteropServices.CharSet]::Unicode)
}
