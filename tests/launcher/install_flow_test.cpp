// The install decision, the installation and the repair on the Linux platform
// layer: real files in a temporary folder, and stand-ins for reg.exe and
// powershell.exe on PATH that record what they were given.
#include "assets.h"
#include "install_choice.h"
#include "install_decision.h"
#include "install_setup.h"
#include "launcher.h"
#include "platform_linux.h"
#include "shortcut_script.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace norvane {
namespace {

using testing::messages;
using testing::readAll;
using testing::TempDir;
using testing::writeAll;
using testing::writeScript;
namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class InstallFlow : public ::testing::Test {
protected:
  TempDir root;
  std::string downloads = root / "Downloads";
  std::string source = root / "Downloads/Norvane.exe";
  std::string work = root / "Roaming/Norvane";
  std::string install = root / "Local/Norvane";
  std::string target = root / "Local/Norvane/Norvane.exe";
  std::string desktopLink = root / "Profile/Desktop/Norvane.lnk";
  std::string menuLink = root / "Roaming/Microsoft/Windows/Start Menu/Programs/Norvane/Norvane.lnk";

  void SetUp() override {
    sys::fake::reset();
    fs::create_directories(work);
    fs::create_directories(root / "Temp");
    fs::create_directories(root / "Profile/Desktop");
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
    setLogPath(root / "log.txt");
    // The downloaded launcher: started again after a Yes, it notes its arguments.
    writeScript(source, "echo \"started $*\" > \"$RECORD/relaunch.txt\"\n");
    writeAll(root / "Downloads/google-client-id.txt", "id-123");
    writeAll(root / "Downloads/google-client-secret.txt", "secret-456");
    // Like the real script: keeps a copy of itself and makes both shortcuts
    // where the profile says, unless PS_EXIT says it fails.
    writeScript(root / "bin/powershell.exe",
                "for a in \"$@\"; do echo \"$a\"; done > \"$RECORD/ps-args.txt\"\n"
                "cp \"$5\" \"$RECORD/ps-script.ps1\"\n"
                "[ -n \"$PS_EXIT\" ] && { echo 'Add-Type : echec'; exit $PS_EXIT; }\n"
                "touch \"$USERPROFILE/Desktop/Norvane.lnk\"\n"
                "mkdir -p \"$APPDATA/Microsoft/Windows/Start Menu/Programs/Norvane\"\n"
                "touch \"$APPDATA/Microsoft/Windows/Start Menu/Programs/Norvane/Norvane.lnk\"\n");
    writeScript(root / "bin/reg.exe", "echo \"$*\" >> \"$RECORD/reg.txt\"\necho 'operation reussie'\n");
  }

  RunIdentity downloaded() const { return RunIdentity{source, downloads, false}; }
  // A decision that must not fail.
  InstallOutcome decided(const RunIdentity& who, const InstallRequest& request) const {
    auto out = decideInstall(who, request, work);
    EXPECT_TRUE(out.ok()) << out.error().text;
    // A failure is already reported above; the empty outcome keeps value() from being called on an
    // error.
    return out.ok() ? out.value() : InstallOutcome{};
  }
  RunIdentity installedCopy() const { return RunIdentity{target, install, true}; }
  std::vector<std::string> log() const { return messages(readAll(root / "log.txt")); }
  std::string choice() const { return readAll(work + "/install-choice.txt"); }
  bool ranPowerShell() const { return fs::exists(root / "ps-args.txt"); }
  void makeShortcuts() const {
    writeAll(desktopLink, "");
    writeAll(menuLink, "");
  }
};

TEST_F(InstallFlow, InstallOptionFromDownloadsInstallsAndGoesOnAsTheInstalledCopy) {
  // --install wins over --portable and over a remembered "portable"
  writeAll(work + "/install-choice.txt", "portable");
  // The flags are --install, --portable and diagnostic mode, in that order.
  InstallOutcome out = decided(downloaded(), InstallRequest{true, true, false});

  // No exit code means this process goes on to open the app under the identity given back; a value
  // would end it with that code.
  ASSERT_FALSE(out.exitCode);
  EXPECT_EQ(out.identity.exePath, target);
  EXPECT_EQ(out.identity.exeDir, install);
  EXPECT_TRUE(out.identity.installed);

  EXPECT_EQ(readAll(target), readAll(source));
  EXPECT_EQ(readAll(install + "/google-client-id.txt"), "id-123");
  EXPECT_EQ(readAll(install + "/google-client-secret.txt"), "secret-456");
  EXPECT_EQ(readAll(install + "/Norvane.ico"), asset("Norvane.ico").value());
  EXPECT_EQ(choice(), "installed");

  // One box only, the closing message: --install has already answered the question that a plain
  // start from Downloads would ask.
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  EXPECT_EQ(sys::fake::boxes()[0].title, "Norvane");
  EXPECT_EQ(sys::fake::boxes()[0].style, 64u);
  EXPECT_EQ(sys::fake::boxes()[0].text, "Norvane est installe !\r\n\r\nTu le trouves maintenant :\r\n"
                                        "- dans la recherche Windows (tape Norvane)\r\n- dans le Menu Demarrer\r\n"
                                        "- sur ton Bureau");

  // The shortcut script: written with the byte-order mark, run with the exact
  // arguments, deleted afterwards.
  const std::string script = root / "Temp/norvane-raccourcis.ps1";
  EXPECT_EQ(readAll(root / "ps-args.txt"), "-NoProfile\n-ExecutionPolicy\nBypass\n-File\n" + script + "\n-Exe\n" +
                                               target + "\n-Icon\n" + install + "/Norvane.ico\n-AppId\nNorvane.App\n");
  // Windows PowerShell takes a script without the mark to be in the system code page and would
  // garble characters outside ASCII.
  EXPECT_EQ(readAll(root / "ps-script.ps1"), "\xEF\xBB\xBF" + std::string(asset("shortcut.ps1").value()));
  EXPECT_FALSE(fs::exists(script));

  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane";
  // The same sum as in the registration: a source under 1,024 bytes gives 0 + 64 = 64.
  const std::string size = std::to_string(fs::file_size(target) / 1024 + 64);
  // Compared as a whole, so a missing, extra or reordered value fails. The quotes around the
  // UninstallString path are part of the value and keep a path with spaces in one piece when the
  // command is run.
  EXPECT_EQ(readAll(root / "reg.txt"),
            "add " + key + " /v DisplayName /t REG_SZ /d Norvane /f\n" +      //
                "add " + key + " /v DisplayVersion /t REG_SZ /d 1.0.0 /f\n" + //
                "add " + key + " /v Publisher /t REG_SZ /d Norvane /f\n" +    //
                "add " + key + " /v DisplayIcon /t REG_SZ /d " + install + "/Norvane.ico /f\n" + "add " + key +
                " /v InstallLocation /t REG_SZ /d " + install + " /f\n" + "add " + key +
                " /v UninstallString /t REG_SZ /d \"" + target + "\" --uninstall /f\n" + "add " + key +
                " /v NoModify /t REG_DWORD /d 1 /f\n" +                //
                "add " + key + " /v NoRepair /t REG_DWORD /d 1 /f\n" + //
                "add " + key + " /v EstimatedSize /t REG_DWORD /d " + size + " /f\n");

  const auto lines = log();
  EXPECT_TRUE(contains(lines, "reg.exe add " + key + " /v NoModify /t REG_DWORD /d 1 /f -> operation reussie"));
  EXPECT_TRUE(contains(lines, "Installation OK : " + target));
  EXPECT_FALSE(contains(lines, "Raccourci manquant : reparation de l'installation."));
  EXPECT_EQ(lines.back(), "Mode : installe");
}

// --install changes nothing for a copy that is already installed: no registry values, no box and
// no remembered choice. Both shortcuts must exist here, or the repair would start PowerShell.
TEST_F(InstallFlow, InstallOptionToTheInstalledCopyOnlyChecksTheShortcuts) {
  writeAll(target, "installed bytes");
  makeShortcuts();
  InstallOutcome out = decided(installedCopy(), InstallRequest{true, false, false});

  ASSERT_FALSE(out.exitCode);
  EXPECT_EQ(out.identity.exePath, target);
  EXPECT_TRUE(sys::fake::boxes().empty());
  EXPECT_FALSE(ranPowerShell());
  EXPECT_FALSE(fs::exists(root / "reg.txt"));
  EXPECT_FALSE(fs::exists(work + "/install-choice.txt"));
  EXPECT_EQ(log(), std::vector<std::string>{"Mode : installe"});
}

TEST_F(InstallFlow, RepairOfTheInstalledCopyRewritesShortcutsButNotTheExe) {
  writeAll(target, "installed bytes");
  writeAll(root / "Local/Norvane/google-client-id.txt", "old id");
  // Downloads' config files lie beside the source only; the installed copy's
  // folder is the source folder here, so nothing is copied either way.
  writeAll(desktopLink, "");
  // One missing shortcut is enough for a repair: the Desktop link exists, the Start Menu link does
  // not.
  InstallOutcome out = decided(installedCopy(), InstallRequest{});

  ASSERT_FALSE(out.exitCode);
  EXPECT_TRUE(ranPowerShell());
  EXPECT_EQ(readAll(target), "installed bytes");
  EXPECT_EQ(readAll(install + "/google-client-id.txt"), "old id");
  EXPECT_EQ(readAll(install + "/Norvane.ico"), asset("Norvane.ico").value());
  EXPECT_TRUE(fs::exists(menuLink));
  const auto lines = log();
  // Guards lines[size - 2] below, whose index would wrap round on an empty log.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Raccourci manquant : reparation de l'installation.");
  EXPECT_EQ(lines[lines.size() - 2], "Installation OK : " + target);
  EXPECT_EQ(lines.back(), "Mode : installe");
}

// Without APPDATA the Start Menu path comes out empty, as ShortcutPaths shows below. Empty means
// that there is no place for the shortcut, not that it is missing; otherwise each start would try
// the repair again. The second half removes the Desktop link, whose path is known, and then the
// repair does run.
TEST_F(InstallFlow, RepairCheckSkipsAnEmptyStartMenuPath) {
  sys::fake::setEnv("APPDATA", std::nullopt);
  writeAll(target, "installed bytes");
  writeAll(desktopLink, "");
  decided(installedCopy(), InstallRequest{});
  EXPECT_FALSE(ranPowerShell());

  fs::remove(desktopLink);
  decided(installedCopy(), InstallRequest{});
  EXPECT_TRUE(ranPowerShell());
}

// The installed copy can still open without its shortcuts, so a repair error goes to the log and
// the run carries on. The same PowerShell failure in a requested installation is returned instead,
// as in InstallErrors.
TEST_F(InstallFlow, FailedRepairIsOnlyLogged) {
  writeAll(target, "installed bytes");
  sys::fake::setEnv("PS_EXIT", "3");
  InstallOutcome out = decided(installedCopy(), InstallRequest{});
  ASSERT_FALSE(out.exitCode);
  EXPECT_TRUE(sys::fake::boxes().empty());
  const auto lines = log();
  EXPECT_TRUE(contains(lines, "Reparation refusee : raccourcis impossibles : exit status 3"));
  EXPECT_EQ(lines.back(), "Mode : installe");
}

TEST_F(InstallFlow, PromptAnswers) {
  struct Case {
    int answer;
    bool diagnostic;
    std::optional<int> exitCode;
    std::string choice;           // "" when the file must not exist
    std::vector<std::string> log; // the whole log, minus install lines
    std::string relaunch;         // "" when nothing is started
  };
  // 6 is Yes, 7 is No and 2 is Cancel. Yes and Cancel both end this process with 0, Yes after
  // starting the installed copy. Yes and No are remembered, Cancel is not. 0 and 1 are none of the
  // three: the run goes on as portable and nothing is remembered, so the next start asks again.
  const Case cases[] = {
      {2, false, 0, "", {"Installation annulee par l'utilisateur, fermeture."}, ""},
      {7, false, std::nullopt, "portable", {"Mode portable choisi (memorise).", "Mode : portable"}, ""},
      {0, false, std::nullopt, "", {"Mode : portable"}, ""},
      {1, false, std::nullopt, "", {"Mode : portable"}, ""},
      {6, true, 0, "installed", {"Copie installee relancee, lanceur telecharge termine."}, "started --diagnostic\n"},
      {6, false, 0, "installed", {"Copie installee relancee, lanceur telecharge termine."}, "started \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    // Clears what the last round left. Otherwise the "portable" remembered after the 7 would keep
    // the question from coming in the next round, and old log lines would count in the comparison.
    fs::remove_all(root / "Local");
    fs::remove(work + "/install-choice.txt");
    fs::remove(root / "log.txt");
    fs::remove(root / "relaunch.txt");
    sys::fake::reset();
    SetUp();
    // Set after SetUp, whose reset puts the answer back to 0.
    sys::fake::setBoxAnswer(c.answer);

    InstallOutcome out = decided(downloaded(), InstallRequest{false, false, c.diagnostic});

    EXPECT_EQ(out.exitCode, c.exitCode);
    // Even after Yes this stays the downloaded identity, since the installed copy runs as a
    // process of its own.
    EXPECT_FALSE(out.identity.installed);
    ASSERT_EQ(sys::fake::boxes().size(), 1u);
    EXPECT_EQ(sys::fake::boxes()[0].title, "Installer Norvane ?");
    EXPECT_EQ(sys::fake::boxes()[0].style, 35u);
    EXPECT_EQ(sys::fake::boxes()[0].text,
              "Installer Norvane sur ce PC ?\r\n\r\nOui : raccourci Bureau + Menu Demarrer, trouvable dans la "
              "recherche Windows en tapant Norvane. Sans mot de passe admin.\r\n\r\nNon : continuer en mode "
              "portable, sans installer.\r\n\r\nAnnuler : fermer.");
    if (c.choice.empty()) {
      EXPECT_FALSE(fs::exists(work + "/install-choice.txt"));
    } else {
      EXPECT_EQ(choice(), c.choice);
    }
    std::vector<std::string> lines;
    for (const std::string& line : log()) {
      // Leaves out the registry and success lines that a Yes brings, so the table lists the lines
      // of the decision alone. rfind with position 0 tests for a prefix.
      if (line.rfind("reg.exe ", 0) != 0 && line.rfind("Installation OK : ", 0) != 0) lines.push_back(line);
    }
    EXPECT_EQ(lines, c.log);
    EXPECT_EQ(fs::exists(target), c.answer == 6);
    // readAll gives an empty string for a file that was not written, which matches the rounds that
    // start nothing. Without arguments the source still echoes a space after "started".
    EXPECT_EQ(readAll(root / "relaunch.txt"), c.relaunch);
  }
}

TEST_F(InstallFlow, ChoiceFileReadings) {
  // Only "portable" skips the question: white space around it is ignored, its case is not.
  // "installed" does not count for a copy started from Downloads, and an empty file is no choice
  // at all.
  const std::pair<std::string, bool> cases[] = {
      {" portable\n", false}, {"portable", false}, {"Portable", true}, {"installed", true}, {"", true}};
  for (const auto& [content, asks] : cases) {
    sys::fake::reset();
    SetUp();
    writeAll(work + "/install-choice.txt", content);
    InstallOutcome out = decided(downloaded(), InstallRequest{});
    EXPECT_EQ(sys::fake::boxes().size(), asks ? 1u : 0u) << '"' << content << '"';
    EXPECT_FALSE(out.exitCode);
    EXPECT_EQ(log().back(), "Mode : portable");
  }
  // --portable skips the prompt and remembers nothing.
  sys::fake::reset();
  SetUp();
  // The last round left a file here, so it has to go before its absence can prove anything.
  fs::remove(work + "/install-choice.txt");
  decided(downloaded(), InstallRequest{false, true, false});
  EXPECT_TRUE(sys::fake::boxes().empty());
  EXPECT_FALSE(fs::exists(work + "/install-choice.txt"));
}

// The variants spell the installed exe's path with other capitals, with doubled slashes and a dot,
// and with backslashes. They must count as the same file by their text: on a case-sensitive file
// system the first one does not even exist, so reading from it would fail. Copying a file onto
// itself could empty it before it is read.
TEST_F(InstallFlow, SameSourceAndTargetCopiesNothing) {
  const std::string variants[] = {
      root / "LOCAL/norvane/NORVANE.EXE",
      root.path().string() + "/Local//Norvane/./Norvane.exe",
      root.path().string() + "\\Local\\\\Norvane\\Norvane.exe",
  };
  for (const std::string& variant : variants) {
    SCOPED_TRACE(variant);
    writeAll(target, "installed bytes");
    // Config files beside the (same) source must not be rewritten either.
    writeAll(install + "/google-client-id.txt", "kept");
    Outcome installed = doInstall(variant);
    EXPECT_TRUE(installed.ok()) << installed.error().text;
    EXPECT_EQ(readAll(target), "installed bytes");
    EXPECT_EQ(readAll(install + "/google-client-id.txt"), "kept");
  }
}

TEST_F(InstallFlow, EstimatedSizeFromTheInstalledExe) {
  const std::pair<std::uintmax_t, std::string> cases[] = {{10'485'760, "10304"}, {1'023, "64"}};
  for (const auto& [bytes, size] : cases) {
    fs::remove(root / "reg.txt");
    writeAll(target, "");
    // Gives the file its length without writing 10 MB of content. The size is the last of the nine
    // values, hence back() below.
    fs::resize_file(target, bytes);
    EXPECT_TRUE(registerUninstall(target).ok());
    EXPECT_EQ(messages(readAll(root / "reg.txt")).back(),
              "add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane /v EstimatedSize /t "
              "REG_DWORD /d " +
                  size + " /f");
  }
  fs::remove(root / "reg.txt");
  // A missing exe is no error for the registration: the size falls back to 2048 and the call still
  // succeeds.
  EXPECT_TRUE(registerUninstall(root / "nowhere/Norvane.exe").ok());
  EXPECT_EQ(messages(readAll(root / "reg.txt")).back(),
            "add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane /v EstimatedSize /t "
            "REG_DWORD /d 2048 /f");
}

TEST_F(InstallFlow, InstallErrors) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string reason; // after "Installation impossible : "
  };
  // Each case breaks one step, for instance with a file where a folder must be made or a folder
  // where a file must go, which fails even for root. The target and shortcut steps put their own
  // words before the system's reason; the folder, source and icon steps give the reason alone.
  const Case cases[] = {
      {"folder", [&] { writeAll(root / "Local", "a file"); }, "Not a directory"},
      {"source", [&] { fs::remove(source); }, "No such file or directory"},
      {"target", [&] { fs::create_directories(target); }, "copie impossible (Norvane deja ouvert ?) : Is a directory"},
      {"icon", [&] { fs::create_directories(install + "/Norvane.ico"); }, "Is a directory"},
      {"script", [&] { sys::fake::setEnv("PS_EXIT", "1"); }, "raccourcis impossibles : exit status 1"},
      {"script file", [&] { sys::fake::setEnv("TMPDIR", root / "no-temp"); },
       "raccourcis impossibles : No such file or directory"},
      {"powershell", [&] { fs::remove(root / "bin/powershell.exe"); },
       "raccourcis impossibles : programme introuvable dans PATH : powershell.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "Local");
    sys::fake::reset();
    SetUp();
    // Runs after SetUp, which would otherwise write the source and powershell.exe back and restore
    // the environment.
    c.arrange();

    auto out = decideInstall(downloaded(), InstallRequest{true, false, false}, work);

    // The reason goes back to the run flow, whose failure box shows it.
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().text, "Installation impossible : " + c.reason);
    EXPECT_TRUE(sys::fake::boxes().empty());
    EXPECT_FALSE(contains(log(), "Installation OK : " + target));
    // The script file is removed after a failed run as well, and the choice is not remembered.
    EXPECT_FALSE(fs::exists(root / "Temp/norvane-raccourcis.ps1"));
    EXPECT_FALSE(fs::exists(work + "/install-choice.txt"));
  }
}

TEST_F(InstallFlow, ErrorsAfterYes) {
  sys::fake::setBoxAnswer(6);
  sys::fake::setEnv("PS_EXIT", "2");
  auto out = decideInstall(downloaded(), InstallRequest{}, work);
  ASSERT_FALSE(out.ok());
  // After the question the reason is followed by advice to try again or go portable; with
  // --install the same kind of failure comes without it.
  EXPECT_EQ(out.error().text, "Installation impossible : raccourcis impossibles : exit status 2\r\n\r\n"
                              "Tu peux reessayer, ou lancer en mode portable.");

  // The copy is made but cannot be started: the installation stays.
  sys::fake::reset();
  SetUp();
  sys::fake::setBoxAnswer(6);
  // Written after SetUp, which puts the script back. The text is neither an ELF file nor a script
  // with #!, so the copying succeeds and only the start is refused.
  writeAll(source, "MZ not a program here");
  out = decideInstall(downloaded(), InstallRequest{}, work);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().text, "Norvane installe, mais relance impossible : Exec format error");
  // The choice is already remembered when the start fails, since the installation itself is
  // complete.
  EXPECT_EQ(choice(), "installed");
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(InstallFlow, ProgramsComeFromTheSystemFolderOrAbsolutePathEntriesOnly) {
  // A folder relative to where the launcher was started (a Downloads
  // folder, say) holds planted programs.
  const fs::path before = fs::current_path();
  // Makes "planted" and "./planted" lead to the planted programs. An empty PATH entry means the
  // current folder by Unix custom, so it has to be passed over like the other two.
  fs::current_path(root.path());
  // Puts the current folder back even when an ASSERT leaves the test early: it belongs to the
  // whole process, and the temporary root is about to be deleted.
  struct Restore {
    fs::path dir;
    ~Restore() { fs::current_path(dir); }
  } restore{before};

  struct Case {
    std::string name;
    std::string path;
    bool systemReg;    // a reg.exe in the system folder
    std::string reg;   // the record of the reg.exe that ran; "" for none
    std::string error; // after "Installation impossible : "; "" when it succeeds
  };
  const std::string noReg = root / "no-reg";
  // In the second case the system folder holds reg.exe but no powershell.exe, so each program is
  // looked up by itself: reg.exe comes from there and powershell.exe still from bin.
  const Case cases[] = {
      {"absolute entry after relative ones", "planted:./planted::" + root / "bin", false, "reg.txt", ""},
      {"system folder first", "planted:" + root / "bin", true, "system-reg.txt", ""},
      {"only a relative entry has reg.exe", "planted:" + noReg, false, "",
       "entree de desinstallation non ecrite (programme introuvable dans PATH : reg.exe)"},
      {"reg.exe fails", root / "bin", false, "reg.txt", "entree de desinstallation non ecrite (exit status 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "Local");
    for (const char* record : {"reg.txt", "system-reg.txt", "planted.txt", "log.txt"})
      fs::remove(root / record);
    sys::fake::reset();
    SetUp();
    for (const char* name : {"planted/reg.exe", "planted/powershell.exe"})
      writeScript(root / name, "echo \"$0\" >> \"$RECORD/planted.txt\"\n");
    writeScript(root / "Windows/System32/reg.exe", "echo \"$*\" >> \"$RECORD/system-reg.txt\"\n");
    fs::create_directories(noReg);
    // no-reg has PowerShell but no reg.exe, so the shortcut step succeeds and the installation
    // fails at the registry step. The folder outlives a round, hence overwrite_existing.
    fs::copy_file(root / "bin/powershell.exe", noReg + "/powershell.exe", fs::copy_options::overwrite_existing);
    if (c.error.find("exit status") != std::string::npos)
      writeScript(root / "bin/reg.exe", "echo \"$*\" >> \"$RECORD/reg.txt\"\necho 'acces refuse'\nexit 5\n");
    // The stand-ins' own tools come after.
    sys::fake::setEnv("PATH", c.path + ":/usr/bin:/bin");
    if (c.systemReg) sys::fake::setEnv("SystemRoot", root / "Windows");

    auto out = decideInstall(downloaded(), InstallRequest{true, false, false}, work);

    EXPECT_FALSE(fs::exists(root / "planted.txt")) << readAll(root / "planted.txt");
    for (const char* record : {"reg.txt", "system-reg.txt"}) {
      // All nine values are tried, from the one reg.exe chosen.
      EXPECT_EQ(messages(readAll(root / record)).size(), c.reg == record ? 9u : 0u) << record;
    }
    EXPECT_TRUE(ranPowerShell());
    if (c.error.empty()) {
      EXPECT_TRUE(out.ok()) << out.error().text;
      EXPECT_TRUE(contains(log(), "Installation OK : " + target));
    } else {
      ASSERT_FALSE(out.ok());
      // A registry failure fails the whole installation, although PowerShell has already run by
      // then.
      EXPECT_EQ(out.error().text, "Installation impossible : " + c.error);
      EXPECT_FALSE(contains(log(), "Installation OK : " + target));
    }
  }
}

TEST(ShortcutPaths, ShellFoldersFirstThenTheProfile) {
  EXPECT_EQ(shortcutPathsFrom("/d/OneDrive/Bureau", "/d/Menu/Programs", "/home/ana", "/home/ana/Roaming"),
            (std::array<std::string, 2>{"/d/OneDrive/Bureau/Norvane.lnk", "/d/Menu/Programs/Norvane/Norvane.lnk"}));
  EXPECT_EQ(
      shortcutPathsFrom("", "", "/home/ana", "/home/ana/Roaming"),
      (std::array<std::string, 2>{"/home/ana/Desktop/Norvane.lnk",
                                  "/home/ana/Roaming/Microsoft/Windows/Start Menu/Programs/Norvane/Norvane.lnk"}));
  EXPECT_EQ(shortcutPathsFrom("", "", "/home/ana", ""),
            (std::array<std::string, 2>{"/home/ana/Desktop/Norvane.lnk", ""}));
  EXPECT_EQ(shortcutPathsFrom("", "", "", ""), (std::array<std::string, 2>{"", ""}));
}

} // namespace
} // namespace norvane
