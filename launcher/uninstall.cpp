#include "uninstall.h"

#include "launcher.h"
#include "platform.h"
#include "platform_install.h"
#include "shortcut_script.h"
#include "uninstall_plan.h"

namespace norvane {

int runUninstall() {
  if (sys::messageBox(kUninstallConfirmTitle, kUninstallConfirmText, kBoxYesNo) != kIdYes) return 0;

  const auto shortcuts = shortcutPaths();
  for (const std::string& path : shortcuts) {
    if (!path.empty()) (void)sys::removeFile(path);
  }
  // Only goes when empty: another file there keeps the folder.
  if (!shortcuts[1].empty()) (void)sys::removeDirectory(dirSys(shortcuts[1]));

  (void)runHidden("reg.exe", regDeleteEntryArguments());
  (void)runHidden("reg.exe", regDeleteRunValueArguments());

  sys::messageBox(kUninstalledNoticeTitle, kUninstalledNoticeText, kBoxInfo);

  // The very last step: this exe may lie in the folder, and a running exe
  // cannot be deleted, so the removal's two seconds start only once the
  // notice is closed and this process is about to end. cmd.exe runs outside
  // the folder, which it would otherwise hold open, and is not waited for.
  if (auto cmd = resolveProgram("cmd.exe")) {
    (void)sys::startCommandText(cmd.value(), delayedRemovalCommand(installDir()), sys::tempDir());
  }
  return 0;
}

} // namespace norvane
