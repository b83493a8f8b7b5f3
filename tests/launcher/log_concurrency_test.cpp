#include "launcher.h"
#include "platform_linux.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace norvane {
namespace {

// The launcher (logf in this process) and a second process writing the way the
// app does (open for appending, one write per line, close) append to one log
// at the same time: every line must arrive whole, and none may be lost. The
// launcher writes from the start until the app-style writer ends; that writer
// waits for a launcher line after its first line and after its last but one,
// so both are at work together over its whole run.
TEST(LogConcurrency, LauncherAndAppLinesAllArriveWhole) {
  testing::TempDir dir;
  sys::fake::reset();
  setLogPath(dir / "Norvane-log.txt");
  logf("=== Norvane lanceur demarre (v%s) ===", kVersion);

  const int appLines = 20000;
  const std::string padding(50, 'x');
  std::vector<std::string> envStore = {"FAKE_CHILD_APPEND_LOG=" + logPath(),
                                       "FAKE_CHILD_APPEND_COUNT=" + std::to_string(appLines),
                                       "FAKE_CHILD_APPEND_AWAIT=] launcher "};
  std::vector<char*> envp;
  for (auto& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(NORVANE_FAKE_CHILD), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, NORVANE_FAKE_CHILD, nullptr, nullptr, argv, envp.data()), 0);

  const int cap = 500000; // bounds the file; the other writer then gives up waiting
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int launcherLines = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the app-style writer did not finish";
    }
    if (launcherLines < cap) {
      logf("launcher %d %s", launcherLines++, padding);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_NE(WEXITSTATUS(status), 4) << "no launcher line came after an app line";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::string log = testing::readAll(logPath());
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (launcher|app) (\d+) x{50}\r)");
  std::vector<int> seenApp(appLines), seenLauncher(launcherLines);
  // Where each app line lies, counted in launcher lines before it.
  std::vector<int> launcherBefore(appLines, -1);
  int launcherSoFar = 0;
  int bad = 0;
  std::size_t start = log.find("\r\n") + 2; // after the banner
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    std::string text = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? log.size() : end + 1;
    std::smatch m;
    if (!std::regex_match(text, m, line)) {
      if (++bad <= 3) ADD_FAILURE() << "broken line: " << text;
      continue;
    }
    int index = std::stoi(m[2]);
    bool app = m[1] == "app";
    auto& seen = app ? seenApp : seenLauncher;
    ASSERT_LT(index, static_cast<int>(seen.size()));
    ++seen[static_cast<std::size_t>(index)];
    if (app) {
      launcherBefore[static_cast<std::size_t>(index)] = launcherSoFar;
    } else {
      ++launcherSoFar;
    }
  }
  EXPECT_EQ(bad, 0);
  for (int i = 0; i < appLines; ++i)
    ASSERT_EQ(seenApp[static_cast<std::size_t>(i)], 1) << "app line " << i;
  for (int i = 0; i < launcherLines; ++i)
    ASSERT_EQ(seenLauncher[static_cast<std::size_t>(i)], 1) << "launcher line " << i;
  // The launcher's lines are among the app's at both ends of its run.
  EXPECT_LT(launcherBefore[0], launcherBefore[1]);
  EXPECT_LT(launcherBefore[appLines - 2], launcherBefore[appLines - 1]);
  setLogPath("");
}

} // namespace
} // namespace norvane
