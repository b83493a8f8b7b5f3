// The uninstallation's texts, registry deletions and delayed folder removal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr std::string_view kUninstallConfirmTitle = "Norvane";
inline constexpr std::string_view kUninstallConfirmText =
    "Desinstaller Norvane ?\r\n"
    "\r\n"
    "L'app, ses raccourcis (Bureau et Menu Demarrer) seront supprimes.\r\n"
    "Tes reglages et ta memoire locale restent dans %APPDATA%\\Ostrelle.";

inline constexpr std::string_view kUninstalledNoticeTitle = "Norvane";
inline constexpr std::string_view kUninstalledNoticeText = "Norvane est desinstalle. Merci et a bientot !";

inline constexpr std::string_view kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::vector<std::string> regDeleteEntryArguments();
std::vector<std::string> regDeleteRunValueArguments();

// What cmd.exe runs: wait two seconds, then remove the install folder.
std::string delayedRemovalCommand(std::string_view installFolder);

// cmd.exe's command line for "/c" and a command text. cmd strips the outer
// quotes after /c and runs the rest as it stands, so the text is not escaped
// the way other programs' arguments are.
std::string cmdCommandLine(std::string_view cmdPath, std::string_view commandText);

} // namespace norvane
