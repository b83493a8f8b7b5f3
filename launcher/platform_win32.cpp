#include "platform.h"

#include "system_error_win32.h"
#include "text.h"
#include "unique_handle_win32.h"
#include "wide_text_win32.h"

#include <shobjidl.h>

#include <memory>

namespace norvane::sys {
namespace {

HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Result<UniqueFileHandle> openNul(bool forWrite) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  UniqueFileHandle h(CreateFileW(L"NUL", forWrite ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return lastError();
  return h;
}

// An environment block: "NAME=value\0...\0\0" in UTF-16.
std::wstring environmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (const std::string& entry : env) {
    block += widen(entry);
    block += L'\0';
  }
  if (env.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// The explicit list of handles a child inherits.
class AttributeList {
public:
  explicit AttributeList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_.reset(list);
    ok_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_.get(); }

private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  UniqueAttributeList list_; // declared after its storage, so deleted before it
  bool ok_ = false;
};

struct StdHandles {
  HANDLE in, out, err;
};

// Starts a child; with std handles, exactly those (made inheritable) are
// passed through an explicit handle list, so nothing else is inherited.
Result<Process> create(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                       const std::optional<std::vector<std::string>>& env, DWORD flags,
                       const std::optional<StdHandles>& std) {
  std::wstring app = widen(program);
  std::wstring cmdLine = widen(buildCommandLine(program, args));
  std::wstring dir = widen(workDir);
  std::wstring block;
  if (env) {
    block = environmentBlock(*env);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  std::unique_ptr<AttributeList> attributes;
  BOOL inherit = FALSE;
  if (std) {
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = std->in;
    si.StartupInfo.hStdOutput = std->out;
    si.StartupInfo.hStdError = std->err;
    std::vector<HANDLE> list;
    for (HANDLE h : {std->in, std->out, std->err}) {
      SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      bool seen = false;
      for (HANDLE l : list)
        seen = seen || l == h;
      if (!seen) list.push_back(h);
    }
    attributes = std::make_unique<AttributeList>(std::move(list));
    if (attributes->ok()) {
      si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
      si.lpAttributeList = attributes->get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    inherit = TRUE;
  }

  PROCESS_INFORMATION pi{};
  BOOL okStart =
      CreateProcessW(app.c_str(), cmdLine.data(), nullptr, nullptr, inherit, flags, env ? block.data() : nullptr,
                     dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, &pi);
  Error startError = okStart ? Error{} : lastError();
  if (std) {
    // Inheritable only for this one start.
    for (HANDLE h : {std->in, std->out, std->err})
      SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  }
  if (!okStart) return startError;
  UniqueHandle thread(pi.hThread);
  return Process::adopt(reinterpret_cast<std::intptr_t>(pi.hProcess), pi.dwProcessId);
}

} // namespace

char pathSeparator() { return '\\'; }
char pathListSeparator() { return ';'; }

std::optional<std::string> getEnv(std::string_view name) {
  std::wstring wname = widen(name);
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

std::vector<std::string> environment() {
  UniqueEnvironmentStrings block(GetEnvironmentStringsW());
  std::vector<std::string> env;
  if (!block) return env;
  for (const wchar_t* p = block.get(); *p; p += wcslen(p) + 1)
    env.push_back(narrow(p));
  return env;
}

std::string exePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) {
      buffer.resize(n);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string tempDir() {
  // The first call may say that the folder needs more room than given (a
  // long TEMP): its answer is then the size to call again with.
  std::wstring buffer(MAX_PATH + 1, L'\0');
  while (true) {
    DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return "";
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);
  }
  std::string dir = narrow(buffer);
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
    dir.pop_back();
  return dir;
}

std::string systemDir() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  while (true) {
    UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) {
      buffer.resize(n);
      return narrow(buffer);
    }
    buffer.resize(n);
  }
}

Outcome createDirectories(const std::string& path) {
  std::string clean = cleanPath(path, '\\');
  for (std::size_t i = 0; i <= clean.size(); ++i) {
    if (i != clean.size() && clean[i] != '\\') continue;
    std::string partial = clean.substr(0, i);
    if (partial.empty() || partial.back() == ':' || partial.rfind("\\\\", 0) == 0) continue;
    if (!CreateDirectoryW(widen(partial).c_str(), nullptr)) {
      DWORD err = GetLastError();
      if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED) return systemError(err);
    }
  }
  DWORD attrs = GetFileAttributesW(widen(clean).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastError();
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return systemError(ERROR_DIRECTORY);
  return Outcome::success();
}

bool exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFile(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

Result<std::string> readFile(const std::string& path) {
  UniqueFileHandle file(CreateFileW(widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError();
  HANDLE h = file.get();
  std::string out;
  char buf[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return lastError();
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

Outcome writeFile(const std::string& path, std::string_view bytes, unsigned) {
  UniqueFileHandle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError();
  HANDLE h = file.get();
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) return lastError();
    bytes.remove_prefix(n);
  }
  return Outcome::success();
}

Outcome removeFile(const std::string& path) {
  if (!DeleteFileW(widen(path).c_str())) return lastError();
  return Outcome::success();
}

Outcome removeDirectory(const std::string& path) {
  if (!RemoveDirectoryW(widen(path).c_str())) return lastError();
  return Outcome::success();
}

Result<std::uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return lastError();
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void closeFileHandle(std::intptr_t handle) { CloseHandle(asHandle(handle)); }
void closeProcessHandle(std::intptr_t handle) { CloseHandle(asHandle(handle)); }

Outcome File::write(std::string_view bytes) const {
  DWORD n = 0;
  if (!WriteFile(asHandle(native()), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) return lastError();
  if (n != bytes.size()) return Error{"ecriture incomplete"};
  return Outcome::success();
}

Result<File> openAppend(const std::string& path) {
  // Append-only access: every write lands at the current end of the file,
  // whoever else is writing.
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  return File::adopt(reinterpret_cast<std::intptr_t>(h));
}

LocalTime localTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::int64_t monotonicNs() {
  LARGE_INTEGER count, freq;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&freq);
  return static_cast<std::int64_t>(static_cast<long double>(count.QuadPart) * 1e9L / freq.QuadPart);
}

int messageBox(std::string_view title, std::string_view text, unsigned style) {
  // Text holding a NUL cannot be passed; it goes as a null pointer.
  std::wstring wtitle = widen(title);
  std::wstring wtext = widen(text);
  const wchar_t* t = title.find('\0') == std::string_view::npos ? wtitle.c_str() : nullptr;
  const wchar_t* m = text.find('\0') == std::string_view::npos ? wtext.c_str() : nullptr;
  return MessageBoxW(nullptr, m, t, style);
}

void setAppUserModelID(std::string_view id) { SetCurrentProcessExplicitAppUserModelID(widen(id).c_str()); }

Result<std::uint32_t> Process::wait() {
  if (WaitForSingleObject(asHandle(handle_.get()), INFINITE) == WAIT_FAILED) return lastError();
  DWORD code = 0;
  if (!GetExitCodeProcess(asHandle(handle_.get()), &code)) return lastError();
  return static_cast<std::uint32_t>(code);
}

Result<Process> startProcess(const ChildOptions& options) {
  switch (options.console) {
  case ConsoleMode::Hidden: {
    auto nulIn = openNul(false);
    if (!nulIn) return nulIn.error();
    UniqueFileHandle nulOut;
    HANDLE out;
    if (options.output && options.output->isOpen()) {
      out = asHandle(options.output->native());
    } else {
      auto opened = openNul(true);
      if (!opened) return opened.error();
      nulOut = std::move(opened.value());
      out = nulOut.get();
    }
    return create(options.program, options.args, options.workDir, options.env, CREATE_NO_WINDOW,
                  StdHandles{nulIn.value().get(), out, out});
  }
  case ConsoleMode::OwnConsole:
    // A GUI parent has no console, so the child gets a new, visible one and
    // writes into it.
    return create(options.program, options.args, options.workDir, options.env, 0, std::nullopt);
  case ConsoleMode::Inherit:
    break;
  }
  return create(options.program, options.args, options.workDir, options.env, 0, std::nullopt);
}

void releaseInstanceClaim(std::intptr_t handle) { CloseHandle(asHandle(handle)); }

// The claim is a small named memory section in the session's namespace: the
// first run creates it and holds it open, and it vanishes with the last
// handle, even when that run crashes. It carries the app's process id.
InstanceCheck checkInstance(std::string_view name) {
  InstanceCheck check;
  const std::wstring wname = L"Local\\" + widen(name);
  SetLastError(0);
  UniqueHandle section(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), wname.c_str()));
  const DWORD error = GetLastError();
  if (!section) return check;
  if (error != ERROR_ALREADY_EXISTS) {
    check.claim.reset(reinterpret_cast<std::intptr_t>(section.release()));
    return check;
  }
  check.otherRunning = true;
  UniqueMapView view(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD)));
  if (view) check.appProcess = *static_cast<const volatile DWORD*>(view.get());
  return check;
}

void publishAppProcess(const InstanceClaim& claim, unsigned long pid) {
  if (!claim) return;
  UniqueMapView view(MapViewOfFile(asHandle(claim.get()), FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
  if (view) *static_cast<volatile DWORD*>(view.get()) = pid;
}

namespace {

struct WindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK pickAppWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
  search->found = window;
  return FALSE;
}

} // namespace

bool bringAppWindowToFront(unsigned long pid) {
  if (pid == 0) return false;
  WindowSearch search{static_cast<DWORD>(pid), nullptr};
  EnumWindows(pickAppWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  // A modal dialog of the app is what the user must see.
  HWND popup = GetLastActivePopup(search.found);
  return SetForegroundWindow(popup ? popup : search.found) != 0;
}

Result<Captured> runCaptured(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  UniqueHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &sa, 0)) return lastError();
  auto nulIn = openNul(false);
  if (!nulIn) return nulIn.error();
  auto process = create(program, args, "", std::nullopt, CREATE_NO_WINDOW,
                        StdHandles{nulIn.value().get(), writeEnd.get(), writeEnd.get()});
  writeEnd.reset(); // the child holds the only write end now
  if (!process) return process.error();
  Captured done;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &n, nullptr) && n > 0)
    done.output.append(buf, n);
  auto code = process.value().wait();
  if (!code) return code.error();
  done.exitCode = code.value();
  return done;
}

} // namespace norvane::sys
