#pragma once

// The install decision and shortcut repair, between the argument scan and
// the writing of the app script.

#include "error.h"
#include "install_inputs.h"

#include <optional>
#include <string>

namespace norvane {

// Either an exit code to end the process with at once (0: a cancel or the
// hand-over to the installed copy), or the identity the run goes on with.
struct InstallOutcome {
  std::optional<int> exitCode;
  RunIdentity identity;
};

// An error is the reason for the run flow's failure box.
Result<InstallOutcome> decideInstall(const RunIdentity& identity, const InstallRequest& request,
                                     const std::string& workFolder);

} // namespace norvane
