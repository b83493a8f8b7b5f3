#include "shortcut_script.h"

std::string shortcutScriptBytes(std::string_view scriptText) {
  std::string bytes = "\xEF\xBB\xBF";
  bytes.append(scriptText);
  return bytes;
}

std::vector<std::string> shortcutScriptArguments(std::string_view scriptPath,
                                                 std::string_view exePath,
                                                 std::string_view iconPath) {
  return {"-NoProfile",
          "-ExecutionPolicy",
          "Bypass",
          "-File",
          std::string(scriptPath),
          "-Exe",
          std::string(exePath),
          "-Icon",
          std::string(iconPath),
          "-AppId",
          std::string(kAppUserModelId)};
}
