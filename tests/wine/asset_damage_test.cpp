// The shipped exe with its embedded app script damaged, as a broken download
// would leave it: the launcher must refuse it with its failure box rather
// than write and run a script that is not the app.

#include "wine_harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(WineAssets, DamagedAppScriptIsRefusedAndNothingRuns) {
  const std::string built = NORVANE_SOURCE_DIR "/build/win/Norvane.exe";
  const std::string stored = NORVANE_SOURCE_DIR "/build/win/generated/assets/stored/Ostrelle.ps1.lzma";
  std::string exe = wine::readFile(NORVANE_SOURCE_DIR "/dist/Norvane.exe");
  if (!fs::exists(stored) || wine::readFile(built) != exe) GTEST_SKIP() << "dist/Norvane.exe is not build/win's exe";
  const std::string gz = wine::readFile(stored);
  const std::size_t at = exe.find(gz);
  ASSERT_NE(at, std::string::npos) << "the compressed script is not in the exe";
  ASSERT_EQ(exe.find(gz, at + 1), std::string::npos);

  struct Case {
    const char* what;
    std::size_t offset; // inside the stored stream
  };
  for (const Case& c : {Case{"in the data", gz.size() / 2}, Case{"near the end mark", gz.size() - 3}}) {
    SCOPED_TRACE(c.what);
    std::string damaged = exe;
    damaged[at + c.offset] = static_cast<char>(damaged[at + c.offset] ^ 0x5A);
    const std::string dir = wine::driveC() + "/damaged";
    fs::remove_all(dir);
    fs::create_directories(dir);
    wine::writeFile(dir + "/Norvane.exe", damaged);
    wine::writeFile(wine::workFolder() + "/install-choice.txt", "portable");
    wine::writeFile(wine::workFolder() + "/Ostrelle.ps1", "stale");
    fs::remove(wine::driveC() + "/norvane-test/record.txt");

    EXPECT_EQ(wine::runProgram({"C:\\damaged\\Norvane.exe"}), 1);
    const std::string log = wine::readFile(dir + "/Norvane-log.txt");
    const auto lines = wine::messages(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("ECHEC : Norvane.exe est abime : l'app qu'il contient ne se lit pas (", 0), 0u) << log;
    EXPECT_EQ(log.find("Script ecrit"), std::string::npos) << log;
    EXPECT_EQ(log.find("PowerShell demarre"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(wine::driveC() + "/norvane-test/record.txt")) << "PowerShell was started";
    EXPECT_EQ(wine::readFile(wine::workFolder() + "/Ostrelle.ps1"), "stale");
  }
}

} // namespace
