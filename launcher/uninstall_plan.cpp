#include "uninstall_plan.h"

#include "install_entry.h"
#include "text.h"

namespace norvane {

std::vector<std::string> regDeleteEntryArguments() { return {"delete", std::string(kUninstallKey), "/f"}; }

std::vector<std::string> regDeleteRunValueArguments() {
  return {"delete", std::string(kRunKey), "/v", "Norvane", "/f"};
}

std::string delayedRemovalCommand(std::string_view installFolder) {
  return "timeout /t 2 /nobreak >nul & rmdir /s /q \"" + std::string(installFolder) + "\"";
}

std::string cmdCommandLine(std::string_view cmdPath, std::string_view commandText) {
  return quoteArgument(cmdPath) + " /c \"" + std::string(commandText) + "\"";
}

} // namespace norvane
