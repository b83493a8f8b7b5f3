#include "wine_harness.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wine {
namespace {

const std::string kWine = "/usr/lib/wine/wine64";
const std::string kWineServer = "/usr/lib/wine/wineserver";
// These stay empty until SetUp has run, so the path helpers are of use only inside tests, not in
// static initialisers.
std::string gPrefix;
std::string gDriveC;
std::string gWork;

// Runs argv with the prefix's environment; returns the exit status.
int runWine(const std::vector<std::string>& argv, bool quiet = true) {
  // The environment and the streams are changed in the child only; the test process keeps its own.
  pid_t pid = fork();
  if (pid == 0) {
    setenv("WINEPREFIX", gPrefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1); // no Mono/Gecko install prompts
    unsetenv("DISPLAY");                              // headless: message boxes return at once
    unsetenv("WAYLAND_DISPLAY");
    if (quiet) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
    }
    // A program that reads its input gets end of file instead of waiting on the terminal.
    freopen("/dev/null", "r", stdin);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a full path, as kWine and kWineServer are.
    execv(args[0], args.data());
    // Reached only when execv fails. _exit keeps the child from flushing its copy of the test's
    // buffered output or running its exit handlers.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Gives -1 when a signal ended the process. Otherwise only the low eight bits of the exit code
  // survive, so 256 would read as 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WineEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // One prefix per run, so runs side by side never share one.
    gPrefix = NORVANE_BUILD_DIR "/wine-prefix-" + std::to_string(getpid());
    fs::remove_all(gPrefix);
    fs::create_directories(gPrefix);
    ASSERT_EQ(runWine({kWine, "wineboot", "--init"}), 0) << "wineboot failed";
    // Waits until the first server has ended, so that the new prefix is settled before a lasting
    // server starts.
    runWine({kWineServer, "-w"});
    runWine({kWineServer, "-p"}); // kept up between runs
    gDriveC = gPrefix + "/drive_c";
    // The user folder is named after the account, so it is recognised by its AppData/Roaming.
    for (const auto& user : fs::directory_iterator(gDriveC + "/users")) {
      if (fs::exists(user.path() / "AppData/Roaming") && user.path().filename() != "Public") {
        gWork = (user.path() / "AppData/Roaming/Norvane").string();
      }
    }
    ASSERT_FALSE(gWork.empty()) << "no AppData in the prefix";
    std::string ps = gDriveC + "/windows/system32/WindowsPowerShell/v1.0/powershell.exe";
    fs::create_directories(fs::path(ps).parent_path());
    fs::copy_file(NORVANE_FAKE_POWERSHELL, ps, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // The lasting server must end before its prefix is deleted.
    runWine({kWineServer, "-k"});
    if (!getenv("NORVANE_KEEP_WINE_PREFIX")) fs::remove_all(gPrefix);
  }
};

// Empty when the tests can run; otherwise the reason that main prints.
std::string skipReason() {
  utsname u{};
  uname(&u);
  if (std::string(u.machine) != "x86_64") return std::string("the machine is ") + u.machine + ", not x86-64";
  if (access(kWine.c_str(), X_OK) != 0) return kWine + " is missing";
  return "";
}

} // namespace

const std::string& driveC() { return gDriveC; }
const std::string& workFolder() { return gWork; }

// "C:\dl\Norvane.exe" loses its first three characters, has its backslashes turned and becomes
// "<drive_c>/dl/Norvane.exe". A path without "C:\" is taken as relative to the drive.
std::string hostPath(const std::string& windowsPath) {
  std::string p = windowsPath.substr(windowsPath.rfind("C:\\", 0) == 0 ? 3 : 0);
  for (char& c : p)
    c = c == '\\' ? '/' : c;
  return gDriveC + "/" + p;
}

std::string readFile(const std::string& path) { return norvane::testing::readAll(path); }

void writeFile(const std::string& path, const std::string& bytes) { norvane::testing::writeAll(path, bytes); }

std::vector<std::string> messages(const std::string& log) { return norvane::testing::messages(log); }

namespace {

Run runPrepared(std::vector<std::string> argv, int exitCode, int sleepMs) {
  std::string exe = gDriveC + "/dl/Norvane.exe";
  fs::create_directories(gDriveC + "/dl");
  fs::copy_file(NORVANE_SOURCE_DIR "/dist/Norvane.exe", exe, fs::copy_options::overwrite_existing);
  // Without these two removals, a launcher that failed to start would be judged on the previous
  // run's files. remove does not mind a missing file.
  fs::remove(gDriveC + "/dl/Norvane-log.txt");
  fs::remove(gDriveC + "/norvane-test/record.txt");
  // Exit code 1 and no sleep give "1 0".
  writeFile(gDriveC + "/norvane-test/control.txt", std::to_string(exitCode) + " " + std::to_string(sleepMs));
  Run run;
  run.exitCode = runWine(argv);
  run.log = readFile(gDriveC + "/dl/Norvane-log.txt");
  run.record = readFile(gDriveC + "/norvane-test/record.txt");
  return run;
}

} // namespace

Run runNorvane(const std::vector<std::string>& args, int exitCode, int sleepMs) {
  std::vector<std::string> argv = {kWine, gDriveC + "/dl/Norvane.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runPrepared(argv, exitCode, sleepMs);
}

Run runNorvaneFromCmd(const std::vector<std::string>& sets, const std::vector<std::string>& args, int exitCode,
                      int sleepMs) {
  // Wine takes APPDATA and the like from the prefix, not from the host, so
  // they are set inside cmd.exe.
  std::string line;
  // No space stands before "&&", because cmd.exe would make it part of the value. Arguments are
  // joined unquoted, so one containing a space would be split.
  for (const std::string& s : sets)
    line += "set " + s + "&& ";
  line += "C:\\dl\\Norvane.exe";
  for (const std::string& a : args)
    line += " " + a;
  return runPrepared({kWine, "cmd", "/c", line}, exitCode, sleepMs);
}

int runProgram(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kWine};
  argv.insert(argv.end(), args.begin(), args.end());
  return runWine(argv);
}

// The snapshot counts only while the built program is byte for byte the one in dist, which the
// tests run. Otherwise the asset comes from the source folder.
std::string shippedAsset(const std::string& name) {
  std::string built = NORVANE_SOURCE_DIR "/build/win/Norvane.exe";
  std::string snapshot = NORVANE_SOURCE_DIR "/build/win/generated/assets/" + name;
  if (fs::exists(snapshot) && readFile(built) == readFile(NORVANE_SOURCE_DIR "/dist/Norvane.exe")) {
    return readFile(snapshot);
  }
  return readFile(NORVANE_SOURCE_DIR "/launcher/assets/" + name);
}

} // namespace wine

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Checked before the needed files, so an unsuitable machine skips instead of failing.
  std::string reason = wine::skipReason();
  if (!reason.empty()) {
    std::cout << "Wine tests skipped: " << reason << "; this machine cannot run x86-64 Windows programs.\n";
    // Test drivers such as Automake's read exit status 77 as "skipped".
    return 77;
  }
  for (const char* needed : {NORVANE_SOURCE_DIR "/dist/Norvane.exe", NORVANE_FAKE_POWERSHELL}) {
    if (!fs::exists(needed)) {
      std::cerr << needed << " is missing: run tools/build, then build this tree.\n";
      return 1;
    }
  }
  ::testing::AddGlobalTestEnvironment(new wine::WineEnvironment);
  // GoogleTest owns the registered environment and runs its SetUp before the first test and its
  // TearDown after the last.
  return RUN_ALL_TESTS();
}
