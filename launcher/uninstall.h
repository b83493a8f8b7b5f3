#pragma once

namespace norvane {

// The uninstallation, confirmed by the user first: removes the shortcuts, the
// uninstall entry, the Run value and (two seconds later) the install folder,
// each best effort, then shows the closing notice.
void doUninstall();

// The "--uninstall" branch; returns the exit code of the launcher.
int runUninstall();

} // namespace norvane
