#pragma once

namespace norvane {

// The "--uninstall" branch; returns the exit code of the launcher.
int runUninstall();

} // namespace norvane
