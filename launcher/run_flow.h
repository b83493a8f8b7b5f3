#pragma once

#include <string>
#include <vector>

namespace norvane {

// The whole launcher: from the AppUserModelID to the exit code. `args` are
// the command-line arguments after the program name.
int runLauncher(const std::vector<std::string>& args);

} // namespace norvane
