#include "platform.h"

#include "text.h"
#include "wide_text_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shobjidl.h>

#include <memory>

namespace norvane::sys {
namespace {

// The system's message for an error code, in the user's language.
Error systemError(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owner(buffer, &LocalFree);
  std::string text = n ? trimSpace(narrow(std::wstring_view(buffer, n))) : "";
  if (text.empty()) text = "erreur systeme " + std::to_string(code);
  return Error{text};
}

Error lastError() { return systemError(GetLastError()); }

struct HandleCloser {
  void operator()(void* h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Result<UniqueHandle> openNul(bool forWrite) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileW(L"NUL", forWrite ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  return UniqueHandle(h);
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

class AttributeList {
public:
  explicit AttributeList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialised_ = true;
    ok_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  ~AttributeList() {
    if (initialised_) DeleteProcThreadAttributeList(get());
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool initialised_ = false;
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
  CloseHandle(pi.hThread);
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
  std::unique_ptr<wchar_t, decltype(&FreeEnvironmentStringsW)> block(GetEnvironmentStringsW(),
                                                                     &FreeEnvironmentStringsW);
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
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  std::string dir = narrow(std::wstring_view(buffer, n));
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
    dir.pop_back();
  return dir;
}

Status createDirectories(const std::string& path) {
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
  return std::nullopt;
}

bool exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFile(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

Result<std::string> readFile(const std::string& path) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  UniqueHandle guard(h);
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

Status writeFile(const std::string& path, std::string_view bytes, unsigned) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  UniqueHandle guard(h);
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) return lastError();
    bytes.remove_prefix(n);
  }
  return std::nullopt;
}

Status removeFile(const std::string& path) {
  if (!DeleteFileW(widen(path).c_str())) return lastError();
  return std::nullopt;
}

Status removeDirectory(const std::string& path) {
  if (!RemoveDirectoryW(widen(path).c_str())) return lastError();
  return std::nullopt;
}

Result<std::uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return lastError();
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool File::isOpen() const { return handle_ != -1; }
void File::close() {
  if (handle_ != -1) CloseHandle(asHandle(handle_));
  handle_ = -1;
}
Status File::write(std::string_view bytes) const {
  DWORD n = 0;
  if (!WriteFile(asHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) return lastError();
  if (n != bytes.size()) return Error{"ecriture incomplete"};
  return std::nullopt;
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

Process::Process(Process&& other) noexcept : handle_(other.handle_), pid_(other.pid_) { other.handle_ = -1; }
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(asHandle(handle_));
    handle_ = other.handle_;
    pid_ = other.pid_;
    other.handle_ = -1;
  }
  return *this;
}
Process::~Process() {
  if (handle_ != -1) CloseHandle(asHandle(handle_));
}

Result<std::uint32_t> Process::wait() {
  if (WaitForSingleObject(asHandle(handle_), INFINITE) == WAIT_FAILED) return lastError();
  DWORD code = 0;
  if (!GetExitCodeProcess(asHandle(handle_), &code)) return lastError();
  return static_cast<std::uint32_t>(code);
}

Result<Process> startProcess(const ChildOptions& options) {
  switch (options.console) {
  case ConsoleMode::Hidden: {
    auto nulIn = openNul(false);
    if (!nulIn) return nulIn.error();
    std::optional<UniqueHandle> nulOut;
    HANDLE out;
    if (options.output && options.output->isOpen()) {
      out = asHandle(options.output->native());
    } else {
      auto opened = openNul(true);
      if (!opened) return opened.error();
      nulOut = std::move(opened.value());
      out = nulOut->get();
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

Result<Captured> runCaptured(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, &sa, 0)) return lastError();
  UniqueHandle readEnd(readRaw), writeEnd(writeRaw);
  auto nulIn = openNul(false);
  if (!nulIn) return nulIn.error();
  auto process =
      create(program, args, "", std::nullopt, CREATE_NO_WINDOW, StdHandles{nulIn.value().get(), writeRaw, writeRaw});
  writeEnd.reset(); // the child holds the only write end now
  if (!process) return process.error();
  Captured done;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readRaw, buf, sizeof buf, &n, nullptr) && n > 0)
    done.output.append(buf, n);
  auto code = process.value().wait();
  if (!code) return code.error();
  done.exitCode = code.value();
  return done;
}

} // namespace norvane::sys
