#include "uninstall_plan.h"

#include "install_entry.h"
#include "text.h"

namespace norvane {

std::vector<std::string> regDeleteEntryArguments() { return {"delete", std::string(kUninstallKey), "/f"}; }

std::vector<std::string> regDeleteRunValueArguments() {
  return {"delete", std::string(kRunKey), "/v", "Norvane", "/f"};
}

std::string delayedRemovalCommand(std::string_view installFolder) {
  const std::string folder = "\"" + std::string(installFolder) + "\"";
  return "timeout /t 2 /nobreak >nul & rmdir /s /q " + folder + " 2>nul & for /l %i in (1,1,20) do @if exist " +
         folder + " (timeout /t 3 /nobreak >nul & rmdir /s /q " + folder + " 2>nul)";
}

std::string cmdCommandLine(std::string_view cmdPath, std::string_view commandText) {
  return quoteArgument(cmdPath) + " /c \"" + std::string(commandText) + "\"";
}

} // namespace norvane
