// Stands in for Windows' timeout.exe, which Wine lacks. Like the real one it
// refuses redirected standard input and then returns at once; otherwise it
// waits the seconds given after /t. Records its working directory and input
// kind in C:\norvane-test\timeout.txt.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

} // namespace

int wmain() {
  int argc = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &argc), &LocalFree);
  int seconds = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv.get()[i]) == L"/t") seconds = _wtoi(argv.get()[i + 1]);
  }
  wchar_t cwd[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, cwd);
  DWORD mode = 0;
  bool console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;

  CreateDirectoryW(L"C:\\norvane-test", nullptr);
  if (FILE* f = _wfopen(L"C:\\norvane-test\\timeout.txt", L"wb")) {
    std::fprintf(f, "cwd=%s\nstdin=%s\n", narrow(cwd).c_str(), console ? "console" : "redirected");
    fclose(f);
  }
  if (!console) {
    std::fputs("ERROR: Input redirection is not supported, exiting the process immediately.\r\n", stderr);
    return 1;
  }
  Sleep(static_cast<DWORD>(seconds) * 1000);
  return 0;
}
