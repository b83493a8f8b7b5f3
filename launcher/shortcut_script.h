// How the shortcut script is written out and run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kShortcutScriptName = "norvane-raccourcis.ps1";
inline constexpr std::string_view kAppUserModelId = "Norvane.App";

// The script file's bytes: the UTF-8 byte-order mark, then the text.
std::string shortcutScriptBytes(std::string_view scriptText);

// powershell.exe arguments; no -STA, the COM objects used are free-threaded.
std::vector<std::string> shortcutScriptArguments(std::string_view scriptPath,
                                                 std::string_view exePath,
                                                 std::string_view iconPath);
