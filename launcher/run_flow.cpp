#include "run_flow.h"

#include "assets.h"
#include "install_decision.h"
#include "launcher.h"
#include "platform.h"
#include "uninstall.h"

namespace norvane {
namespace {

constexpr std::string_view kLogName = "Norvane-log.txt";

std::string chooseLogPath(const std::string& exeDir, const std::string& workFolder) {
  std::string beside = joinSys({exeDir, kLogName});
  if (sys::openAppend(beside)) return beside;
  return joinSys({workFolder, kLogName});
}

std::string findPowerShell() {
  if (auto root = envNonEmpty("SystemRoot")) {
    std::string candidate = joinSys({*root, "System32", "WindowsPowerShell", "v1.0", "powershell.exe"});
    if (sys::exists(candidate)) return candidate;
  }
  return searchPath("powershell.exe");
}

void copyConfigFiles(const std::string& exeDir, const std::string& workFolder) {
  for (std::string_view name : kConfigFileNames) {
    auto bytes = sys::readFile(joinSys({exeDir, name}));
    if (!bytes) continue;
    (void)sys::writeFile(joinSys({workFolder, name}), bytes.value(), 0600);
    logf("Config copiee : %s", name);
  }
}

// A second start while the app is open: show the open one and end.
int showRunningApp(unsigned long appProcess) {
  if (sys::bringAppWindowToFront(appProcess)) {
    logf("Norvane deja ouvert : sa fenetre est mise au premier plan, fermeture.");
  } else {
    logf("Norvane deja ouvert : fenetre introuvable, message affiche, fermeture.");
    messageBox("Norvane", "Norvane est deja ouvert.", kBoxInfo);
  }
  return 0;
}

} // namespace

int runLauncher(const std::vector<std::string>& args) {
  setAppUserModelID();

  RunIdentity identity;
  identity.exePath = sys::exePath();
  identity.exeDir = identity.exePath.empty() ? "" : dirSys(identity.exePath);

  const std::string workFolder = workDir();
  (void)sys::createDirectories(workFolder); // a failure shows up when the script is written

  setLogPath(chooseLogPath(identity.exeDir, workFolder));
  logf("=== Norvane lanceur demarre (v%s) ===", kVersion);
  logf("Exe : %s", identity.exePath);
  logf("Dossier de travail : %s", workFolder);
  logf("Journal : %s", logPath());

  auto diagEnv = sys::getEnv("NORVANE_DIAGNOSTIC");
  Arguments flags = scanArguments(args, diagnosticFromEnv(diagEnv ? &*diagEnv : nullptr));
  if (flags.uninstall) return runUninstall();
  if (flags.diagnostic) logf("Mode diagnostic : fenetre PowerShell visible.");

  identity.installed = samePath(identity.exePath, installedExe());

  auto decision = decideInstall(identity, InstallRequest{flags.install, flags.portable, flags.diagnostic}, workFolder);
  if (!decision) return fail(decision.error().text);
  if (decision.value().exitCode) return *decision.value().exitCode;
  identity = decision.value().identity;

  // After the install decision, so that "--install" (which the open app
  // itself starts) installs before it finds the app open, and a hand-over to
  // the installed copy has ended this run before it claims anything.
  sys::InstanceCheck instance = sys::checkInstance(kAppUserModelID);
  if (instance.otherRunning) return showRunningApp(instance.appProcess);

  const std::string scriptPath = joinSys({workFolder, "Ostrelle.ps1"});
  const std::string iconPath = joinSys({workFolder, "Norvane.ico"});
  const std::string_view script = asset("Ostrelle.ps1").value_or("");
  if (Status st = sys::writeFile(scriptPath, script, 0644)) {
    return fail("Impossible d'ecrire le fichier de l'app dans " + workFolder + " : " + st->text);
  }
  logf("Script ecrit : %s (%d octets)", scriptPath, script.size());
  (void)sys::writeFile(iconPath, asset("Norvane.ico").value_or(""), 0644);
  copyConfigFiles(identity.exeDir, workFolder);

  const std::string powershell = findPowerShell();
  if (powershell.empty()) {
    return fail("PowerShell est introuvable sur ce PC (powershell.exe). Norvane en a besoin pour s'ouvrir.");
  }
  logf("PowerShell : %s", powershell);

  sys::ChildOptions child;
  child.program = powershell;
  child.args = {"-NoProfile", "-STA", "-ExecutionPolicy", "Bypass", "-File", scriptPath};
  logf("Commande : %s %s", powershell, joinArgs(child.args));
  child.workDir = workFolder;
  child.env = mergeEnvironment(sys::environment(), {
                                                       {"NORVANE_LOG", logPath()},
                                                       {"NORVANE_EXE", identity.exePath},
                                                       {"NORVANE_INSTALLED", identity.installed ? "1" : "0"},
                                                       {"NORVANE_ICON", iconPath},
                                                       {"NORVANE_VERSION", std::string(kVersion)},
                                                   });
  // Held open until the very end: PowerShell's standard output and error.
  sys::File childLog;
  if (flags.diagnostic) {
    child.console = sys::ConsoleMode::OwnConsole;
  } else {
    child.console = sys::ConsoleMode::Hidden;
    if (auto opened = sys::openAppend(logPath())) childLog = std::move(opened.value());
    child.output = childLog.isOpen() ? &childLog : nullptr;
  }

  const std::int64_t start = sys::monotonicNs();
  auto started = sys::startProcess(child);
  if (!started) return fail("PowerShell n'a pas pu demarrer : " + started.error().text);
  sys::Process& process = started.value();
  logf("PowerShell demarre (PID %d), attente de la fenetre...", process.pid());
  sys::publishAppProcess(instance.claim, process.pid());

  Status waitError;
  auto exit = process.wait();
  const std::int64_t elapsed = sys::monotonicNs() - start;
  // The app is gone: a start from here on may open it again.
  instance.claim.reset();
  if (!exit)
    waitError = exit.error();
  else if (exit.value() != 0)
    waitError = Error{"exit status " + std::to_string(exit.value())};
  logf("PowerShell termine apres %s, erreur=%v", durationText(elapsed), waitError);

  if (waitError) {
    return fail("L'app s'est fermee avec une erreur (" + waitError->text +
                ").\r\n\r\nDernieres lignes du journal :\r\n" + tailLog(12));
  }
  if (isQuickExit(elapsed)) {
    logf("Sortie tres rapide sans code d'erreur : probable plantage avant affichage.");
    messageBox("Norvane",
               "Norvane s'est ferme tout de suite, sans afficher de fenetre.\r\n\r\n"
               "Si tu n'as pas ferme l'app toi-meme, envoie ce fichier journal a Tolbec :\r\n" +
                   logPath() + "\r\n\r\nDernieres lignes :\r\n" + tailLog(12),
               kBoxInfo);
  }

  logf("=== Norvane lanceur termine ===");
  childLog.close();
  return 0;
}

} // namespace norvane
