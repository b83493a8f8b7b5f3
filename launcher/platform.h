#pragma once

// The few operating-system services the launcher needs. The shipped exe uses
// the Win32 implementation; the unit tests use the Linux one, which works on
// real files and processes but records message boxes instead of showing them.

#include "error.h"
#include "unique_resource.h"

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
// The system's temporary folder, without a trailing separator; empty when
// the system does not say.
std::string tempDir();
// The folder of the system's own programs (System32); empty when unknown.
// The test host takes it from SystemRoot, as a Windows path would read.
std::string systemDir();

Outcome createDirectories(const std::string& path);
bool exists(const std::string& path);
bool isFile(const std::string& path);
Result<std::string> readFile(const std::string& path);
// Creates or truncates; mode is the permission bits (0644, 0600, 0755), which
// on Windows all make an ordinary writable file.
Outcome writeFile(const std::string& path, std::string_view bytes, unsigned mode);
Outcome removeFile(const std::string& path);
// Removes an empty folder.
Outcome removeDirectory(const std::string& path);
// Size in bytes of a file.
Result<std::uint64_t> fileSize(const std::string& path);

// Close functions of the native handles that File and Process hold.
void closeFileHandle(std::intptr_t handle);
// Windows closes the handle; the test host reaps the child so it leaves no
// zombie.
void closeProcessHandle(std::intptr_t handle);

// An open file handle, closed when the object goes.
class File {
public:
  bool isOpen() const { return handle_.valid(); }
  // One write call with the whole text.
  Outcome write(std::string_view bytes) const;
  void close() { handle_.reset(); }

  // The native handle (HANDLE or file descriptor), for handing to a child.
  std::intptr_t native() const { return handle_.get(); }
  static File adopt(std::intptr_t handle) {
    File f;
    f.handle_.reset(handle);
    return f;
  }

private:
  UniqueResource<std::intptr_t, closeFileHandle, -1> handle_;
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
  unsigned long pid() const { return pid_; }
  // Waits for the end and returns the exit code.
  Result<std::uint32_t> wait();

  static Process adopt(std::intptr_t handle, unsigned long pid) {
    Process p;
    p.handle_.reset(handle);
    p.pid_ = pid;
    return p;
  }

private:
  UniqueResource<std::intptr_t, closeProcessHandle, -1> handle_;
  unsigned long pid_ = 0;
};

Result<Process> startProcess(const ChildOptions& options);

// One app per user session. The run that starts the app holds the claim
// until the app has ended, and publishes the app's process id so that a
// later start knows whose window to bring to the front.
void releaseInstanceClaim(std::intptr_t handle);
using InstanceClaim = UniqueResource<std::intptr_t, releaseInstanceClaim, -1>;
struct InstanceCheck {
  InstanceClaim claim;          // held: this run is the only one
  bool otherRunning = false;    // another run holds the claim
  unsigned long appProcess = 0; // its published app process; 0 when none yet
};
// A claim that cannot be made for any other reason leaves both empty: the
// run goes on unguarded rather than not at all.
InstanceCheck checkInstance(std::string_view name);
void publishAppProcess(const InstanceClaim& claim, unsigned long pid);
// Brings the shown top-level window of process `pid` to the front (its
// active dialog, when one is open); false when it has none or the system
// refuses.
bool bringAppWindowToFront(unsigned long pid);

struct Captured {
  std::string output; // standard output and error, in the order written
  std::uint32_t exitCode = 0;
};
// Runs a console program without a window, standard input the null device,
// output captured, and waits for it.
Result<Captured> runCaptured(const std::string& program, const std::vector<std::string>& args);

} // namespace norvane::sys
