# Starting, listing and ending processes. Every program, address, URI and the
# launcher itself starts through Start-PlatformProcess.

# With no argument text the target goes to the shell like a double click (a web
# address opens the default browser, a URI its handler); with one, it goes on the
# program's command line exactly as given. No wait.
function Start-PlatformProcess {
    param([string]$FilePath, [string]$Arguments)
    if ([string]::IsNullOrEmpty($Arguments)) {
        Start-Process -FilePath $FilePath -ErrorAction Stop | Out-Null
    } else {
        Start-Process -FilePath $FilePath -ArgumentList $Arguments -ErrorAction Stop | Out-Null
    }
}

# Every running process; the caller picks by exact name (no wildcards reach Windows).
function Get-PlatformProcess {
    @(Get-Process -ErrorAction SilentlyContinue)
}

function Stop-PlatformProcess {
    param($Process)
    Stop-Process -InputObject $Process -Force -ErrorAction Stop
}
