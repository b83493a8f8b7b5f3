# The least any undo written in PowerShell can do: one [IO.File]::Move per file,
# from each category folder of -Folder back into it, in a plain loop, with no
# journal to read. Timed inside pwsh like the app's phases; writes one JSON
# record to -Out.
param(
    [Parameter(Mandatory)][string]$Folder,
    [Parameter(Mandatory)][string]$Out
)
$ErrorActionPreference = 'Stop'
$watch = [Diagnostics.Stopwatch]::StartNew()
$moved = 0
foreach ($category in [IO.Directory]::GetDirectories($Folder)) {
    foreach ($path in [IO.Directory]::GetFiles($category)) {
        [IO.File]::Move($path, [IO.Path]::Combine($Folder, [IO.Path]::GetFileName($path)))
        $moved++
    }
}
$watch.Stop()
$record = [ordered]@{ phase = 'undo'; ms = $watch.Elapsed.TotalMilliseconds; moved = $moved }
[IO.File]::WriteAllText($Out, ($record | ConvertTo-Json), (New-Object System.Text.UTF8Encoding($false)))
