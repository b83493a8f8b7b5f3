// Stands in for powershell.exe under Wine. Records what it was started with,
// writes one line to standard output and one to standard error, sleeps and
// exits, as told by C:\norvane-test\control.txt ("<exit code> <sleep ms>").
// A third word keeps it open like an app until C:\norvane-test\release.txt
// exists (at most a minute): "open" without a window, "window" with one,
// titled "Norvane (app de test)".
#include "standin_common.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using standin::narrow;

std::string env(const wchar_t* name) {
  wchar_t buffer[32768];
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
  return narrow(std::wstring(buffer, n).c_str());
}

void writeHandle(DWORD which, const char* text) {
  DWORD n = 0;
  WriteFile(GetStdHandle(which), text, static_cast<DWORD>(strlen(text)), &n, nullptr);
}

// Whether the log at `path` comes to hold `text` within 30 seconds; a log
// that does not exist (a caller other than the launcher) is not waited for.
bool awaitInLog(const std::wstring& path, const char* text) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  for (int i = 0; i < 3000; ++i) {
    norvane::sys::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      std::string seen;
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        seen.append(buf, got);
      if (seen.find(text) != std::string::npos) return true;
    }
    Sleep(10);
  }
  return false;
}

// Stays until the release file exists, pumping the messages of its window.
void stayOpen(bool withWindow) {
  HWND window = nullptr;
  if (withWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NorvaneTestApp";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"Norvane (app de test)", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                             400, 300, nullptr, nullptr, wc.hInstance, nullptr);
  }
  for (int i = 0; i < 6000; ++i) {
    if (GetFileAttributesW(L"C:\\norvane-test\\release.txt") != INVALID_FILE_ATTRIBUTES) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
  if (window) DestroyWindow(window);
}

} // namespace

int wmain() {
  std::string record;
  std::vector<std::wstring> args = standin::arguments();
  for (std::size_t i = 1; i < args.size(); ++i)
    record += "arg=" + narrow(args[i]) + "\n";
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  record += "cwd=" + narrow(cwd) + "\n";
  for (const wchar_t* name :
       {L"NORVANE_LOG", L"NORVANE_EXE", L"NORVANE_INSTALLED", L"NORVANE_ICON", L"NORVANE_VERSION"}) {
    record += narrow(name) + "=" + env(name) + "\n";
  }
  // The null device reads as an immediate end of file and is no console.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0, got = 0;
  char byte;
  bool console = GetConsoleMode(in, &mode) != 0;
  bool eof = !console && ReadFile(in, &byte, 1, &got, nullptr) && got == 0;
  record += std::string("stdin=") + (console ? "console" : eof ? "eof" : "other") + "\n";

  CreateDirectoryW(L"C:\\norvane-test", nullptr);
  if (FILE* f = _wfopen(L"C:\\norvane-test\\record.txt", L"wb")) {
    fwrite(record.data(), 1, record.size(), f);
    fclose(f);
  }

  int code = 0, sleepMs = 0;
  char stay[16] = "";
  if (FILE* f = _wfopen(L"C:\\norvane-test\\control.txt", L"rb")) {
    if (fscanf(f, "%d %d %15s", &code, &sleepMs, stay) < 2) code = 0;
    fclose(f);
  }
  // The launcher logs the start once the process exists; a real PowerShell
  // is never quicker than that, so the two lines come after it.
  wchar_t log[32768];
  DWORD logLength = GetEnvironmentVariableW(L"NORVANE_LOG", log, 32768);
  if (logLength > 0 && logLength < 32768 && !awaitInLog(std::wstring(log, logLength), "PowerShell demarre")) return 5;
  writeHandle(STD_OUTPUT_HANDLE, "fake powershell: sortie standard\r\n");
  writeHandle(STD_ERROR_HANDLE, "fake powershell: sortie d'erreur\r\n");
  if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs));
  const std::string open = stay;
  if (open == "open" || open == "window") stayOpen(open == "window");
  return code;
}
