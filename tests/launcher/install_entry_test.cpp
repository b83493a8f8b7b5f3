/*
 * Checks the texts handed to reg.exe and cmd, all built from fixed paths and sizes. An installed
 * exe, its folder, icon and size become nine uninstall values, and each of those turns into one
 * "reg add" argument list. The removal test follows a folder into a wait-then-delete command and
 * from there into the cmd line that runs it.
 */
#include "install_entry.h"
#include "shortcut_script.h"
#include "uninstall_plan.h"

#include <gtest/gtest.h>

namespace norvane {
namespace {

// Whole KB, rounded down, plus 64: 10,485,760 / 1024 = 10240, which makes 10304. 1,023 bytes count
// as 0 KB and one byte more as 1. An unknown size gives 2048 as it is, with nothing added.
TEST(UninstallEntry, EstimatedSize) {
  EXPECT_EQ(estimatedSizeText(10'485'760), "10304");
  EXPECT_EQ(estimatedSizeText(1'023), "64");
  EXPECT_EQ(estimatedSizeText(1'024), "65");
  EXPECT_EQ(estimatedSizeText(std::nullopt), "2048");
}

TEST(UninstallEntry, NineValuesInOrderAsRegAddArguments) {
  const auto values =
      uninstallEntryValues(R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.exe)", R"(C:\Users\Ana\AppData\Local\Norvane)",
                           R"(C:\Users\Ana\AppData\Local\Norvane\Norvane.ico)", 2'097'152);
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
  // Stops here on a different count, because the loop reads expected[i] for each value.
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(regAddArguments(values[i]),
              (std::vector<std::string>{"add", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvane)",
                                        "/v", expected[i][0], "/t", expected[i][1], "/d", expected[i][2], "/f"}));
  }
}

TEST(DelayedRemoval, CmdRunsTheCommandTextUnescaped) {
  // cmd drops the first and the last quote after /c; what is left must be
  // the command text exactly, with the folder still quoted (it may hold &).
  const std::string text = delayedRemovalCommand(R"(C:\Users\Tom & Jerry\AppData\Local\Norvane)");
  EXPECT_EQ(text, R"(timeout /t 2 /nobreak >nul & rmdir /s /q "C:\Users\Tom & Jerry\AppData\Local\Norvane")");
  EXPECT_EQ(
      cmdCommandLine(R"(C:\Windows\system32\cmd.exe)", text),
      R"(C:\Windows\system32\cmd.exe /c "timeout /t 2 /nobreak >nul & rmdir /s /q "C:\Users\Tom & Jerry\AppData\Local\Norvane"")");
}

} // namespace
} // namespace norvane
