// The install choice: what the choice file means, what the prompt's answer
// does, and the texts of the prompt and of the notice after an installation.
#pragma once

#include "install_inputs.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr std::string_view kChoiceFileName = "install-choice.txt";
inline constexpr std::string_view kChoicePortable = "portable";
inline constexpr std::string_view kChoiceInstalled = "installed";

inline constexpr std::string_view kInstallPromptTitle = "Installer Norvane ?";
inline constexpr std::string_view kInstallPromptText =
    "Installer Norvane sur ce PC ?\r\n"
    "\r\n"
    "Oui : raccourci Bureau + Menu Demarrer, trouvable dans la recherche Windows "
    "en tapant Norvane. Sans mot de passe admin.\r\n"
    "\r\n"
    "Non : continuer en mode portable, sans installer.\r\n"
    "\r\n"
    "Annuler : fermer.";

inline constexpr std::string_view kInstalledNoticeTitle = "Norvane";
inline constexpr std::string_view kInstalledNoticeText = "Norvane est installe !\r\n"
                                                         "\r\n"
                                                         "Tu le trouves maintenant :\r\n"
                                                         "- dans la recherche Windows (tape Norvane)\r\n"
                                                         "- dans le Menu Demarrer\r\n"
                                                         "- sur ton Bureau";

// Only the trimmed, case-sensitive word "portable" counts.
bool choiceIsPortable(std::string_view content);

enum class InstallStep {
  Continue,        // neither installation nor prompt; on to the repair check
  InstallByOption, // "--install" from a copy that is not the installed one
  Prompt,          // ask the user
};

InstallStep planInstall(bool installed, const InstallRequest& request, std::string_view choiceContent);

enum class PromptOutcome {
  Close,            // Cancel, the close button or Escape
  Install,          // Yes
  RememberPortable, // No
  Portable,         // anything else (0: the box could not be shown)
};

PromptOutcome promptOutcome(int answer);

// Arguments for the freshly installed copy started after a Yes.
std::vector<std::string> relaunchArguments(bool diagnostic);

// A shortcut is missing when its path is not empty and nothing exists there.
bool shortcutMissing(const std::array<std::string, 2>& paths, const std::function<bool(const std::string&)>& exists);

std::string_view modeName(bool installed);

} // namespace norvane
