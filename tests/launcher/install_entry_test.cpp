#include "install_entry.h"
#include "shortcut_script.h"
#include "uninstall_plan.h"

#include <gtest/gtest.h>

TEST(UninstallEntry, EstimatedSize) {
  EXPECT_EQ(estimatedSizeText(10'485'760), "10304");
  EXPECT_EQ(estimatedSizeText(1'023), "64");
  EXPECT_EQ(estimatedSizeText(1'024), "65");
  EXPECT_EQ(estimatedSizeText(0), "64");
  EXPECT_EQ(estimatedSizeText(std::nullopt), "2048");
}

TEST(UninstallEntry, NineValuesInOrderAsRegAddArguments) {
  const auto values = uninstallEntryValues(R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.exe)",
                                           R"(C:\Users\Ana\AppData\Local\Norvane)",
                                           R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.ico)",
                                           2'097'152);
  const std::vector<std::vector<std::string>> expected = {
      {"DisplayName", "REG_SZ", "Norvane"},
      {"DisplayVersion", "REG_SZ", "1.0.0"},
      {"Publisher", "REG_SZ", "Norvane"},
      {"DisplayIcon", "REG_SZ", R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.ico)"},
      {"InstallLocation", "REG_SZ", R"(C:\Users\Ana\AppData\Local\Norvane)"},
      {"UninstallString", "REG_SZ", R"("C:\Users\Ana\AppData\Local\Norvane\Norvane.exe" --uninstall)"},
      {"NoModify", "REG_DWORD", "1"},
      {"NoRepair", "REG_DWORD", "1"},
      {"EstimatedSize", "REG_DWORD", "2112"},
  };
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(regAddArguments(values[i]),
              (std::vector<std::string>{"add",
                                        R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvane)",
                                        "/v", expected[i][0], "/t", expected[i][1], "/d",
                                        expected[i][2], "/f"}));
  }
}

TEST(ShortcutScript, WrittenWithByteOrderMarkAndRunWithExactArguments) {
  EXPECT_EQ(shortcutScriptBytes("\nparam()"), "\xEF\xBB\xBF\nparam()");
  EXPECT_EQ(shortcutScriptArguments(R"(C:\Temp\norvane-raccourcis.ps1)", R"(C:\L\Norvane\Norvane.exe)",
                                    R"(C:\L\Norvane\Norvane.ico)"),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                      R"(C:\Temp\norvane-raccourcis.ps1)", "-Exe",
                                      R"(C:\L\Norvane\Norvane.exe)", "-Icon",
                                      R"(C:\L\Norvane\Norvane.ico)", "-AppId", "Norvane.App"}));
}

TEST(Uninstall, DelayedRemovalCommandLine) {
  EXPECT_EQ(delayedRemovalCommandLine(R"(C:\Users\Tom & Jerry\AppData\Local\Norvane)"),
            R"(cmd.exe /c "timeout /t 2 /nobreak >nul & rmdir /s /q "C:\Users\Tom & Jerry\AppData\Local\Norvane"")");
}
