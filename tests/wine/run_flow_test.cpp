#include "wine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

const std::string kWork = "C:\\users\\";

// Gives the position of the first line that starts with `prefix`, or -1 when none does. The result
// is signed so that it can be compared with -1 and with other positions.
std::ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  return it == lines.end() ? -1 : it - lines.begin();
}

std::string asset(const std::string& name) { return wine::shippedAsset(name); }

TEST(WineRunFlow, NormalEndStartsPowerShellAndLogsEverything) {
  // A stale, longer script must come out truncated to the asset.
  wine::writeFile(wine::workFolder() + "/Ostrelle.ps1", asset("Ostrelle.ps1") + std::string(4096, '#'));
  wine::writeFile(wine::workFolder() + "/Norvane.ico", std::string(200000, 'x'));

  // The child sleeps four seconds, long enough to avoid the quick-exit line that the one-second
  // run in the next test must produce.
  wine::Run run = wine::runNorvane({}, 0, 4000);
  EXPECT_EQ(run.exitCode, 0);
  auto lines = wine::messages(run.log);
  // Stops here when the log is too short, since the checks below index up to lines[12]. The exact
  // count is checked last, so that a longer log first shows which line differs.
  ASSERT_GE(lines.size(), 13u) << run.log;
  EXPECT_EQ(lines[0], "=== Norvane lanceur demarre (v1.0.0) ===");
  EXPECT_EQ(lines[1], "Exe : C:\\dl\\Norvane.exe");
  ASSERT_EQ(lines[2].rfind("Dossier de travail : C:\\users\\", 0), 0u) << lines[2];
  // The user folder's name depends on the machine, so the path is taken from the log, checked for
  // its shape and then used to build the later expectations.
  std::string work = lines[2].substr(std::string("Dossier de travail : ").size());
  EXPECT_TRUE(std::regex_match(work, std::regex(R"(C:\\users\\[^\\]+\\AppData\\Roaming\\Norvane)"))) << work;
  EXPECT_EQ(lines[3], "Journal : C:\\dl\\Norvane-log.txt");
  EXPECT_EQ(lines[4], "Mode : portable");
  std::string script = work + "\\Ostrelle.ps1";
  // The logged size must be the asset's own, without the 4096 extra bytes planted above.
  EXPECT_EQ(lines[5], "Script ecrit : " + script + " (" + std::to_string(asset("Ostrelle.ps1").size()) + " octets)");
  std::string ps = "C:\\windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
  EXPECT_EQ(lines[6], "PowerShell : " + ps);
  EXPECT_EQ(lines[7], "Commande : " + ps + " -NoProfile -STA -ExecutionPolicy Bypass -File " + script);
  EXPECT_TRUE(std::regex_match(lines[8], std::regex(R"(PowerShell demarre \(PID \d+\), attente de la fenetre\.\.\.)")))
      << lines[8];
  // The child's two lines, raw, between the start and the end lines.
  EXPECT_EQ(lines[9], "fake powershell: sortie standard");
  EXPECT_EQ(lines[10], "fake powershell: sortie d'erreur");
  // Accepts "4s" or "4.03s" but neither "3.99s" nor "5.01s": the run must take at least four
  // seconds and less than five.
  EXPECT_TRUE(std::regex_match(lines[11], std::regex(R"(PowerShell termine apres 4(\.\d+)?s, erreur=<nil>)")))
      << lines[11];
  EXPECT_EQ(lines[12], "=== Norvane lanceur termine ===");
  EXPECT_EQ(lines.size(), 13u);

  // What PowerShell was given, as its CommandLineToArgvW reads it.
  auto record = wine::messages(run.record);
  // The whole record is compared, so order, extra entries and doubled variables all count.
  // NORVANE_INSTALLED=0 goes with the "Mode : portable" line of the log.
  std::vector<std::string> expected = {"arg=-NoProfile",
                                       "arg=-STA",
                                       "arg=-ExecutionPolicy",
                                       "arg=Bypass",
                                       "arg=-File",
                                       "arg=" + script,
                                       "cwd=" + work,
                                       "NORVANE_LOG=C:\\dl\\Norvane-log.txt",
                                       "NORVANE_EXE=C:\\dl\\Norvane.exe",
                                       "NORVANE_INSTALLED=0",
                                       "NORVANE_ICON=" + work + "\\Norvane.ico",
                                       "NORVANE_VERSION=1.0.0",
                                       "stdin=eof"};
  EXPECT_EQ(record, expected);

  // Compared whole but not printed: the script is large.
  std::string written = wine::readFile(wine::workFolder() + "/Ostrelle.ps1");
  EXPECT_TRUE(written == asset("Ostrelle.ps1"))
      << written.size() << " bytes written, asset " << asset("Ostrelle.ps1").size();
  EXPECT_TRUE(wine::readFile(wine::workFolder() + "/Norvane.ico") == asset("Norvane.ico"));
}

TEST(WineRunFlow, QuickExitIsDiagnosedAndConfigFilesAreCopied) {
  // The line ending is part of the test: the copy must match byte for byte, "\r\n" included.
  wine::writeFile(wine::driveC() + "/dl/google-client-id.txt", "id-123.apps\r\n");
  wine::writeFile(wine::driveC() + "/dl/google-client-secret.txt", "s3cr3t");
  wine::Run run = wine::runNorvane({}, 0, 1000);
  // Removed before the first check, because a failed ASSERT leaves the test at once and the
  // harness does not clear these files from C:\dl for the next run.
  fs::remove(wine::driveC() + "/dl/google-client-id.txt");
  fs::remove(wine::driveC() + "/dl/google-client-secret.txt");

  EXPECT_EQ(run.exitCode, 0);
  auto lines = wine::messages(run.log);
  EXPECT_EQ(wine::readFile(wine::workFolder() + "/google-client-id.txt"), "id-123.apps\r\n");
  EXPECT_EQ(wine::readFile(wine::workFolder() + "/google-client-secret.txt"), "s3cr3t");
  std::ptrdiff_t id = indexOf(lines, "Config copiee : google-client-id.txt");
  std::ptrdiff_t secret = indexOf(lines, "Config copiee : google-client-secret.txt");
  EXPECT_GT(id, indexOf(lines, "Script ecrit : "));
  EXPECT_EQ(secret, id + 1);
  // With fewer than three lines, the unsigned lines.size() - 3 below would wrap round to a huge
  // index.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(
      std::regex_match(lines[lines.size() - 3], std::regex(R"(PowerShell termine apres 1(\.\d+)?s, erreur=<nil>)")))
      << run.log;
  EXPECT_EQ(lines[lines.size() - 2], "Sortie tres rapide sans code d'erreur : probable plantage avant affichage.");
  EXPECT_EQ(lines.back(), "=== Norvane lanceur termine ===");
}

TEST(WineRunFlow, NonZeroExitFailsWithExitCodeOne) {
  wine::Run run = wine::runNorvane({}, 1, 0);
  EXPECT_EQ(run.exitCode, 1);
  auto lines = wine::messages(run.log);
  // The closing lines of the log repeat this one, and indexOf returns the first, which is the
  // launcher's own entry.
  std::ptrdiff_t ended = indexOf(lines, "PowerShell termine apres ");
  ASSERT_GE(ended, 0) << run.log;
  // Only the end is compared, since the measured time before it varies.
  EXPECT_TRUE(lines[ended].ends_with(", erreur=exit status 1")) << lines[ended];
  ASSERT_GT(lines.size(), static_cast<std::size_t>(ended + 1));
  EXPECT_EQ(lines[ended + 1], "ECHEC : L'app s'est fermee avec une erreur (exit status 1).");
  EXPECT_EQ(lines[ended + 3], "Dernieres lignes du journal :");
  EXPECT_EQ(lines.back(), lines[ended]); // the tail ends with the "termine" line; nothing after fail
  EXPECT_EQ(indexOf(lines, "=== Norvane lanceur termine ==="), -1);
}

} // namespace

namespace {

// APPDATA holds a space and ends in a backslash. The script path must still arrive as a single
// argument, with one backslash before "Norvane".
TEST(WineRunFlow, PathWithSpacesAndStaleVariablesReachPowerShellIntact) {
  // cmd.exe sets the variables; the same names in other letter cases must be
  // replaced, not doubled.
  wine::Run run = wine::runNorvaneFromCmd(
      {"APPDATA=C:\\Mon dossier\\", "norvane_version=0.9", "Norvane_Log=C:\\ancien.txt"}, {"--portable"}, 0, 0);
  EXPECT_EQ(run.exitCode, 0);
  auto record = wine::messages(run.record);
  // The fixed positions follow the order pinned in the first test: six arguments, the folder at 6,
  // then the variables from 7 to 11.
  ASSERT_GE(record.size(), 12u) << run.log;
  EXPECT_EQ(record[5], "arg=C:\\Mon dossier\\Norvane\\Ostrelle.ps1");
  EXPECT_EQ(record[6], "cwd=C:\\Mon dossier\\Norvane");
  EXPECT_EQ(record[7], "NORVANE_LOG=C:\\dl\\Norvane-log.txt");
  EXPECT_EQ(record[11], "NORVANE_VERSION=1.0.0");
  auto lines = wine::messages(run.log);
  // The logged command shows the path without quotes, although the record proves that it was
  // passed as one argument.
  EXPECT_NE(indexOf(lines, "Commande : C:\\windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe -NoProfile -STA "
                           "-ExecutionPolicy Bypass -File C:\\Mon dossier\\Norvane\\Ostrelle.ps1"),
            -1)
      << run.log;
  EXPECT_TRUE(fs::exists(wine::driveC() + "/Mon dossier/Norvane/Norvane.ico"));
}

TEST(WineRunFlow, DiagnosticModeLeavesPowerShellOutputOutOfTheLog) {
  // The unrelated "x" comes first to show that the option is recognised in a later position too.
  wine::Run run = wine::runNorvane({"x", "-diagnostic"}, 0, 0);
  EXPECT_EQ(run.exitCode, 0);
  auto lines = wine::messages(run.log);
  EXPECT_EQ(indexOf(lines, "Mode diagnostic : fenetre PowerShell visible."), 4) << run.log;
  EXPECT_EQ(run.log.find("fake powershell:"), std::string::npos);
  // The record proves that the child ran, so its text is not missing from the log merely because
  // it never started.
  EXPECT_FALSE(run.record.empty());
  EXPECT_EQ(lines.back(), "=== Norvane lanceur termine ===");
}

} // namespace
