// The .NET Framework 4.8 surface: the reference assemblies read through a
// MetadataLoadContext, with a case-insensitive index of type names (PowerShell
// resolves type names without regard to case; the load context cannot).
using System.Reflection;
using System.Reflection.Metadata;
using System.Reflection.PortableExecutable;
using System.Text.Json.Nodes;

namespace CheckWin;

public sealed class Surface : IDisposable
{
    public readonly string RefDir;
    readonly MetadataLoadContext mlc;
    readonly Dictionary<string, string> pathByName = new(StringComparer.OrdinalIgnoreCase);
    readonly Dictionary<string, Assembly> loaded = new(StringComparer.OrdinalIgnoreCase);
    // full type name (case-insensitive) -> (exact name, assembly simple name)
    readonly Dictionary<string, (string Name, string Assembly)> index = new(StringComparer.OrdinalIgnoreCase);
    // Types that inline C# of the scanned scripts declares, by full name.
    readonly Dictionary<string, Type> declared = new(StringComparer.OrdinalIgnoreCase);
    readonly HashSet<string> declaredNames = new(StringComparer.OrdinalIgnoreCase);

    // Resolution order when two assemblies hold the same name.
    static readonly string[] Preferred = { "mscorlib", "System", "System.Core", "WindowsBase", "PresentationCore", "PresentationFramework" };

    // libraries: the .NET Framework builds of the libraries the app carries and
    // loads itself (Markdig and its dependencies), checked like the framework.
    public Surface(string refDir, IEnumerable<string> libraries = null)
    {
        RefDir = refDir;
        var files = Directory.GetFiles(refDir, "*.dll").ToList();
        var facades = Path.Combine(refDir, "Facades");
        var all = new List<string>(files);
        if (Directory.Exists(facades)) all.AddRange(Directory.GetFiles(facades, "*.dll"));
        var carried = (libraries ?? Enumerable.Empty<string>()).Where(File.Exists).ToList();
        // A carried library replaces the framework's facade of the same name.
        foreach (var f in carried) pathByName[Path.GetFileNameWithoutExtension(f)] = f;
        foreach (var f in all) pathByName.TryAdd(Path.GetFileNameWithoutExtension(f), f);
        mlc = new MetadataLoadContext(new PathAssemblyResolver(pathByName.Values), "mscorlib");
        var ordered = files.OrderBy(f => { var i = Array.IndexOf(Preferred, Path.GetFileNameWithoutExtension(f)); return i < 0 ? 99 : i; });
        foreach (var f in ordered) IndexFile(f);
        foreach (var f in carried) IndexFile(f);
    }

    void IndexFile(string file)
    {
        var asmName = Path.GetFileNameWithoutExtension(file);
        using var stream = File.OpenRead(file);
        using var pe = new PEReader(stream);
        if (!pe.HasMetadata) return;
        var md = pe.GetMetadataReader();
        foreach (var h in md.TypeDefinitions)
        {
            var td = md.GetTypeDefinition(h);
            var name = FullName(md, td);
            if (name != null) index.TryAdd(name, (name, asmName));
        }
    }

    static string FullName(MetadataReader md, TypeDefinition td)
    {
        var vis = td.Attributes & System.Reflection.TypeAttributes.VisibilityMask;
        var name = md.GetString(td.Name);
        if (vis == System.Reflection.TypeAttributes.Public)
        {
            var ns = md.GetString(td.Namespace);
            return ns.Length == 0 ? name : ns + "." + name;
        }
        if (vis == System.Reflection.TypeAttributes.NestedPublic)
        {
            var outer = FullName(md, md.GetTypeDefinition(td.GetDeclaringType()));
            return outer == null ? null : outer + "+" + name;
        }
        return null;
    }

    public bool HasAssembly(string name) => pathByName.ContainsKey(name);

    public Assembly Load(string simpleName)
    {
        if (loaded.TryGetValue(simpleName, out var a)) return a;
        if (!pathByName.TryGetValue(simpleName, out var path)) return null;
        a = mlc.LoadFromAssemblyPath(path);
        loaded[simpleName] = a;
        return a;
    }

    public IEnumerable<string> ReferencePaths(IEnumerable<string> names)
    {
        foreach (var n in names)
        {
            var simple = n.EndsWith(".dll", StringComparison.OrdinalIgnoreCase) ? Path.GetFileNameWithoutExtension(n) : n.Split(',')[0].Trim();
            if (pathByName.TryGetValue(simple, out var p)) yield return p;
        }
    }

    public string PathOf(string simpleName) => pathByName.TryGetValue(simpleName, out var p) ? p : null;

    public IEnumerable<string> FacadePaths()
    {
        var facades = Path.Combine(RefDir, "Facades");
        return Directory.Exists(facades) ? Directory.GetFiles(facades, "*.dll") : Enumerable.Empty<string>();
    }

    public void AddDeclared(byte[] image, IEnumerable<string> names)
    {
        foreach (var n in names) declaredNames.Add(n);
        if (image == null) return;
        var asm = mlc.LoadFromByteArray(image);
        foreach (var t in asm.GetExportedTypes()) declared[t.FullName.Replace('+', '.')] = t;
    }

    // Resolves a type by its CLR name (namespace.name, `N for generics, + for nesting).
    public Type Find(string name, out string assembly, out bool declaredOnly)
    {
        assembly = null; declaredOnly = false;
        if (declared.TryGetValue(name.Replace('+', '.'), out var d)) { assembly = "(Add-Type)"; return d; }
        if (declaredNames.Contains(name.Replace('+', '.'))) { assembly = "(Add-Type)"; declaredOnly = true; return null; }
        if (!index.TryGetValue(name, out var hit)) return null;
        assembly = hit.Assembly;
        return Load(hit.Assembly)?.GetType(hit.Name, false);
    }

    // Resolves a type name as written in XAML (case-sensitive) in one assembly.
    public Type FindExact(string assembly, string fullName)
    {
        if (!index.TryGetValue(fullName, out var hit) || hit.Name != fullName) return null;
        if (!string.Equals(hit.Assembly, assembly, StringComparison.OrdinalIgnoreCase))
        {
            // The same name may live in the asked assembly too; ask it directly.
            var a = Load(assembly);
            return a?.GetType(fullName, false);
        }
        return Load(assembly)?.GetType(fullName, false);
    }

    public JsonObject AnswerType(JsonObject q)
    {
        foreach (var c in q["candidates"]!.AsArray())
        {
            var name = (string)c;
            var t = Find(name, out var asm, out var declaredOnly);
            if (t != null || declaredOnly)
                return new JsonObject { ["found"] = true, ["name"] = t?.FullName ?? name, ["assembly"] = asm };
        }
        return new JsonObject { ["found"] = false };
    }

    public JsonObject AnswerMember(JsonObject q)
    {
        Type type = null;
        bool declaredOnly = false;
        foreach (var c in q["candidates"]!.AsArray())
        {
            type = Find((string)c, out _, out declaredOnly);
            if (type != null || declaredOnly) break;
        }
        if (type == null) return new JsonObject { ["ok"] = true }; // the type itself is reported elsewhere
        var member = (string)q["member"];
        var argCount = (int)q["args"];
        try
        {
            return CheckStatic(type, member, argCount);
        }
        catch (Exception e) when (e is FileNotFoundException || e is TypeLoadException)
        {
            return new JsonObject { ["ok"] = true };
        }
    }

    const BindingFlags StaticFlags = BindingFlags.Public | BindingFlags.Static | BindingFlags.FlattenHierarchy | BindingFlags.IgnoreCase;

    JsonObject CheckStatic(Type type, string member, int argCount)
    {
        if (member.Equals("new", StringComparison.OrdinalIgnoreCase))
        {
            if (argCount < 0) return Ok();
            if (type.IsValueType && argCount == 0) return Ok();
            var ctors = type.GetConstructors(BindingFlags.Public | BindingFlags.Instance);
            if (type.IsAbstract) return Fail($"[{type.FullName}] is abstract and has no constructor");
            if (ctors.Length == 0) return Fail($"[{type.FullName}] has no public constructor");
            if (ctors.Any(m => Accepts(m.GetParameters(), argCount))) return Ok();
            return Fail($"[{type.FullName}]::new has no overload taking {argCount} argument(s) on .NET Framework 4.8");
        }
        var found = type.GetMember(member, MemberTypes.Field | MemberTypes.Property | MemberTypes.Method | MemberTypes.Event, StaticFlags);
        if (found.Length == 0)
            return Fail($"[{type.FullName}] has no static member '{member}' on .NET Framework 4.8");
        var methods = found.OfType<MethodInfo>().ToList();
        if (argCount >= 0 && methods.Count > 0 && found.Length == methods.Count)
        {
            if (!methods.Any(m => Accepts(m.GetParameters(), argCount)))
                return Fail($"[{type.FullName}]::{methods[0].Name} has no overload taking {argCount} argument(s) on .NET Framework 4.8");
        }
        return Ok();
    }

    internal static bool Accepts(ParameterInfo[] ps, int n)
    {
        int required = 0; bool rest = false;
        foreach (var p in ps)
        {
            if (p.GetCustomAttributesData().Any(a => a.AttributeType.FullName == "System.ParamArrayAttribute")) { rest = true; continue; }
            if (!p.IsOptional) required++;
        }
        var max = rest ? int.MaxValue : ps.Length;
        // A params array may also be passed as one array, or left out.
        return n >= required && n <= max;
    }

    static JsonObject Ok() => new() { ["ok"] = true };
    static JsonObject Fail(string m) => new() { ["ok"] = false, ["message"] = m };

    public void Dispose() => mlc.Dispose();
}
