// A child program for the run flow tests: records its arguments, working
// directory and the NORVANE_ variables into $FAKE_CHILD_RECORD, writes one
// line to each output once the launcher has logged its start, and exits with
// $FAKE_CHILD_EXIT.
// With $FAKE_CHILD_LOCK it also records whether that lock file is held by
// another process ("lock=held" or "lock=free"), what it holds, and its own
// process id.
// With $FAKE_CHILD_APPEND_LOG it instead appends $FAKE_CHILD_APPEND_COUNT log
// lines there the way the app does: open for appending, one write, close.
// With $FAKE_CHILD_APPEND_AWAIT as well, after its first line and after its
// last but one it waits until a line holding that text follows its own, so
// that the other writer is at work on both sides of its run; it ends with 4
// when none comes within 30 seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether a line holding `text` lands in the file after byte `offset`.
bool awaitAfter(const char* path, off_t offset, const std::string& text) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
      std::string seen;
      char buf[4096];
      ssize_t n;
      while ((n = pread(fd, buf, sizeof buf, offset + static_cast<off_t>(seen.size()))) > 0)
        seen.append(buf, static_cast<std::size_t>(n));
      close(fd);
      if (seen.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int appendLines(const char* path, int count, const char* await) {
  for (int i = 0; i < count; ++i) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char line[256];
    int n = std::snprintf(line, sizeof line, "[%04d-%02d-%02d %02d:%02d:%02d] app %d %s\r\n", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, i, std::string(50, 'x').c_str());
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return 2;
    if (write(fd, line, static_cast<std::size_t>(n)) != n) return 3;
    off_t after = lseek(fd, 0, SEEK_CUR);
    close(fd);
    if (await && (i == 0 || i == count - 2) && !awaitAfter(path, after, await)) return 4;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (const char* log = std::getenv("FAKE_CHILD_APPEND_LOG")) {
    const char* count = std::getenv("FAKE_CHILD_APPEND_COUNT");
    return appendLines(log, count ? std::atoi(count) : 0, std::getenv("FAKE_CHILD_APPEND_AWAIT"));
  }
  if (const char* path = std::getenv("FAKE_CHILD_RECORD")) {
    if (FILE* f = std::fopen(path, "w")) {
      for (int i = 1; i < argc; ++i)
        std::fprintf(f, "arg=%s\n", argv[i]);
      char cwd[4096];
      std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
      for (const char* name : {"NORVANE_LOG", "NORVANE_EXE", "NORVANE_INSTALLED", "NORVANE_ICON", "NORVANE_VERSION"}) {
        const char* v = std::getenv(name);
        std::fprintf(f, "%s=%s\n", name, v ? v : "<unset>");
      }
      if (const char* lock = std::getenv("FAKE_CHILD_LOCK")) {
        int fd = open(lock, O_RDWR);
        bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        char content[64] = {};
        if (fd >= 0 && pread(fd, content, sizeof content - 1, 0) < 0) content[0] = '\0';
        if (fd >= 0) close(fd);
        std::fprintf(f, "lock=%s\nlockpid=%s\npid=%d\n", held ? "held" : "free", content, static_cast<int>(getpid()));
      }
      std::fclose(f);
    }
  }
  // The launcher logs the start once the process exists; the child's own
  // lines come after it, as they do with a real PowerShell.
  if (const char* log = std::getenv("NORVANE_LOG")) {
    if (!awaitAfter(log, 0, "PowerShell demarre")) return 5;
  }
  std::fputs("child stdout line\r\n", stdout);
  std::fflush(stdout);
  std::fputs("child stderr line\r\n", stderr);
  const char* code = std::getenv("FAKE_CHILD_EXIT");
  return code ? std::atoi(code) : 0;
}
