#include "install_decision.h"

#include "launcher.h"

namespace norvane {

// For now every run goes straight on as it is: no prompt, no installation.
InstallOutcome decideInstall(const RunIdentity& identity, const InstallRequest&, const std::string&) {
  logf("Mode : %s", identity.installed ? "installe" : "portable");
  return InstallOutcome{std::nullopt, identity};
}

} // namespace norvane
