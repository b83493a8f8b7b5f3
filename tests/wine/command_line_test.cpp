// The launcher's command lines against the system's own parser: programs and
// arguments quoted by buildCommandLine and split again by CommandLineToArgvW
// in a stand-in under Wine must come back unchanged. The arguments are made
// of what the parser treats specially (blanks, quotes, runs of backslashes,
// also at the end) mixed with non-ASCII text; a fixed seed makes every
// failure repeatable.
#include "text.h"
#include "wine_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string program;
  std::vector<std::string> args;
};

const char* const kPieces[] = {"a",      "Z", "7", "-", ".", ":", " ", "  ", "\t",   "\"", "\"\"", "\\", "\\\\",
                               "\\\\\\", "é", "È", "ç", "«", "»", "€", "ß",  "日本", "😀",  "&",    "%",  "^"};

std::string randomArgument(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9), length(1, 10), run(1, 4);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  const int k = kind(rng);
  if (k == 0) return "";
  std::string arg;
  for (int n = length(rng); n > 0; --n)
    arg += kPieces[piece(rng)];
  // Backslashes at the end meet the closing quote when the argument is quoted.
  if (k <= 3) arg.append(static_cast<std::size_t>(run(rng)), '\\');
  return arg;
}

std::vector<Case> makeCases() {
  const std::vector<std::string> programs = {R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)",
                                             R"(C:\Program Files\Norvane Été\Norvane.exe)",
                                             R"(C:\users\José «Zé»\AppData\Local\Norvane\Norvane.exe)"};
  std::vector<Case> cases = {
      {programs[0], {}},
      {programs[1],
       {"", " ", "\\", "\\\\", "a\\", "a b\\", "a b\\\\", "\"", "\\\"", "a\\\\\"b", "\"\"", "\t", "«tu»",
        "C:\\Program Files\\", "\\\\serveur\\partage\\", "-File", "C:\\users\\Zoé\\Ostrelle.ps1"}},
  };
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<int> count(0, 6);
  for (std::size_t i = 0; i < 400; ++i) {
    Case c{programs[i % programs.size()], {}};
    for (int n = count(rng); n > 0; --n)
      c.args.push_back(randomArgument(rng));
    cases.push_back(c);
  }
  return cases;
}

std::string shown(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    out += " [";
    for (char ch : a)
      out += ch == '\t' ? std::string("<TAB>") : std::string(1, ch);
    out += "]";
  }
  return out;
}

// The stand-in's output: a count line, then "<length>:<bytes>" lines.
std::vector<std::vector<std::string>> parseSplits(const std::string& text) {
  std::vector<std::vector<std::string>> splits;
  std::size_t at = 0;
  auto number = [&](char end) {
    std::size_t stop = text.find(end, at);
    if (stop == std::string::npos) return std::size_t{0};
    std::size_t value = std::strtoul(text.substr(at, stop - at).c_str(), nullptr, 10);
    at = stop + 1;
    return value;
  };
  while (at < text.size()) {
    std::vector<std::string> args(number('\n'));
    for (std::string& arg : args) {
      std::size_t length = number(':');
      arg = text.substr(at, length);
      at += length + 1;
    }
    splits.push_back(args);
  }
  return splits;
}

TEST(WineCommandLine, QuotedArgumentsComeBackUnchangedFromCommandLineToArgvW) {
  const std::vector<Case> cases = makeCases();
  std::string input;
  for (const Case& c : cases) {
    input += norvane::buildCommandLine(c.program, c.args);
    input += '\0';
  }
  const std::string in = "C:\\norvane-test\\command-lines.bin";
  const std::string out = "C:\\norvane-test\\command-splits.txt";
  wine::writeFile(wine::hostPath(in), input);
  fs::remove(wine::hostPath(out));

  // One process for every case.
  ASSERT_EQ(wine::runProgram({NORVANE_WINE_BUILD_DIR "/command_line_standin.exe", in, out}), 0);
  const auto splits = parseSplits(wine::readFile(wine::hostPath(out)));
  ASSERT_EQ(splits.size(), cases.size());
  int failures = 0;
  for (std::size_t i = 0; i < cases.size() && failures < 5; ++i) {
    std::vector<std::string> expected = {cases[i].program};
    expected.insert(expected.end(), cases[i].args.begin(), cases[i].args.end());
    if (splits[i] == expected) continue;
    ++failures;
    ADD_FAILURE() << "case " << i << "\n  line:     " << norvane::buildCommandLine(cases[i].program, cases[i].args)
                  << "\n  expected:" << shown(expected) << "\n  got:     " << shown(splits[i]);
  }
  EXPECT_EQ(failures, 0);
}

} // namespace
