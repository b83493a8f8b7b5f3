// Splits command lines with the system's own CommandLineToArgvW. Reads UTF-8
// command lines from the file named by its first argument, each ended by a
// NUL byte, and writes for each one to the file named by its second argument:
// the argument count, then every argument as "<byte length>:<UTF-8 bytes>",
// each on a line of its own. Exits 1 when a file cannot be used, 2 when a
// line cannot be split.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using ArgvOwner = std::unique_ptr<LPWSTR, decltype(&LocalFree)>;

std::string narrow(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

bool readAll(const wchar_t* path, std::string& out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  fclose(f);
  return true;
}

} // namespace

int wmain() {
  int argc = 0;
  ArgvOwner own(CommandLineToArgvW(GetCommandLineW(), &argc), &LocalFree);
  if (!own || argc < 3) return 1;
  std::string input;
  if (!readAll(own.get()[1], input)) return 1;

  std::string output;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    std::wstring line = widen(input.substr(start, end - start));
    start = end + 1;
    int n = 0;
    ArgvOwner split(CommandLineToArgvW(line.c_str(), &n), &LocalFree);
    if (!split) return 2;
    output += std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
      std::string arg = narrow(split.get()[i]);
      output += std::to_string(arg.size()) + ":" + arg + "\n";
    }
  }

  FILE* f = _wfopen(own.get()[2], L"wb");
  if (!f) return 1;
  bool ok = fwrite(output.data(), 1, output.size(), f) == output.size();
  return fclose(f) == 0 && ok ? 0 : 1;
}
