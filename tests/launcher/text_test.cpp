#include "text.h"

#include <gtest/gtest.h>

namespace norvane {
namespace {

TEST(DurationText, RoundsToTheMillisecondAndDropsZeros) {
  struct Case {
    std::int64_t ns;
    const char* text;
  } cases[] = {
      {850'000'000, "850ms"},
      {0, "0s"},
      {400'000, "0s"}, // under half a millisecond rounds to zero
      {3'500'000'000, "3.5s"},
      {62'045'000'000, "1m2.045s"},
      {3'605'000'000'000, "1h0m5s"},
      {12'000'000'000, "12s"},
      {10'214'400'000, "10.214s"},
      {999'600'000, "1s"},
      {2'999'500'000, "3s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(durationText(c.ns), c.text) << c.ns;
}

TEST(DurationText, QuickExitUsesTheUnroundedTime) {
  EXPECT_EQ(durationText(2'999'500'000), "3s");
  EXPECT_TRUE(isQuickExit(2'999'500'000));
  EXPECT_TRUE(isQuickExit(2'999'999'999));
  EXPECT_FALSE(isQuickExit(3'000'000'000));
}

TEST(TailText, KeepsTheLastLinesWithoutTrailingBreaks) {
  std::string five = "a\r\nb\r\nc\r\nd\r\ne\r\n";
  EXPECT_EQ(tailText(five, 12), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(tailText(five, 2), "d\r\ne");
  EXPECT_EQ(tailText("x\r\ny\r\n\r\n\n\r\n\r", 1), "y");
  EXPECT_EQ(tailText("", 12), "");
  // A multi-line entry counts as several lines.
  EXPECT_EQ(tailText("[t] ECHEC : one\r\ntwo\r\nthree\r\n", 2), "two\r\nthree");
}

TEST(SamePath, CleansLexicallyAndFoldsCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.exe)", R"(c:\users\ana\appdata\local\norvane\NORVANE.EXE)", true},
      {R"(C:\Users\Élodie\Norvane.exe)", R"(C:\USERS\éLODIE\norvane.exe)", true},
      {R"(C:\Users\ΣΟΦΙΑ\x)", R"(C:\users\σοφια\x)", true},
      {R"(C:\Users\Straße\x)", R"(C:\Users\STRASSE\x)", false}, // simple folding: no ß -> ss
      {R"(C:\Users\\Ana\\\Norvane.exe)", R"(C:\Users\Ana\Norvane.exe)", true},
      {R"(C:/Users/Ana/Norvane.exe)", R"(C:\Users\Ana\Norvane.exe)", true},
      {R"(C:\Users\.\Ana\Norvane.exe)", R"(C:\Users\Ana\Norvane.exe)", true},
      {R"(C:\Users\Bob\..\Ana\Norvane.exe)", R"(C:\Users\Ana\Norvane.exe)", true},
      {R"(C:\..\..\Norvane.exe)", R"(C:\Norvane.exe)", true},
      {R"(C:\Users\Ana\)", R"(C:\Users\Ana)", true},
      {R"(C:\)", R"(c:\.)", true},
      {R"(C:\)", R"(C:)", false},
      {R"(\\server\share\x\..\y)", R"(\\SERVER\share\y)", true},
      {R"(\\server\share\)", R"(\\server\share)", true},
      {R"(C:\Users\Ana\Norvane.exe)", R"(D:\Users\Ana\Norvane.exe)", false},
      {R"(C:\Users\Ana\Norvane.exe)", R"(C:\Users\Ana\Norvane.exe.bak)", false},
      {"", R"(C:\Users\Ana\Norvane.exe)", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(CleanPath, KeepsRootsAndRelativeParents) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(C:\a\..\..)", R"(C:\)"},
      {R"(C:\\)", R"(C:\)"},
      {R"(\a\.\b\)", R"(\a\b)"},
      {R"(a\..\..\b)", R"(..\b)"},
      {"", "."},
      {R"(\\srv\share\\a\)", R"(\\srv\share\a)"},
      {"/tmp//x/./y/", R"(\tmp\x\y)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cleanPath(c.in, '\\'), c.out) << c.in;
  EXPECT_EQ(joinPath({"/tmp/a/", "Norvane", "Ostrelle.ps1"}, '/'), "/tmp/a/Norvane/Ostrelle.ps1");
  EXPECT_EQ(joinPath({"C:\\Users\\Ana\\AppData\\Roaming", "Norvane"}, '\\'),
            "C:\\Users\\Ana\\AppData\\Roaming\\Norvane");
}

TEST(AbsolutePath, OnlyWhatNeedsNoCurrentFolderOrDrive) {
  const std::pair<const char*, bool> windows[] = {
      {R"(C:\Windows\System32)", true},
      {"c:/tools", true},
      {R"(\\serveur\partage)", true},
      {"bin", false},
      {".", false},
      {R"(..\bin)", false},
      {R"(C:bin)", false},
      {R"(\bin)", false},
      {R"(\\\x)", false},
      {"", false},
      {"1:\\x", false},
  };
  for (const auto& [path, absolute] : windows)
    EXPECT_EQ(isAbsolutePath(path, '\\'), absolute) << path;
  EXPECT_TRUE(isAbsolutePath("/usr/bin", '/'));
  EXPECT_FALSE(isAbsolutePath("usr/bin", '/'));
  EXPECT_FALSE(isAbsolutePath("", '/'));
}

TEST(Arguments, ExactSpellingInAnyPosition) {
  struct Case {
    std::vector<std::string> args;
    bool install, portable, diagnostic, uninstall;
  } cases[] = {
      {{}, false, false, false, false},
      {{"--install"}, true, false, false, false},
      {{"x", "--portable", "y"}, false, true, false, false},
      {{"--install", "--portable"}, true, true, false, false},
      {{"-diagnostic"}, false, false, true, false},
      {{"foo", "--diagnostic"}, false, false, true, false},
      {{"--Diagnostic", "/diagnostic", "-DIAGNOSTIC", "--INSTALL", "install"}, false, false, false, false},
      {{"--portable", "--uninstall", "--diagnostic"}, false, true, false, true},
      {{"--Uninstall"}, false, false, false, false},
  };
  for (const Case& c : cases) {
    Arguments a = scanArguments(c.args, false);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(a.install, c.install) << label;
    EXPECT_EQ(a.portable, c.portable) << label;
    EXPECT_EQ(a.diagnostic, c.diagnostic) << label;
    EXPECT_EQ(a.uninstall, c.uninstall) << label;
  }
  EXPECT_TRUE(scanArguments({"--Diagnostic"}, true).diagnostic); // the flag from the environment stays
}

TEST(Arguments, DiagnosticVariableIsExactlyOne) {
  for (const char* v : {"true", "01", " 1", "1 ", "", "yes", "2"}) {
    EXPECT_FALSE(diagnosticFromEnv(std::string(v))) << '"' << v << '"';
  }
  EXPECT_TRUE(diagnosticFromEnv(std::string("1")));
  EXPECT_FALSE(diagnosticFromEnv(std::nullopt));
}

TEST(Environment, AppendsInOrderAndReplacesAnyCase) {
  std::vector<std::string> base = {"=C:=C:\\dir",         "Path=C:\\Windows",    "norvane_log=stale",
                                   "Norvane_Version=0.9", "NORVANE_LOGGER=keep", "USERNAME=ana"};
  auto merged = mergeEnvironment(base, {{"NORVANE_LOG", "C:\\x\\Norvane-log.txt"},
                                        {"NORVANE_EXE", "C:\\x\\Norvane.exe"},
                                        {"NORVANE_INSTALLED", "0"},
                                        {"NORVANE_ICON", "C:\\w\\Norvane.ico"},
                                        {"NORVANE_VERSION", "1.0.0"}});
  std::vector<std::string> expected = {"=C:=C:\\dir",
                                       "Path=C:\\Windows",
                                       "NORVANE_LOGGER=keep",
                                       "USERNAME=ana",
                                       "NORVANE_LOG=C:\\x\\Norvane-log.txt",
                                       "NORVANE_EXE=C:\\x\\Norvane.exe",
                                       "NORVANE_INSTALLED=0",
                                       "NORVANE_ICON=C:\\w\\Norvane.ico",
                                       "NORVANE_VERSION=1.0.0"};
  EXPECT_EQ(merged, expected);
}

// CommandLineToArgvW's rules for the arguments after the program name.
std::vector<std::string> parseCommandLine(const std::string& line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    i = line.find('"', 1);
    i = i == std::string::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
  }
  std::vector<std::string> args;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t k = 0;
        while (i + k < line.size() && line[i + k] == '\\')
          ++k;
        if (i + k < line.size() && line[i + k] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) {
            arg += '"';
            i += k + 1;
          } else {
            i += k;
          }
        } else {
          arg.append(k, '\\');
          i += k;
        }
      } else if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

TEST(CommandLine, QuotingRoundTripsThroughTheWindowsParser) {
  std::vector<std::string> args = {"-NoProfile",
                                   "-File",
                                   R"(C:\Users\Ana Marie\AppData\Roaming\Norvane\Ostrelle.ps1)",
                                   "",
                                   "plain",
                                   R"(a"b)",
                                   R"(a\b)",
                                   R"(a\\"b)",
                                   R"(trailing\)",
                                   R"(with space\)",
                                   R"(with space\\)",
                                   R"(\\server\share\x y\)",
                                   "tab\there",
                                   R"("quoted")",
                                   R"(\")"};
  std::string line = buildCommandLine(R"(C:\Program Files\Power Shell\powershell.exe)", args);
  EXPECT_EQ(parseCommandLine(line), args) << line;
  EXPECT_EQ(line.rfind(R"("C:\Program Files\Power Shell\powershell.exe" -NoProfile -File ")", 0), 0u) << line;
  EXPECT_EQ(buildCommandLine(R"(C:\Windows\powershell.exe)", {"-STA", "Bypass"}),
            R"(C:\Windows\powershell.exe -STA Bypass)");
}

} // namespace
} // namespace norvane
