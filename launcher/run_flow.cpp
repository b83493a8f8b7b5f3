#include "run_flow.h"

#include "assets.h"
#include "install_decision.h"
#include "launcher.h"
#include "platform.h"
#include "uninstall.h"

namespace norvane {
namespace {

constexpr std::string_view kLogName = "Norvane-log.txt";
// The Markdown library the app shows the AI's replies with, and what its .NET
// Framework build needs. Best effort: without them the app shows plain text.
constexpr std::string_view kLibraryNames[] = {"Markdig.dll", "System.Memory.dll", "System.Buffers.dll",
                                              "System.Numerics.Vectors.dll",
                                              "System.Runtime.CompilerServices.Unsafe.dll"};

// Who runs and the folder it works in.
struct RunPlace {
  RunIdentity identity;
  std::string workFolder;
};

// What the app's PowerShell is given, written into the work folder.
struct AppFiles {
  std::string script;
  std::string icon;
};

std::string chooseLogPath(const std::string& exeDir, const std::string& workFolder) {
  std::string beside = joinSys({exeDir, kLogName});
  if (sys::openAppend(beside)) return beside;
  return joinSys({workFolder, kLogName});
}

// Finds the exe and the work folder, opens the log and writes its first lines.
RunPlace openLog() {
  RunPlace place;
  RunIdentity& identity = place.identity;
  identity.exePath = sys::exePath();
  identity.exeDir = identity.exePath.empty() ? "" : dirSys(identity.exePath);

  place.workFolder = workDir();
  (void)sys::createDirectories(place.workFolder); // a failure shows up when the script is written

  setLogPath(chooseLogPath(identity.exeDir, place.workFolder));
  logf("=== Norvane lanceur demarre (v%s) ===", kVersion);
  logf("Exe : %s", identity.exePath);
  logf("Dossier de travail : %s", place.workFolder);
  logf("Journal : %s", logPath());
  return place;
}

Arguments readArguments(const std::vector<std::string>& args) {
  return scanArguments(args, diagnosticFromEnv(sys::getEnv("NORVANE_DIAGNOSTIC")));
}

// A second start while the app is open: show the open one and end.
int showRunningApp(unsigned long appProcess) {
  if (sys::bringAppWindowToFront(appProcess)) {
    logf("Norvane deja ouvert : sa fenetre est mise au premier plan, fermeture.");
  } else {
    logf("Norvane deja ouvert : fenetre introuvable, message affiche, fermeture.");
    sys::messageBox("Norvane", "Norvane est deja ouvert.", kBoxInfo);
  }
  return 0;
}

// A carried library written to the work folder unless the file there already
// holds exactly its bytes: the libraries seldom change, and unpacking them is
// most of what a start would do.
void writeLibrary(const std::string& path, std::string_view name) {
  const auto stored = storedAsset(name);
  if (!stored) return;
  if (const auto size = sys::fileSize(path); size && size.value() == stored->size) {
    if (const auto onDisk = sys::readFile(path); onDisk && matchesStored(*stored, onDisk.value())) return;
  }
  if (const auto library = asset(name)) (void)sys::writeFile(path, library.value(), 0644);
}

// The app script, its icon and the Google client's files. Only the script
// is needed: the others are best effort.
Result<AppFiles> writeAppFiles(const RunPlace& place) {
  const AppFiles files{joinSys({place.workFolder, "Ostrelle.ps1"}), joinSys({place.workFolder, "Norvane.ico"})};
  const auto script = asset("Ostrelle.ps1");
  if (!script) {
    return Error{"Norvane.exe est abime : l'app qu'il contient ne se lit pas (" + script.error().text +
                 "). Telecharge Norvane a nouveau."};
  }
  if (Outcome written = sys::writeFile(files.script, script.value(), 0644); written.failed()) {
    return Error{"Impossible d'ecrire le fichier de l'app dans " + place.workFolder + " : " + written.error().text};
  }
  logf("Script ecrit : %s (%d octets)", files.script, script.value().size());
  if (const auto icon = asset("Norvane.ico")) (void)sys::writeFile(files.icon, icon.value(), 0644);
  for (std::string_view name : kLibraryNames)
    writeLibrary(joinSys({place.workFolder, std::string(name)}), name);
  for (std::string_view name : copyConfigFiles(place.identity.exeDir, place.workFolder))
    logf("Config copiee : %s", name);
  return files;
}

// Windows PowerShell from the system folder, else along PATH.
Result<std::string> findPowerShell() {
  std::string found;
  if (auto root = envNonEmpty("SystemRoot")) {
    std::string candidate = joinSys({*root, "System32", "WindowsPowerShell", "v1.0", "powershell.exe"});
    if (sys::exists(candidate)) found = candidate;
  }
  if (found.empty()) found = searchPath("powershell.exe");
  if (found.empty()) {
    return Error{"PowerShell est introuvable sur ce PC (powershell.exe). Norvane en a besoin pour s'ouvrir."};
  }
  logf("PowerShell : %s", found);
  return found;
}

// PowerShell running the app script: hidden, its output and errors appended
// to the log through `output`, or in a console of its own in diagnostic mode.
sys::ChildOptions appCommand(const std::string& powershell, const RunPlace& place, const AppFiles& files,
                             bool diagnostic, sys::File& output) {
  sys::ChildOptions child;
  child.program = powershell;
  child.args = {"-NoProfile", "-STA", "-ExecutionPolicy", "Bypass", "-File", files.script};
  logf("Commande : %s %s", powershell, joinArgs(child.args));
  child.workDir = place.workFolder;
  child.env = mergeEnvironment(sys::environment(), {
                                                       {"NORVANE_LOG", logPath()},
                                                       {"NORVANE_EXE", place.identity.exePath},
                                                       {"NORVANE_INSTALLED", place.identity.installed ? "1" : "0"},
                                                       {"NORVANE_ICON", files.icon},
                                                       {"NORVANE_VERSION", std::string(kVersion)},
                                                   });
  if (diagnostic) {
    child.console = sys::ConsoleMode::OwnConsole;
  } else {
    child.console = sys::ConsoleMode::Hidden;
    if (auto opened = sys::openAppend(logPath())) output = std::move(opened.value());
    child.output = output.isOpen() ? &output : nullptr;
  }
  return child;
}

// A wait that failed or an exit status other than 0.
Outcome exitOutcome(const Result<std::uint32_t>& exit) {
  if (!exit) return exit.error();
  if (exit.value() != 0) return Error{"exit status " + std::to_string(exit.value())};
  return Outcome::success();
}

// Starts the app and waits for its end; the time it ran, in nanoseconds.
Result<std::int64_t> runApp(const sys::ChildOptions& child, sys::InstanceClaim& claim) {
  const std::int64_t start = sys::monotonicNs();
  auto started = sys::startProcess(child);
  if (!started) return Error{"PowerShell n'a pas pu demarrer : " + started.error().text};
  sys::Process& process = started.value();
  logf("PowerShell demarre (PID %d), attente de la fenetre...", process.pid());
  sys::publishAppProcess(claim, process.pid());

  const Outcome ended = exitOutcome(process.wait());
  const std::int64_t elapsed = sys::monotonicNs() - start;
  // The app is gone: a start from here on may open it again.
  claim.reset();
  logf("PowerShell termine apres %s, erreur=%v", durationText(elapsed), ended);
  if (ended.failed()) {
    return Error{"L'app s'est fermee avec une erreur (" + ended.error().text +
                 ").\r\n\r\nDernieres lignes du journal :\r\n" + tailLog(12)};
  }
  return elapsed;
}

// An end without error so soon is most likely a crash before the window.
void showQuickExitNotice() {
  logf("Sortie tres rapide sans code d'erreur : probable plantage avant affichage.");
  sys::messageBox("Norvane",
                  "Norvane s'est ferme tout de suite, sans afficher de fenetre.\r\n\r\n"
                  "Si tu n'as pas ferme l'app toi-meme, envoie ce fichier journal a Tolbec :\r\n" +
                      logPath() + "\r\n\r\nDernieres lignes :\r\n" + tailLog(12),
                  kBoxInfo);
}

} // namespace

int runLauncher(const std::vector<std::string>& args) {
  sys::setAppUserModelID(kAppUserModelID);
  RunPlace place = openLog();

  const Arguments flags = readArguments(args);
  if (flags.uninstall) return runUninstall();
  if (flags.diagnostic) logf("Mode diagnostic : fenetre PowerShell visible.");

  place.identity.installed = samePath(place.identity.exePath, installedExe());
  const InstallRequest request{flags.install, flags.portable, flags.diagnostic};
  auto decision = decideInstall(place.identity, request, place.workFolder);
  if (!decision) return fail(decision.error().text);
  if (decision.value().exitCode) return *decision.value().exitCode;
  place.identity = decision.value().identity;

  // After the install decision, so that "--install" (which the open app
  // itself starts) installs before it finds the app open, and a hand-over to
  // the installed copy has ended this run before it claims anything.
  sys::InstanceCheck instance = sys::checkInstance(kAppUserModelID);
  if (instance.otherRunning) return showRunningApp(instance.appProcess);

  const auto files = writeAppFiles(place);
  if (!files) return fail(files.error().text);
  const auto powershell = findPowerShell();
  if (!powershell) return fail(powershell.error().text);

  // Held open until the very end: PowerShell's standard output and error.
  sys::File childLog;
  const sys::ChildOptions child = appCommand(powershell.value(), place, files.value(), flags.diagnostic, childLog);
  const auto ran = runApp(child, instance.claim);
  if (!ran) return fail(ran.error().text);
  if (isQuickExit(ran.value())) showQuickExitNotice();

  logf("=== Norvane lanceur termine ===");
  childLog.close();
  return 0;
}

} // namespace norvane
