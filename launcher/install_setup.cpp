#include "install_setup.h"

#include "assets.h"
#include "install_entry.h"
#include "launcher.h"
#include "platform.h"
#include "shortcut_script.h"

namespace norvane {

Outcome doInstall(const std::string& sourceExe) {
  const std::string folder = installDir();
  if (Outcome made = sys::createDirectories(folder); made.failed()) return made;
  const std::string target = installedExe();

  if (!samePath(sourceExe, target)) {
    auto bytes = sys::readFile(sourceExe);
    if (!bytes) return bytes.error();
    if (Outcome written = sys::writeFile(target, bytes.value(), 0755); written.failed()) {
      return Error{"copie impossible (Norvane deja ouvert ?) : " + written.error().text};
    }
    (void)copyConfigFiles(dirSys(sourceExe), folder);
  }

  const auto icon = asset("Norvane.ico");
  if (!icon) return icon.error();
  if (Outcome written = sys::writeFile(joinSys({folder, "Norvane.ico"}), icon.value(), 0644); written.failed()) {
    return written;
  }
  if (Outcome shortcuts = createShortcuts(target); shortcuts.failed()) {
    return Error{"raccourcis impossibles : " + shortcuts.error().text};
  }
  if (Outcome entry = registerUninstall(target); entry.failed()) {
    return Error{"entree de desinstallation non ecrite (" + entry.error().text + ")"};
  }
  logf("Installation OK : %s", target);
  return Outcome::success();
}

Outcome registerUninstall(const std::string& exePath) {
  const std::string folder = dirSys(exePath);
  auto size = sys::fileSize(exePath);
  const auto values = uninstallEntryValues(exePath, folder, joinSys({folder, "Norvane.ico"}),
                                           size ? std::optional<std::uint64_t>(size.value()) : std::nullopt);
  Outcome first;
  for (const RegValue& value : values) {
    Outcome written = runHidden("reg.exe", regAddArguments(value));
    if (written.failed() && first.ok()) first = written;
  }
  return first;
}

} // namespace norvane
