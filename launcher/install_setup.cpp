#include "install_setup.h"

#include "assets.h"
#include "install_entry.h"
#include "launcher.h"
#include "platform.h"
#include "shortcut_script.h"

namespace norvane {

Status doInstall(const std::string& sourceExe) {
  const std::string folder = installDir();
  if (Status made = sys::createDirectories(folder)) return made;
  const std::string target = installedExe();

  if (!samePath(sourceExe, target)) {
    auto bytes = sys::readFile(sourceExe);
    if (!bytes) return bytes.error();
    if (Status written = sys::writeFile(target, bytes.value(), 0755)) {
      return Error{"copie impossible (Norvane deja ouvert ?) : " + written->text};
    }
    const std::string sourceDir = dirSys(sourceExe);
    for (std::string_view name : kConfigFileNames) {
      auto config = sys::readFile(joinSys({sourceDir, name}));
      if (config) (void)sys::writeFile(joinSys({folder, name}), config.value(), 0600);
    }
  }

  if (Status icon = sys::writeFile(joinSys({folder, "Norvane.ico"}), asset("Norvane.ico").value_or(""), 0644)) {
    return icon;
  }
  if (Status shortcuts = createShortcuts(target)) return Error{"raccourcis impossibles : " + shortcuts->text};
  if (Status entry = registerUninstall(target)) {
    return Error{"entree de desinstallation non ecrite (" + entry->text + ")"};
  }
  logf("Installation OK : %s", target);
  return std::nullopt;
}

Status registerUninstall(const std::string& exePath) {
  const std::string folder = dirSys(exePath);
  auto size = sys::fileSize(exePath);
  const auto values = uninstallEntryValues(exePath, folder, joinSys({folder, "Norvane.ico"}),
                                           size ? std::optional<std::uint64_t>(size.value()) : std::nullopt);
  Status first;
  for (const RegValue& value : values) {
    Status written = runHidden("reg.exe", regAddArguments(value));
    if (written && !first) first = written;
  }
  return first;
}

} // namespace norvane
