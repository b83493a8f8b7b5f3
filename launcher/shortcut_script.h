// The two shortcuts of an installation, made by the shortcut script that the
// launcher carries: how it is written out and run, and where the shortcuts lie.
#pragma once

#include "error.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr std::string_view kShortcutScriptName = "norvane-raccourcis.ps1";

// The script file's bytes: the UTF-8 byte-order mark, then the text.
std::string shortcutScriptBytes(std::string_view scriptText);

// powershell.exe arguments for the script.
std::vector<std::string> shortcutScriptArguments(std::string_view scriptPath, std::string_view exePath,
                                                 std::string_view iconPath);

// Writes the script to the temporary folder, runs it without a window and
// deletes it; the error is PowerShell's ("exit status N") or the write's.
Outcome createShortcuts(const std::string& exePath);

// Desktop and Start menu shortcut paths; an empty text means none. The
// shell's folders come first (they follow a redirected Desktop, where the
// script puts the shortcut); the profile paths are the fallback.
std::array<std::string, 2> shortcutPathsFrom(const std::string& shellDesktop, const std::string& shellPrograms,
                                             const std::string& userProfile, const std::string& appData);
std::array<std::string, 2> shortcutPaths();

} // namespace norvane
