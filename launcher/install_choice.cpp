#include "install_choice.h"

namespace norvane {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

bool choiceIsPortable(std::string_view content) { return trim(content) == kChoicePortable; }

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
  case 2:
    return PromptOutcome::Close;
  case 6:
    return PromptOutcome::Install;
  case 7:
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
