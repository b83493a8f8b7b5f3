#include "launcher.h"

#include "platform.h"

namespace norvane {

std::vector<std::string_view> copyConfigFiles(const std::string& fromDir, const std::string& toDir) {
  std::vector<std::string_view> found;
  for (std::string_view name : kConfigFileNames) {
    auto bytes = sys::readFile(joinSys({fromDir, name}));
    if (!bytes) continue;
    (void)sys::writeFile(joinSys({toDir, name}), bytes.value(), 0600);
    found.push_back(name);
  }
  return found;
}

std::string failureBoxText(std::string_view reason, std::string_view logPath) {
  std::string text = "Norvane n'a pas pu s'ouvrir.\r\n\r\n";
  text.append(reason);
  text += "\r\n\r\nEnvoie ce fichier journal a Tolbec :\r\n";
  text.append(logPath);
  return text;
}

int fail(std::string_view reason) {
  logf("ECHEC : %s", reason);
  sys::messageBox("Norvane - erreur", failureBoxText(reason, logPath()), kBoxError);
  return 1;
}

std::string tailLog(std::size_t n) {
  auto text = sys::readFile(logPath());
  if (!text) return "";
  return tailText(text.value(), n);
}

Outcome runHidden(const std::string& program, const std::vector<std::string>& args) {
  auto resolved = resolveProgram(program);
  if (!resolved) return resolved.error();
  auto run = sys::runCaptured(resolved.value(), args);
  if (!run) return run.error();
  const sys::Captured& done = run.value();
  if (!done.output.empty()) logf("%s %s -> %s", program, joinArgs(args), trimSpace(done.output));
  if (done.exitCode != 0) return Error{"exit status " + std::to_string(done.exitCode)};
  return Outcome::success();
}

std::string joinSys(std::initializer_list<std::string_view> parts) { return joinPath(parts, sys::pathSeparator()); }

std::string dirSys(std::string_view path) { return dirName(path, sys::pathSeparator()); }

std::optional<std::string> envNonEmpty(std::string_view name) {
  auto value = sys::getEnv(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string installDir() {
  auto base = envNonEmpty("LOCALAPPDATA");
  return joinSys({base ? *base : sys::tempDir(), "Norvane"});
}

std::string installedExe() { return joinSys({installDir(), "Norvane.exe"}); }

std::string workDir() {
  auto base = envNonEmpty("APPDATA");
  return joinSys({base ? *base : sys::tempDir(), "Norvane"});
}

std::string searchPath(std::string_view name) {
  auto path = sys::getEnv("PATH");
  if (!path) return "";
  std::string_view rest = *path;
  while (true) {
    std::size_t cut = rest.find(sys::pathListSeparator());
    std::string_view dir = rest.substr(0, cut);
    // Strip the quotes Windows allows around an entry.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (isAbsolutePath(dir, sys::pathSeparator())) {
      std::string candidate = joinSys({dir, name});
      if (sys::isFile(candidate)) return candidate;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return "";
}

Result<std::string> resolveProgram(const std::string& program) {
  if (program.find_first_of("/\\") != std::string::npos) return program;
  // The system's own tools are taken from the system's folder before PATH.
  for (std::string_view own : {"reg.exe", "cmd.exe"}) {
    if (!equalFold(program, own)) continue;
    const std::string folder = sys::systemDir();
    if (folder.empty()) break;
    std::string candidate = joinSys({folder, program});
    if (sys::isFile(candidate)) return candidate;
  }
  std::string found = searchPath(program);
  if (found.empty()) return Error{"programme introuvable dans PATH : " + program};
  return found;
}

} // namespace norvane
