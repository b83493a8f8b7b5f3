#pragma once

// What the Wine stand-ins share: their arguments as Windows splits them, and
// the launcher's own UTF-8 conversions and handle owners.

#include "unique_handle_win32.h"
#include "wide_text_win32.h"

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace standin {

using norvane::sys::narrow;
using norvane::sys::widen;

// `line` split by CommandLineToArgvW; nothing when it cannot be split.
inline std::optional<std::vector<std::wstring>> splitCommandLine(const wchar_t* line) {
  int n = 0;
  norvane::sys::UniqueLocalMem<LPWSTR*> argv(CommandLineToArgvW(line, &n));
  if (!argv) return std::nullopt;
  return std::vector<std::wstring>(argv.get(), argv.get() + n);
}

// This program's arguments, its own name first; none when they cannot be split.
inline std::vector<std::wstring> arguments() {
  return splitCommandLine(GetCommandLineW()).value_or(std::vector<std::wstring>{});
}

} // namespace standin
