// The uninstall entry in the user's hive: the nine values, in the order they
// are written, and the reg.exe arguments that write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr std::string_view kUninstallKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane";

struct RegValue {
  std::string name;
  std::string type;
  std::string data;
};

// Size in KiB plus 64, or 2048 when the size could not be read.
std::string estimatedSizeText(std::optional<std::uint64_t> exeSize);

std::vector<RegValue> uninstallEntryValues(std::string_view exePath, std::string_view exeFolder,
                                           std::string_view iconPath, std::optional<std::uint64_t> exeSize);

std::vector<std::string> regAddArguments(const RegValue& value);

} // namespace norvane
