// Installation, repair and uninstallation of the shipped exe under Wine, whose
// reg.exe and cmd.exe are real. The shortcut script runs in a stand-in
// powershell.exe (Wine's own does nothing) that makes the two shortcuts in the
// shell's folders; Wine lacks timeout.exe, so a stand-in takes its place.
// The Desktop is redirected, as OneDrive does, to check that the launcher
// looks for the shortcut where the shell put it. Message boxes are answered
// headless (Wine returns at once: a dismissal) or, for the Yes paths, with a
// key press under Xvfb.
#include "wine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kWine = "/usr/lib/wine/wine64";
const std::string kUninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane";
const std::string kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kShellFolders = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const std::string kBureau = "C:\\norvane-bureau";
const char* const kNoXvfb = "Xvfb or xdotool is missing: answering Yes in a message box needs them";

std::string prefix() { return fs::path(wine::driveC()).parent_path().string(); }
// C:\users\<name>, from the work folder the harness found.
std::string userDir() {
  return "C:\\users\\" + fs::path(wine::workFolder()).parent_path().parent_path().parent_path().filename().string();
}
std::string downloads() { return userDir() + "\\Downloads"; }
std::string installDir() { return userDir() + "\\AppData\\Local\\Norvane"; }
std::string installedExe() { return installDir() + "\\Norvane.exe"; }
std::string menuDir() { return userDir() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane"; }
std::string host(const std::string& windowsPath) { return wine::hostPath(windowsPath); }

// The Xvfb display every Wine process of the current test uses; empty: headless.
std::string gDisplay;

// A Wine process with the prefix's environment.
pid_t spawnWine(const std::vector<std::string>& args, int outFd = -1) {
  const std::string display = gDisplay;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("WINEPREFIX", prefix().c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINEPATH", "C:\\norvane-standins", 1);
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display.c_str(), 1);
    }
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    std::vector<std::string> all = {kWine};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Exit status, or -2 when the process had to be stopped after `limit`.
int waitFor(pid_t pid, std::chrono::seconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(50ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runWine(const std::vector<std::string>& args) { return waitFor(spawnWine(args)); }

// Ends every process of the prefix (all started by these tests). Wine's
// desktop process picks the display driver for every program that joins it,
// so it must not outlive a switch between headless runs and Xvfb runs. The
// server is started again at once and kept up, as the harness does: a server
// started by a later Wine process would inherit that process's output pipe
// and hold it open after the process ends.
void endWineSession() {
  for (const char* option : {"-k", "-p"}) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("WINEPREFIX", prefix().c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl("/usr/lib/wine/wineserver", "wineserver", option, static_cast<char*>(nullptr));
      _exit(127);
    }
    waitFor(pid);
  }
}

struct Captured {
  int status = -1;
  std::string output;
};

Captured captureWine(const std::vector<std::string>& args) {
  Captured done;
  int fds[2];
  if (pipe(fds) != 0) return done;
  pid_t pid = spawnWine(args, fds[1]);
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    done.output.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  done.status = waitFor(pid);
  return done;
}

// One reg query of a key: its exit status, what it printed, and the values
// as name, type, data; no values when the key does not exist.
struct RegQuery {
  Captured run;
  std::vector<std::vector<std::string>> values;
};

RegQuery queryKey(const std::string& key) {
  RegQuery query{captureWine({"reg.exe", "query", key}), {}};
  std::istringstream in(query.run.output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("    ", 0) != 0) continue;
    std::vector<std::string> fields;
    std::size_t at = 4;
    for (int i = 0; i < 2; ++i) {
      std::size_t cut = line.find("    ", at);
      if (cut == std::string::npos) break;
      fields.push_back(line.substr(at, cut - at));
      at = cut + 4;
    }
    fields.push_back(line.substr(at));
    query.values.push_back(fields);
  }
  return query;
}

std::vector<std::vector<std::string>> regValues(const std::string& key) { return queryKey(key).values; }

// The query that was counted, for a failure message.
std::string describe(const RegQuery& query) {
  return "reg query exit status " + std::to_string(query.run.status) + ", output:\n" + query.run.output + "\n";
}

bool hasLine(const std::string& log, const std::string& text) {
  for (const std::string& line : wine::messages(log)) {
    if (line == text) return true;
  }
  return false;
}

std::size_t countLines(const std::string& log, const std::string& text) {
  std::size_t n = 0;
  for (const std::string& line : wine::messages(log))
    n += line == text;
  return n;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// One Xvfb server for the Yes paths, stopped when the tests end.
class Xvfb {
public:
  static Xvfb& get() {
    static Xvfb server;
    return server;
  }
  const std::string& display() const { return display_; }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

private:
  Xvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  pid_t pid_ = -1;
  std::string display_;
};

std::string shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p))
      out += buf;
    pclose(p);
  }
  return out;
}

// The shown windows titled `title` (a regular expression).
std::vector<std::string> shownBoxes(const std::string& title) {
  std::istringstream in(
      shell("DISPLAY=" + Xvfb::get().display() + " xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string id; in >> id;)
    ids.push_back(id);
  return ids;
}

// Answers the next box titled `title` with Return (its default button, Yes)
// and waits until it is gone. A press that comes before Wine has made the box
// the active window is lost, so it is repeated while the box stays, each time
// only once the box has taken the focus, and never before the last press has
// had time to close it.
bool pressReturn(const std::string& title) {
  std::string window;
  auto shown = [&] {
    const auto ids = shownBoxes(title);
    return std::find(ids.begin(), ids.end(), window) != ids.end();
  };
  bool found = waitUntil(
      [&] {
        const auto ids = shownBoxes(title);
        if (!ids.empty()) window = ids.front();
        return !ids.empty();
      },
      30s);
  if (!found) return false;
  auto end = std::chrono::steady_clock::now() + 30s;
  while (shown()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // xdotool stops before the key when the window cannot take the focus.
    shell("DISPLAY=" + Xvfb::get().display() + " xdotool windowfocus --sync " + window + " key Return 2>/dev/null");
    waitUntil([&] { return !shown(); }, 3s);
  }
  return true;
}

class WineInstall : public ::testing::Test {
protected:
  void SetUp() override {
    static bool prepared = false;
    if (!prepared) {
      prepared = true;
      // The prefix links these to the host's home folder; make them real folders.
      for (const char* name : {"Desktop", "Downloads"}) {
        fs::path p = host(userDir() + "\\" + name);
        if (fs::is_symlink(p)) fs::remove(p);
        fs::create_directories(p);
      }
      fs::create_directories(host(kBureau));
      runWine({"reg.exe", "add", kShellFolders, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d", kBureau, "/f"});
      fs::create_directories(host("C:\\norvane-standins"));
      fs::copy_file(NORVANE_WINE_BUILD_DIR "/install_shortcut_standin.exe",
                    host("C:\\norvane-standins\\powershell.exe"), fs::copy_options::overwrite_existing);
      fs::copy_file(NORVANE_WINE_BUILD_DIR "/uninstall_timeout_standin.exe", host("C:\\norvane-standins\\timeout.exe"),
                    fs::copy_options::overwrite_existing);
    }
    clean();
    // The app itself (the harness's stand-in) ends at once.
    wine::writeFile(host("C:\\norvane-test\\control.txt"), "0 0");
    fs::copy_file(NORVANE_SOURCE_DIR "/dist/Norvane.exe", host(downloads() + "\\Norvane.exe"),
                  fs::copy_options::overwrite_existing);
    wine::writeFile(host(downloads() + "\\google-client-id.txt"), "id-123.apps");
    wine::writeFile(host(downloads() + "\\google-client-secret.txt"), "s3cr3t");
  }
  void TearDown() override {
    clean();
    if (!gDisplay.empty()) {
      endWineSession();
      gDisplay.clear();
    }
  }

  void clean() {
    fs::remove_all(host(installDir()));
    fs::remove_all(host(menuDir()));
    fs::remove(host(kBureau + "\\Norvane.lnk"));
    fs::remove(wine::workFolder() + "/install-choice.txt");
    fs::remove(host(downloads() + "\\Norvane-log.txt"));
    for (const char* name :
         {"shortcut-runs.txt", "shortcut-script.ps1", "timeout.txt", "record.txt", "planted.txt", "release.txt"}) {
      fs::remove(host(std::string("C:\\norvane-test\\") + name));
    }
    runWine({"reg.exe", "delete", kUninstallKey, "/f"});
    runWine({"reg.exe", "delete", kRunKey, "/v", "Norvane", "/f"});
  }

  int install() { return runWine({downloads() + "\\Norvane.exe", "--install"}); }
  std::string downloadLog() const { return wine::readFile(host(downloads() + "\\Norvane-log.txt")); }
  std::string installedLog() const { return wine::readFile(host(installDir() + "\\Norvane-log.txt")); }
  bool shortcutsThere() const {
    return fs::exists(host(kBureau + "\\Norvane.lnk")) && fs::exists(host(menuDir() + "\\Norvane.lnk"));
  }
  // From here on the test's Wine processes use Xvfb, in a session of their own.
  bool useXvfb() {
    if (Xvfb::get().display().empty()) return false;
    endWineSession();
    gDisplay = Xvfb::get().display();
    return true;
  }
};

TEST_F(WineInstall, InstallOptionFromDownloads) {
  ASSERT_EQ(install(), 0) << downloadLog();

  const std::string dist = wine::readFile(NORVANE_SOURCE_DIR "/dist/Norvane.exe");
  EXPECT_TRUE(wine::readFile(host(installedExe())) == dist);
  EXPECT_EQ(wine::readFile(host(installDir() + "\\google-client-id.txt")), "id-123.apps");
  EXPECT_EQ(wine::readFile(host(installDir() + "\\google-client-secret.txt")), "s3cr3t");
  EXPECT_TRUE(wine::readFile(host(installDir() + "\\Norvane.ico")) ==
              wine::readFile(NORVANE_SOURCE_DIR "/launcher/assets/Norvane.ico"));
  EXPECT_EQ(wine::readFile(wine::workFolder() + "/install-choice.txt"), "installed");

  std::ostringstream size;
  size << "0x" << std::hex << (dist.size() / 1024 + 64);
  // reg query lists the values sorted by name; their order is checked in the unit tests.
  const RegQuery entry = queryKey(kUninstallKey);
  auto values = entry.values;
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::vector<std::string>>{
                        {"DisplayIcon", "REG_SZ", installDir() + "\\Norvane.ico"},
                        {"DisplayName", "REG_SZ", "Norvane"},
                        {"DisplayVersion", "REG_SZ", "1.0.0"},
                        {"EstimatedSize", "REG_DWORD", size.str()},
                        {"InstallLocation", "REG_SZ", installDir()},
                        {"NoModify", "REG_DWORD", "0x1"},
                        {"NoRepair", "REG_DWORD", "0x1"},
                        {"Publisher", "REG_SZ", "Norvane"},
                        {"UninstallString", "REG_SZ", "\"" + installedExe() + "\" --uninstall"},
                    }))
      << describe(entry) << downloadLog();

  // The shortcut script reached PowerShell once, whole, with its arguments,
  // and is gone from the temporary folder.
  const std::string script = userDir() + "\\Temp\\norvane-raccourcis.ps1";
  EXPECT_EQ(wine::readFile(host("C:\\norvane-test\\shortcut-runs.txt")),
            "run\narg=-NoProfile\narg=-ExecutionPolicy\narg=Bypass\narg=-File\narg=" + script + "\narg=-Exe\narg=" +
                installedExe() + "\narg=-Icon\narg=" + installDir() + "\\Norvane.ico\narg=-AppId\narg=Norvane.App\n");
  EXPECT_EQ(wine::readFile(host("C:\\norvane-test\\shortcut-script.ps1")),
            "\xEF\xBB\xBF" + wine::readFile(NORVANE_SOURCE_DIR "/launcher/assets/shortcut.ps1"));
  EXPECT_FALSE(fs::exists(host(script)));
  EXPECT_TRUE(shortcutsThere());

  const std::string log = downloadLog();
  EXPECT_TRUE(hasLine(log, "Installation OK : " + installedExe())) << log;
  EXPECT_TRUE(hasLine(log, "Mode : installe")) << log;
  // The shortcuts are where the shell put them, so no repair follows.
  EXPECT_FALSE(hasLine(log, "Raccourci manquant : reparation de l'installation.")) << log;
  // The same process went on as the installed copy.
  const auto record = wine::messages(wine::readFile(host("C:\\norvane-test\\record.txt")));
  EXPECT_NE(std::find(record.begin(), record.end(), "NORVANE_EXE=" + installedExe()), record.end());
  EXPECT_NE(std::find(record.begin(), record.end(), "NORVANE_INSTALLED=1"), record.end());
}

TEST_F(WineInstall, InstalledCopyRepairsTheShortcutOnTheRedirectedDesktop) {
  ASSERT_EQ(install(), 0) << downloadLog();
  const std::string repair = "Raccourci manquant : reparation de l'installation.";

  // Nothing missing: no repair, at every start.
  ASSERT_EQ(runWine({installedExe()}), 0);
  EXPECT_EQ(countLines(installedLog(), repair), 0u) << installedLog();

  fs::remove(host(kBureau + "\\Norvane.lnk"));
  ASSERT_EQ(runWine({installedExe()}), 0);
  const std::string log = installedLog();
  EXPECT_EQ(countLines(log, repair), 1u) << log;
  EXPECT_TRUE(hasLine(log, "Installation OK : " + installedExe())) << log;
  EXPECT_TRUE(fs::exists(host(kBureau + "\\Norvane.lnk")));
  // A repair leaves the executable in place.
  EXPECT_TRUE(wine::readFile(host(installedExe())) == wine::readFile(NORVANE_SOURCE_DIR "/dist/Norvane.exe"));
}

TEST_F(WineInstall, UninstallDismissedRemovesNothing) {
  ASSERT_EQ(install(), 0) << downloadLog();
  EXPECT_EQ(runWine({installedExe(), "--uninstall"}), 0);
  const RegQuery entry = queryKey(kUninstallKey);
  EXPECT_EQ(entry.values.size(), 9u) << describe(entry) << "download log:\n"
                                     << downloadLog() << "installed log:\n"
                                     << installedLog();
  EXPECT_TRUE(shortcutsThere());
  EXPECT_TRUE(fs::exists(host(installedExe())));
}

TEST_F(WineInstall, UninstallConfirmedRemovesEverythingButTheUserData) {
  ASSERT_EQ(install(), 0) << downloadLog();
  ASSERT_EQ(
      runWine({"reg.exe", "add", kRunKey, "/v", "Norvane", "/t", "REG_SZ", "/d", "\"" + installedExe() + "\"", "/f"}),
      0);
  const RegQuery run = queryKey(kRunKey);
  ASSERT_EQ(run.values.size(), 1u) << describe(run);
  if (!useXvfb()) GTEST_SKIP() << kNoXvfb;

  // From the downloaded copy, so that nothing in the install folder is in use.
  pid_t pid = spawnWine({downloads() + "\\Norvane.exe", "--uninstall"});
  EXPECT_TRUE(pressReturn("Norvane")) << "no confirmation box";
  EXPECT_TRUE(pressReturn("Norvane")) << "no closing notice";
  EXPECT_EQ(waitFor(pid), 0);

  EXPECT_TRUE(regValues(kUninstallKey).empty());
  EXPECT_TRUE(regValues(kRunKey).empty());
  EXPECT_FALSE(fs::exists(host(kBureau + "\\Norvane.lnk")));
  EXPECT_FALSE(fs::exists(host(menuDir())));
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(host(installDir())); }, 20s)) << "install folder still there";
  // timeout ran with real console input, outside the folder it removes.
  const std::string timeout = wine::readFile(host("C:\\norvane-test\\timeout.txt"));
  EXPECT_EQ(timeout, "cwd=" + userDir() + "\\Temp\nstdin=console\n");
  EXPECT_EQ(wine::readFile(wine::workFolder() + "/install-choice.txt"), "installed");
  const std::string log = downloadLog();
  EXPECT_TRUE(hasLine(log, "reg.exe delete " + kUninstallKey + " /f -> reg: The operation completed successfully"))
      << log;

  // Again, with nothing installed any more: every step finds nothing, quietly.
  pid = spawnWine({downloads() + "\\Norvane.exe", "--uninstall"});
  EXPECT_TRUE(pressReturn("Norvane")) << "no confirmation box";
  EXPECT_TRUE(pressReturn("Norvane")) << "no closing notice";
  EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(WineInstall, UninstallFromTheInstalledCopyRemovesTheFolderOnlyAfterItEnds) {
  ASSERT_EQ(install(), 0) << downloadLog();
  if (!useXvfb()) GTEST_SKIP() << kNoXvfb;

  // What the system's list of apps runs: the installed copy itself.
  pid_t pid = spawnWine({installedExe(), "--uninstall"});
  ASSERT_TRUE(pressReturn("Norvane")) << "no confirmation box";
  // The user reads the closing notice for longer than the removal's two
  // seconds: nothing of the folder may go while this exe still runs.
  ASSERT_TRUE(waitUntil([] { return !shownBoxes("Norvane").empty(); }, 30s)) << "no closing notice";
  std::this_thread::sleep_for(5s);
  EXPECT_FALSE(fs::exists(host("C:\\norvane-test\\timeout.txt"))) << "the removal started before the notice closed";
  EXPECT_TRUE(fs::exists(host(installDir() + "\\Norvane.ico")));
  EXPECT_TRUE(fs::exists(host(installedExe())));
  EXPECT_TRUE(waitUntil([] { return !shownBoxes("Norvane").empty(); }, 1s)) << "the notice closed by itself";

  EXPECT_TRUE(pressReturn("Norvane")) << "no closing notice";
  EXPECT_EQ(waitFor(pid), 0);
  // Once this process has ended, the folder goes, the exe with it.
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(host(installDir())); }, 30s))
      << "install folder still there: " << fs::exists(host(installedExe()));
  EXPECT_TRUE(fs::exists(host("C:\\norvane-test\\timeout.txt")));
  EXPECT_TRUE(regValues(kUninstallKey).empty());
}

// One app per user session, whichever copy starts it: a second download
// started while the first copy's app is open.
class WineSecondStart : public WineInstall {
protected:
  const std::string other = "C:\\norvane-autre\\Norvane.exe";

  void SetUp() override {
    WineInstall::SetUp();
    fs::create_directories(host("C:\\norvane-autre"));
    fs::copy_file(NORVANE_SOURCE_DIR "/dist/Norvane.exe", host(other), fs::copy_options::overwrite_existing);
    fs::remove(host("C:\\norvane-autre\\Norvane-log.txt"));
  }
  void TearDown() override {
    release();
    fs::remove_all(host("C:\\norvane-autre"));
    WineInstall::TearDown();
  }
  std::string otherLog() const { return wine::readFile(host("C:\\norvane-autre\\Norvane-log.txt")); }
  static bool started(const std::string& log) {
    for (const std::string& line : wine::messages(log)) {
      if (line.rfind("PowerShell demarre (PID ", 0) == 0) return true;
    }
    return false;
  }
  // Starts the first copy's app, which stays open until released; it opens
  // late enough that its end needs no quick-exit box.
  pid_t openApp(const char* how) {
    wine::writeFile(host("C:\\norvane-test\\control.txt"), std::string("0 3500 ") + how);
    pid_t pid = spawnWine({downloads() + "\\Norvane.exe", "--portable"});
    EXPECT_TRUE(waitUntil([&] { return started(downloadLog()); }, 60s)) << downloadLog();
    return pid;
  }
  void release() { wine::writeFile(host("C:\\norvane-test\\release.txt"), ""); }
};

TEST_F(WineSecondStart, SaysNorvaneIsOpenWhenItHasNoWindowToShow) {
  pid_t first = openApp("open");
  EXPECT_EQ(runWine({other, "--portable"}), 0);
  const std::string log = otherLog();
  EXPECT_EQ(wine::messages(log).back(), "Norvane deja ouvert : fenetre introuvable, message affiche, fermeture.")
      << log;
  EXPECT_FALSE(started(log)) << log;
  // "--install" from the open app still installs, then ends the same way.
  EXPECT_EQ(runWine({other, "--install"}), 0);
  EXPECT_TRUE(hasLine(otherLog(), "Installation OK : " + installedExe())) << otherLog();
  EXPECT_EQ(wine::messages(otherLog()).back(), "Norvane deja ouvert : fenetre introuvable, message affiche, fermeture.")
      << otherLog();

  release();
  EXPECT_EQ(waitFor(first), 0);
  // The app has ended: the next start opens it.
  fs::remove(host("C:\\norvane-test\\release.txt"));
  wine::writeFile(host("C:\\norvane-test\\control.txt"), "0 0");
  EXPECT_EQ(runWine({other, "--portable"}), 0);
  EXPECT_TRUE(started(otherLog())) << otherLog();
}

TEST_F(WineSecondStart, BringsTheOpenWindowToTheFront) {
  if (!useXvfb()) GTEST_SKIP() << kNoXvfb;
  pid_t first = openApp("window");
  ASSERT_TRUE(waitUntil([] { return !shownBoxes("Norvane \\(app de test\\)").empty(); }, 30s)) << "no app window";

  // A box would wait for a key that never comes: the run is bounded.
  EXPECT_EQ(waitFor(spawnWine({other, "--portable"})), 0);
  const std::string log = otherLog();
  EXPECT_EQ(wine::messages(log).back(), "Norvane deja ouvert : sa fenetre est mise au premier plan, fermeture.") << log;
  EXPECT_TRUE(shownBoxes("Norvane").empty());

  release();
  EXPECT_EQ(waitFor(first), 0);
}

TEST_F(WineInstall, PromptYesInstallsAndStartsTheInstalledCopy) {
  if (!useXvfb()) GTEST_SKIP() << kNoXvfb;
  // Long enough for the installed copy's app run to need no quick-exit box.
  wine::writeFile(host("C:\\norvane-test\\control.txt"), "0 3500");
  pid_t pid = spawnWine({downloads() + "\\Norvane.exe", "--diagnostic"});
  EXPECT_TRUE(pressReturn("Installer Norvane \\?")) << "no install prompt";
  EXPECT_EQ(waitFor(pid), 0);

  const std::string log = downloadLog();
  EXPECT_TRUE(hasLine(log, "Installation OK : " + installedExe())) << log;
  EXPECT_EQ(wine::messages(log).back(), "Copie installee relancee, lanceur telecharge termine.") << log;
  EXPECT_EQ(wine::readFile(wine::workFolder() + "/install-choice.txt"), "installed");

  // The installed copy runs the whole flow by itself, in diagnostic mode.
  EXPECT_TRUE(waitUntil([&] { return hasLine(installedLog(), "=== Norvane lanceur termine ==="); }, 60s))
      << installedLog();
  const std::string installed = installedLog();
  EXPECT_TRUE(hasLine(installed, "Exe : " + installedExe())) << installed;
  EXPECT_TRUE(hasLine(installed, "Mode diagnostic : fenetre PowerShell visible.")) << installed;
  EXPECT_TRUE(hasLine(installed, "Mode : installe")) << installed;
}

TEST_F(WineInstall, LongTempNeverSendsTheShortcutScriptToTheCurrentFolder) {
  // Longer than the 262 characters a fixed buffer held. Wine's system then
  // gives no temporary folder at all (Windows gives the size it needs,
  // which the Linux unit tests cannot reach either); either way the script
  // must not fall back to the current folder with the install said OK.
  std::string temp = "C:\\norvane-temp";
  while (temp.size() < 320)
    temp += "\\un-dossier-temporaire-au-nom-long";
  fs::create_directories(host(temp));
  const std::string here = "C:\\norvane-ici";
  fs::create_directories(host(here));

  const int status = runWine({"cmd", "/c",
                              "cd /d " + here + "&& set TMP=" + temp + "&& set TEMP=" + temp + "&& " + downloads() +
                                  "\\Norvane.exe --install"});
  fs::remove_all(host("C:\\norvane-temp"));
  const std::string log = downloadLog();
  EXPECT_EQ(status, 1) << log;
  EXPECT_FALSE(fs::exists(host(here + "\\norvane-raccourcis.ps1")));
  EXPECT_FALSE(fs::exists(host("C:\\norvane-test\\shortcut-runs.txt")))
      << wine::readFile(host("C:\\norvane-test\\shortcut-runs.txt"));
  EXPECT_EQ(wine::messages(log).back(),
            "ECHEC : Installation impossible : raccourcis impossibles : dossier temporaire introuvable")
      << log;
  EXPECT_FALSE(hasLine(log, "Installation OK : " + installedExe())) << log;
}

TEST_F(WineInstall, PlantedProgramsOfARelativePathEntryNeverRun) {
  // A Downloads folder holding bin\reg.exe and bin\powershell.exe, and a
  // PATH whose first entry is "bin": started from there, the launcher would
  // find them first.
  for (const char* name : {"reg.exe", "powershell.exe"}) {
    fs::create_directories(host(downloads() + "\\bin"));
    fs::copy_file(NORVANE_WINE_BUILD_DIR "/planted_standin.exe", host(downloads() + "\\bin\\" + name),
                  fs::copy_options::overwrite_existing);
  }
  ASSERT_EQ(runWine({"cmd", "/c", "cd /d " + downloads() + "&& set PATH=bin;%PATH%&& Norvane.exe --install"}), 0)
      << downloadLog();
  fs::remove_all(host(downloads() + "\\bin"));

  EXPECT_FALSE(fs::exists(host("C:\\norvane-test\\planted.txt")))
      << wine::readFile(host("C:\\norvane-test\\planted.txt"));
  // The system's reg.exe wrote the entry, and the shortcut stand-in of the
  // absolute entry made the shortcuts.
  const RegQuery entry = queryKey(kUninstallKey);
  EXPECT_EQ(entry.values.size(), 9u) << describe(entry) << downloadLog();
  EXPECT_TRUE(shortcutsThere());
  EXPECT_TRUE(hasLine(downloadLog(), "Installation OK : " + installedExe())) << downloadLog();
}

} // namespace
