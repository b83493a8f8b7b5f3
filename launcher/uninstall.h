#pragma once

namespace norvane {

// The uninstallation, confirmed by the user first: removes the shortcuts, the
// uninstall entry and the Run value, each best effort, shows the closing
// notice, and then starts the delayed removal of the install folder.
void doUninstall();

// The "--uninstall" branch; returns the exit code of the launcher.
int runUninstall();

} // namespace norvane
