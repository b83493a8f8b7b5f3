#include "install_decision.h"

#include "install_choice.h"
#include "install_setup.h"
#include "launcher.h"
#include "platform.h"
#include "shortcut_script.h"

namespace norvane {
namespace {

// The choice file is best effort: a failed write only brings the prompt back.
void writeChoice(const std::string& path, std::string_view word) { (void)sys::writeFile(path, word, 0644); }

RunIdentity installedIdentity() {
  RunIdentity installed;
  installed.exePath = installedExe();
  installed.exeDir = dirSys(installed.exePath);
  installed.installed = true;
  return installed;
}

void repairShortcuts(const std::string& exePath) {
  if (!shortcutMissing(shortcutPaths(), [](const std::string& path) { return sys::exists(path); })) return;
  logf("Raccourci manquant : reparation de l'installation.");
  if (Outcome repair = doInstall(exePath); repair.failed()) logf("Reparation refusee : %s", repair.error().text);
}

} // namespace

Result<InstallOutcome> decideInstall(const RunIdentity& identity, const InstallRequest& request,
                                     const std::string& workFolder) {
  const std::string choicePath = joinSys({workFolder, kChoiceFileName});
  auto read = sys::readFile(choicePath);
  const std::string choice = read ? read.value() : "";
  RunIdentity run = identity;

  switch (planInstall(identity.installed, request, choice)) {
  case InstallStep::Continue:
    break;
  case InstallStep::InstallByOption:
    if (Outcome install = doInstall(run.exePath); install.failed()) {
      return Error{"Installation impossible : " + install.error().text};
    }
    writeChoice(choicePath, kChoiceInstalled);
    sys::messageBox(kInstalledNoticeTitle, kInstalledNoticeText, kBoxInfo);
    // This same process goes on as the installed copy.
    run = installedIdentity();
    break;
  case InstallStep::Prompt:
    switch (promptOutcome(sys::messageBox(kInstallPromptTitle, kInstallPromptText, kBoxYesNoCancel))) {
    case PromptOutcome::Close:
      logf("Installation annulee par l'utilisateur, fermeture.");
      return InstallOutcome{0, run};
    case PromptOutcome::Install: {
      if (Outcome install = doInstall(run.exePath); install.failed()) {
        return Error{"Installation impossible : " + install.error().text +
                     "\r\n\r\nTu peux reessayer, ou lancer en mode portable."};
      }
      writeChoice(choicePath, kChoiceInstalled);
      sys::ChildOptions copy;
      copy.program = installedExe();
      copy.args = relaunchArguments(request.diagnostic);
      copy.console = sys::ConsoleMode::Inherit;
      auto started = sys::startProcess(copy);
      if (!started) return Error{"Norvane installe, mais relance impossible : " + started.error().text};
      logf("Copie installee relancee, lanceur telecharge termine.");
      return InstallOutcome{0, run};
    }
    case PromptOutcome::RememberPortable:
      writeChoice(choicePath, kChoicePortable);
      logf("Mode portable choisi (memorise).");
      break;
    case PromptOutcome::Portable:
      break;
    }
    break;
  }

  if (run.installed) repairShortcuts(run.exePath);
  logf("Mode : %s", modeName(run.installed));
  return InstallOutcome{std::nullopt, run};
}

} // namespace norvane
