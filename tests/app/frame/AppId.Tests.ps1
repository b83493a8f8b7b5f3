# The P/Invoke method emitted in memory for the AppUserModelID: it must call
# the native function for real, and need no compiler.

BeforeAll {
    . "$PSScriptRoot/../Load-App.ps1"
}

Describe 'New-PInvokeType' {
    It 'emits a method that calls the native function with its <CharSet> string' -ForEach @(
        @{ CharSet = 'Ansi'; Text = 'Norvane.App'; Length = 11 }
        # UTF-16: the byte after "N" is zero, so strlen stops there.
        @{ CharSet = 'Unicode'; Text = 'Norvane.App'; Length = 1 }
    ) {
        # The C library stands in for shell32 here: strlen takes a string and gives a number.
        $libc = if ($IsLinux) { 'libc.so.6' } elseif ($IsMacOS) { 'libc.dylib' } else { 'msvcrt.dll' }
        $type = New-PInvokeType $libc 'strlen' ([IntPtr]) @([string]) ([Runtime.InteropServices.CharSet]$CharSet)
        $type::strlen($Text).ToInt64() | Should -Be $Length
    }
}

Describe 'Get-AppIdType' {
    It 'declares shell32''s SetCurrentProcessExplicitAppUserModelID, Unicode string in, HRESULT out, with no compiler' {
        function Add-Type { throw 'compilateur appelé' }
        $method = (Get-AppIdType).GetMethod('SetCurrentProcessExplicitAppUserModelID')
        $method.IsStatic | Should -BeTrue
        $method.ReturnType | Should -Be ([int])
        @($method.GetParameters() | ForEach-Object ParameterType) | Should -Be @([string])
        $import = @($method.GetCustomAttributes([Runtime.InteropServices.DllImportAttribute], $false))[0]
        $import.Value | Should -Be 'shell32.dll'
        $import.EntryPoint | Should -Be 'SetCurrentProcessExplicitAppUserModelID'
        $import.CharSet | Should -Be ([Runtime.InteropServices.CharSet]::Unicode)
        $import.PreserveSig | Should -BeTrue
    }
}
