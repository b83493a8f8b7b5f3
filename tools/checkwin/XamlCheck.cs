// Checks one XAML text the way WPF's XamlReader would meet it on .NET
// Framework 4.8: well-formed, known namespaces, real types, settable members,
// enum values, no event handlers or x:Class (loose XAML has no code), unique
// names per namescope, resource keys that exist, duplicate keys and twice-set
// properties. The style set is substituted for the __STYLES__ line first.
using System.Reflection;
using System.Text.RegularExpressions;
using System.Text.Json.Nodes;
using System.Xml;
using System.Xml.Linq;

namespace CheckWin;

public sealed class XamlCheck
{
    const string P = "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
    const string X = "http://schemas.microsoft.com/winfx/2006/xaml";
    const string MC = "http://schemas.openxmlformats.org/markup-compatibility/2006";
    static readonly string[] WpfAssemblies = { "WindowsBase", "PresentationCore", "PresentationFramework", "System.Xaml" };
    static readonly HashSet<string> XIntrinsics = new() { "Type", "Static", "Null", "Array", "Reference", "XData", "String", "Double", "Int32", "Boolean", "Char", "Object", "Int16", "Int64", "Single", "Byte", "Decimal", "TimeSpan", "Uri" };
    static readonly HashSet<string> XAttributesOk = new() { "Name", "Key", "Shared", "Uid", "TypeArguments", "Arguments", "FieldModifier" };
    static readonly HashSet<string> XAttributesCode = new() { "Class", "Subclass", "ClassModifier", "Code" };
    static readonly string[] Templates = { "System.Windows.FrameworkTemplate" };
    const BindingFlags StaticFlat = BindingFlags.Public | BindingFlags.Static | BindingFlags.FlattenHierarchy;

    readonly Surface surface;
    readonly Dictionary<string, List<(string Asm, string Ns)>> xmlns = new();
    readonly Dictionary<(string, string), Type> typeCache = new();

    public XamlCheck(Surface surface)
    {
        this.surface = surface;
        foreach (var a in WpfAssemblies)
        {
            var asm = surface.Load(a);
            if (asm == null) continue;
            foreach (var ca in asm.GetCustomAttributesData())
            {
                if (ca.AttributeType.FullName != "System.Windows.Markup.XmlnsDefinitionAttribute") continue;
                var xml = (string)ca.ConstructorArguments[0].Value;
                var clr = (string)ca.ConstructorArguments[1].Value;
                var target = ca.NamedArguments.Where(n => n.MemberName == "AssemblyName").Select(n => (string)n.TypedValue.Value).FirstOrDefault();
                var targetAsm = target != null ? target.Split(',')[0].Trim() : a;
                if (!xmlns.TryGetValue(xml, out var list)) xmlns[xml] = list = new();
                list.Add((targetAsm, clr));
            }
        }
    }

    // --- per-text state ---
    List<JsonObject> errors;
    string[] partOfLine; int[] lineOfLine;
    HashSet<string> ignorable;
    Dictionary<string, int> windowNames;
    HashSet<string> keys;
    List<(string Key, XObject At)> refs;

    sealed class Scope { public Dictionary<string, int> Names = new(); }
    sealed class Target { public Type Type; public Dictionary<string, Type> Names; }

    public JsonObject Run(JsonObject q)
    {
        var markup = (string)q["markup"];
        var styles = (string)q["styles"];
        errors = new(); ignorable = new(); windowNames = new(); keys = new(); refs = new();
        var text = Substitute(markup, styles, out var usesStyles);
        var checkKeys = !usesStyles || styles != null;
        XDocument doc;
        try
        {
            doc = XDocument.Parse(text, LoadOptions.SetLineInfo);
        }
        catch (XmlException e)
        {
            Error(e.LineNumber, "markup is not well-formed XML: " + e.Message, e.LinePosition);
            return Answer(usesStyles);
        }
        var root = doc.Root!;
        if (root.Name.NamespaceName != P)
            Error(root, $"root element <{root.Name.LocalName}> is not in the WPF presentation namespace {P}");
        var scope = new Scope { Names = windowNames };
        VisitElement(root, null, scope, new Target());
        if (checkKeys)
            foreach (var (key, at) in refs)
                if (!keys.Contains(key))
                    Error(at, $"resource key '{key}' is not defined in this window's resources or the style set");
        return Answer(usesStyles);
    }

    JsonObject Answer(bool usesStyles)
    {
        var errs = new JsonArray(); foreach (var e in errors) errs.Add(e);
        var names = new JsonArray(); foreach (var n in windowNames.Keys) names.Add(n);
        return new JsonObject { ["errors"] = errs, ["names"] = names, ["usesStyles"] = usesStyles };
    }

    string Substitute(string markup, string styles, out bool usesStyles)
    {
        var lines = markup.Replace("\r\n", "\n").Split('\n').ToList();
        var parts = new List<string>(); var nums = new List<int>();
        var outLines = new List<string>();
        usesStyles = false;
        for (var i = 0; i < lines.Count; i++)
        {
            if (lines[i].Trim() == "__STYLES__" && !usesStyles)
            {
                usesStyles = true;
                if (styles == null) { outLines.Add(""); parts.Add("markup"); nums.Add(i + 1); continue; }
                var sl = styles.Replace("\r\n", "\n").Split('\n');
                for (var j = 0; j < sl.Length; j++) { outLines.Add(sl[j]); parts.Add("styles"); nums.Add(j + 1); }
                continue;
            }
            outLines.Add(lines[i]); parts.Add("markup"); nums.Add(i + 1);
        }
        partOfLine = parts.ToArray(); lineOfLine = nums.ToArray();
        return string.Join("\n", outLines);
    }

    void Error(int line, string message, int col = 0)
    {
        var idx = Math.Clamp(line - 1, 0, lineOfLine.Length - 1);
        var e = new JsonObject { ["part"] = partOfLine[idx], ["line"] = lineOfLine[idx], ["col"] = col, ["message"] = message };
        if (!errors.Any(x => x.ToJsonString() == e.ToJsonString())) errors.Add(e);
    }

    void Error(XObject at, string message) => Error(((IXmlLineInfo)at).LineNumber, message, ((IXmlLineInfo)at).LinePosition);

    // --- types ---

    Type ResolveType(string ns, string local, out bool knownNamespace)
    {
        knownNamespace = true;
        if (typeCache.TryGetValue((ns, local), out var cached)) return cached;
        Type t = null;
        if (ns.StartsWith("clr-namespace:"))
        {
            var m = Regex.Match(ns, @"^clr-namespace:([^;]*)(?:;assembly=(.*))?$");
            var asm = m.Groups[2].Success ? m.Groups[2].Value.Split(',')[0].Trim() : null;
            if (asm == null || !surface.HasAssembly(asm)) knownNamespace = asm != null ? false : true;
            if (asm != null) t = surface.FindExact(asm, m.Groups[1].Value + "." + local.Replace('.', '+'));
        }
        else if (xmlns.TryGetValue(ns, out var list))
        {
            foreach (var (asm, clr) in list)
            {
                t = surface.FindExact(asm, clr + "." + local);
                if (t != null) break;
            }
        }
        else knownNamespace = false;
        typeCache[(ns, local)] = t;
        return t;
    }

    // A type named in an attribute value ("Button", "local:Foo", "{x:Type Button}").
    Type TypeFromValue(string value, XElement context)
    {
        var v = value.Trim();
        var m = Regex.Match(v, @"^\{\s*x:Type\s+(?:TypeName\s*=\s*)?([^}\s]+)\s*\}$");
        if (m.Success) v = m.Groups[1].Value;
        else if (v.StartsWith("{")) return null;
        var (ns, local) = Split(v, context);
        return ns == null ? null : ResolveType(ns, local, out _);
    }

    static (string Ns, string Local) Split(string qname, XElement context)
    {
        var i = qname.IndexOf(':');
        if (i < 0) return (context.GetDefaultNamespace().NamespaceName, qname);
        var ns = context.GetNamespaceOfPrefix(qname[..i]);
        return (ns?.NamespaceName, qname[(i + 1)..]);
    }

    static bool IsA(Type t, string fullName)
    {
        for (var b = t; b != null; b = b.BaseType) if (b.FullName == fullName) return true;
        return false;
    }

    static PropertyInfo Property(Type t, string name)
    {
        for (var b = t; b != null; b = b.BaseType)
        {
            var p = b.GetProperties(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly).FirstOrDefault(x => x.Name == name && x.GetIndexParameters().Length == 0);
            if (p != null) return p;
        }
        return null;
    }

    static EventInfo Event(Type t, string name)
    {
        for (var b = t; b != null; b = b.BaseType)
        {
            var e = b.GetEvents(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly).FirstOrDefault(x => x.Name == name);
            if (e != null) return e;
        }
        return null;
    }

    static FieldInfo StaticField(Type t, string name) =>
        t.GetFields(StaticFlat).FirstOrDefault(f => f.Name == name);

    static MethodInfo StaticMethod(Type t, string name, int parameters) =>
        t.GetMethods(StaticFlat).FirstOrDefault(m => m.Name == name && m.GetParameters().Length == parameters);

    // --- elements ---

    void VisitElement(XElement e, Type parentType, Scope scope, Target target)
    {
        var ns = e.Name.NamespaceName;
        if (ignorable.Contains(ns)) return;
        foreach (var a in e.Attributes().Where(a => a.IsNamespaceDeclaration))
            if (a.Name.LocalName == "Ignorable" && a.Name.NamespaceName == MC) { }
        var ig = e.Attribute(XName.Get("Ignorable", MC));
        if (ig != null)
            foreach (var prefix in ig.Value.Split(' ', StringSplitOptions.RemoveEmptyEntries))
            {
                var u = e.GetNamespaceOfPrefix(prefix);
                if (u != null) ignorable.Add(u.NamespaceName);
            }

        if (ns == X)
        {
            if (XAttributesCode.Contains(e.Name.LocalName)) { Error(e, $"x:{e.Name.LocalName} needs compiled code; loose XAML cannot carry it"); return; }
            if (!XIntrinsics.Contains(e.Name.LocalName)) Error(e, $"<x:{e.Name.LocalName}> is not a XAML language element");
            if (e.Name.LocalName == "XData") return;
            if (e.Name.LocalName == "Static") CheckStaticMember(e.Attribute("Member")?.Value, e, e);
            foreach (var c in e.Elements()) VisitElement(c, null, scope, target);
            return;
        }
        var type = ResolveType(ns, e.Name.LocalName, out var known);
        if (type == null && !e.Name.LocalName.EndsWith("Extension"))
            type = ResolveType(ns, e.Name.LocalName + "Extension", out _);
        if (type == null)
        {
            Error(e, known
                ? $"<{e.Name.LocalName}> is not a WPF type of .NET Framework 4.8"
                : $"<{e.Name.LocalName}> is in an unknown XML namespace '{ns}'");
        }
        else if (type.IsAbstract || type.IsInterface)
            Error(e, $"<{e.Name.LocalName}> is abstract and cannot be created from markup");

        // Styles and templates decide what Setters and Triggers below them act on.
        if (type != null && IsA(type, "System.Windows.Style"))
        {
            var tt = e.Attribute("TargetType");
            target = new Target { Type = tt != null ? TypeFromValue(tt.Value, e) : null };
        }
        var isTemplate = type != null && IsA(type, "System.Windows.FrameworkTemplate");
        if (isTemplate)
        {
            var tt = e.Attribute("TargetType");
            scope = new Scope();
            target = new Target { Type = tt != null ? TypeFromValue(tt.Value, e) : null, Names = TemplateNames(e) };
        }

        var setHere = new Dictionary<string, XObject>();
        foreach (var a in e.Attributes())
            VisitAttribute(a, e, type, scope, setHere);
        if (type != null) CheckTriggerMembers(e, type, target);
        if (type != null && type.FullName == "System.Windows.StaticResourceExtension" || type?.FullName == "System.Windows.DynamicResourceExtension")
        {
            var k = e.Attribute("ResourceKey");
            if (k != null && !k.Value.StartsWith("{")) refs.Add((k.Value, k));
        }

        var isDictionary = type != null && IsA(type, "System.Windows.ResourceDictionary");
        if (isDictionary) CheckDuplicateKeys(e.Elements().Where(c => !c.Name.LocalName.Contains('.')));
        foreach (var c in e.Elements())
        {
            if (c.Name.LocalName.Contains('.') && c.Name.NamespaceName != X)
                VisitPropertyElement(c, e, type, scope, target, setHere);
            else
                VisitElement(c, type, scope, target);
        }
    }

    Dictionary<string, Type> TemplateNames(XElement template)
    {
        var names = new Dictionary<string, Type>();
        void Walk(XElement e)
        {
            foreach (var c in e.Elements())
            {
                if (c.Name.LocalName.Contains('.')) { Walk(c); continue; }
                var t = ResolveType(c.Name.NamespaceName, c.Name.LocalName, out _);
                var n = c.Attribute(XName.Get("Name", X))?.Value ?? c.Attribute("Name")?.Value;
                if (n != null && t != null) names[n] = t;
                if (t != null && IsA(t, "System.Windows.FrameworkTemplate")) continue;
                Walk(c);
            }
        }
        Walk(template);
        return names;
    }

    void VisitAttribute(XAttribute a, XElement e, Type type, Scope scope, Dictionary<string, XObject> setHere)
    {
        if (a.IsNamespaceDeclaration) return;
        var ns = a.Name.NamespaceName;
        var local = a.Name.LocalName;
        if (ns == XNamespace.Xml.NamespaceName || ns == MC || ignorable.Contains(ns)) return;
        CollectRefs(a.Value, a, e);
        if (ns == X)
        {
            if (XAttributesCode.Contains(local)) Error(a, $"x:{local} needs compiled code; loose XAML cannot carry it");
            else if (!XAttributesOk.Contains(local)) Error(a, $"x:{local} is not a XAML language attribute");
            if (local == "Name") AddName(scope, a.Value, a);
            if (local == "Key" && !a.Value.StartsWith("{")) keys.Add(a.Value);
            return;
        }
        if (type == null) return;
        if (ns.Length == 0 && local == "Name") AddName(scope, a.Value, a);

        string ownerQName = null, prop = local;
        var dot = local.LastIndexOf('.');
        if (dot > 0) { ownerQName = local[..dot]; prop = local[(dot + 1)..]; }
        if (ns.Length > 0 && ownerQName == null)
        {
            Error(a, $"attribute {a.Name} is in a namespace but names no owner type");
            return;
        }
        Type owner = type;
        if (ownerQName != null)
        {
            var ownerNs = ns.Length > 0 ? ns : e.GetDefaultNamespace().NamespaceName;
            owner = ResolveType(ownerNs, ownerQName, out _);
            if (owner == null) { Error(a, $"attribute {local}: '{ownerQName}' is not a WPF type of .NET Framework 4.8"); return; }
        }
        var valueType = CheckMember(owner, type, prop, a, isAttribute: true);
        if (valueType == null) return;
        if (setHere.ContainsKey(owner == type || owner.IsAssignableFrom(type) ? prop : owner.FullName + "." + prop))
            Error(a, $"property {prop} is set more than once on <{e.Name.LocalName}>");
        setHere[owner == type || owner.IsAssignableFrom(type) ? prop : owner.FullName + "." + prop] = a;
        CheckValue(valueType, a.Value, a, e);
    }

    // Returns the value type of a settable member, or null when it was reported (or unknown).
    Type CheckMember(Type owner, Type elementType, string prop, XObject at, bool isAttribute)
    {
        var onElement = owner.IsAssignableFrom(elementType);
        var what = isAttribute ? "attribute" : "property element";
        if (onElement)
        {
            var p = Property(owner, prop);
            if (p != null)
            {
                if (isAttribute && p.GetSetMethod() == null)
                {
                    Error(at, $"{what} {prop}: [{owner.FullName}].{prop} is read-only");
                    return null;
                }
                return p.PropertyType;
            }
            if (Event(owner, prop) != null)
            {
                Error(at, $"event attribute {prop}: loose XAML cannot attach handlers; attach it in code");
                return null;
            }
            if (StaticField(owner, prop + "Property") != null) return typeof(object);
            if (!isAttribute && (StaticMethod(owner, "Get" + prop, 1) != null)) return typeof(object);
            Error(at, $"{what} {prop}: [{owner.FullName}] has no settable property {prop}");
            return null;
        }
        var setter = StaticMethod(owner, "Set" + prop, 2);
        if (setter != null) return setter.GetParameters()[1].ParameterType;
        if (!isAttribute && StaticMethod(owner, "Get" + prop, 1) != null) return typeof(object);
        if (StaticField(owner, prop + "Event") != null)
        {
            Error(at, $"event attribute {owner.Name}.{prop}: loose XAML cannot attach handlers; attach it in code");
            return null;
        }
        Error(at, $"{what} {owner.Name}.{prop}: [{owner.FullName}] has no attached property {prop}");
        return null;
    }

    void VisitPropertyElement(XElement pe, XElement parent, Type type, Scope scope, Target target, Dictionary<string, XObject> setHere)
    {
        var local = pe.Name.LocalName;
        var dot = local.LastIndexOf('.');
        var ownerName = local[..dot]; var prop = local[(dot + 1)..];
        foreach (var a in pe.Attributes().Where(a => !a.IsNamespaceDeclaration))
            Error(a, $"property element <{local}> cannot carry attribute {a.Name.LocalName}");
        if (type != null)
        {
            var owner = ResolveType(pe.Name.NamespaceName, ownerName, out _);
            if (owner == null) Error(pe, $"<{local}>: '{ownerName}' is not a WPF type of .NET Framework 4.8");
            else if (CheckMember(owner, type, prop, pe, isAttribute: false) != null)
            {
                var key = owner.IsAssignableFrom(type) ? prop : owner.FullName + "." + prop;
                if (setHere.ContainsKey(key))
                    Error(pe, $"property {prop} is set more than once on <{parent.Name.LocalName}>");
                setHere[key] = pe;
            }
            if (prop == "Resources") CheckDuplicateKeys(pe.Elements());
        }
        foreach (var c in pe.Elements()) VisitElement(c, type, scope, target);
    }

    void CheckDuplicateKeys(IEnumerable<XElement> entries)
    {
        var seen = new HashSet<string>();
        foreach (var c in entries)
        {
            var k = c.Attribute(XName.Get("Key", X));
            if (k == null || k.Value.StartsWith("{")) continue;
            if (!seen.Add(k.Value)) Error(k, $"resource key '{k.Value}' is defined twice in the same resources");
        }
    }

    void AddName(Scope scope, string name, XObject at)
    {
        if (scope.Names.ContainsKey(name)) Error(at, $"name '{name}' is used twice in the same namescope");
        else scope.Names[name] = ((IXmlLineInfo)at).LineNumber;
    }

    // --- values ---

    static readonly Regex ResourceRef = new(@"\{\s*(?:\w+:)?(StaticResource|DynamicResource)\s+(?:ResourceKey\s*=\s*)?([^\s{},]+)\s*\}");

    void CollectRefs(string value, XObject at, XElement e)
    {
        if (!value.StartsWith("{") || value.StartsWith("{}")) return;
        foreach (Match m in ResourceRef.Matches(value)) refs.Add((m.Groups[2].Value, at));
        var head = Regex.Match(value, @"^\{\s*(?:(\w+):)?(\w+)");
        if (!head.Success || head.Groups[2].Value.All(char.IsDigit)) return;
        var prefix = head.Groups[1].Success ? head.Groups[1].Value : null;
        var name = head.Groups[2].Value;
        var ns = prefix == null ? e.GetDefaultNamespace().NamespaceName : e.GetNamespaceOfPrefix(prefix)?.NamespaceName;
        if (ns == null) { Error(at, $"markup extension {{{prefix}:{name}}} uses an undeclared prefix"); return; }
        if (ns == X)
        {
            if (!XIntrinsics.Contains(name)) Error(at, $"{{x:{name}}} is not a XAML markup extension");
            else if (name == "Static") CheckStaticMember(Regex.Match(value, @"^\{\s*x:Static\s+(?:Member\s*=\s*)?([^}\s]+)").Groups[1].Value, at, e);
            else if (name == "Type")
            {
                if (TypeFromValue(value, e) == null) Error(at, $"{value}: not a WPF type of .NET Framework 4.8");
            }
            return;
        }
        var t = ResolveType(ns, name + "Extension", out _) ?? ResolveType(ns, name, out _);
        if (t == null) Error(at, $"{{{name}}} is not a markup extension of WPF on .NET Framework 4.8");
    }

    void CheckStaticMember(string member, XObject at, XElement e)
    {
        if (string.IsNullOrEmpty(member)) return;
        var dot = member.LastIndexOf('.');
        if (dot <= 0) { Error(at, $"x:Static {member}: expected Type.Member"); return; }
        var (ns, local) = Split(member[..dot], e);
        var t = ns == null ? null : ResolveType(ns, local, out _);
        if (t == null) { Error(at, $"x:Static {member}: '{member[..dot]}' is not a type of .NET Framework 4.8"); return; }
        var name = member[(dot + 1)..];
        if (t.GetMember(name, MemberTypes.Field | MemberTypes.Property, StaticFlat).Length == 0)
            Error(at, $"x:Static {member}: [{t.FullName}] has no static field or property {name}");
    }

    void CheckValue(Type valueType, string value, XObject at, XElement e)
    {
        if (value.StartsWith("{") && !value.StartsWith("{}")) return;
        if (value.Contains("__EXPR__")) return;
        var t = valueType;
        if (t.IsGenericType && t.GetGenericTypeDefinition().FullName == "System.Nullable`1") t = t.GetGenericArguments()[0];
        if (t.IsEnum)
        {
            var names = t.GetEnumNames();
            var flags = t.GetCustomAttributesData().Any(c => c.AttributeType.FullName == "System.FlagsAttribute");
            var parts = flags ? value.Split(',') : new[] { value };
            foreach (var raw in parts)
            {
                var v = raw.Trim();
                if (v.Length > 0 && (char.IsDigit(v[0]) || v[0] == '-')) continue;
                if (!names.Any(n => string.Equals(n, v, StringComparison.OrdinalIgnoreCase)))
                    Error(at, $"'{value}' is not a value of [{t.FullName}] (one of: {string.Join(", ", names)})");
            }
        }
        else if (t.FullName == "System.Boolean")
        {
            var v = value.Trim();
            if (!v.Equals("True", StringComparison.OrdinalIgnoreCase) && !v.Equals("False", StringComparison.OrdinalIgnoreCase))
                Error(at, $"'{value}' is not a boolean (True or False)");
        }
    }

    // Setter/Trigger/Condition name dependency properties of the styled or templated type.
    void CheckTriggerMembers(XElement e, Type type, Target target)
    {
        var full = type.FullName;
        if (full == "System.Windows.EventTrigger")
        {
            var re = e.Attribute("RoutedEvent");
            if (re == null || re.Value.StartsWith("{")) return;
            var dot = re.Value.LastIndexOf('.');
            if (dot <= 0) return;
            var (ns, local) = Split(re.Value[..dot], e);
            var owner = ns == null ? null : ResolveType(ns, local, out _);
            var ev = re.Value[(dot + 1)..];
            if (owner == null) Error(re, $"RoutedEvent {re.Value}: '{re.Value[..dot]}' is not a WPF type");
            else if (StaticField(owner, ev + "Event") == null) Error(re, $"RoutedEvent {re.Value}: [{owner.FullName}] has no routed event {ev}");
            return;
        }
        if (full != "System.Windows.Setter" && full != "System.Windows.Trigger" && full != "System.Windows.Condition") return;
        var propAttr = e.Attribute("Property");
        if (propAttr == null || propAttr.Value.StartsWith("{")) return;
        var nameAttr = e.Attribute(full == "System.Windows.Setter" ? "TargetName" : "SourceName");
        Type on = target.Type;
        if (nameAttr != null)
        {
            if (target.Names == null) return;
            if (!target.Names.TryGetValue(nameAttr.Value, out on))
            {
                Error(nameAttr, $"{nameAttr.Name.LocalName} '{nameAttr.Value}' names no element of this template");
                return;
            }
        }
        var pv = propAttr.Value.Trim();
        var pdot = pv.LastIndexOf('.');
        string prop = pv;
        if (pdot > 0)
        {
            var (ns, local) = Split(pv[..pdot], e);
            on = ns == null ? null : ResolveType(ns, local, out _);
            prop = pv[(pdot + 1)..];
            if (on == null) { Error(propAttr, $"Property {pv}: '{pv[..pdot]}' is not a WPF type"); return; }
        }
        if (on == null) return;
        if (StaticField(on, prop + "Property") == null)
        {
            Error(propAttr, $"Property {pv}: [{on.FullName}] has no dependency property {prop}");
            return;
        }
        var value = e.Attribute("Value");
        if (value == null) return;
        var vt = Property(on, prop)?.PropertyType ?? StaticMethod(on, "Set" + prop, 2)?.GetParameters()[1].ParameterType;
        if (vt != null) CheckValue(vt, value.Value, value, e);
    }
}
