/*
 * Makes the shortcuts by running a carried PowerShell script, and works out where they lie.
 * createShortcuts loads the script, writes it out through shortcutScriptBytes and runs it with the
 * list from shortcutScriptArguments. Separately, shortcutPaths reads the folders from the system
 * and leaves the choice to shortcutPathsFrom, which depends on its arguments alone.
 */
#include "shortcut_script.h"

#include "assets.h"
#include "launcher.h"
#include "platform.h"
#include "platform_install.h"

namespace norvane {

std::string shortcutScriptBytes(std::string_view scriptText) {
  // Without this mark Windows PowerShell reads a script in the ANSI code page and garbles accented
  // letters.
  std::string bytes = "\xEF\xBB\xBF";
  bytes.append(scriptText);
  return bytes;
}

std::vector<std::string> shortcutScriptArguments(std::string_view scriptPath, std::string_view exePath,
                                                 std::string_view iconPath) {
  // PowerShell hands everything after the -File path to the script, so its own options must come
  // before it.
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
          std::string(kAppUserModelID)};
}

Outcome createShortcuts(const std::string& exePath) {
  const auto script = asset("shortcut.ps1");
  if (!script) return Error{"script des raccourcis illisible : " + script.error().text};
  const std::string iconPath = joinSys({dirSys(exePath), "Norvane.ico"});
  const std::string temp = sys::tempDir();
  // Without it the script would land in whatever folder is current.
  if (temp.empty()) return Error{"dossier temporaire introuvable"};
  const std::string scriptPath = joinSys({temp, kShortcutScriptName});
  if (Outcome written = sys::writeFile(scriptPath, shortcutScriptBytes(script.value()), 0644); written.failed()) {
    return written;
  }
  // Kept in a variable so the script file is removed after a failed run too; a failed removal does
  // not change the result.
  Outcome result = runHidden("powershell.exe", shortcutScriptArguments(scriptPath, exePath, iconPath));
  (void)sys::removeFile(scriptPath);
  return result;
}

std::array<std::string, 2> shortcutPathsFrom(const std::string& shellDesktop, const std::string& shellPrograms,
                                             const std::string& userProfile, const std::string& appData) {
  // Each path falls back by itself: the desktop may come from the shell while the menu comes from
  // the profile.
  std::string desktop;
  if (!shellDesktop.empty()) {
    desktop = joinSys({shellDesktop, "Norvane.lnk"});
  } else if (!userProfile.empty()) {
    desktop = joinSys({userProfile, "Desktop", "Norvane.lnk"});
  }
  std::string menu;
  if (!shellPrograms.empty()) {
    menu = joinSys({shellPrograms, "Norvane", "Norvane.lnk"});
  } else if (!appData.empty()) {
    menu = joinSys({appData, "Microsoft", "Windows", "Start Menu", "Programs", "Norvane", "Norvane.lnk"});
  }
  return {desktop, menu};
}

std::array<std::string, 2> shortcutPaths() {
  return shortcutPathsFrom(sys::shellDesktopFolder(), sys::shellProgramsFolder(),
                           envNonEmpty("USERPROFILE").value_or(""), envNonEmpty("APPDATA").value_or(""));
}

} // namespace norvane
