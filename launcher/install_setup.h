// The per-user installation: the copy into the install folder, the icon, the
// shortcuts and the uninstall entry. Run by the installed copy itself it is
// the repair, and leaves the executable and configuration files alone.
#pragma once

#include "error.h"

#include <string>

namespace norvane {

Status doInstall(const std::string& sourceExe);

// Writes the nine values of the uninstall entry through reg.exe; failures
// are only in the log.
void registerUninstall(const std::string& exePath);

} // namespace norvane
