// Splits command lines with the system's own CommandLineToArgvW. Reads UTF-8
// command lines from the file named by its first argument, each ended by a
// NUL byte, and writes for each one to the file named by its second argument:
// the argument count, then every argument as "<byte length>:<UTF-8 bytes>",
// each on a line of its own. Exits 1 when a file cannot be used, 2 when a
// line cannot be split.
#include "standin_common.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using standin::narrow;
using standin::widen;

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
  std::vector<std::wstring> args = standin::arguments();
  if (args.size() < 3) return 1;
  std::string input;
  if (!readAll(args[1].c_str(), input)) return 1;

  std::string output;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    std::wstring line = widen(input.substr(start, end - start), MB_ERR_INVALID_CHARS);
    start = end + 1;
    std::optional<std::vector<std::wstring>> split = standin::splitCommandLine(line.c_str());
    if (!split) return 2;
    output += std::to_string(split->size()) + "\n";
    for (const std::wstring& part : *split) {
      std::string arg = narrow(part);
      output += std::to_string(arg.size()) + ":" + arg + "\n";
    }
  }

  FILE* f = _wfopen(args[2].c_str(), L"wb");
  if (!f) return 1;
  bool ok = fwrite(output.data(), 1, output.size(), f) == output.size();
  return fclose(f) == 0 && ok ? 0 : 1;
}
