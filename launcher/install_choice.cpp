#include "install_choice.h"

#include "launcher.h"
#include "text.h"

namespace norvane {

bool choiceIsPortable(std::string_view content) { return trimSpace(content) == kChoicePortable; }

InstallStep planInstall(bool installed, const InstallRequest& request, std::string_view choiceContent) {
  if (request.install) {
    return installed ? InstallStep::Continue : InstallStep::InstallByOption;
  }
  if (installed || request.portable || choiceIsPortable(choiceContent)) {
    return InstallStep::Continue;
  }
  return InstallStep::Prompt;
}

PromptOutcome promptOutcome(int answer) {
  switch (answer) {
  case kIdCancel:
    return PromptOutcome::Close;
  case kIdYes:
    return PromptOutcome::Install;
  case kIdNo:
    return PromptOutcome::RememberPortable;
  default:
    return PromptOutcome::Portable;
  }
}

std::vector<std::string> relaunchArguments(bool diagnostic) {
  if (diagnostic) {
    return {"--diagnostic"};
  }
  return {};
}

bool shortcutMissing(const std::array<std::string, 2>& paths, const std::function<bool(const std::string&)>& exists) {
  for (const auto& path : paths) {
    if (!path.empty() && !exists(path)) {
      return true;
    }
  }
  return false;
}

std::string_view modeName(bool installed) { return installed ? "installe" : "portable"; }

} // namespace norvane
