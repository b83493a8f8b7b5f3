// Answers, in one run, every question tools/check-windows has about the
// .NET Framework 4.8 surface: which types, static members and instance
// methods of known receivers exist, whether each XAML text would load in WPF,
// and whether inline C# compiles as C# 5.
// Input and output are one JSON document each (stdin, stdout).
using System.Text.Json;
using System.Text.Json.Nodes;

namespace CheckWin;

public static class Program
{
    public static int Main(string[] args)
    {
        if (args.Length < 1)
        {
            Console.Error.WriteLine("usage: checkwin <reference-assembly-folder> [carried-library.dll...] < request.json");
            return 2;
        }
        // Index the assemblies and warm the compiler while the caller is still
        // collecting its questions.
        using var surface = new Surface(args[0], args.Skip(1));
        CSharpCheck.Warm(surface);
        var request = JsonNode.Parse(Console.In.ReadToEnd())!.AsObject();
        var result = new JsonObject();

        // C# first: the types it declares become part of the surface.
        var csharp = new JsonArray();
        foreach (var q in Items(request, "csharp"))
            csharp.Add(CSharpCheck.Run(surface, q));
        result["csharp"] = csharp;

        var types = new JsonArray();
        foreach (var q in Items(request, "types"))
            types.Add(surface.AnswerType(q));
        result["types"] = types;

        var members = new JsonArray();
        foreach (var q in Items(request, "members"))
            members.Add(surface.AnswerMember(q));
        result["members"] = members;

        var instance = new JsonArray();
        foreach (var q in Items(request, "instance"))
            instance.Add(InstanceCheck.Run(surface, q));
        result["instance"] = instance;

        var xaml = new JsonArray();
        var checker = new XamlCheck(surface);
        foreach (var q in Items(request, "xaml"))
            xaml.Add(checker.Run(q));
        result["xaml"] = xaml;

        Console.Out.Write(result.ToJsonString(new JsonSerializerOptions { WriteIndented = false }));
        return 0;
    }

    static IEnumerable<JsonObject> Items(JsonObject request, string name) =>
        request[name] is JsonArray a ? a.Select(n => n!.AsObject()) : Enumerable.Empty<JsonObject>();
}
