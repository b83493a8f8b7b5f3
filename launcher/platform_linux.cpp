#include "platform_linux.h"
#include "platform.h"
#include "text.h"
#include "unique_handle_linux.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norvane::sys {
namespace {

struct FakeState {
  std::vector<std::string> env;
  std::string exePath;
  bool exePathSet = false;
  int answer = 0;
  std::vector<fake::Box> boxes;
  std::string appId;
  std::int64_t childExtra = 0;
  std::int64_t clockOffset = 0;
  bool frontAnswer = false;
  std::vector<unsigned long> frontRequests;
};

std::vector<std::string> realEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    env.emplace_back(*e);
  return env;
}

FakeState& state() {
  static FakeState s = [] {
    FakeState f;
    f.env = realEnvironment();
    return f;
  }();
  return s;
}

Error errnoError(int err) { return Error{std::strerror(err)}; }

} // namespace

namespace fake {
void reset() {
  FakeState& s = state();
  s = FakeState{};
  s.env = realEnvironment();
}
void setEnv(const std::string& name, std::optional<std::string> value) {
  auto& env = state().env;
  std::erase_if(env, [&](const std::string& e) { return envName(e) == name; });
  if (value) env.push_back(name + "=" + *value);
}
void setExePath(std::string path) {
  state().exePath = std::move(path);
  state().exePathSet = true;
}
void setBoxAnswer(int answer) { state().answer = answer; }
const std::vector<Box>& boxes() { return state().boxes; }
const std::string& appUserModelID() { return state().appId; }
void setChildExtraTime(std::int64_t ns) { state().childExtra = ns; }
void setFrontAnswer(bool broughtToFront) { state().frontAnswer = broughtToFront; }
const std::vector<unsigned long>& frontRequests() { return state().frontRequests; }
} // namespace fake

char pathSeparator() { return '/'; }
char pathListSeparator() { return ':'; }

std::optional<std::string> getEnv(std::string_view name) {
  for (const std::string& e : state().env) {
    if (envName(e) == name) return e.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::vector<std::string> environment() { return state().env; }

std::string exePath() {
  if (state().exePathSet) return state().exePath;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

std::string tempDir() {
  auto t = getEnv("TMPDIR");
  std::string dir = t && !t->empty() ? *t : "/tmp";
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

std::string systemDir() {
  auto root = getEnv("SystemRoot");
  return root && !root->empty() ? *root + "/System32" : "";
}

Outcome createDirectories(const std::string& path) {
  std::string partial;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      partial = path.substr(0, i);
      if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return errnoError(errno);
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errnoError(errno);
  if (!S_ISDIR(st.st_mode)) return errnoError(ENOTDIR);
  return Outcome::success();
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::string> readFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errnoError(errno);
  File guard = File::adopt(fd);
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errnoError(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Outcome writeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errnoError(errno);
  File file = File::adopt(fd);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errnoError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Outcome::success();
}

Outcome removeFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return errnoError(errno);
  return Outcome::success();
}

Outcome removeDirectory(const std::string& path) {
  if (rmdir(path.c_str()) != 0) return errnoError(errno);
  return Outcome::success();
}

Result<std::uint64_t> fileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errnoError(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

void closeFileHandle(std::intptr_t handle) { ::close(static_cast<int>(handle)); }
void closeProcessHandle(std::intptr_t handle) { waitpid(static_cast<pid_t>(handle), nullptr, 0); }

Outcome File::write(std::string_view bytes) const {
  ssize_t n = ::write(static_cast<int>(native()), bytes.data(), bytes.size());
  if (n < 0) return errnoError(errno);
  if (static_cast<std::size_t>(n) != bytes.size()) return Error{"short write"};
  return Outcome::success();
}

Result<File> openAppend(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errnoError(errno);
  return File::adopt(fd);
}

LocalTime localTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t monotonicNs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() + state().clockOffset;
}

int messageBox(std::string_view title, std::string_view text, unsigned style) {
  state().boxes.push_back(fake::Box{std::string(title), std::string(text), style});
  return state().answer;
}

void setAppUserModelID(std::string_view id) { state().appId = id; }

Result<std::uint32_t> Process::wait() {
  int status = 0;
  pid_t pid = static_cast<pid_t>(handle_.get());
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errnoError(errno);
  }
  handle_.release(); // reaped
  state().clockOffset += state().childExtra;
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  return static_cast<std::uint32_t>(128 + WTERMSIG(status));
}

namespace {

Result<Process> spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& env, int outFd) {
  posix_spawn_file_actions_t storage;
  if (int rc = posix_spawn_file_actions_init(&storage); rc != 0) return errnoError(rc);
  UniqueSpawnActions actions(&storage);
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), outFd, 1);
    posix_spawn_file_actions_adddup2(actions.get(), outFd, 2);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  }
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str());

  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = env;
  std::vector<char*> envp;
  for (std::string& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  UniqueChild child;
  // glibc writes the pid only when the child started: on failure none is held.
  int rc = posix_spawn(child.put(), program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
  if (rc != 0) return errnoError(rc);
  const pid_t pid = child.get();
  return Process::adopt(child.release(), static_cast<unsigned long>(pid));
}

} // namespace

Result<Process> startProcess(const ChildOptions& options) {
  int outFd = -1;
  if (options.console == ConsoleMode::Hidden && options.output && options.output->isOpen()) {
    outFd = static_cast<int>(options.output->native());
  }
  return spawn(options.program, options.args, options.workDir, options.env ? *options.env : environment(), outFd);
}

void releaseInstanceClaim(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

// A lock file in the temporary folder stands for the session's claim: its
// lock goes with the descriptor, even when the holder crashes.
InstanceCheck checkInstance(std::string_view name) {
  InstanceCheck check;
  const std::string path = tempDir() + "/" + std::string(name) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return check;
  InstanceClaim held(fd);
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (ftruncate(fd, 0) == 0) check.claim = std::move(held);
    return check;
  }
  if (errno != EWOULDBLOCK) return check;
  check.otherRunning = true;
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n > 0) check.appProcess = std::strtoul(buf, nullptr, 10);
  return check;
}

void publishAppProcess(const InstanceClaim& claim, unsigned long pid) {
  if (!claim) return;
  const std::string text = std::to_string(pid);
  int fd = static_cast<int>(claim.get());
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

bool bringAppWindowToFront(unsigned long pid) {
  state().frontRequests.push_back(pid);
  return state().frontAnswer;
}

Result<Captured> runCaptured(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errnoError(errno);
  File readEnd = File::adopt(fds[0]);
  File writeEnd = File::adopt(fds[1]);
  auto process = spawn(program, args, "", environment(), fds[1]);
  writeEnd.close(); // the child holds the only write end now
  if (!process) return process.error();
  Captured done;
  char buf[4096];
  while (true) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done.output.append(buf, static_cast<std::size_t>(n));
  }
  auto code = process.value().wait();
  if (!code) return code.error();
  done.exitCode = code.value();
  return done;
}

} // namespace norvane::sys
