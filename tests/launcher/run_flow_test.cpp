/*
 * Runs the launcher from start to end on real files, with a fake child in place of powershell.exe,
 * and then reads what is left behind: the log, the message boxes and what the child recorded of
 * its arguments and environment. A normal run goes through the banner, the install decision, the
 * one-app claim, the writing of the script and libraries, and the search, start and wait for
 * PowerShell. The tests cut this path short at different points and check what still happened. Log
 * path, environment and boxes are process-wide, so SetUp resets them first.
 */
#include "launcher.h"
#include "platform_linux.h"
#include "run_flow.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

namespace norvane {
namespace {

namespace fs = std::filesystem;
using testing::messages;
using testing::readAll;
using testing::TempDir;
using testing::writeAll;

// In nanoseconds, the unit setChildExtraTime takes.
constexpr std::int64_t kSecond = 1'000'000'000;

// What the launcher must write: the asset's source file, byte for byte.
std::string source(const std::string& name) { return readAll(NORVANE_SOURCE_DIR "/launcher/assets/" + name); }

// A downloaded launcher in dl/, APPDATA and LOCALAPPDATA of its own, and a
// stand-in PowerShell where SystemRoot says Windows keeps it.
class RunFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    sys::fake::reset();
    fs::create_directories(dir / "dl");
    // Sets the path only; no exe is written there, so a test that installs has to put one in place
    // first.
    sys::fake::setExePath(dir / "dl/Norvane.exe");
    sys::fake::setEnv("APPDATA", dir / "roaming");
    sys::fake::setEnv("LOCALAPPDATA", dir / "local");
    sys::fake::setEnv("SystemRoot", dir / "windows");
    // No powershell.exe is expected in these folders, so only SystemRoot leads to one until a test
    // changes either variable.
    sys::fake::setEnv("PATH", "/usr/bin:/bin");
    sys::fake::setEnv("NORVANE_DIAGNOSTIC", std::nullopt);
    sys::fake::setEnv("FAKE_CHILD_RECORD", record);
    // The one-app claim lies in the temporary folder: one per test.
    fs::create_directories(dir / "tmp");
    sys::fake::setEnv("TMPDIR", dir / "tmp");
    installPowerShell(dir / "windows/System32/WindowsPowerShell/v1.0");
    // Adds four seconds to the child's measured run. Without them a clean end would count as a
    // quick exit and bring up the information box.
    sys::fake::setChildExtraTime(4 * kSecond);
    // A portable run remembered earlier, so no install prompt comes first.
    writeAll(work() + "/install-choice.txt", "portable");
  }
  // The log path would otherwise still point into the deleted folder when the next test begins.
  void TearDown() override { setLogPath(""); }

  void installPowerShell(const std::string& folder) {
    fs::create_directories(folder);
    fs::copy_file(NORVANE_FAKE_CHILD, folder + "/powershell.exe", fs::copy_options::overwrite_existing);
  }

  std::vector<std::string> log() const { return messages(readAll(logPath())); }
  std::string work() const { return dir / "roaming/Norvane"; }
  std::string powershell() const { return dir / "windows/System32/WindowsPowerShell/v1.0/powershell.exe"; }

  // Index of the first log line equal to (or, with prefix, starting with) text.
  std::ptrdiff_t find(const std::string& text, bool prefix = false) const {
    auto lines = log();
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return prefix ? l.rfind(text, 0) == 0 : l == text; });
    // -1 is smaller than a real index, so a test on the order of two lines must also check that
    // the earlier one was found.
    return it == lines.end() ? -1 : it - lines.begin();
  }

  // Stand-ins for what an installation runs: the shortcut script's
  // PowerShell and reg.exe, both ending well.
  void installTools() {
    fs::create_directories(dir / "tools");
    testing::writeScript(dir / "tools/powershell.exe", "exit 0\n");
    testing::writeScript(dir / "tools/reg.exe", "exit 0\n");
    sys::fake::setEnv("PATH", dir / "tools" + ":/usr/bin:/bin");
  }

  // Declared before record, which is built from it: members are initialised in this order.
  TempDir dir;
  std::string record = dir / "record.txt";
};

TEST_F(RunFlowTest, NormalEndLogsTheWholeFlow) {
  EXPECT_EQ(runLauncher({}), 0);
  EXPECT_EQ(sys::fake::appUserModelID(), "Norvane.App");
  EXPECT_TRUE(sys::fake::boxes().empty());
  EXPECT_EQ(logPath(), dir / "dl/Norvane-log.txt");

  std::string script = work() + "/Ostrelle.ps1";
  std::string cmd = powershell() + " -NoProfile -STA -ExecutionPolicy Bypass -File " + script;
  auto lines = log();
  std::vector<std::string> head(lines.begin(), lines.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "=== Norvane lanceur demarre (v1.0.0) ===",
                      "Exe : " + (dir / "dl/Norvane.exe"),
                      "Dossier de travail : " + work(),
                      "Journal : " + logPath(),
                      "Mode : portable",
                      "Script ecrit : " + script + " (" + std::to_string(source("Ostrelle.ps1").size()) + " octets)",
                      "PowerShell : " + powershell(),
                      "Commande : " + cmd,
                  }));
  std::regex started(R"(PowerShell demarre \(PID \d+\), attente de la fenetre\.\.\.)");
  EXPECT_TRUE(std::regex_match(lines[8], started)) << lines[8];
  // The child's own output, without time stamps, between start and end.
  EXPECT_EQ(readAll(logPath()).find("\r\nchild stdout line\r\nchild stderr line\r\n[") != std::string::npos, true);
  std::regex ended(R"(PowerShell termine apres 4(\.\d+)?s, erreur=<nil>)");
  EXPECT_TRUE(std::regex_match(lines[11], ended)) << lines[11];
  EXPECT_EQ(lines.back(), "=== Norvane lanceur termine ===");
  // Eight lines of head, the start line at 8, the child's two at 9 and 10, the end of PowerShell
  // at 11 and the closing line at 12.
  EXPECT_EQ(lines.size(), 13u);

  // Compared inside EXPECT_TRUE, so a mismatch does not print the whole file.
  EXPECT_TRUE(readAll(script) == source("Ostrelle.ps1"));
  EXPECT_TRUE(readAll(work() + "/Norvane.ico") == source("Norvane.ico"));
  // The Markdown library and its .NET Framework dependencies, beside the script.
  for (const char* name : {"Markdig.dll", "System.Memory.dll", "System.Buffers.dll", "System.Numerics.Vectors.dll",
                           "System.Runtime.CompilerServices.Unsafe.dll"})
    EXPECT_TRUE(readAll(work() + "/" + name) == source(name)) << name;
  // The child runs in the work folder, not beside the exe, and learns the rest from the NORVANE_
  // variables. The comparison is exact, so order and count matter too.
  EXPECT_EQ(messages(readAll(record)), (std::vector<std::string>{
                                           "arg=-NoProfile",
                                           "arg=-STA",
                                           "arg=-ExecutionPolicy",
                                           "arg=Bypass",
                                           "arg=-File",
                                           "arg=" + script,
                                           "cwd=" + work(),
                                           "NORVANE_LOG=" + logPath(),
                                           "NORVANE_EXE=" + (dir / "dl/Norvane.exe"),
                                           "NORVANE_INSTALLED=0",
                                           "NORVANE_ICON=" + work() + "/Norvane.ico",
                                           "NORVANE_VERSION=1.0.0",
                                       }));
}

TEST_F(RunFlowTest, LibraryOnDiskIsRewrittenOnlyWhenItDiffersFromTheCarriedOne) {
  ASSERT_EQ(runLauncher({}), 0);
  const std::string same = work() + "/Markdig.dll", missing = work() + "/System.Memory.dll",
                    sameSize = work() + "/System.Buffers.dll", other = work() + "/System.Numerics.Vectors.dll";
  // An old time stamp on each: a file written again gets a new one.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const std::string& path : {same, sameSize, other}) fs::last_write_time(path, old);
  fs::remove(missing);
  std::string flipped = source("System.Buffers.dll");
  // One bit differs while the size stays the same, so a check by size alone would keep the changed
  // file.
  flipped[100] = static_cast<char>(flipped[100] ^ 1);
  writeAll(sameSize, flipped);
  // Set again because writeAll has just given the file a new time; without this the EXPECT_NE at
  // the end would hold even if the launcher wrote nothing.
  fs::last_write_time(sameSize, old);
  writeAll(other, "stale");

  ASSERT_EQ(runLauncher({}), 0);
  EXPECT_EQ(fs::last_write_time(same), old) << "an unchanged library was written again";
  for (const std::string& path : {same, missing, sameSize, other}) {
    const std::string name = fs::path(path).filename().string();
    EXPECT_TRUE(readAll(path) == source(name)) << name;
  }
  EXPECT_NE(fs::last_write_time(sameSize), old);
}

TEST_F(RunFlowTest, QuickExitShowsTheInformationBox) {
  // A clean exit with no extra time is too quick for a window to have been of use, so the launcher
  // still returns 0 but tells the user.
  sys::fake::setChildExtraTime(0);
  EXPECT_EQ(runLauncher({}), 0);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  const auto& box = sys::fake::boxes()[0];
  EXPECT_EQ(box.title, "Norvane");
  EXPECT_EQ(box.style, 64u);
  std::string head = "Norvane s'est ferme tout de suite, sans afficher de fenetre.\r\n\r\n"
                     "Si tu n'as pas ferme l'app toi-meme, envoie ce fichier journal a Tolbec :\r\n" +
                     logPath() + "\r\n\r\nDernieres lignes :\r\n";
  ASSERT_EQ(box.text.rfind(head, 0), 0u) << box.text;
  auto tail = messages(box.text.substr(head.size()));
  // Thirteen lines are in the log when the box is made: twelve up to the end of PowerShell, plus
  // the quick exit note. The tail therefore drops the banner, and the closing line is written only
  // after the box.
  EXPECT_EQ(tail.size(), 12u);
  EXPECT_EQ(tail.back(), "Sortie tres rapide sans code d'erreur : probable plantage avant affichage.");
  EXPECT_EQ(log().back(), "=== Norvane lanceur termine ===");
}

TEST_F(RunFlowTest, NonZeroExitFailsWithTheLastTwelveLines) {
  sys::fake::setEnv("FAKE_CHILD_EXIT", "1");
  sys::fake::setChildExtraTime(0); // a failure is never a quick exit
  EXPECT_EQ(runLauncher({}), 1);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  const auto& box = sys::fake::boxes()[0];
  EXPECT_EQ(box.title, "Norvane - erreur");
  EXPECT_EQ(box.style, 16u);
  std::string head = "Norvane n'a pas pu s'ouvrir.\r\n\r\nL'app s'est fermee avec une erreur (exit status 1).\r\n\r\n"
                     "Dernieres lignes du journal :\r\n";
  std::string foot = "\r\n\r\nEnvoie ce fichier journal a Tolbec :\r\n" + logPath();
  ASSERT_EQ(box.text.rfind(head, 0), 0u) << box.text;
  ASSERT_EQ(box.text.substr(box.text.size() - foot.size()), foot);
  auto tail = messages(box.text.substr(head.size(), box.text.size() - head.size() - foot.size()));
  // Exactly twelve lines exist when the failure is put together, so the tail is the whole log: the
  // banner at 0, the child's first line at 9 and the end of PowerShell at 11.
  ASSERT_EQ(tail.size(), 12u);
  EXPECT_EQ(tail[0], "=== Norvane lanceur demarre (v1.0.0) ===");
  EXPECT_EQ(tail[9], "child stdout line");
  EXPECT_TRUE(
      std::regex_match(tail.back(), std::regex(R"(PowerShell termine apres \d+(\.\d+)?m?s, erreur=exit status 1)")))
      << tail.back();
  auto lines = log();
  // The message is logged as one entry of 15 lines: this one, an empty line, the heading and the
  // twelve log lines. It is the last entry, so it starts 15 from the end.
  EXPECT_EQ(lines[lines.size() - 15], "ECHEC : L'app s'est fermee avec une erreur (exit status 1).");
  EXPECT_EQ(find("=== Norvane lanceur termine ==="), -1);
}

TEST_F(RunFlowTest, MissingPowerShellFailsBeforeStarting) {
  // With SystemRoot unset and no powershell.exe along PATH, both places to look are used up. The
  // absent record file shows that no child ran.
  sys::fake::setEnv("SystemRoot", std::nullopt);
  EXPECT_EQ(runLauncher({}), 1);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  EXPECT_NE(sys::fake::boxes()[0].text.find(
                "PowerShell est introuvable sur ce PC (powershell.exe). Norvane en a besoin pour s'ouvrir."),
            std::string::npos);
  EXPECT_EQ(log().back(),
            "ECHEC : PowerShell est introuvable sur ce PC (powershell.exe). Norvane en a besoin pour s'ouvrir.");
  EXPECT_EQ(find("PowerShell demarre", true), -1);
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(RunFlowTest, PowerShellFoundAlongPathWhenSystemRootIsUnset) {
  installPowerShell(dir / "bin");
  sys::fake::setEnv("SystemRoot", "");
  // The relative and empty entries are passed over, a folder that does not exist is no error, and
  // the last entry is used. An empty SystemRoot counts as unset.
  sys::fake::setEnv("PATH", ".:" + (dir / "nothing") + "::" + (dir / "bin"));
  EXPECT_EQ(runLauncher({}), 0);
  EXPECT_NE(find("PowerShell : " + (dir / "bin/powershell.exe")), -1);
}

TEST_F(RunFlowTest, ReadOnlyExeFolderLogsToTheWorkFolder) {
  // A folder under a regular file cannot be written, even by root.
  writeAll(dir / "blocker", "x");
  sys::fake::setExePath(dir / "blocker/Norvane.exe");
  EXPECT_EQ(runLauncher({}), 0);
  // The log normally lies beside the exe. When that folder cannot be written it moves to the work
  // folder, and the app is given the new path, so both write to one file.
  EXPECT_EQ(logPath(), work() + "/Norvane-log.txt");
  EXPECT_NE(find("Journal : " + work() + "/Norvane-log.txt"), -1);
  EXPECT_NE(readAll(record).find("NORVANE_LOG=" + work() + "/Norvane-log.txt\n"), std::string::npos);
}

TEST_F(RunFlowTest, UnwritableWorkFolderFailsWhenWritingTheScript) {
  // Takes the remembered portable choice away too, so the install question comes first; it gets
  // the answer 0 and the run goes on as portable. The log lies beside the exe and still works,
  // which is how the error can be read.
  fs::remove_all(dir / "roaming");
  writeAll(dir / "roaming", "not a folder");
  EXPECT_EQ(runLauncher({}), 1);
  EXPECT_NE(find("ECHEC : Impossible d'ecrire le fichier de l'app dans " + work() + " : ", true), -1);
  // The script is written before PowerShell is looked for.
  EXPECT_EQ(find("PowerShell : ", true), -1);
}

TEST_F(RunFlowTest, DiagnosticModeCapturesNothing) {
  sys::fake::setEnv("NORVANE_DIAGNOSTIC", "1");
  EXPECT_EQ(runLauncher({}), 0);
  EXPECT_NE(find("Mode diagnostic : fenetre PowerShell visible."), -1);
  EXPECT_EQ(readAll(logPath()).find("child stdout line"), std::string::npos);

  // The value has to be 1, and neither --Diagnostic nor /diagnostic is taken as the argument. The
  // log is deleted because the first run left the very line searched for below.
  sys::fake::setEnv("NORVANE_DIAGNOSTIC", "true");
  fs::remove(logPath());
  EXPECT_EQ(runLauncher({"--Diagnostic", "/diagnostic"}), 0);
  EXPECT_EQ(find("Mode diagnostic : fenetre PowerShell visible."), -1);
}

TEST_F(RunFlowTest, UninstallAfterOtherArgumentsEndsAfterTheBanner) {
  EXPECT_EQ(runLauncher({"--diagnostic", "--uninstall"}), 0);
  // The four are the start line, the exe, the work folder and the log path. No mode line follows,
  // since the uninstall request is handled before the install decision.
  auto lines = log();
  // Declining the confirmation (the recorded box answers 0) leaves only the banner.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "=== Norvane lanceur demarre (v1.0.0) ===");
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(RunFlowTest, CopiesConfigFilesAndTruncatesStaleOnes) {
  writeAll(dir / "dl/google-client-secret.txt", "secret\n");
  // Longer than the script to be written, so writing over it without cutting it off would leave
  // 5,000 x at the end.
  writeAll(work() + "/Ostrelle.ps1", std::string(source("Ostrelle.ps1").size() + 5000, 'x'));
  writeAll(work() + "/Norvane.ico", std::string(100000, 'y'));
  EXPECT_EQ(runLauncher({}), 0);
  EXPECT_EQ(readAll(work() + "/google-client-secret.txt"), "secret\n");
  // Read and write for the owner alone, since the file holds a secret.
  EXPECT_EQ(fs::status(work() + "/google-client-secret.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(work() + "/google-client-id.txt"));
  EXPECT_NE(find("Config copiee : google-client-secret.txt"), -1);
  EXPECT_EQ(find("Config copiee : google-client-id.txt"), -1);
  EXPECT_TRUE(readAll(work() + "/Ostrelle.ps1") == source("Ostrelle.ps1"));
  EXPECT_TRUE(readAll(work() + "/Norvane.ico") == source("Norvane.ico"));
}

TEST_F(RunFlowTest, InstalledCopyIsRecognisedWhateverTheCase) {
  fs::create_directories(dir / "local/Norvane");
  // A doubled slash and a dot spell the same path as the installed exe, and the comparison must
  // see through both. The folder is made first so that the log can lie beside the exe.
  sys::fake::setExePath(dir / "local//Norvane/./Norvane.exe");
  EXPECT_EQ(runLauncher({}), 0);
  EXPECT_NE(find("Mode : installe"), -1);
  EXPECT_NE(readAll(record).find("NORVANE_INSTALLED=1\n"), std::string::npos);
}

TEST_F(RunFlowTest, FailedInstallEndsInTheFailureBox) {
  // The install decision hands its reason back; the run flow stops on it.
  writeAll(dir / "local", "not a folder");
  EXPECT_EQ(runLauncher({"--install"}), 1);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  EXPECT_EQ(sys::fake::boxes()[0].title, "Norvane - erreur");
  EXPECT_EQ(sys::fake::boxes()[0].style, 16u);
  EXPECT_EQ(sys::fake::boxes()[0].text, failureBoxText("Installation impossible : Not a directory", logPath()));
  EXPECT_EQ(log().back(), "ECHEC : Installation impossible : Not a directory");
  EXPECT_EQ(find("Script ecrit : ", true), -1);
}

TEST_F(RunFlowTest, TheRunningLauncherHoldsTheClaimAndPublishesTheAppProcess) {
  const std::string lock = dir / "tmp/Norvane.App.lock";
  // Makes the fake child look at the claim while it runs: it notes whether the lock is held and
  // which process is published there, then its own PID.
  sys::fake::setEnv("FAKE_CHILD_LOCK", lock);
  EXPECT_EQ(runLauncher({}), 0);
  const auto seen = messages(readAll(record));
  ASSERT_GE(seen.size(), 3u);
  // Cuts off "pid=". The published process must be the child and not the launcher, because a
  // second start passes it on to bring the app's window to the front.
  const std::string pid = seen.back().substr(4);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"lock=held", "lockpid=" + pid, "pid=" + pid}));
  EXPECT_NE(find("PowerShell demarre (PID " + pid + "), attente de la fenetre..."), -1);
  // Released with the app's end: the next start may claim it.
  EXPECT_TRUE(sys::checkInstance("Norvane.App").claim);
}

TEST_F(RunFlowTest, SecondStartShowsTheOpenAppAndEnds) {
  struct Case {
    std::optional<unsigned long> published; // the open app's process, if it was published yet
    bool broughtToFront;
    std::string line;
  };
  const Case cases[] = {
      {4242, true, "Norvane deja ouvert : sa fenetre est mise au premier plan, fermeture."},
      {4242, false, "Norvane deja ouvert : fenetre introuvable, message affiche, fermeture."},
      {std::nullopt, false, "Norvane deja ouvert : fenetre introuvable, message affiche, fermeture."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + (c.published ? " (published)" : " (not published)"));
    sys::fake::reset();
    SetUp();
    fs::remove(logPath());
    sys::fake::setFrontAnswer(c.broughtToFront);
    // The test plays the open app by holding the claim itself. open lives until the end of the
    // round, so the claim is given up before the next round takes it.
    sys::InstanceCheck open = sys::checkInstance("Norvane.App");
    ASSERT_TRUE(open.claim);
    if (c.published) sys::publishAppProcess(open.claim, *c.published);

    EXPECT_EQ(runLauncher({}), 0);

    // 0 stands for a process not yet published; the request is made all the same.
    EXPECT_EQ(sys::fake::frontRequests(), std::vector<unsigned long>{c.published.value_or(0)});
    if (c.broughtToFront) {
      EXPECT_TRUE(sys::fake::boxes().empty());
    } else {
      ASSERT_EQ(sys::fake::boxes().size(), 1u);
      EXPECT_EQ(sys::fake::boxes()[0].title, "Norvane");
      EXPECT_EQ(sys::fake::boxes()[0].text, "Norvane est deja ouvert.");
      EXPECT_EQ(sys::fake::boxes()[0].style, 64u);
    }
    const auto lines = log();
    EXPECT_EQ(lines.back(), c.line);
    // The claim is checked after the install decision, which is why the mode line still comes.
    EXPECT_EQ(lines[lines.size() - 2], "Mode : portable");
    // Nothing of the second app: no script written over the open app's, no PowerShell.
    EXPECT_FALSE(fs::exists(work() + "/Ostrelle.ps1"));
    EXPECT_FALSE(fs::exists(record));
  }
}

TEST_F(RunFlowTest, InstallAndUninstallStillRunWhileTheAppIsOpen) {
  sys::InstanceCheck open = sys::checkInstance("Norvane.App");
  ASSERT_TRUE(open.claim);

  // The open app's own install button: the installation happens, then the
  // open app is shown instead of a second one.
  installTools();
  writeAll(dir / "dl/Norvane.exe", "exe bytes");
  EXPECT_EQ(runLauncher({"--install"}), 0);
  EXPECT_EQ(readAll(dir / "local/Norvane/Norvane.exe"), "exe bytes");
  const auto installed = find("Installation OK : " + (dir / "local/Norvane/Norvane.exe"));
  EXPECT_NE(installed, -1);
  EXPECT_GT(find("Norvane deja ouvert : ", true), installed);
  // No window is reported as brought to the front, so the "already open" box follows the closing
  // message of the installation.
  ASSERT_EQ(sys::fake::boxes().size(), 2u);
  EXPECT_EQ(sys::fake::boxes()[0].text.rfind("Norvane est installe !", 0), 0u);
  EXPECT_EQ(sys::fake::boxes()[1].text, "Norvane est deja ouvert.");
  EXPECT_FALSE(fs::exists(record));

  // The settings window's uninstall button: the confirmation comes.
  sys::fake::reset();
  // The claim in open is still held, so --uninstall meets an open app too. The default answer 0
  // declines, and the confirmation stays the only box.
  SetUp();
  fs::remove(logPath());
  EXPECT_EQ(runLauncher({"--uninstall"}), 0);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  EXPECT_EQ(sys::fake::boxes()[0].style, 36u);
  EXPECT_EQ(find("Norvane deja ouvert : ", true), -1);
}

} // namespace
} // namespace norvane
