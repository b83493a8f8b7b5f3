// The least a launcher can do: start powershell.exe on the app script, hidden,
// with standard input on the null device, and wait. The benchmark runs it
// beside Norvane.exe to see what the real launcher costs on top.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t root[MAX_PATH];
  UINT n = GetWindowsDirectoryW(root, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  std::wstring ps = std::wstring(root) + L"\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
  wchar_t appData[MAX_PATH];
  DWORD m = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
  if (m == 0 || m >= MAX_PATH) return 2;
  std::wstring work = std::wstring(appData) + L"\\Norvane";
  std::wstring line = L"\"" + ps + L"\" -NoProfile -STA -ExecutionPolicy Bypass -File \"" + work + L"\\Ostrelle.ps1\"";

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                         0, nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(ps.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, work.c_str(),
                           &si, &pi);
  nul.reset();
  if (!ok) return 3;
  Handle thread(pi.hThread);
  Handle process(pi.hProcess);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}
