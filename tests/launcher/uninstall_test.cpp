// The uninstallation on the Linux platform layer, with stand-ins for reg.exe
// and cmd.exe on PATH that record what they were given.
#include "launcher.h"
#include "platform_linux.h"
#include "test_util.h"
#include "uninstall.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvane {
namespace {

using testing::messages;
using testing::readAll;
using testing::TempDir;
using testing::writeAll;
using testing::writeScript;
namespace fs = std::filesystem;

class UninstallFlow : public ::testing::Test {
protected:
  TempDir root;
  std::string install = root / "Local/Norvane";
  std::string desktopLink = root / "Profile/Desktop/Norvane.lnk";
  std::string menuDir = root / "Roaming/Microsoft/Windows/Start Menu/Programs/Norvane";

  void SetUp() override {
    sys::fake::reset();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"LOCALAPPDATA", root / "Local"},
             {"APPDATA", root / "Roaming"},
             {"USERPROFILE", root / "Profile"},
             {"TMPDIR", root / "Temp"},
             {"PATH", root / "bin" + ":/usr/bin:/bin"},
             {"RECORD", root.path().string()},
         }) {
      sys::fake::setEnv(name, value);
    }
    fs::create_directories(root / "Temp");
    setLogPath(root / "log.txt");
    writeAll(install + "/Norvane.exe", "exe");
    writeAll(desktopLink, "");
    writeAll(menuDir + "/Norvane.lnk", "");
    writeAll(root / "Roaming/Norvane/install-choice.txt", "installed");
    writeAll(root / "Roaming/Ostrelle/memoire.json", "{}");
    writeScript(root / "bin/reg.exe", "echo \"$*\" >> \"$RECORD/reg.txt\"\necho \"reg $1 ok\"\n");
    writeScript(root / "bin/cmd.exe",
                "pwd > \"$RECORD/cmd.txt\"\nfor a in \"$@\"; do echo \"$a\"; done >> \"$RECORD/cmd.txt\"\n");
  }
};

TEST_F(UninstallFlow, ConfirmedRemovesShortcutsEntryRunValueAndStartsTheDelayedRemoval) {
  sys::fake::setBoxAnswer(6);
  EXPECT_EQ(runUninstall(), 0);

  EXPECT_FALSE(fs::exists(desktopLink));
  EXPECT_FALSE(fs::exists(menuDir));
  EXPECT_EQ(readAll(root / "reg.txt"),
            "delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane /f\n"
            "delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Norvane /f\n");
  EXPECT_EQ(
      messages(readAll(root / "log.txt")),
      (std::vector<std::string>{
          "reg.exe delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane /f -> reg delete ok",
          "reg.exe delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Norvane /f -> reg delete ok"}));
  // cmd.exe runs outside the folder it removes.
  EXPECT_EQ(readAll(root / "cmd.txt"),
            root / "Temp" + "\n/c\ntimeout /t 2 /nobreak >nul & rmdir /s /q \"" + install + "\"\n");

  // The user's data stays; the folder itself goes with cmd.exe, not here.
  EXPECT_TRUE(fs::exists(root / "Roaming/Norvane/install-choice.txt"));
  EXPECT_TRUE(fs::exists(root / "Roaming/Ostrelle/memoire.json"));

  ASSERT_EQ(sys::fake::boxes().size(), 2u);
  EXPECT_EQ(sys::fake::boxes()[0].title, "Norvane");
  EXPECT_EQ(sys::fake::boxes()[0].style, 36u);
  EXPECT_EQ(sys::fake::boxes()[0].text,
            "Desinstaller Norvane ?\r\n\r\nL'app, ses raccourcis (Bureau et Menu Demarrer) seront supprimes.\r\n"
            "Tes reglages et ta memoire locale restent dans %APPDATA%\\Ostrelle.");
  EXPECT_EQ(sys::fake::boxes()[1].title, "Norvane");
  EXPECT_EQ(sys::fake::boxes()[1].style, 64u);
  EXPECT_EQ(sys::fake::boxes()[1].text, "Norvane est desinstalle. Merci et a bientot !");
}

TEST_F(UninstallFlow, AnythingButYesRemovesNothing) {
  for (int answer : {7, 0, 2}) {
    sys::fake::setBoxAnswer(answer);
    EXPECT_EQ(runUninstall(), 0);
  }
  EXPECT_EQ(sys::fake::boxes().size(), 3u);
  EXPECT_TRUE(fs::exists(desktopLink));
  EXPECT_TRUE(fs::exists(menuDir + "/Norvane.lnk"));
  EXPECT_FALSE(fs::exists(root / "reg.txt"));
  EXPECT_FALSE(fs::exists(root / "cmd.txt"));
  EXPECT_FALSE(fs::exists(root / "log.txt"));
}

TEST_F(UninstallFlow, CmdComesFromTheSystemFolderAndNeverFromARelativeEntry) {
  const fs::path before = fs::current_path();
  fs::current_path(root.path());
  struct Restore {
    fs::path dir;
    ~Restore() { fs::current_path(dir); }
  } restore{before};
  writeScript(root / "planted/cmd.exe", "echo planted > \"$RECORD/planted.txt\"\n");
  writeScript(root / "planted/reg.exe", "echo planted > \"$RECORD/planted.txt\"\n");
  writeScript(root / "Windows/System32/cmd.exe", "echo system > \"$RECORD/system-cmd.txt\"\n");
  sys::fake::setBoxAnswer(6);

  // A relative entry before the absolute one: only the absolute one counts.
  sys::fake::setEnv("PATH", "planted:" + root / "bin");
  runUninstall();
  EXPECT_TRUE(fs::exists(root / "cmd.txt"));
  EXPECT_EQ(messages(readAll(root / "reg.txt")).size(), 2u);

  // The system folder before PATH.
  sys::fake::setEnv("SystemRoot", root / "Windows");
  runUninstall();
  EXPECT_TRUE(fs::exists(root / "system-cmd.txt"));
  EXPECT_FALSE(fs::exists(root / "planted.txt"));
}

TEST_F(UninstallFlow, StartMenuFolderWithAnotherFileStays) {
  writeAll(menuDir + "/Lisez-moi.txt", "");
  sys::fake::setBoxAnswer(6);
  runUninstall();
  EXPECT_FALSE(fs::exists(menuDir + "/Norvane.lnk"));
  EXPECT_TRUE(fs::exists(menuDir + "/Lisez-moi.txt"));
}

TEST_F(UninstallFlow, NothingInstalledCompletesQuietly) {
  fs::remove_all(root / "Local");
  fs::remove_all(root / "Profile");
  fs::remove_all(root / "Roaming/Microsoft");
  sys::fake::setEnv("APPDATA", std::nullopt);
  fs::remove(root / "bin/cmd.exe");
  sys::fake::setBoxAnswer(6);
  EXPECT_EQ(runUninstall(), 0);
  ASSERT_EQ(sys::fake::boxes().size(), 2u);
  EXPECT_EQ(sys::fake::boxes()[1].text, "Norvane est desinstalle. Merci et a bientot !");
}

} // namespace
} // namespace norvane
