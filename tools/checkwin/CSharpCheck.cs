// Compiles inline C# the way Windows PowerShell 5.1's Add-Type does: the
// .NET Framework's own compiler (C# 5), mscorlib and System.dll referenced
// unless more are named, no unsafe code, and warnings failing the call unless
// -IgnoreWarnings is given.
using System.Text.Json.Nodes;
using Microsoft.CodeAnalysis;
using Microsoft.CodeAnalysis.CSharp;
using Microsoft.CodeAnalysis.CSharp.Syntax;

namespace CheckWin;

public static class CSharpCheck
{
    static readonly string[] DefaultRefs = { "mscorlib", "System" };

    public static void Warm(Surface surface)
    {
        var tree = CSharpSyntaxTree.ParseText("class W { }", new CSharpParseOptions(LanguageVersion.CSharp5));
        var refs = surface.ReferencePaths(DefaultRefs).Select(p => (MetadataReference)MetadataReference.CreateFromFile(p));
        using var image = new MemoryStream();
        CSharpCompilation.Create("Warm", new[] { tree }, refs, new CSharpCompilationOptions(OutputKind.DynamicallyLinkedLibrary)).Emit(image);
    }

    public static JsonObject Run(Surface surface, JsonObject q)
    {
        var source = (string)q["source"];
        var offset = (int?)q["lineOffset"] ?? 0;
        var ignoreWarnings = (bool?)q["ignoreWarnings"] ?? false;
        var named = q["refs"] is JsonArray ra ? ra.Select(n => (string)n).ToList() : new List<string>();
        var errors = new JsonArray();

        var missing = named.Where(n => !surface.ReferencePaths(new[] { n }).Any()).ToList();
        foreach (var m in missing)
            errors.Add(new JsonObject { ["line"] = 0, ["message"] = $"referenced assembly '{m}' is not part of .NET Framework 4.8" });

        var tree = CSharpSyntaxTree.ParseText(source, new CSharpParseOptions(LanguageVersion.CSharp5));
        var refs = surface.ReferencePaths(DefaultRefs.Concat(named)).Distinct()
            .Select(p => (MetadataReference)MetadataReference.CreateFromFile(p)).ToList();
        var options = new CSharpCompilationOptions(OutputKind.DynamicallyLinkedLibrary,
            warningLevel: 4, allowUnsafe: false, platform: Platform.AnyCpu,
            assemblyIdentityComparer: DesktopAssemblyIdentityComparer.Default);
        var name = "AddType" + Guid.NewGuid().ToString("N");
        var compilation = CSharpCompilation.Create(name, new[] { tree }, refs, options);

        using var image = new MemoryStream();
        var emit = compilation.Emit(image);
        foreach (var d in emit.Diagnostics)
        {
            if (d.IsSuppressed) continue;
            var isError = d.Severity == DiagnosticSeverity.Error;
            var isWarning = d.Severity == DiagnosticSeverity.Warning && d.WarningLevel <= 4;
            if (!isError && !(isWarning && !ignoreWarnings)) continue;
            var line = d.Location.IsInSource ? d.Location.GetLineSpan().StartLinePosition.Line + 1 - offset : 0;
            var kind = isError ? "error" : "warning";
            errors.Add(new JsonObject
            {
                ["line"] = Math.Max(line, 0),
                ["message"] = $"{kind} {d.Id}: {d.GetMessage(System.Globalization.CultureInfo.InvariantCulture)}" +
                              (isError ? "" : " (Add-Type fails on warnings without -IgnoreWarnings)")
            });
        }

        var declared = tree.GetRoot().DescendantNodes().OfType<BaseTypeDeclarationSyntax>()
            .Select(FullName).ToList();
        surface.AddDeclared(emit.Success ? image.ToArray() : null, declared);
        var types = new JsonArray();
        foreach (var t in declared) types.Add(t);
        return new JsonObject { ["errors"] = errors, ["types"] = types };
    }

    static string FullName(BaseTypeDeclarationSyntax t)
    {
        var parts = new List<string> { t.Identifier.Text };
        for (var n = t.Parent; n != null; n = n.Parent)
        {
            if (n is BaseTypeDeclarationSyntax outer) parts.Insert(0, outer.Identifier.Text);
            else if (n is NamespaceDeclarationSyntax ns) parts.Insert(0, ns.Name.ToString());
        }
        return string.Join(".", parts);
    }
}
