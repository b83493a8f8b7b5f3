// Stands in for powershell.exe when the launcher runs the shortcut script
// under Wine, whose own powershell.exe does nothing. Records its arguments
// (appended to C:\norvane-test\shortcut-runs.txt), keeps a copy of the script
// it was given, and does what the script does: a Norvane.lnk in the shell's
// Desktop folder and in Programs\Norvane. Exits with the number in
// C:\norvane-test\shortcut-exit.txt when that file exists, without making
// anything.
#include "standin_common.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using standin::narrow;

std::wstring knownFolder(REFKNOWNFOLDERID id) {
  norvane::sys::UniqueCoTaskString path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path) return L"";
  return path.get();
}

void writeFile(const std::wstring& path, const std::string& bytes, const wchar_t* mode) {
  if (FILE* f = _wfopen(path.c_str(), mode)) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

} // namespace

int wmain() {
  std::vector<std::wstring> args = standin::arguments();
  std::string record = "run\n";
  std::wstring script, exe;
  for (std::size_t i = 1; i < args.size(); ++i) {
    record += "arg=" + narrow(args[i]) + "\n";
    if (i + 1 < args.size() && args[i] == L"-File") script = args[i + 1];
    if (i + 1 < args.size() && args[i] == L"-Exe") exe = args[i + 1];
  }
  CreateDirectoryW(L"C:\\norvane-test", nullptr);
  writeFile(L"C:\\norvane-test\\shortcut-runs.txt", record, L"ab");
  CopyFileW(script.c_str(), L"C:\\norvane-test\\shortcut-script.ps1", FALSE);

  if (FILE* f = _wfopen(L"C:\\norvane-test\\shortcut-exit.txt", L"rb")) {
    int code = 1;
    if (fscanf(f, "%d", &code) != 1) code = 1;
    fclose(f);
    std::fputs("Add-Type : erreur de compilation simulee\r\n", stdout);
    return code;
  }

  std::wstring desktop = knownFolder(FOLDERID_Desktop);
  std::wstring menu = knownFolder(FOLDERID_Programs) + L"\\Norvane";
  SHCreateDirectoryExW(nullptr, desktop.c_str(), nullptr);
  SHCreateDirectoryExW(nullptr, menu.c_str(), nullptr);
  writeFile(desktop + L"\\Norvane.lnk", "target=" + narrow(exe.c_str()), L"wb");
  writeFile(menu + L"\\Norvane.lnk", "target=" + narrow(exe.c_str()), L"wb");
  return 0;
}
