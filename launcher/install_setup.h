// The per-user installation: the copy into the install folder, the icon, the
// shortcuts and the uninstall entry. Run by the installed copy itself it is
// the repair, and leaves the executable and configuration files alone.
#pragma once

#include "error.h"

#include <string>

namespace norvane {

Outcome doInstall(const std::string& sourceExe);

// Writes the nine values of the uninstall entry through reg.exe. Every value
// is tried; the error is the first failed write's, so that an installation
// missing from the system's list of apps is not reported as done.
Outcome registerUninstall(const std::string& exePath);

} // namespace norvane
