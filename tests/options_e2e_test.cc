// End-to-end tests of quelvar's arguments: --help and --version print and
// end at once, any other argument is refused with status 2; none of them
// reads the answers, opens a file or touches the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace std::chrono_literals;

constexpr char kVersionLine[] = "quelvar " QUELVAR_VERSION "\n";

// Answers that would run a whole session on in.txt, had the dialogue begun.
constexpr char kAnswers[] = "in.txt\nout.txt\nF\n1\n5\n";

std::string Refusal(const std::string& arg) {
  return "quelvar: unknown argument '" + arg + "'; 'quelvar --help' lists the options\n";
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class OptionsTest : public ::testing::TestWithParam<std::string> {};

// The usage text: what the program does, the files, where the list stands,
// every exit status and the manual, each line fit for an 80-column terminal.
TEST_P(OptionsTest, HelpOnStandardOutput) {
  e2e::RedirectedResult r =
      e2e::RunRedirected({.binary = GetParam(), .input = kAnswers, .args = {"--help"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: quelvar\n", 0), 0u) << r.out;
  for (const char* piece : {"--help", "--version", "Country.Lst", "/etc/quelvar/Country.Lst",
                            "/usr/lib/quelvar/Country.Lst", "32,767", "Ctrl-Z", "CR LF", "\n  0 ",
                            "\n  1 ", "\n  2 ", "\n  255 ", "\n  128+N ", "man quelvar"}) {
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece << " missing from\n" << r.out;
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
  }
  EXPECT_EQ(r.out.back(), '\n');
}

// Each row: the arguments, the status, and whether the version or the
// refusal of which argument is expected (the first argument that decides
// wins, as with the usual option parsers).
struct ArgumentCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

TEST_P(OptionsTest, VersionAndRefusals) {
  const ArgumentCase cases[] = {
      {"version", {"--version"}, 0, kVersionLine, ""},
      {"version before a bad one", {"--version", "--bogus"}, 0, kVersionLine, ""},
      {"bad before help", {"--bogus", "--help"}, 2, "", Refusal("--bogus")},
      {"short option", {"-h"}, 2, "", Refusal("-h")},
      {"single dash", {"-"}, 2, "", Refusal("-")},
      {"end of options", {"--"}, 2, "", Refusal("--")},
      {"abbreviation", {"--vers"}, 2, "", Refusal("--vers")},
      {"with a value", {"--help=all"}, 2, "", Refusal("--help=all")},
      {"upper case", {"--HELP"}, 2, "", Refusal("--HELP")},
      {"an operand", {"in.txt"}, 2, "", Refusal("in.txt")},
      {"empty", {""}, 2, "", Refusal("")},
      {"blanks and UTF-8", {"Köln list"}, 2, "", Refusal("Köln list")},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = e2e::TempDir();
    e2e::WriteFile(dir + "/in.txt", "FRANCE\r\n");
    e2e::RedirectedResult r =
        e2e::RunRedirected({.binary = GetParam(), .input = kAnswers, .cwd = dir, .args = c.args});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // The dialogue never began: no output file beside the input.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"in.txt"});
  }
}

// Under a terminal too narrow for the screen, which would end a run with
// status 1 before its first frame: an option still prints and ends, and
// nothing is drawn (no escape sequence at all) nor any setting changed.
TEST_P(OptionsTest, BeforeTheTerminalIsMeasuredOrDrawn) {
  struct TerminalCase {
    std::vector<std::string> args;
    int status;
    const char* shown;
  };
  for (const TerminalCase& c : {
           TerminalCase{{"--help"}, 0, "Usage: quelvar"},
           TerminalCase{{"--version"}, 0, "quelvar " QUELVAR_VERSION},
           TerminalCase{{"--colour"}, 2, "quelvar: unknown argument '--colour'"},
       }) {
    SCOPED_TRACE(c.args[0]);
    e2e::TerminalSession s({.binary = GetParam(), .rows = 60, .columns = 40, .args = c.args});
    EXPECT_EQ(s.WaitExit(), c.status);
    EXPECT_TRUE(s.WaitForText(c.shown, 1, 1)) << s.Screen();
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << s.Output();
    EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
    EXPECT_EQ(FilesIn(s.cwd()), std::vector<std::string>{});
  }
}

// Text that cannot be written is not a success.
TEST_P(OptionsTest, UnwritableOutputIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    e2e::RedirectedResult r =
        e2e::RunRedirected({.binary = GetParam(), .args = {option}, .stdout_file = "/dev/full"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quelvar: cannot write to standard output: No space left on device\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Options, OptionsTest, ::testing::ValuesIn(e2e::Binaries()),
                         [](const auto& param_info) { return e2e::BinaryLabel(param_info.param); });

}  // namespace
