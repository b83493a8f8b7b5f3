#pragma once

// The few operating-system services the launcher needs. The shipped exe uses
// the Win32 implementation; the unit tests use the Linux one, which works on
// real files and processes but records message boxes instead of showing them.

#include "error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::sys {

// Separator used when joining paths: '\\' on Windows, '/' on the test host.
char pathSeparator();
// Separator of the entries of PATH: ';' on Windows, ':' on the test host.
char pathListSeparator();

// nullopt when the variable is not set.
std::optional<std::string> getEnv(std::string_view name);
// This process's environment as "NAME=value" entries, in the system's order.
std::vector<std::string> environment();

// Full path of the running executable; empty when the system does not say.
std::string exePath();
// The system's temporary folder, without a trailing separator.
std::string tempDir();

Status createDirectories(const std::string& path);
bool exists(const std::string& path);
bool isFile(const std::string& path);
Result<std::string> readFile(const std::string& path);
// Creates or truncates; mode is the permission bits (0644, 0600, 0755), which
// on Windows all make an ordinary writable file.
Status writeFile(const std::string& path, std::string_view bytes, unsigned mode);
Status removeFile(const std::string& path);
// Removes an empty folder.
Status removeDirectory(const std::string& path);
// Size in bytes of a file.
Result<std::uint64_t> fileSize(const std::string& path);

// An open file handle, closed when the object goes.
class File {
public:
  File() = default;
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  bool isOpen() const;
  // One write call with the whole text.
  Status write(std::string_view bytes) const;
  void close();

  // The native handle (HANDLE or file descriptor), for handing to a child.
  std::intptr_t native() const { return handle_; }
  static File adopt(std::intptr_t handle) {
    File f;
    f.handle_ = handle;
    return f;
  }

private:
  std::intptr_t handle_ = -1;
};

// Write-only, append mode, created when missing as an ordinary file (0644),
// shared for reading and writing with other writers.
Result<File> openAppend(const std::string& path);

struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime localTime();
// Monotonic clock in nanoseconds.
std::int64_t monotonicNs();

// Returns the identifier of the button pressed, 0 when no box could be shown.
int messageBox(std::string_view title, std::string_view text, unsigned style);
void setAppUserModelID(std::string_view id);

// How a child's console is set up.
enum class ConsoleMode {
  // No console window (CREATE_NO_WINDOW); output to `output` or else the null
  // device; standard input the null device.
  Hidden,
  // A console window of its own; nothing redirected into the launcher.
  OwnConsole,
  // Whatever the system gives by default (no creation flags, handles not
  // redirected): for starting a copy of the launcher.
  Inherit,
};

struct ChildOptions {
  std::string program; // full path (see resolveProgram for bare names)
  std::vector<std::string> args;
  std::string workDir;                         // empty: the launcher's own
  std::optional<std::vector<std::string>> env; // nullopt: the launcher's own
  ConsoleMode console = ConsoleMode::Hidden;
  const File* output = nullptr; // Hidden only: standard output and error
};

// A started child, its handle closed when the object goes.
class Process {
public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  unsigned long pid() const { return pid_; }
  // Waits for the end and returns the exit code.
  Result<std::uint32_t> wait();

  static Process adopt(std::intptr_t handle, unsigned long pid) {
    Process p;
    p.handle_ = handle;
    p.pid_ = pid;
    return p;
  }

private:
  std::intptr_t handle_ = -1;
  unsigned long pid_ = 0;
};

Result<Process> startProcess(const ChildOptions& options);

struct Captured {
  std::string output; // standard output and error, in the order written
  std::uint32_t exitCode = 0;
};
// Runs a console program without a window, standard input the null device,
// output captured, and waits for it.
Result<Captured> runCaptured(const std::string& program, const std::vector<std::string>& args);

} // namespace norvane::sys
