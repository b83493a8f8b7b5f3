# Huge and endless AI replies from a loopback peer: each is read only up to its
# bounds, and the peak memory of a fresh app process stays bounded (a 30 MB reply
# once took the process to 1.4 GB and went into every later request).
BeforeAll {
    . "$PSScriptRoot/../app/peers/ai-peer.ps1"
    $script:Peer = Start-AIPeer
    $script:Child = Join-Path $PSScriptRoot 'ai-replies-child.ps1'
    $script:Work = Join-Path ([IO.Path]::GetTempPath()) ('norvane-replies-' + [guid]::NewGuid().ToString('N'))
    [void][IO.Directory]::CreateDirectory($script:Work)
    # This very PowerShell: under Wine no "pwsh" is on the path.
    $script:Shell = 'pwsh'
    foreach ($name in 'pwsh.exe', 'powershell.exe', 'pwsh') {
        $candidate = Join-Path $PSHOME $name
        if ([IO.File]::Exists($candidate)) { $script:Shell = $candidate; break }
    }
    function Invoke-ReplyChild([string]$Kind) {
        $out = Join-Path $script:Work ([guid]::NewGuid().ToString('N') + '.json')
        & $script:Shell -NoProfile -NonInteractive -File $script:Child -BaseUrl $script:Peer.BaseUrl -Kind $Kind -Out $out | Out-Null
        $LASTEXITCODE | Should -Be 0
        return (Get-Content -LiteralPath $out -Raw | ConvertFrom-Json)
    }
}

AfterAll {
    Stop-AIPeer $script:Peer
    Remove-Item -LiteralPath $script:Work -Recurse -Force -ErrorAction SilentlyContinue
}

Describe 'Bounded AI replies in a fresh process' {
    It '<Name>' -ForEach @(
        @{ Name = 'a 30 MB streamed reply is cut to one bubble'; State = @{ huge = 30000000 }; Kind = 'api'; Cut = $true }
        @{ Name = 'an endless stream is cut to one bubble'; State = @{ endless = $true }; Kind = 'ollama'; Cut = $true }
        @{ Name = 'a 30 MB reply in one block is refused'; State = @{ huge = 30000000; stream = $false }; Kind = 'ollama'; Cut = $false }
    ) {
        # The child's small first exchange gets the usual reply.
        Reset-AIPeer $script:Peer ($State + @{ when = 'Vas-y' })
        $record = Invoke-ReplyChild $Kind
        Write-Host ("    peak memory grew by " + $record.grownMB + " MB")
        $record.grownMB | Should -BeLessThan 120
        if ($Cut) {
            $record.shown | Should -BeLessOrEqual 20100
            $record.shown | Should -BeGreaterThan 19000
            @($record.history)[-1] | Should -Be 4001
            @($record.said).Count | Should -Be 0
        } else {
            @($record.said) | Should -Be @("IA connectée injoignable : La réponse de l'IA est trop longue : plus de 4000000 caractères lus sans texte utilisable.")
            @($record.history).Count | Should -Be 2 -Because "only the first, small exchange is recorded"
        }
    }
}
