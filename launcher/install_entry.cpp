#include "install_entry.h"

#include "launcher.h"

namespace norvane {

std::string estimatedSizeText(std::optional<std::uint64_t> exeSize) {
  if (!exeSize) {
    return "2048";
  }
  return std::to_string(*exeSize / 1024 + 64);
}

std::vector<RegValue> uninstallEntryValues(std::string_view exePath, std::string_view exeFolder,
                                           std::string_view iconPath, std::optional<std::uint64_t> exeSize) {
  // Built by appending: GCC 12 warns (falsely) about operator+ on a literal.
  std::string uninstall = "\"";
  uninstall.append(exePath);
  uninstall.append("\" --uninstall");
  const std::string sz = "REG_SZ";
  const std::string dword = "REG_DWORD";
  return {
      {"DisplayName", sz, "Norvane"},
      {"DisplayVersion", sz, std::string(kVersion)},
      {"Publisher", sz, "Norvane"},
      {"DisplayIcon", sz, std::string(iconPath)},
      {"InstallLocation", sz, std::string(exeFolder)},
      {"UninstallString", sz, uninstall},
      {"NoModify", dword, "1"},
      {"NoRepair", dword, "1"},
      {"EstimatedSize", dword, estimatedSizeText(exeSize)},
  };
}

std::vector<std::string> regAddArguments(const RegValue& value) {
  return {"add", std::string(kUninstallKey), "/v", value.name, "/t", value.type, "/d", value.data, "/f"};
}

} // namespace norvane
