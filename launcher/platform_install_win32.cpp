#include "platform_install.h"

#include "system_error_win32.h"
#include "uninstall_plan.h"
#include "unique_handle_win32.h"
#include "wide_text_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace norvane::sys {
namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  // Freed even when the call fails, as the shell asks.
  UniqueCoTaskString path;
  HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, path.put());
  if (FAILED(hr) || !path) return "";
  return narrow(path.get());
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
  UniqueHandle thread(pi.hThread);
  return Process::adopt(reinterpret_cast<std::intptr_t>(pi.hProcess), pi.dwProcessId);
}

} // namespace norvane::sys
