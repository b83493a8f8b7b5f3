// Instance methods called on values whose type the script makes plain (a
// literal, a cast, a typed variable, what a known member returns): the method,
// or an overload taking that many arguments, must exist on .NET Framework 4.8.
// A receiver is a JSON description:
//   { "type": [candidates] }                        a value of that type
//   { "array": receiver-or-null }                   an array of such values
//   { "static": [candidates], "member", "args" }    what a static member returns
//   { "on": receiver, "member", "args" }            what an instance member returns
// args is -1 for a property or field. Only sealed types and value types count
// as known: any other declared type may hold a subclass with more members.
using System.Reflection;
using System.Text.Json.Nodes;

namespace CheckWin;

public static class InstanceCheck
{
    const BindingFlags InstanceFlags = BindingFlags.Public | BindingFlags.Instance | BindingFlags.IgnoreCase;
    const BindingFlags StaticFlags = BindingFlags.Public | BindingFlags.Static | BindingFlags.FlattenHierarchy | BindingFlags.IgnoreCase;

    // A known value: its type and, for arrays, its elements' type (null when not known).
    readonly record struct Value(Type Type, Type Element);

    public static JsonObject Run(Surface surface, JsonObject q)
    {
        try
        {
            var v = Resolve(surface, q["receiver"] as JsonObject, 0);
            if (v == null) return Ok();
            var member = (string)q["member"];
            var argc = (int)q["args"];
            var on = v.Value;
            var found = Methods(on.Type, member);
            if (Fits(found, argc)) return Ok();
            if (on.Type.IsArray)
            {
                // PowerShell calls the method on each element when the array has none.
                if (on.Element == null || !Exact(on.Element)) return Ok();
                var each = Methods(on.Element, member);
                if (Fits(each, argc)) return Ok();
                if (found.Count == 0 && each.Count == 0)
                    return Fail($"neither [{on.Type.FullName}] nor its elements [{on.Element.FullName}] have a method '{member}' on .NET Framework 4.8");
                return Fail($"[{on.Element.FullName}].{(each.Count > 0 ? each[0].Name : member)} has no overload taking {argc} argument(s) on .NET Framework 4.8");
            }
            if (found.Count == 0)
                return Fail($"[{on.Type.FullName}] has no method '{member}' on .NET Framework 4.8");
            return Fail($"[{on.Type.FullName}].{found[0].Name} has no overload taking {argc} argument(s) on .NET Framework 4.8");
        }
        catch (Exception e) when (e is FileNotFoundException || e is TypeLoadException || e is NotSupportedException)
        {
            return Ok();
        }
    }

    // Methods of that name, with the interface methods the type implements
    // (PowerShell also reaches those), and parameterised properties such as Chars.
    static List<(string Name, ParameterInfo[] Params)> Methods(Type t, string name)
    {
        var list = new List<(string, ParameterInfo[])>();
        void From(Type x)
        {
            foreach (var m in x.GetMethods(InstanceFlags))
                if (string.Equals(m.Name, name, StringComparison.OrdinalIgnoreCase)) list.Add((m.Name, m.GetParameters()));
            foreach (var p in x.GetProperties(InstanceFlags))
                if (string.Equals(p.Name, name, StringComparison.OrdinalIgnoreCase) && p.GetIndexParameters().Length > 0) list.Add((p.Name, p.GetIndexParameters()));
        }
        From(t);
        foreach (var i in t.GetInterfaces()) From(i);
        return list;
    }

    static bool Fits(List<(string Name, ParameterInfo[] Params)> overloads, int argc) => overloads.Any(o => Surface.Accepts(o.Params, argc));

    // A type whose values have exactly its members.
    static bool Exact(Type t) =>
        t.IsArray || ((t.IsSealed || t.IsValueType) && !t.IsGenericParameter && !t.ContainsGenericParameters &&
                      !(t.IsGenericType && t.GetGenericTypeDefinition().FullName == "System.Nullable`1"));

    static Value? Resolve(Surface surface, JsonObject r, int depth)
    {
        if (r == null || depth > 8) return null;
        if (r["type"] is JsonArray cands)
        {
            var t = Find(surface, cands);
            return t != null && Exact(t) ? new Value(t, t.IsArray ? t.GetElementType() : null) : null;
        }
        if (r.ContainsKey("array"))
        {
            var objects = surface.Find("System.Object", out _, out _);
            var inner = Resolve(surface, r["array"] as JsonObject, depth + 1);
            if (inner == null) return objects == null ? null : new Value(objects.MakeArrayType(), null);
            var el = inner.Value.Type;
            // A cast to [T[]] gives a T[]; an array literal is an object[] whatever it holds.
            var arrayType = r["cast"] is JsonValue ? el.MakeArrayType() : objects.MakeArrayType();
            return new Value(arrayType, el);
        }
        var member = (string)r["member"];
        var argc = (int)r["args"];
        if (r["static"] is JsonArray scands)
        {
            var t = Find(surface, scands);
            return t == null ? null : Returned(t, member, argc, StaticFlags);
        }
        var on = Resolve(surface, r["on"] as JsonObject, depth + 1);
        if (on == null || on.Value.Type.IsArray) return null;
        return Returned(on.Value.Type, member, argc, InstanceFlags);
    }

    static Type Find(Surface surface, JsonArray cands)
    {
        foreach (var c in cands)
        {
            var t = surface.Find((string)c, out _, out var declaredOnly);
            if (declaredOnly) return null;
            if (t != null) return t;
        }
        return null;
    }

    // What a member returns, when every overload that fits returns the same exact type.
    static Value? Returned(Type t, string member, int argc, BindingFlags flags)
    {
        Type result = null;
        if (argc < 0)
        {
            var p = t.GetProperties(flags).FirstOrDefault(x => string.Equals(x.Name, member, StringComparison.OrdinalIgnoreCase) && x.GetIndexParameters().Length == 0);
            var f = p == null ? t.GetFields(flags).FirstOrDefault(x => string.Equals(x.Name, member, StringComparison.OrdinalIgnoreCase)) : null;
            result = p?.PropertyType ?? f?.FieldType;
        }
        else
        {
            var fits = t.GetMethods(flags).Where(m => string.Equals(m.Name, member, StringComparison.OrdinalIgnoreCase) && Surface.Accepts(m.GetParameters(), argc)).ToList();
            if (fits.Count == 0 || fits.Select(m => m.ReturnType.FullName).Distinct().Count() != 1) return null;
            result = fits[0].ReturnType;
        }
        if (result == null || result.FullName == "System.Void" || !Exact(result)) return null;
        return new Value(result, result.IsArray ? result.GetElementType() : null);
    }

    static JsonObject Ok() => new() { ["ok"] = true };
    static JsonObject Fail(string m) => new() { ["ok"] = false, ["message"] = m };
}
