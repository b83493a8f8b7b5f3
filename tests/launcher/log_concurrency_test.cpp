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
// at the same time: every line must arrive whole, and none may be lost.
TEST(LogConcurrency, LauncherAndAppLinesAllArriveWhole) {
  testing::TempDir dir;
  sys::fake::reset();
  setLogPath(dir / "Norvane-log.txt");
  logf("=== Norvane lanceur demarre (v%s) ===", kVersion);

  const int appLines = 20000;
  const std::string padding(50, 'x');
  std::vector<std::string> envStore = {"FAKE_CHILD_APPEND_LOG=" + logPath(),
                                       "FAKE_CHILD_APPEND_COUNT=" + std::to_string(appLines)};
  std::vector<char*> envp;
  for (auto& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(NORVANE_FAKE_CHILD), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, NORVANE_FAKE_CHILD, nullptr, nullptr, argv, envp.data()), 0);

  // Start once the app writes, then keep writing until it is done.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (testing::readAll(logPath()).find("] app 0 ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int launcherLines = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && launcherLines < 500000) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the app-style writer did not finish";
    }
    logf("launcher %d %s", launcherLines++, padding);
  }
  if (launcherLines == 500000) waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string log = testing::readAll(logPath());
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (launcher|app) (\d+) x{50}\r)");
  std::vector<int> seenApp(appLines), seenLauncher(launcherLines);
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
    auto& seen = m[1] == "app" ? seenApp : seenLauncher;
    ASSERT_LT(index, static_cast<int>(seen.size()));
    ++seen[static_cast<std::size_t>(index)];
  }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(launcherLines, 0) << "the two writers never overlapped";
  for (int i = 0; i < appLines; ++i)
    ASSERT_EQ(seenApp[static_cast<std::size_t>(i)], 1) << "app line " << i;
  for (int i = 0; i < launcherLines; ++i)
    ASSERT_EQ(seenLauncher[static_cast<std::size_t>(i)], 1) << "launcher line " << i;
  setLogPath("");
}

} // namespace
} // namespace norvane
