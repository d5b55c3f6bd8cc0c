// End-to-end tests of how QUELVAR hands the terminal back: after every end
// that drew the screen, the screen from the cursor down is empty, the rows
// above keep the last frame, and the cursor stands where the next shell
// prompt should start; an end before anything was drawn leaves the terminal
// as it was.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;
namespace keys = e2e::keys;

constexpr std::string_view kList = "Countries\r\nFRANCE|250|FRA\r\n";
constexpr std::string_view kInputPrompt = "Input File  :  ";
constexpr std::string_view kPressAnyKey = "Press any key to return to system";

// A terminal taller than the screen, with an earlier program's text on the
// rows QUELVAR does not paint before it writes there.
constexpr int kRows = 27;
constexpr std::string_view kOldText = "\x1b[25;1Hold 25\x1b[26;1Hold 26\x1b[27;1Hold 27";

std::string Installed(const std::string& binary) { return e2e::InstalledWithList(binary, kList); }

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The answers of a fixed run from in.txt into `output`, the country in bytes
// 1 to 20.
std::string FixedAnswers(std::string_view output) {
  return "in.txt\r" + std::string(output) + "\rF\r1\r20\r";
}

int RowOf(const TerminalSession& s, std::string_view text) {
  for (int row = 1; row <= kRows; ++row) {
    if (s.Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// Where the cursor must stand at the end, and a row above it that keeps its
// text from the last frame.
struct Ending {
  int status = -1;
  int row = 0;
  int column = 0;
  int kept_row = 0;
  std::string kept{};
};

// The report's key wait drops keys typed during its pause: a key is sent
// until the program takes one, which puts the cursor at the start of the
// row below the pause line. No key follows then: once the terminal is
// handed back it would echo.
void PressUntilTaken(TerminalSession& s, const Ending& e) {
  for (int i = 0; i < 200; ++i) {
    s.Type(" ");
    if (s.WaitUntil([&] { return s.CursorRow() == e.row && s.CursorColumn() == 1; }, 25ms)) {
      return;
    }
  }
  ADD_FAILURE() << "the key wait took no key";
}

// Waits for the report's pause line; the end then leaves the cursor at the
// start of the row below it.
Ending AfterThePauseLine(TerminalSession& s, int status) {
  EXPECT_TRUE(s.WaitForText(kPressAnyKey)) << s.Screen();
  int row = RowOf(s, kPressAnyKey);
  return {status, row + 1, 1, row, std::string(kPressAnyKey)};
}

struct EndCase {
  const char* name;
  // Drives the session from the first question to its end; returns what
  // the end must leave.
  std::function<Ending(TerminalSession&)> drive;
};

const std::vector<EndCase>& EndCases() {
  static const std::vector<EndCase> cases = {
      {"EmptyAnswer",
       [](TerminalSession& s) {
         s.Type(keys::kEnter);
         return Ending{0, 23, 1, 5, "    " + std::string(kInputPrompt)};
       }},
      {"AllRecordsDone",
       [](TerminalSession& s) {
         s.Type(FixedAnswers("out.txt"));
         return Ending{0, 23, 1, 7, "    Processing Record:   2"};
       }},
      {"Report",
       [](TerminalSession& s) {
         s.Type(FixedAnswers("/dev/full"));
         Ending e = AfterThePauseLine(s, 255);
         PressUntilTaken(s, e);
         return e;
       }},
      {"Break",
       [](TerminalSession& s) {
         s.Type("ab");
         s.Type(keys::kCtrlC);
         Ending e = AfterThePauseLine(s, 0);
         PressUntilTaken(s, e);
         return e;
       }},
      {"SigtermAtAQuestion",
       [](TerminalSession& s) {
         s.Type("abc");
         EXPECT_TRUE(s.WaitForText("abc", 5, 20)) << s.Screen();
         s.Signal(SIGTERM);
         return Ending{128 + SIGTERM, 23, 1, 5, "    Input File  :  abc"};
       }},
      {"SigtermDuringTheReportsPause",
       [](TerminalSession& s) {
         s.Type(FixedAnswers("/dev/full"));
         Ending e = AfterThePauseLine(s, 128 + SIGTERM);
         s.Signal(SIGTERM);
         return e;
       }},
  };
  return cases;
}

class HandBackTest : public testing::TestWithParam<std::tuple<std::string, EndCase>> {};

TEST_P(HandBackTest, ClearsFromTheCursorDown) {
  const auto& [binary, c] = GetParam();
  SessionOptions o{
      .binary = Installed(binary), .rows = kRows, .initial_screen = std::string(kOldText)};
  o.cwd = e2e::TempDir();
  e2e::WriteFile(o.cwd + "/in.txt", "France\r\nAtlantis\r\n");
  TerminalSession s(o);
  ASSERT_TRUE(s.WaitForText(kInputPrompt, 5, 5)) << s.Screen();
  ASSERT_EQ(Trimmed(s.Row(26)), "old 26");

  Ending want = c.drive(s);
  EXPECT_EQ(s.WaitExit(), want.status) << s.Screen();
  EXPECT_EQ(s.CursorRow(), want.row) << s.Screen();
  EXPECT_EQ(s.CursorColumn(), want.column) << s.Screen();
  EXPECT_EQ(s.TextFromCursor(), "") << s.Screen();
  EXPECT_TRUE(Trimmed(s.Row(want.kept_row)).starts_with(Trimmed(want.kept))) << s.Screen();
  EXPECT_TRUE(Trimmed(s.Row(1)).starts_with("    Tarvolin v2.1")) << s.Screen();
  EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Shape(), TerminalSession::CursorShape::kBlock);
}

std::vector<std::tuple<std::string, EndCase>> AllCases() {
  std::vector<std::tuple<std::string, EndCase>> all;
  for (const std::string& binary : e2e::Binaries()) {
    for (const EndCase& c : EndCases()) all.emplace_back(binary, c);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Endings, HandBackTest, testing::ValuesIn(AllCases()), [](const auto& p) {
  return e2e::BinaryLabel(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
});

// A terminal made shorter than row 23 during the run: the end still moves
// the cursor and clears, on the last row the terminal has.
TEST(HandBack, TerminalMadeShorterThanTheEndsRow) {
  for (const std::string& binary : e2e::Binaries()) {
    for (int rows : {20, 12}) {
      SCOPED_TRACE(binary + " " + std::to_string(rows) + " rows");
      SessionOptions o{.binary = Installed(binary)};
      o.cwd = e2e::TempDir();
      e2e::WriteFile(o.cwd + "/in.txt", "France\r\nAtlantis\r\n");
      TerminalSession s(o);
      ASSERT_TRUE(s.WaitForText(kInputPrompt, 5, 5)) << s.Screen();
      s.Resize(rows, 80);
      s.Type(FixedAnswers("out.txt"));
      EXPECT_EQ(s.WaitExit(), 0) << s.Screen();
      EXPECT_EQ(s.CursorRow(), rows) << s.Screen();
      EXPECT_EQ(s.CursorColumn(), 1) << s.Screen();
      EXPECT_EQ(s.TextFromCursor(), "") << s.Screen();
      EXPECT_TRUE(Trimmed(s.Row(7)).starts_with("    Processing Record:   2")) << s.Screen();
      EXPECT_TRUE(s.CursorVisible());
    }
  }
}

// A signal in the moment between the terminal's hand-back and the exit
// changes nothing: the run ends with its own status, not killed. The test
// hook holds the program there until the signal is pending.
TEST(HandBack, SignalAfterTheEndKeepsTheRunsStatus) {
  struct Case {
    const char* name;
    std::string answers;
    int end_signal;  // sent after the answers to end the run, or 0
    int status;
  };
  const std::vector<Case> cases = {
      {"AllRecordsDone", FixedAnswers("out.txt"), 0, 0},
      {"EmptyAnswer", std::string(keys::kEnter), 0, 0},
      {"Sigterm", "abc", SIGTERM, 128 + SIGTERM},
  };
  for (const std::string& binary : e2e::Binaries()) {
    for (const Case& c : cases) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(std::string(c.name) + " " + strsignal(signal) + " " + binary);
        SessionOptions o{.binary = Installed(binary), .env = {"QUELVAR_TEST_EXIT_PAUSE_MS=20000"}};
        o.cwd = e2e::TempDir();
        e2e::WriteFile(o.cwd + "/in.txt", "France\r\nAtlantis\r\n");
        TerminalSession s(o);
        ASSERT_TRUE(s.WaitForText(kInputPrompt, 5, 5)) << s.Screen();
        s.Type(c.answers);
        if (c.end_signal != 0) {
          ASSERT_TRUE(s.WaitForText(c.answers, 5, 20)) << s.Screen();
          s.Signal(c.end_signal);
        }
        ASSERT_TRUE(s.WaitUntil([&] { return s.Output().ends_with("\x1b[0 q\x1b[?25h"); }))
            << s.Screen();
        s.Signal(signal);
        EXPECT_EQ(s.WaitExit(), c.status) << s.Screen();
        EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
      }
    }
  }
}

// Too small a terminal is refused before anything is drawn: the message is
// the only thing written, and the earlier program's screen stays.
TEST(HandBack, TooSmallTerminalIsLeftAsItWas) {
  for (const std::string& binary : e2e::Binaries()) {
    SessionOptions o{.binary = Installed(binary),
                     .rows = 23,
                     .initial_screen = "\x1b[1;1Hold 1\x1b[20;1Hold 20\x1b[3;1H"};
    TerminalSession s(o);
    EXPECT_EQ(s.WaitExit(), 1) << binary;
    EXPECT_EQ(s.Output(),
              "QUELVAR needs a terminal of at least 80 columns and 24 rows; this one has 80 "
              "columns and 23 rows.\r\n")
        << binary;
    EXPECT_EQ(Trimmed(s.Row(1)), "old 1") << binary;
    EXPECT_EQ(Trimmed(s.Row(20)), "old 20") << binary;
    EXPECT_EQ(s.SettingsNow(), s.SettingsBefore()) << binary;
  }
}

}  // namespace
