# What Windows PowerShell 5.1 offers beyond its documented cmdlets: default
# aliases, built-in functions, common parameters and type accelerators.
# Written down from a stock 5.1 session; read by CheckWindows.ps1.

# Default aliases of a 5.1 session (alias -> command).
$Ps51Aliases = @{
    '%' = 'ForEach-Object'; '?' = 'Where-Object'; 'ac' = 'Add-Content'; 'asnp' = 'Add-PSSnapin'
    'cat' = 'Get-Content'; 'cd' = 'Set-Location'; 'CFS' = 'ConvertFrom-String'; 'chdir' = 'Set-Location'
    'clc' = 'Clear-Content'; 'clear' = 'Clear-Host'; 'clhy' = 'Clear-History'; 'cli' = 'Clear-Item'
    'clp' = 'Clear-ItemProperty'; 'cls' = 'Clear-Host'; 'clv' = 'Clear-Variable'; 'cnsn' = 'Connect-PSSession'
    'compare' = 'Compare-Object'; 'copy' = 'Copy-Item'; 'cp' = 'Copy-Item'; 'cpi' = 'Copy-Item'
    'cpp' = 'Copy-ItemProperty'; 'curl' = 'Invoke-WebRequest'; 'cvpa' = 'Convert-Path'; 'dbp' = 'Disable-PSBreakpoint'
    'del' = 'Remove-Item'; 'diff' = 'Compare-Object'; 'dir' = 'Get-ChildItem'; 'dnsn' = 'Disconnect-PSSession'
    'ebp' = 'Enable-PSBreakpoint'; 'echo' = 'Write-Output'; 'epal' = 'Export-Alias'; 'epcsv' = 'Export-Csv'
    'epsn' = 'Export-PSSession'; 'erase' = 'Remove-Item'; 'etsn' = 'Enter-PSSession'; 'exsn' = 'Exit-PSSession'
    'fc' = 'Format-Custom'; 'fhx' = 'Format-Hex'; 'fl' = 'Format-List'; 'foreach' = 'ForEach-Object'
    'ft' = 'Format-Table'; 'fw' = 'Format-Wide'; 'gal' = 'Get-Alias'; 'gbp' = 'Get-PSBreakpoint'
    'gc' = 'Get-Content'; 'gcb' = 'Get-Clipboard'; 'gci' = 'Get-ChildItem'; 'gcm' = 'Get-Command'
    'gcs' = 'Get-PSCallStack'; 'gdr' = 'Get-PSDrive'; 'ghy' = 'Get-History'; 'gi' = 'Get-Item'
    'gin' = 'Get-ComputerInfo'; 'gjb' = 'Get-Job'; 'gl' = 'Get-Location'; 'gm' = 'Get-Member'
    'gmo' = 'Get-Module'; 'gp' = 'Get-ItemProperty'; 'gps' = 'Get-Process'; 'gpv' = 'Get-ItemPropertyValue'
    'group' = 'Group-Object'; 'gsn' = 'Get-PSSession'; 'gsnp' = 'Get-PSSnapin'; 'gsv' = 'Get-Service'
    'gtz' = 'Get-TimeZone'; 'gu' = 'Get-Unique'; 'gv' = 'Get-Variable'; 'gwmi' = 'Get-WmiObject'
    'h' = 'Get-History'; 'history' = 'Get-History'; 'icm' = 'Invoke-Command'; 'iex' = 'Invoke-Expression'
    'ihy' = 'Invoke-History'; 'ii' = 'Invoke-Item'; 'ipal' = 'Import-Alias'; 'ipcsv' = 'Import-Csv'
    'ipmo' = 'Import-Module'; 'ipsn' = 'Import-PSSession'; 'irm' = 'Invoke-RestMethod'; 'iwmi' = 'Invoke-WmiMethod'
    'iwr' = 'Invoke-WebRequest'; 'kill' = 'Stop-Process'; 'lp' = 'Out-Printer'; 'ls' = 'Get-ChildItem'
    'man' = 'help'; 'md' = 'mkdir'; 'measure' = 'Measure-Object'; 'mi' = 'Move-Item'; 'mount' = 'New-PSDrive'
    'move' = 'Move-Item'; 'mp' = 'Move-ItemProperty'; 'mv' = 'Move-Item'; 'nal' = 'New-Alias'
    'ndr' = 'New-PSDrive'; 'ni' = 'New-Item'; 'nmo' = 'New-Module'; 'npssc' = 'New-PSSessionConfigurationFile'
    'nsn' = 'New-PSSession'; 'nv' = 'New-Variable'; 'ogv' = 'Out-GridView'; 'oh' = 'Out-Host'
    'popd' = 'Pop-Location'; 'ps' = 'Get-Process'; 'pushd' = 'Push-Location'; 'pwd' = 'Get-Location'
    'r' = 'Invoke-History'; 'rbp' = 'Remove-PSBreakpoint'; 'rcjb' = 'Receive-Job'; 'rcsn' = 'Receive-PSSession'
    'rd' = 'Remove-Item'; 'rdr' = 'Remove-PSDrive'; 'ren' = 'Rename-Item'; 'ri' = 'Remove-Item'
    'rjb' = 'Remove-Job'; 'rm' = 'Remove-Item'; 'rmdir' = 'Remove-Item'; 'rmo' = 'Remove-Module'
    'rni' = 'Rename-Item'; 'rnp' = 'Rename-ItemProperty'; 'rp' = 'Remove-ItemProperty'; 'rsn' = 'Remove-PSSession'
    'rsnp' = 'Remove-PSSnapin'; 'rujb' = 'Resume-Job'; 'rv' = 'Remove-Variable'; 'rvpa' = 'Resolve-Path'
    'rwmi' = 'Remove-WmiObject'; 'sajb' = 'Start-Job'; 'sal' = 'Set-Alias'; 'saps' = 'Start-Process'
    'sasv' = 'Start-Service'; 'sbp' = 'Set-PSBreakpoint'; 'sc' = 'Set-Content'; 'scb' = 'Set-Clipboard'
    'select' = 'Select-Object'; 'set' = 'Set-Variable'; 'shcm' = 'Show-Command'; 'si' = 'Set-Item'
    'sl' = 'Set-Location'; 'sleep' = 'Start-Sleep'; 'sls' = 'Select-String'; 'sort' = 'Sort-Object'
    'sp' = 'Set-ItemProperty'; 'spjb' = 'Stop-Job'; 'spps' = 'Stop-Process'; 'spsv' = 'Stop-Service'
    'start' = 'Start-Process'; 'stz' = 'Set-TimeZone'; 'sujb' = 'Suspend-Job'; 'sv' = 'Set-Variable'
    'swmi' = 'Set-WmiInstance'; 'tee' = 'Tee-Object'; 'trcm' = 'Trace-Command'; 'type' = 'Get-Content'
    'wget' = 'Invoke-WebRequest'; 'where' = 'Where-Object'; 'wjb' = 'Wait-Job'; 'write' = 'Write-Output'
}

# Functions every 5.1 session defines (not cmdlets; their parameters are not checked).
$Ps51Functions = @('mkdir', 'help', 'more', 'oss', 'Pause', 'prompt', 'TabExpansion2', 'Clear-Host',
    'Get-Verb', 'ImportSystemModules', 'cd..', 'cd\')

# Common parameters of every cmdlet in 5.1 (ProgressAction came with 7.4).
$ActionValues = @('SilentlyContinue', 'Stop', 'Continue', 'Inquire', 'Ignore', 'Suspend')
$Ps51Common = [ordered]@{
    'Verbose' = @{ aliases = @('vb'); switch = $true }
    'Debug' = @{ aliases = @('db'); switch = $true }
    'ErrorAction' = @{ aliases = @('ea'); accepted = $ActionValues }
    'WarningAction' = @{ aliases = @('wa'); accepted = $ActionValues }
    'InformationAction' = @{ aliases = @('infa'); accepted = $ActionValues }
    'ErrorVariable' = @{ aliases = @('ev') }
    'WarningVariable' = @{ aliases = @('wv') }
    'InformationVariable' = @{ aliases = @('iv') }
    'OutVariable' = @{ aliases = @('ov') }
    'OutBuffer' = @{ aliases = @('ob') }
    'PipelineVariable' = @{ aliases = @('pv') }
}

# Cmdlets whose last positional parameter takes all remaining arguments.
$Ps51RemainingArgs = @('Write-Host', 'Write-Output', 'ForEach-Object', 'Get-Command')

# Type accelerators of 5.1. '*' marks PowerShell's own types (present, members unchecked).
$Ps51Accelerators = @{
    'Alias' = '*'; 'AllowEmptyCollection' = '*'; 'AllowEmptyString' = '*'; 'AllowNull' = '*'
    'ArgumentCompleter' = '*'; 'array' = 'System.Array'; 'bool' = 'System.Boolean'; 'byte' = 'System.Byte'
    'char' = 'System.Char'; 'CmdletBinding' = '*'; 'datetime' = 'System.DateTime'; 'decimal' = 'System.Decimal'
    'double' = 'System.Double'; 'DscResource' = '*'; 'float' = 'System.Single'; 'single' = 'System.Single'
    'guid' = 'System.Guid'; 'hashtable' = 'System.Collections.Hashtable'; 'int' = 'System.Int32'
    'int32' = 'System.Int32'; 'int16' = 'System.Int16'; 'long' = 'System.Int64'; 'int64' = 'System.Int64'
    'ciminstance' = '*'; 'cimclass' = '*'; 'cimtype' = '*'; 'cimconverter' = '*'
    'IPEndpoint' = 'System.Net.IPEndPoint'; 'NullString' = '*'; 'OutputType' = '*'
    'ObjectSecurity' = 'System.Security.AccessControl.ObjectSecurity'; 'Parameter' = '*'
    'PhysicalAddress' = 'System.Net.NetworkInformation.PhysicalAddress'; 'pscredential' = '*'
    'PSDefaultValue' = '*'; 'pslistmodifier' = '*'; 'psobject' = '*'; 'pscustomobject' = '*'
    'psprimitivedictionary' = '*'; 'ref' = '*'; 'PSTypeNameAttribute' = '*'; 'regex' = 'System.Text.RegularExpressions.Regex'
    'DscProperty' = '*'; 'sbyte' = 'System.SByte'; 'string' = 'System.String'; 'SupportsWildcards' = '*'
    'switch' = '*'; 'cultureinfo' = 'System.Globalization.CultureInfo'; 'bigint' = 'System.Numerics.BigInteger'
    'securestring' = 'System.Security.SecureString'; 'timespan' = 'System.TimeSpan'; 'uint16' = 'System.UInt16'
    'uint32' = 'System.UInt32'; 'uint64' = 'System.UInt64'; 'uri' = 'System.Uri'; 'ValidateCount' = '*'
    'ValidateDrive' = '*'; 'ValidateLength' = '*'; 'ValidateNotNull' = '*'; 'ValidateNotNullOrEmpty' = '*'
    'ValidatePattern' = '*'; 'ValidateRange' = '*'; 'ValidateScript' = '*'; 'ValidateSet' = '*'
    'ValidateTrustedData' = '*'; 'ValidateUserDrive' = '*'; 'version' = 'System.Version'; 'void' = 'System.Void'
    'ipaddress' = 'System.Net.IPAddress'; 'DscLocalConfigurationManager' = '*'; 'WildcardPattern' = '*'
    'X509Certificate' = 'System.Security.Cryptography.X509Certificates.X509Certificate'
    'X500DistinguishedName' = 'System.Security.Cryptography.X509Certificates.X500DistinguishedName'
    'xml' = 'System.Xml.XmlDocument'; 'CimSession' = '*'; 'adsi' = 'System.DirectoryServices.DirectoryEntry'
    'adsisearcher' = 'System.DirectoryServices.DirectorySearcher'; 'wmiclass' = 'System.Management.ManagementClass'
    'wmi' = 'System.Management.ManagementObject'; 'wmisearcher' = 'System.Management.ManagementObjectSearcher'
    'mailaddress' = 'System.Net.Mail.MailAddress'; 'scriptblock' = '*'; 'psvariable' = '*'; 'type' = 'System.Type'
    'psmoduleinfo' = '*'; 'powershell' = '*'; 'runspacefactory' = '*'; 'runspace' = '*'; 'initialsessionstate' = '*'
    'psscriptmethod' = '*'; 'psscriptproperty' = '*'; 'psnoteproperty' = '*'; 'psaliasproperty' = '*'
    'psvariableproperty' = '*'; 'ordered' = '*'
}

# PowerShell types that only PowerShell 6+ has (pwsh knows them, 5.1 does not).
$Ps7OnlyTypes = @('System.Management.Automation.SemanticVersion', 'System.Management.Automation.PSStyle',
    'System.Management.Automation.ValidateNotNullOrWhiteSpaceAttribute', 'System.Management.Automation.ExperimentalAttribute',
    'System.Management.Automation.ExperimentalFeature', 'System.Management.Automation.PSNativeCommandArgumentPassing')

# Automatic variables that only PowerShell 6+ defines.
$Ps7OnlyVariables = @('IsWindows', 'IsLinux', 'IsMacOS', 'IsCoreCLR', 'PSStyle', 'EnabledExperimentalFeatures')

# Assemblies a 5.1 session does not load until told to (Add-Type -AssemblyName).
# Loading the first of a group makes the others reachable too.
$NotLoadedByDefault = @{
    'PresentationFramework' = @('PresentationFramework')
    'PresentationCore' = @('PresentationFramework', 'PresentationCore')
    'WindowsBase' = @('PresentationFramework', 'PresentationCore', 'WindowsBase')
    'System.Xaml' = @('PresentationFramework', 'System.Xaml')
    'System.Windows.Forms' = @('System.Windows.Forms')
    'System.Drawing' = @('System.Windows.Forms', 'System.Drawing')
    'System.Speech' = @('System.Speech')
    'System.Net.Http' = @('System.Net.Http')
    'System.Web' = @('System.Web')
    'System.Security' = @('System.Security')
    'System.IO.Compression' = @('System.IO.Compression', 'System.IO.Compression.FileSystem')
    'System.IO.Compression.FileSystem' = @('System.IO.Compression.FileSystem')
    'System.Web.Extensions' = @('System.Web.Extensions')
    'Microsoft.VisualBasic' = @('Microsoft.VisualBasic')
}
