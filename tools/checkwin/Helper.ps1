# The .NET helper (build/checkwin): one process per run, started before the
# scripts are parsed so that it reads the reference assemblies meanwhile; it
# gets every question in one JSON document on standard input at the end.

function Start-Helper([string]$Tool, [string]$RefDir, [string[]]$Libraries = @()) {
    $p = [Diagnostics.Process]::new()
    $p.StartInfo.FileName = 'dotnet'
    foreach ($a in @($Tool, $RefDir) + $Libraries) { $p.StartInfo.ArgumentList.Add($a) }
    $p.StartInfo.RedirectStandardInput = $true
    $p.StartInfo.RedirectStandardOutput = $true
    $p.StartInfo.UseShellExecute = $false
    $p.StartInfo.StandardInputEncoding = [Text.UTF8Encoding]::new($false)
    $p.StartInfo.StandardOutputEncoding = [Text.UTF8Encoding]::new($false)
    [void]$p.Start()
    return $p
}

function Invoke-Helper($Helper, $Request) {
    $text = $Request | ConvertTo-Json -Depth 12 -Compress
    if ($env:CHECKWIN_DEBUG) { $text | Set-Content -Path (Join-Path $root "build/checkwin-request.json") }
    $reading = $Helper.StandardOutput.ReadToEndAsync()
    $Helper.StandardInput.Write($text)
    $Helper.StandardInput.Close()
    $answerText = $reading.GetAwaiter().GetResult()
    $Helper.WaitForExit()
    if ($Helper.ExitCode -ne 0) { throw "check-windows: the .NET helper failed (exit $($Helper.ExitCode))" }
    return $answerText | ConvertFrom-Json -AsHashtable
}
