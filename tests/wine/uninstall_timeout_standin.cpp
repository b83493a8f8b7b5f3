// Stands in for Windows' timeout.exe, which Wine lacks. Like the real one it
// refuses redirected standard input and then returns at once; otherwise it
// waits the seconds given after /t. Records its working directory and input
// kind in C:\norvane-test\timeout.txt.
#include "standin_common.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using standin::narrow;

} // namespace

int wmain() {
  std::vector<std::wstring> args = standin::arguments();
  int seconds = 0;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == L"/t") seconds = _wtoi(args[i + 1].c_str());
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
