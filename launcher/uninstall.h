#pragma once

namespace norvane {

// The "--uninstall" branch, confirmed by the user first: removes the
// shortcuts, the uninstall entry and the Run value, each best effort, shows
// the closing notice, and then starts the delayed removal of the install
// folder. Returns the launcher's exit code, 0 whatever the answer.
int runUninstall();

} // namespace norvane
