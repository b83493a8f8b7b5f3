#pragma once

// What the install decision starts from: who the run is and what its
// arguments ask for.

#include <string>

namespace norvane {

// The exe the run runs as, its folder, and whether that is the installed copy.
struct RunIdentity {
  std::string exePath;
  std::string exeDir;
  bool installed = false;
};

struct InstallRequest {
  bool install = false;    // "--install"
  bool portable = false;   // "--portable"
  bool diagnostic = false; // diagnostic flag
};

} // namespace norvane
