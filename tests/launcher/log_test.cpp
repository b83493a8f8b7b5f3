/*
 * Checks the launcher's log from the single line up to the message box: how a message is filled
 * in, stamped and appended, how the tail is cut, and what a failure or a hidden child program
 * adds. The fixture points the process-wide log path into a fresh folder and clears it afterwards,
 * so a test starts without a log file.
 */
#include "launcher.h"
#include "platform_linux.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <regex>

namespace norvane {
namespace {

using testing::messages;
using testing::readAll;
using testing::TempDir;

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    sys::fake::reset();
    setLogPath(dir / "Norvane-log.txt");
  }
  void TearDown() override { setLogPath(""); }
  TempDir dir;
};

TEST(LogFormat, TimeStampSpaceMessageCrLf) {
  EXPECT_EQ(formatLogLine({2026, 12, 22, 9, 5, 7}, "Exe : C:\\x"), "[2026-12-22 09:05:07] Exe : C:\\x\r\n");
  EXPECT_EQ(formatLogLine({2027, 1, 2, 23, 59, 0}, ""), "[2027-01-02 23:59:00] \r\n");
}

TEST(LogFormat, Placeholders) {
  Outcome none;
  Outcome err = Error{"exit status 3"};
  EXPECT_EQ(formatMessage("PID %d, %s", {LogArg(4242), LogArg("ok")}), "PID 4242, ok");
  // A successful Outcome prints as <nil>, a failed one as its error text.
  EXPECT_EQ(formatMessage("erreur=%v", {LogArg(none)}), "erreur=<nil>");
  EXPECT_EQ(formatMessage("erreur=%v", {LogArg(err)}), "erreur=exit status 3");
  EXPECT_EQ(formatMessage("100%% %s", {LogArg(std::string("fait"))}), "100% fait");
}

TEST_F(LogTest, AppendsLinesAndMultiLineEntries) {
  logf("=== Norvane lanceur demarre (v%s) ===", kVersion);
  logf("ECHEC : %s", "ligne un\r\n\r\nligne trois");
  std::string log = readAll(logPath());
  std::regex stamp(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] === Norvane lanceur demarre \(v1\.0\.0\) ===\r\n)");
  EXPECT_TRUE(std::regex_search(log, stamp)) << log;
  std::size_t second = log.find("\r\n") + 2;
  // Skips the 22 characters of a stamp such as "[2026-12-22 09:05:07] ". A message of several
  // lines gets one stamp, and its inner line breaks go out as they are.
  EXPECT_EQ(log.substr(second + 22), "ECHEC : ligne un\r\n\r\nligne trois\r\n");
}

// A line that cannot be written is dropped, and the folder is not created for it. With an empty
// path the call only has to return.
TEST_F(LogTest, MissingFolderOrEmptyPathDropsTheLine) {
  setLogPath(dir / "absent/Norvane-log.txt");
  logf("perdu");
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
  setLogPath("");
  logf("perdu aussi");
}

TEST_F(LogTest, TailLogOfFiveLinesMissingFileAndTrailingEmptyLines) {
  for (int i = 1; i <= 5; ++i)
    logf("ligne %d", i);
  EXPECT_EQ(messages(tailLog(12)), (std::vector<std::string>{"ligne 1", "ligne 2", "ligne 3", "ligne 4", "ligne 5"}));
  EXPECT_EQ(tailLog(12).back(), '5');

  for (int i = 6; i <= 20; ++i)
    logf("ligne %d", i);
  testing::writeAll(logPath(), readAll(logPath()) + "\r\n\r\n\r\n");
  auto tail = messages(tailLog(12));
  // Empty lines at the end do not count towards the twelve, so of 20 lines the tail holds 9 to 20.
  ASSERT_EQ(tail.size(), 12u);
  EXPECT_EQ(tail.front(), "ligne 9");
  EXPECT_EQ(tail.back(), "ligne 20");

  setLogPath(dir / "missing.txt");
  EXPECT_EQ(tailLog(12), "");
}

// The return value 1 is the launcher's exit code. The head and foot are for the box alone; the log
// gets just the reason after "ECHEC : ".
TEST_F(LogTest, FailLogsAndShowsTheBoxWithHeadAndFoot) {
  EXPECT_EQ(fail("Premiere ligne.\r\n\r\nDerniere ligne."), 1);
  ASSERT_EQ(sys::fake::boxes().size(), 1u);
  const auto& box = sys::fake::boxes()[0];
  EXPECT_EQ(box.title, "Norvane - erreur");
  EXPECT_EQ(box.style, 16u);
  EXPECT_EQ(box.text, "Norvane n'a pas pu s'ouvrir.\r\n\r\nPremiere ligne.\r\n\r\nDerniere ligne.\r\n\r\n"
                      "Envoie ce fichier journal a Tolbec :\r\n" +
                          logPath());
  EXPECT_EQ(messages(readAll(logPath())), (std::vector<std::string>{"ECHEC : Premiere ligne.", "", "Derniere ligne."}));
}

TEST_F(LogTest, RunHiddenLogsOutputAndReturnsExitStatus) {
  // Prints nothing and fails: nothing logged.
  Outcome quiet = runHidden("/bin/sh", {"-c", "exit 1"});
  ASSERT_TRUE(quiet.failed());
  EXPECT_EQ(quiet.error().text, "exit status 1");
  EXPECT_FALSE(std::filesystem::exists(logPath()));

  // Both outputs in one buffer, trimmed.
  EXPECT_TRUE(runHidden("/bin/sh", {"-c", "echo '  un'; echo deux >&2; echo"}).ok());
  EXPECT_EQ(messages(readAll(logPath())),
            (std::vector<std::string>{"/bin/sh -c echo '  un'; echo deux >&2; echo -> un", "deux"}));

  // Bare names are looked up along PATH; a program that is not there is an error and logs nothing.
  sys::fake::setEnv("PATH", "/nonexistent:/bin");
  EXPECT_TRUE(runHidden("true", {}).ok());
  Outcome missing = runHidden("norvane-no-such-program.exe", {"add"});
  ASSERT_TRUE(missing.failed());
  EXPECT_FALSE(missing.error().text.empty());
  EXPECT_TRUE(runHidden((dir / "none.exe"), {}).failed());
  // Still the two lines of the sh call: "true" printed nothing, and the programs that were not
  // found logged nothing.
  EXPECT_EQ(messages(readAll(logPath())).size(), 2u);
}

TEST_F(LogTest, InstallPathsFollowLocalAppData) {
  sys::fake::setEnv("LOCALAPPDATA", "/home/ana/local");
  EXPECT_EQ(installDir(), "/home/ana/local/Norvane");
  EXPECT_EQ(installedExe(), "/home/ana/local/Norvane/Norvane.exe");
  // An empty LOCALAPPDATA counts as unset. The temporary folder takes over, and its trailing slash
  // must not be doubled.
  sys::fake::setEnv("LOCALAPPDATA", "");
  sys::fake::setEnv("TMPDIR", "/var/tmp/");
  EXPECT_EQ(installDir(), "/var/tmp/Norvane");
  sys::fake::setEnv("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(installedExe(), "/var/tmp/Norvane/Norvane.exe");
}

} // namespace
} // namespace norvane
