// End-to-end tests of the console: answers and their editing keys, key
// polls, the error report and the break ending, signals, the terminal's
// size and character set, and redirected standard streams. They drive
// console-probe (console operations as its arguments say) and, where the
// whole program is meant, the quelvar binaries.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::RedirectedResult;
using e2e::RedirectOptions;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;
namespace keys = e2e::keys;

std::string ProbeBinary() { return std::string(E2E_BUILD_DIR) + "/console-probe"; }

SessionOptions ProbeOptions(std::vector<std::string> args) {
  SessionOptions o;
  o.binary = ProbeBinary();
  o.args = std::move(args);
  return o;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The lines console-probe recorded in its working directory.
std::vector<std::string> Recorded(const TerminalSession& s) {
  std::string path = s.cwd() + "/probe.out";
  if (!std::filesystem::exists(path)) return {};
  std::string all = e2e::ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(all.substr(start, nl - start));
  }
  return lines;
}

const std::regex kReportLine(
    "File not found in module QUELVAR  at address [0-9A-F]{4}:[0-9A-F]{4}");

// The checks every way out must pass: the terminal settings as they were,
// the cursor visible and in the terminal's default shape.
void ExpectTerminalRestored(const TerminalSession& s) {
  EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Shape(), TerminalSession::CursorShape::kBlock);
}

// The key wait of an ending follows a short pause that drops what is typed
// during it: the key is pressed again until the program takes one, which
// moves its cursor to column 1 of the next row.
void PressAnyKey(TerminalSession& s, std::string_view key = "x") {
  for (int i = 0; i < 500; ++i) {
    s.Type(key);
    if (s.WaitUntil([&] { return s.CursorColumn() == 1; }, 20ms)) return;
  }
  ADD_FAILURE() << "the key wait took no key";
}

// ---- AskLine ----

TEST(AskLine, RedoFromStartOnTheRowsBelow) {
  TerminalSession s(ProbeOptions({"ask", "Name? "}));
  ASSERT_TRUE(s.WaitForCursor(1, 7));
  s.Type("a,b");
  ASSERT_TRUE(s.WaitForText("Name? a,b", 1, 1));
  s.Type(keys::kEnter);
  ASSERT_TRUE(s.WaitForText("Redo from start", 3, 1));
  EXPECT_EQ(Trimmed(s.Row(2)), "");
  ASSERT_TRUE(s.WaitForText("Name? ", 4, 1));
  EXPECT_TRUE(s.WaitForCursor(4, 7));
  // Enter with the cursor inside the answer still ends behind its last byte.
  s.Type("c,d");
  s.Type(keys::kHome);
  s.Type(keys::kEnter);
  ASSERT_TRUE(s.WaitForText("Redo from start", 6, 1));
  EXPECT_EQ(Trimmed(s.Row(4)), "Name? c,d");
  EXPECT_EQ(Trimmed(s.Row(5)), "");
  ASSERT_TRUE(s.WaitForText("Name? ", 7, 1));
  s.Type("\"a,b\"\r");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{"a,b"});
  EXPECT_EQ(s.CursorRow(), 8);
  ExpectTerminalRestored(s);
}

// An answer that ends in column 80 leaves the cursor there (the pending
// wrap shows in column 80), where End puts it, also when the screen still
// holds a longer answer's last byte on the next row.
TEST(AskLine, CursorBehindAnAnswerEndingInColumn80) {
  TerminalSession s(ProbeOptions({"ask", "Name? "}));
  ASSERT_TRUE(s.WaitForCursor(1, 7));
  const std::string full(74, 'a');  // columns 7 to 80
  s.Type(full);
  ASSERT_TRUE(s.WaitForText(full, 1, 7));
  EXPECT_TRUE(s.WaitForCursor(1, 80));
  s.Type(keys::kHome);
  ASSERT_TRUE(s.WaitForCursor(1, 7));
  s.Type(keys::kEnd);
  ASSERT_TRUE(s.WaitForCursor(1, 80));

  // Each step first types one more byte, which wraps to row 2, then takes
  // it away again.
  struct Step {
    const char* name;
    std::vector<std::string_view> keys;
  };
  for (const Step& step : {
           Step{"deleted with Backspace", {keys::kBackspace}},
           Step{"erased with Esc and the answer typed again", {keys::kEsc, full}},
           Step{"deleted with Left and Del", {keys::kLeft, keys::kDelete}},
       }) {
    s.Type("b");
    ASSERT_TRUE(s.WaitForText("b", 2, 1)) << step.name;
    ASSERT_TRUE(s.WaitForCursor(2, 2)) << step.name;
    for (std::string_view k : step.keys) s.Type(k);
    EXPECT_TRUE(s.WaitUntil([&] {
      return s.Row(1).substr(6) == full && Trimmed(s.Row(2)).empty() && s.CursorRow() == 1 &&
             s.CursorColumn() == 80;
    })) << step.name
        << ": cursor at " << s.CursorRow() << "," << s.CursorColumn() << "\n"
        << s.Screen();
  }
  s.Type(keys::kEnter);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{full});
  ExpectTerminalRestored(s);
}

struct Typed {
  const char* name;
  std::vector<std::string_view> keys;  // each typed once the last is shown
  std::string answer;
};

// Each case is one AskLine of one run of console-probe; the answers are
// compared in the order asked.
void ExpectAnswers(const std::vector<Typed>& cases) {
  std::vector<std::string> args;
  for (size_t i = 0; i < cases.size(); ++i) {
    args.push_back("ask");
    args.push_back("Q" + std::to_string(i) + "> ");
  }
  TerminalSession s(ProbeOptions(args));
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string prompt = "Q" + std::to_string(i) + "> ";
    ASSERT_TRUE(s.WaitForText(prompt)) << cases[i].name;
    for (std::string_view k : cases[i].keys) s.Type(k);
    s.Type(keys::kEnter);
  }
  ASSERT_EQ(s.WaitExit(), 0);
  std::vector<std::string> got = Recorded(s);
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].answer) << cases[i].name;
  }
  ExpectTerminalRestored(s);
}

TEST(AskLine, AnswerItems) {
  ExpectAnswers({
      {"quoted comma", {"\"a,b\""}, "a,b"},
      {"quoted without its closing quote", {"\" x, y "}, " x, y "},
      {"three blanks", {"   "}, ""},
      {"empty", {}, ""},
      {"blanks around a name", {"  Smith  "}, "Smith"},
      {"inner blanks and case kept", {"New  York city"}, "New  York city"},
  });
}

TEST(AskLine, EditingKeys) {
  ExpectAnswers({
      {"esc erases", {"abc", keys::kEsc, "d"}, "d"},
      {"ctrl+u erases", {"abc", "\x15", "e"}, "e"},
      {"backspace", {"abc", keys::kBackspace}, "ab"},
      {"backspace at the first position", {"abc", keys::kHome, keys::kBackspace}, "bc"},
      {"overwrite", {"abc", keys::kHome, "x"}, "xbc"},
      {"insert", {"ac", keys::kLeft, keys::kInsert, "b"}, "abc"},
      {"insert mode ends with the answer", {"ac", keys::kLeft, "b"}, "ab"},
      {"delete", {"abc", keys::kHome, keys::kDelete}, "bc"},
      {"right at the end enters a blank", {"a", keys::kRight, "b"}, "a b"},
      {"end", {"abc", keys::kHome, keys::kEnd, "d"}, "abcd"},
      {"ctrl+end", {"abcdef", keys::kHome, keys::kRight, keys::kRight, keys::kCtrlEnd}, "ab"},
      {"ctrl+left", {"one two", keys::kCtrlLeft, "X"}, "one Xwo"},
      {"ctrl+right", {"one two", keys::kHome, keys::kCtrlRight, "X"}, "one Xwo"},
      {"control twins of the word moves", {"one two", "\x02", "\x06", "Y"}, "one Ywo"},
      {"tab to the next multiple of 8", {"ab", keys::kTab, "c"}, "ab      c"},
      {"tab from a multiple of 8", {"abcdefgh", keys::kTab, "i"}, "abcdefgh        i"},
      {"up and down change nothing", {"a", keys::kUp, keys::kDown, "b"}, "ab"},
      {"f1 changes nothing", {"a", keys::kF1, "b"}, "ab"},
      {"ctrl+j ignored", {"a", "\n", "b"}, "ab"},
      {"utf-8 becomes code page 850", {"\xc3\xb6"}, "\x94"},
  });
}

TEST(AskLine, BeepsForRefusedKeys) {
  TerminalSession s(ProbeOptions({"ask", "> "}));
  ASSERT_TRUE(s.WaitForCursor(1, 3));
  std::string full(255, 'x');
  s.Type(full);
  ASSERT_TRUE(s.WaitForCursor(4, 18));  // 2 + 255 bytes: 3 rows and 17 more
  EXPECT_EQ(s.Bells(), 0);
  s.Type("y");  // the 256th byte
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == 1; }));
  s.Type(keys::kUp);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == 2; }));
  s.Type("\xe2\x82\xac");  // the euro sign: code page 850 lacks it
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == 3; }));
  s.Type(keys::kEnter);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{full});
}

TEST(AskLine, CursorShapeFollowsTheMode) {
  TerminalSession s(ProbeOptions({"ask", "> ", "ask", "> "}));
  ASSERT_TRUE(s.WaitForCursor(1, 3));
  EXPECT_TRUE(s.WaitUntil([&] { return s.Shape() == TerminalSession::CursorShape::kUnderline; }));
  s.Type(keys::kInsert);
  EXPECT_TRUE(s.WaitUntil([&] { return s.Shape() == TerminalSession::CursorShape::kBlock; }));
  s.Type(keys::kEnter);
  // The next answer starts in overwrite mode.
  ASSERT_TRUE(s.WaitForCursor(2, 3));
  EXPECT_TRUE(s.WaitUntil([&] { return s.Shape() == TerminalSession::CursorShape::kUnderline; }));
  s.Type(keys::kEnter);
  ASSERT_EQ(s.WaitExit(), 0);
  ExpectTerminalRestored(s);
}

TEST(AskLine, CtrlTShowsAndHidesTheFunctionKeyLine) {
  TerminalSession s(ProbeOptions({"ask", "> "}));
  ASSERT_TRUE(s.WaitForCursor(1, 3));
  s.Type(keys::kCtrlT);
  ASSERT_TRUE(s.WaitForText("1", 25, 1));
  EXPECT_TRUE(s.WaitForText("10", 25, 73));
  s.Type("ab");
  ASSERT_TRUE(s.WaitForText("> ab", 1, 1));
  s.Type(keys::kCtrlT);
  ASSERT_TRUE(s.WaitUntil([&] { return Trimmed(s.Row(25)).empty(); }));
  s.Type(keys::kEnter);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{"ab"});
}

// An answer that wraps on row 24 scrolls the screen; editing goes on in the
// right places and the next output starts below the answer.
TEST(AskLine, WrappingAnswerOnTheLastRowScrolls) {
  TerminalSession s(ProbeOptions(
      {"move", "23", "1", "print", "above", "move", "24", "70", "ask", "Name? ", "print", "next"}));
  ASSERT_TRUE(s.WaitForCursor(24, 76));
  s.Type("abcdefghij");
  ASSERT_TRUE(s.WaitForText("Name? abcde", 23, 70));
  EXPECT_TRUE(s.WaitForText("fghij", 24, 1));
  EXPECT_TRUE(s.WaitForText("above", 22, 1));
  EXPECT_TRUE(s.WaitForCursor(24, 6));
  s.Type(keys::kHome);
  ASSERT_TRUE(s.WaitForCursor(23, 76));
  s.Type(keys::kDelete);
  s.Type(keys::kDelete);
  ASSERT_TRUE(s.WaitForText("Name? cdefg", 23, 70));
  EXPECT_EQ(Trimmed(s.Row(24)), "hij");
  s.Type(keys::kEnd);
  EXPECT_TRUE(s.WaitForCursor(24, 4));
  s.Type(keys::kEnter);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{"cdefghij"});
  EXPECT_EQ(Trimmed(s.Row(24)), "next");
  EXPECT_EQ(Trimmed(s.Row(23)), "hij");
}

// ---- PollKey ----

TEST(PollKey, KeysAsByteValues) {
  TerminalSession s(ProbeOptions({"peek", "print", "polling", "poll", "8"}));
  ASSERT_TRUE(s.WaitForText("polling"));
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {keys::kTab, "09"}, {keys::kF1, "00 3b"},
      {keys::kEsc, "1b"}, {keys::kCtrlLeft, "00 73"},
      {"\xc3\xb6", "94"}, {std::string_view("\0", 1), "00 03"},
      {"\x03", "03"},
  };
  for (const auto& [typed, key] : cases) s.Type(typed);
  // A SIGINT from outside is Ctrl+Break, not the end of the run.
  ASSERT_TRUE(s.WaitUntil([&] { return Recorded(s).size() == 1 + cases.size(); }));
  s.Signal(SIGINT);
  ASSERT_EQ(s.WaitExit(), 0);
  std::vector<std::string> want = {""};
  for (const auto& c : cases) want.push_back(c.second);
  want.push_back("00 00");
  EXPECT_EQ(Recorded(s), want);
  ExpectTerminalRestored(s);
}

TEST(PollKey, WaitingPollGivesTheKey) {
  TerminalSession s(ProbeOptions({"print", "waiting", "pollwait", "2"}));
  ASSERT_TRUE(s.WaitForText("waiting"));
  s.Type(",");
  s.Type(keys::kDelete);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), (std::vector<std::string>{"2c", "00 53"}));
}

// ---- Endings ----

struct BreakCase {
  const char* name;
  bool by_signal;  // SIGINT from outside instead of Ctrl+C
};

class BreakEnding : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakEnding, AfterAbc) {
  TerminalSession s(ProbeOptions({"print", "first row", "move", "5", "1", "ask", "Name? "}));
  ASSERT_TRUE(s.WaitForCursor(5, 7));
  s.Type("abc");
  ASSERT_TRUE(s.WaitForText("Name? abc", 5, 1));
  if (GetParam().by_signal) {
    s.Signal(SIGINT);
  } else {
    s.Type(keys::kCtrlC);
  }
  ASSERT_TRUE(s.WaitForText("Press any key to return to system", 6, 1));
  EXPECT_EQ(Trimmed(s.Row(5)), "Name? abc*Break*");
  PressAnyKey(s);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(Recorded(s).empty());
  EXPECT_EQ(Trimmed(s.Row(1)), "first row");
  ExpectTerminalRestored(s);
}

INSTANTIATE_TEST_SUITE_P(Console, BreakEnding,
                         testing::Values(BreakCase{"ctrl_c", false}, BreakCase{"sigint", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ErrorReport, OnTheScreenWaitsForAKey) {
  // The cursor on row 8, as after the record counter on row 7.
  TerminalSession s(ProbeOptions({"move", "7", "1", "number", "12", "error", "53"}));
  ASSERT_TRUE(s.WaitForText("Press any key to return to system", 11, 1));
  EXPECT_EQ(Trimmed(s.Row(7)), " 12");
  EXPECT_EQ(Trimmed(s.Row(8)), "");
  EXPECT_TRUE(std::regex_match(Trimmed(s.Row(9)), kReportLine)) << s.Row(9);
  EXPECT_EQ(Trimmed(s.Row(10)), "");
  PressAnyKey(s, keys::kF1);  // an extended key: both of its bytes go
  EXPECT_EQ(s.WaitExit(), 255);
  EXPECT_EQ(s.CursorRow(), 12);
  ExpectTerminalRestored(s);
}

// At the bottom the report scrolls the whole display, row 25 included: from
// row 24 its first line end goes on to row 25, where the report line stands
// before it scrolls up.
TEST(ErrorReport, AtTheBottomScrollsTheWholeDisplay) {
  TerminalSession s(ProbeOptions(
      {"move", "25", "1", "print", "bottom", "move", "24", "1", "print", "last", "error", "53"}));
  ASSERT_TRUE(s.WaitForText("Press any key to return to system", 25, 1));
  EXPECT_EQ(Trimmed(s.Row(21)), "");
  EXPECT_EQ(Trimmed(s.Row(22)), "last");
  EXPECT_TRUE(std::regex_match(Trimmed(s.Row(23)), kReportLine)) << s.Row(23);
  EXPECT_EQ(Trimmed(s.Row(24)), "");
  PressAnyKey(s);
  EXPECT_EQ(s.WaitExit(), 255);
  ExpectTerminalRestored(s);
}

struct ReportCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

TEST(ErrorReport, FailuresOfEveryKindAreReported) {
  const std::vector<ReportCase> cases = {
      {"run-time error", {"error", "53"}, "File not found"},
      {"unknown number", {"error", "999"}, "Unprintable error"},
      {"out of memory", {"nomemory"}, "Out of string space"},
      {"stray exception", {"fault"}, "Unprintable error"},
      {"bad cursor place", {"move", "0", "1"}, "Illegal function call"},
      {"row 26", {"move", "26", "1"}, "Illegal function call"},
  };
  for (const ReportCase& c : cases) {
    RedirectOptions o;
    o.binary = ProbeBinary();
    o.args = c.args;
    RedirectedResult r = e2e::RunRedirected(o);
    EXPECT_EQ(r.status, 255) << c.name;
    std::regex line("\r\n" + c.message +
                    " in module QUELVAR  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(r.out, line)) << c.name << ": " << r.out;
  }
}

TEST(ErrorReport, RedirectedOutputGetsTheReportWithoutAKeyWait) {
  RedirectOptions o;
  o.binary = ProbeBinary();
  o.args = {"print", "one", "error", "53"};
  RedirectedResult r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("one\r\nFile not found in module QUELVAR  "
                                                 "at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << r.out;
}

// With standard output redirected the report line goes to standard error
// too, unless that is the same file: one pipe or one file for both (2>&1)
// gets the line once.
TEST(ErrorReport, RedirectedOutputRepeatsTheReportOnStandardError) {
  const std::string line = "File not found in module QUELVAR  at address [0-9A-F]{4}:[0-9A-F]{4}";
  const std::string stream = "one\r\n" + line + "\r\n";
  struct Case {
    const char* name;
    bool to_file;
    bool stderr_to_stdout;
    std::string out;  // standard output, a regular expression
    std::string err;
  };
  for (const Case& c : {
           Case{"pipes apart", false, false, stream, "quelvar: " + line + "\n"},
           Case{"file, stderr a pipe", true, false, stream, "quelvar: " + line + "\n"},
           Case{"one pipe (2>&1)", false, true, stream, ""},
           Case{"one file (> log 2>&1)", true, true, stream, ""},
       }) {
    RedirectOptions o;
    o.binary = ProbeBinary();
    o.cwd = e2e::TempDir();
    o.args = {"print", "one", "error", "53"};
    o.stderr_to_stdout = c.stderr_to_stdout;
    if (c.to_file) o.stdout_file = o.cwd + "/log";
    RedirectedResult r = e2e::RunRedirected(o);
    EXPECT_EQ(r.status, 255) << c.name;
    const std::string out = c.to_file ? e2e::ReadFile(o.stdout_file) : r.out;
    EXPECT_TRUE(std::regex_match(out, std::regex(c.out))) << c.name << ": " << out;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << c.name << ": " << r.err;
  }
}

// With only standard input redirected the report shows on the screen, but
// there is no key to wait for.
TEST(ErrorReport, RedirectedInputEndsWithoutAKeyWait) {
  SessionOptions o = ProbeOptions({"error", "53"});
  o.cwd = e2e::TempDir();
  o.stdin_file = o.cwd + "/keys";
  e2e::WriteFile(o.stdin_file, "");
  TerminalSession s(o);
  EXPECT_EQ(s.WaitExit(), 255);
  EXPECT_TRUE(std::regex_match(Trimmed(s.Row(2)), kReportLine)) << s.Screen();
  EXPECT_EQ(s.Screen().find("Press any key"), std::string::npos);
  // Standard output is the terminal: the line is not repeated.
  EXPECT_EQ(s.Output().find("quelvar: "), std::string::npos) << s.Output();
  ExpectTerminalRestored(s);
}

// SIGTERM, SIGHUP and SIGQUIT end the run with 128 + n, the lines written so
// far in the output file, whole.
TEST(Signals, EndingSignalsCloseTheFilesAndRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    TerminalSession s(
        ProbeOptions({"open", "out.txt", "write", "line one", "print", "holding", "hold"}));
    ASSERT_TRUE(s.WaitForText("holding"));
    s.Signal(sig);
    EXPECT_EQ(s.WaitExit(), 128 + sig);
    EXPECT_EQ(e2e::ReadFile(s.cwd() + "/out.txt"), "line one\r\n");
    ExpectTerminalRestored(s);
  }
}

TEST(Signals, TermDuringAnAnswer) {
  TerminalSession s(ProbeOptions({"ask", "Name? "}));
  ASSERT_TRUE(s.WaitForCursor(1, 7));
  s.Type(keys::kInsert);
  s.Type("ab");
  ASSERT_TRUE(s.WaitForText("Name? ab", 1, 1));
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
  ExpectTerminalRestored(s);
}

// Whether the process is stopped, as the system reports its state.
bool Stopped(pid_t pid) {
  std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
}

// SIGTSTP gives the terminal back, settings and cursor, while the program
// is stopped; SIGCONT takes it again, redraws the screen, and the answer
// goes on.
TEST(Signals, StopAndContinue) {
  TerminalSession s(ProbeOptions({"ask", "Name? "}));
  ASSERT_TRUE(s.WaitForCursor(1, 7));
  s.Type(keys::kInsert);
  s.Type("ab");
  ASSERT_TRUE(s.WaitForText("Name? ab", 1, 1));
  ASSERT_NE(s.SettingsNow(), s.SettingsBefore());
  auto count = [&](std::string_view what) {
    size_t n = 0;
    for (size_t at = s.Output().find(what); at != std::string::npos;
         at = s.Output().find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // Typed in pieces, the row was not yet sent whole.
  ASSERT_EQ(count("Name? ab"), 0u);
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitUntil([&] { return Stopped(s.pid()); }));
  EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
  EXPECT_TRUE(s.WaitUntil(
      [&] { return s.CursorVisible() && s.Shape() == TerminalSession::CursorShape::kBlock; }));
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitUntil([&] { return count("Name? ab") == 1; }));
  EXPECT_NE(s.SettingsNow(), s.SettingsBefore());
  s.Type("c\r");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{"abc"});
  ExpectTerminalRestored(s);
}

// ---- The terminal ----

TEST(TerminalSize, TooSmallIsRefused) {
  for (auto [rows, columns] : {std::pair{23, 80}, std::pair{25, 79}}) {
    SessionOptions o = ProbeOptions({"print", "never"});
    o.rows = rows;
    o.columns = columns;
    TerminalSession s(o);
    EXPECT_EQ(s.WaitExit(), 1);
    EXPECT_TRUE(s.WaitForText("at least 80 columns and 24 rows")) << rows << "x" << columns;
    EXPECT_EQ(s.Screen().find("never"), std::string::npos);
    ExpectTerminalRestored(s);
  }
}

TEST(TerminalSize, UnreportedSizeCountsAs80By25) {
  SessionOptions o = ProbeOptions({"move", "25", "1", "print", "bottom"});
  o.rows = 0;
  o.columns = 0;
  TerminalSession s(o);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Trimmed(s.Row(25)), "bottom");
}

// A 24-row terminal shows rows 1 to 24, and rows 2 to 25 while the
// function-key line or the cursor stands on row 25.
TEST(TerminalSize, TwentyFourRowsShowRow25WhenItMatters) {
  SessionOptions o = ProbeOptions(
      {"print", "top", "move", "3", "1", "ask", "> ", "move", "25", "1", "ask", "bottom> "});
  o.rows = 24;
  TerminalSession s(o);
  ASSERT_TRUE(s.WaitForText("top", 1, 1));
  ASSERT_TRUE(s.WaitForCursor(3, 3));
  s.Type(keys::kCtrlT);
  ASSERT_TRUE(s.WaitForText("10", 24, 73));
  EXPECT_TRUE(s.WaitForCursor(2, 3));
  EXPECT_EQ(Trimmed(s.Row(1)), "");
  s.Type(keys::kCtrlT);
  ASSERT_TRUE(s.WaitForText("top", 1, 1));
  s.Type(keys::kEnter);
  ASSERT_TRUE(s.WaitForText("bottom> ", 24, 1));
  EXPECT_TRUE(s.WaitForCursor(24, 9));
  s.Type("z\r");
  EXPECT_EQ(s.WaitExit(), 0);
}

// A terminal made smaller while the program runs is drawn for its new size:
// the prompt on row 25 shows on the last row, and what follows is painted
// where the terminal now shows it.
TEST(TerminalSize, ResizeRedraws) {
  TerminalSession s(
      ProbeOptions({"print", "top", "move", "25", "1", "ask", "bottom> ", "print", "after"}));
  ASSERT_TRUE(s.WaitForText("bottom> ", 25, 1));
  s.Resize(24, 80);
  ASSERT_TRUE(s.WaitForText("bottom> ", 24, 1));
  EXPECT_TRUE(s.WaitForCursor(24, 9));
  s.Type("z\r");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Recorded(s), std::vector<std::string>{"z"});
  // The answer's line end scrolled rows 1 to 24; the view is back on them.
  EXPECT_EQ(Trimmed(s.Row(24)), "after");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Trimmed(s.Row(row)), "") << row;
}

TEST(Rendering, Row25KeepsTheTerminalsTextUntilWritten) {
  SessionOptions o =
      ProbeOptions({"clear", "line", "hello", "ask", "> ", "move", "25", "1", "print", "mine"});
  o.initial_screen = "\x1b[1;1Hold top\x1b[25;1Hold bottom";
  TerminalSession s(o);
  ASSERT_TRUE(s.WaitForText("> ", 2, 1));
  EXPECT_EQ(Trimmed(s.Row(1)), "hello");
  EXPECT_EQ(Trimmed(s.Row(25)), "old bottom");
  s.Type(keys::kEnter);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Trimmed(s.Row(25)), "mine");
}

TEST(Rendering, GlyphsFollowTheLocale) {
  struct Case {
    const char* locale;
    std::string shown;
  };
  for (const Case& c : {Case{"LC_ALL=C.UTF-8", "\xc3\xb6\xe2\x98\xba\xe2\x95\x90"},
                        Case{"LC_ALL=en_US.ISO-8859-1", "???"}}) {
    SessionOptions o = ProbeOptions({"print", "[\\x94\\x01\\xcd]"});
    o.env = {c.locale};
    TerminalSession s(o);
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(Trimmed(s.Row(1)), "[" + c.shown + "]") << c.locale;
  }
}

// The record loop prints and polls millions of times; the terminal gets
// frames, not every change, and the final screen is exact.
TEST(Rendering, FramesAreCoalesced) {
  std::vector<std::string> args;
  for (int i = 1; i <= 3000; ++i) {
    args.insert(args.end(), {"move", "7", "1", "number", std::to_string(i), "peek"});
  }
  TerminalSession s(ProbeOptions(args));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Trimmed(s.Row(7)), " 3000");
  EXPECT_LT(s.Output().size(), 3000u * 4);
}

// ---- Redirected standard streams ----

TEST(Redirected, OutputIsAStream) {
  RedirectOptions o;
  o.binary = ProbeBinary();
  o.args = {"clear", "print", "a\\rb\\nc", "move", "10",     "10",
            "line",  "d",     "number",    "-7",   "number", "0"};
  RedirectedResult r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a\r\nb\r\ncd\r\n-7 \r\n 0 \r\n");
}

TEST(Redirected, LinesOfTheInputAreAnswers) {
  RedirectOptions o;
  o.binary = ProbeBinary();
  o.cwd = e2e::TempDir();
  o.args = {"ask", "A? ",      "ask", "B? ",  "ask", "C? ", "ask",
            "D? ", "pollwait", "1",   "poll", "1",   "peek"};
  // CR, LF and CR LF each end one answer; Backspace and Esc edit as typed;
  // "a,b" is asked again.
  o.input = "one\r\ntx\bwo\nx\x1bthree\ra,b\r\nfour\r\n,\n";
  RedirectedResult r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::ReadFile(o.cwd + "/probe.out"), "one\ntwo\nthree\nfour\n2c\n0a\n\n");
  EXPECT_EQ(r.out,
            "A? one\r\nB? two\r\nC? three\r\nD? a,b\r\n\r\nRedo from start\r\n"
            "D? four\r\n");
}

TEST(Redirected, ExhaustedInput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  for (const Case& c : {
           Case{"answer runs out", {"ask", "A? "}, "abc", 255},
           Case{"no input for an answer", {"ask", "A? ", "ask", "B? "}, "x\n", 255},
           Case{"waiting poll at the end", {"pollwait", "1"}, "", 255},
           Case{"record loop poll goes on", {"peek", "peek", "print", "done"}, "", 0},
       }) {
    RedirectOptions o;
    o.binary = ProbeBinary();
    o.args = c.args;
    o.input = c.input;
    RedirectedResult r = e2e::RunRedirected(o);
    EXPECT_EQ(r.status, c.status) << c.name;
    bool reported = r.out.find("Input past end of file in module QUELVAR") != std::string::npos;
    EXPECT_EQ(reported, c.status == 255) << c.name << ": " << r.out;
  }
}

TEST(Redirected, ClosedStandardStreams) {
  RedirectOptions o;
  o.binary = ProbeBinary();
  o.cwd = e2e::TempDir();
  o.args = {"open", "out.txt", "write", "kept", "ask", "A? "};
  o.close_stdin = true;
  RedirectedResult r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Input past end of file"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadFile(o.cwd + "/out.txt"), "kept\r\n");

  o.close_stdin = false;
  o.close_stdout = true;
  o.close_stderr = true;
  o.input = "x\n";
  o.args = {"open", "out.txt", "write", "again", "ask", "A? "};
  r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::ReadFile(o.cwd + "/out.txt"), "again\r\n");
}

// ---- The program itself ----

class ProgramEnds : public testing::TestWithParam<std::string> {};

TEST_P(ProgramEnds, BreakAndSignalAtTheFirstQuestion) {
  {
    TerminalSession s(SessionOptions{.binary = GetParam()});
    ASSERT_TRUE(s.WaitForText("Input File"));
    s.Type("abc");
    ASSERT_TRUE(s.WaitForText("abc"));
    s.Type(keys::kCtrlC);
    ASSERT_TRUE(s.WaitForText("abc*Break*"));
    ASSERT_TRUE(s.WaitForText("Press any key to return to system"));
    PressAnyKey(s, keys::kEnter);
    EXPECT_EQ(s.WaitExit(), 0);
    ExpectTerminalRestored(s);
  }
  {
    TerminalSession s(SessionOptions{.binary = GetParam()});
    ASSERT_TRUE(s.WaitForText("Input File"));
    s.Signal(SIGHUP);
    EXPECT_EQ(s.WaitExit(), 128 + SIGHUP);
    ExpectTerminalRestored(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Console, ProgramEnds, testing::ValuesIn(e2e::Binaries()),
                         [](const auto& p) { return e2e::BinaryLabel(p.param); });

}  // namespace
