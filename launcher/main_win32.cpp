#include "run_flow.h"
#include "unique_handle_win32.h"
#include "wide_text_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int argc = 0;
  norvane::sys::UniqueLocalMem<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  for (int i = 1; argv && i < argc; ++i)
    args.push_back(norvane::sys::narrow(argv.get()[i]));
  return norvane::runLauncher(args);
}
