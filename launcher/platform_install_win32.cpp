#include "platform_install.h"

#include "uninstall_plan.h"
#include "wide_text_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

namespace norvane::sys {
namespace {

struct CoTaskFree {
  void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

std::string knownFolder(REFKNOWNFOLDERID id) {
  wchar_t* raw = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &raw);
  std::unique_ptr<wchar_t, CoTaskFree> owner(raw);
  if (FAILED(hr) || !raw) return "";
  return narrow(raw);
}

Error lastError() {
  DWORD code = GetLastError();
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owner(buffer, &LocalFree);
  std::string text = n ? narrow(std::wstring_view(buffer, n)) : "";
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "erreur systeme " + std::to_string(code);
  return Error{text};
}

} // namespace

std::string shellDesktopFolder() { return knownFolder(FOLDERID_Desktop); }
std::string shellProgramsFolder() { return knownFolder(FOLDERID_Programs); }

Result<Process> startCommandText(const std::string& cmdPath, const std::string& commandText,
                                 const std::string& workDir) {
  std::wstring app = widen(cmdPath);
  std::wstring line = widen(cmdCommandLine(cmdPath, commandText));
  std::wstring dir = widen(workDir);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    return lastError();
  }
  CloseHandle(pi.hThread);
  return Process::adopt(reinterpret_cast<std::intptr_t>(pi.hProcess), pi.dwProcessId);
}

} // namespace norvane::sys
