using namespace System.Management.Automation.Language
# A sandbox holding the scanned scripts' function definitions, to build markup
# that code assembles at run time (the style set, generated windows). Nothing
# but definitions is run there, then only the markup-building calls.
$Sandbox = $null
function Get-Sandbox {
    if ($script:Sandbox) { return $script:Sandbox }
    $rs = [runspacefactory]::CreateRunspace()
    $rs.Open()
    $defs = @(foreach ($fn in $DefinedFunctions.Values) { if (-not (Get-EnclosingFunction $fn)) { $fn.Extent.Text } })
    $ps = [powershell]::Create(); $ps.Runspace = $rs
    try { [void]$ps.AddScript(($defs -join "`n"), $false).Invoke() }
    catch {
        # One definition that does not load must not hide the others.
        foreach ($d in $defs) {
            $one = [powershell]::Create(); $one.Runspace = $rs
            try { [void]$one.AddScript($d, $false).Invoke() } catch { }
            $one.Dispose()
        }
    }
    $ps.Dispose()
    $script:Sandbox = $rs
    return $rs
}

function Invoke-Sandbox([scriptblock]$build) {
    $ps = [powershell]::Create(); $ps.Runspace = (Get-Sandbox)
    & $build $ps
    $async = $ps.BeginInvoke()
    if (-not $async.AsyncWaitHandle.WaitOne(20000)) { $ps.Stop(); throw 'timed out' }
    $out = $ps.EndInvoke($async)
    $err = @($ps.Streams.Error)
    $ps.Dispose()
    if ($err.Count -gt 0) { throw $err[0] }
    return , @($out)
}
