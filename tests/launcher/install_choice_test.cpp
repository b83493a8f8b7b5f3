#include "install_choice.h"

#include <gtest/gtest.h>

namespace norvane {
namespace {

TEST(InstallChoice, OnlyTheTrimmedExactWordPortableCounts) {
  const std::pair<std::string_view, bool> cases[] = {
      {"portable", true},           {" portable\n", true}, {"\r\nportable\r\n", true}, {"\tportable ", true},
      {"Portable", false},          {"PORTABLE", false},   {"installed", false},       {"", false},
      {"portable portable", false}, {"portables", false},  {"port able", false},
  };
  for (const auto& [content, portable] : cases) {
    EXPECT_EQ(choiceIsPortable(content), portable) << '"' << content << '"';
  }
}

TEST(InstallChoice, PromptAnswers) {
  const std::pair<int, PromptOutcome> cases[] = {
      {2, PromptOutcome::Close},    {6, PromptOutcome::Install},  {7, PromptOutcome::RememberPortable},
      {0, PromptOutcome::Portable}, {1, PromptOutcome::Portable}, {3, PromptOutcome::Portable},
  };
  for (const auto& [answer, outcome] : cases) {
    EXPECT_EQ(promptOutcome(answer), outcome) << answer;
  }
}

TEST(InstallChoice, WhenToInstallOrAsk) {
  struct Case {
    bool installed;
    InstallRequest request; // install, portable
    std::string_view choice;
    InstallStep step;
  };
  const Case cases[] = {
      // first start of a downloaded copy
      {false, {false, false}, "", InstallStep::Prompt},
      // "installed" in the file does not stop a downloaded copy from asking
      {false, {false, false}, "installed", InstallStep::Prompt},
      {false, {false, false}, "portable\n", InstallStep::Continue},
      {false, {false, true}, "", InstallStep::Continue},
      // --install wins over --portable and over a remembered choice
      {false, {true, true}, "portable", InstallStep::InstallByOption},
      {false, {true, false}, "", InstallStep::InstallByOption},
      // the installed copy neither asks nor installs again
      {true, {true, false}, "", InstallStep::Continue},
      {true, {false, false}, "", InstallStep::Continue},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planInstall(c.installed, c.request, c.choice), c.step)
        << "installed=" << c.installed << " install=" << c.request.install << " portable=" << c.request.portable
        << " choice=" << c.choice;
  }
}

TEST(InstallChoice, RepairLooksOnlyAtNonEmptyPaths) {
  const auto onlyDesktop = [](const std::string& path) { return path == "desk"; };
  EXPECT_FALSE(shortcutMissing({"desk", ""}, onlyDesktop));
  EXPECT_TRUE(shortcutMissing({"desk", "menu"}, onlyDesktop));
  EXPECT_TRUE(shortcutMissing({"", "menu"}, onlyDesktop));
  EXPECT_FALSE(shortcutMissing({"", ""}, onlyDesktop));
}

TEST(InstallChoice, RelaunchKeepsDiagnosticMode) {
  EXPECT_EQ(relaunchArguments(true), std::vector<std::string>{"--diagnostic"});
  EXPECT_TRUE(relaunchArguments(false).empty());
}

} // namespace
} // namespace norvane
