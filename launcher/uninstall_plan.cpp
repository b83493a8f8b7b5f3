#include "uninstall_plan.h"

#include "install_entry.h"

std::vector<std::string> regDeleteEntryArguments() {
  return {"delete", std::string(kUninstallKey), "/f"};
}

std::vector<std::string> regDeleteRunValueArguments() {
  return {"delete", std::string(kRunKey), "/v", "Norvane", "/f"};
}

std::string delayedRemovalCommand(std::string_view installFolder) {
  return "timeout /t 2 /nobreak >nul & rmdir /s /q \"" + std::string(installFolder) + "\"";
}

std::string delayedRemovalCommandLine(std::string_view installFolder) {
  return "cmd.exe /c \"" + delayedRemovalCommand(installFolder) + "\"";
}
