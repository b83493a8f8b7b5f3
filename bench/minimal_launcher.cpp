// The floor for the launcher benchmark: the same work as Norvane.exe on a
// later start of a portable copy, done the shortest way. It writes the same
// log lines, reads the remembered install choice, writes the app script and
// the icon (kept raw, as resources 1 and 2, so nothing is inflated), starts
// powershell.exe hidden with the same five variables and its output on the
// log, waits, and shows the quick-exit box when the child ends within 3 s.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shobjidl.h>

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

std::string utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring env(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  return n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

Handle openAppend(const std::wstring& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return Handle(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Every line goes to the file at once, as the launcher's do; the text is kept
// for the box.
struct Log {
  HANDLE file;
  std::string text;
  void line(const std::string& message) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    wsprintfA(stamp, "[%04u-%02u-%02u %02u:%02u:%02u] ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::string l = stamp + message + "\r\n";
    DWORD n = 0;
    WriteFile(file, l.data(), static_cast<DWORD>(l.size()), &n, nullptr);
    text += l;
  }
};

bool writeAll(const std::wstring& path, const void* data, DWORD size) {
  Handle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD n = 0;
  return f.get() != INVALID_HANDLE_VALUE && WriteFile(f.get(), data, size, &n, nullptr) && n == size;
}

std::pair<const void*, DWORD> resource(int id) {
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
  HGLOBAL g = r ? LoadResource(nullptr, r) : nullptr;
  return {g ? LockResource(g) : nullptr, r ? SizeofResource(nullptr, r) : 0};
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  SetCurrentProcessExplicitAppUserModelID(L"Norvane.App");
  wchar_t self[MAX_PATH];
  DWORD len = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring exe(self, len);
  std::wstring exeDir = exe.substr(0, exe.find_last_of(L'\\'));
  std::wstring work = env(L"APPDATA") + L"\\Norvane";
  CreateDirectoryW(work.c_str(), nullptr);
  std::wstring logPath = exeDir + L"\\Norvane-log.txt";
  Handle logFile = openAppend(logPath);
  Log log{logFile.get(), {}};
  log.line("=== Norvane lanceur demarre (v1.0.0) ===");
  log.line("Exe : " + utf8(exe));
  log.line("Dossier de travail : " + utf8(work));
  log.line("Journal : " + utf8(logPath));

  char choice[16] = {};
  DWORD got = 0;
  Handle choiceFile(CreateFileW((work + L"\\install-choice.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (choiceFile.get() != INVALID_HANDLE_VALUE) ReadFile(choiceFile.get(), choice, sizeof choice - 1, &got, nullptr);
  log.line(std::string("Mode : ") + choice);

  std::wstring script = work + L"\\Ostrelle.ps1";
  std::wstring icon = work + L"\\Norvane.ico";
  auto [scriptBytes, scriptSize] = resource(1);
  if (!writeAll(script, scriptBytes, scriptSize)) return 1;
  log.line("Script ecrit : " + utf8(script) + " (" + std::to_string(scriptSize) + " octets)");
  auto [iconBytes, iconSize] = resource(2);
  writeAll(icon, iconBytes, iconSize);

  std::wstring ps = env(L"SystemRoot") + L"\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
  log.line("PowerShell : " + utf8(ps));
  log.line("Commande : " + utf8(ps) + " -NoProfile -STA -ExecutionPolicy Bypass -File " + utf8(script));
  SetEnvironmentVariableW(L"NORVANE_LOG", logPath.c_str());
  SetEnvironmentVariableW(L"NORVANE_EXE", exe.c_str());
  SetEnvironmentVariableW(L"NORVANE_INSTALLED", L"0");
  SetEnvironmentVariableW(L"NORVANE_ICON", icon.c_str());
  SetEnvironmentVariableW(L"NORVANE_VERSION", L"1.0.0");
  std::wstring line = L"\"" + ps + L"\" -NoProfile -STA -ExecutionPolicy Bypass -File \"" + script + L"\"";

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  Handle childLog = openAppend(logPath);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul.get();
  si.hStdOutput = si.hStdError = childLog.get();
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  BOOL ok = CreateProcessW(ps.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, work.c_str(),
                           &si, &pi);
  if (!ok) return 1;
  Handle thread(pi.hThread);
  Handle process(pi.hProcess);
  log.line("PowerShell demarre (PID " + std::to_string(pi.dwProcessId) + "), attente de la fenetre...");
  WaitForSingleObject(process.get(), INFINITE);
  QueryPerformanceCounter(&t1);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  const long long ms = (t1.QuadPart - t0.QuadPart) * 1000 / f.QuadPart;
  log.line("PowerShell termine apres " + std::to_string(ms) + "ms, erreur=<nil>");
  if (code == 0 && ms < 3000) {
    log.line("Sortie tres rapide sans code d'erreur : probable plantage avant affichage.");
    std::wstring text(log.text.begin(), log.text.end()); // the lines are ASCII but for the paths
    MessageBoxW(nullptr, text.c_str(), L"Norvane", MB_OK | MB_ICONINFORMATION);
  }
  log.line("=== Norvane lanceur termine ===");
  return static_cast<int>(code);
}
