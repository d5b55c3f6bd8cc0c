// Self-test of the end-to-end harness against /bin/sh and its utilities, so
// that a fault in the harness is not mistaken for one in the program.
#include "tests/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

namespace e2e {
namespace {

// The script runs as `/bin/sh -c script`. Members not named here keep their defaults, so the shell
// gets a fresh directory and 25 x 80, and a test may change them before it opens the session.
SessionOptions Shell(const std::string& script) {
  return {.binary = "/bin/sh", .args = {"-c", script}};
}

// Characters, not bytes, in a UTF-8 text.
size_t CountCharacters(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them
  // alone. The three bytes E2 98 BA of ☺ thus add one.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(TerminalSession, ReadsTextCursorAndTerminalState) {
  // The cursor move to 10;20 comes last, so once the cursor is there the text, the hidden cursor,
  // the shape and both bells have been taken in, and the checks below need no waits of their own.
  // `read x` keeps the shell running meanwhile.
  TerminalSession s(
      Shell("printf '\\033[3;5Hab\\342\\230\\272\\033[?25l\\033[4 q\\a\\a\\033[10;20H'; read x"));
  ASSERT_TRUE(s.WaitForCursor(10, 20));
  EXPECT_TRUE(s.WaitForText("ab☺", 3, 5));
  EXPECT_TRUE(s.WaitForText("b☺", 3));
  EXPECT_TRUE(s.WaitForText("☺"));
  // Four blanks, three characters and 73 blanks make the 80 columns.
  EXPECT_EQ(s.Row(3), "    ab☺" + std::string(73, ' '));
  EXPECT_EQ(CountCharacters(s.Row(3)), 80u);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Shape(), TerminalSession::CursorShape::kUnderline);
  EXPECT_EQ(s.Bells(), 2);
  EXPECT_NE(s.Output().find("\033[?25l"), std::string::npos);
}

TEST(TerminalSession, TypedKeysReachTheProgram) {
  // "ready" is printed only after `stty raw`. Keys typed earlier would meet the line discipline,
  // which turns CR into LF and takes 7f as erase. `od -N4` ends after the four bytes, so the shell
  // exits by itself.
  TerminalSession s(Shell("stty raw -echo; printf ready; od -An -tx1 -N4"));
  ASSERT_TRUE(s.WaitForText("ready"));
  s.Type(std::string(keys::kEsc) + "\r" + std::string(keys::kBackspace) + "\x01");
  EXPECT_TRUE(s.WaitForText("1b 0d 7f 01"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(TerminalSession, AnswersTheProgramsQueries) {
  // ESC [6n asks the terminal for the cursor position. Nothing is typed here, so the six bytes od
  // reads can only be the emulator's reply.
  TerminalSession s(Shell("stty raw -echo; printf '\\033[5;7H\\033[6n'; od -An -tx1 -N6"));
  EXPECT_TRUE(s.WaitForText("1b 5b 35 3b 37 52"));  // ESC [ 5 ; 7 R
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(TerminalSession, ResizeReachesProgramAndScreen) {
  // A shell runs a trap only after its foreground command ends, but a trapped signal interrupts
  // `wait` at once. With `sleep 30` in the foreground the trap would come long after the 5 s
  // timeout.
  TerminalSession s(Shell("trap 'stty size; exit 0' WINCH; echo ready; sleep 30 & wait"));
  ASSERT_TRUE(s.WaitForText("ready", 1));
  s.Resize(30, 100);
  EXPECT_TRUE(s.WaitForText("30 100"));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(CountCharacters(s.Row(30)), 100u);
}

TEST(TerminalSession, ExitStatusAndSignals) {
  struct Case {
    const char* name;
    const char* script;
    int signal;  // sent once the program says it is ready; 0 for none
    int status;
  };
  const Case cases[] = {
      {"exit", "exit 3", 0, 3},
      {"killed by itself", "kill -TERM $$", 0, 128 + SIGTERM},
      {"SIGTERM", "echo ready; read x", SIGTERM, 128 + SIGTERM},
      {"SIGKILL", "echo ready; read x", SIGKILL, 128 + SIGKILL},
      {"SIGINT trapped", "trap 'exit 7' INT; echo ready; while :; do read x; done", SIGINT, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession s(Shell(c.script));
    if (c.signal != 0) {
      // The trap is set before "ready" is printed, so a signal sent after this wait can't arrive
      // too early and kill the shell.
      ASSERT_TRUE(s.WaitForText("ready"));
      s.Signal(c.signal);
    }
    EXPECT_EQ(s.WaitExit(), c.status);
  }
}

// The process state letter of /proc/<pid>/stat: 'T' while stopped.
char ProcessState(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold blanks or ')', so the last ')' is
  // the one that ends it; the state letter follows after one blank. For an empty text npos + 2
  // wraps to 1, which is not below size 0, and the result is '?'.
  size_t close = stat.rfind(')');
  return close + 2 < stat.size() ? stat[close + 2] : '?';
}

// As under a shell with job control: a stop signal stops the program.
TEST(TerminalSession, StopAndContinue) {
  TerminalSession s(Shell("echo ready; read x; echo got $x"));
  ASSERT_TRUE(s.WaitForText("ready"));
  s.Signal(SIGTSTP);
  // The signal takes effect some time after it is sent, so the state is polled rather than read
  // once.
  EXPECT_TRUE(s.WaitUntil([&] { return ProcessState(s.pid()) == 'T'; }));
  s.Signal(SIGCONT);
  EXPECT_TRUE(s.WaitUntil([&] { return ProcessState(s.pid()) != 'T'; }));
  s.Type("x\r");
  EXPECT_TRUE(s.WaitForText("got x"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(TerminalSession, SettingsAreThoseSttyPrints) {
  TerminalSession s(Shell("stty -g; stty raw -echo; stty -g; printf done; read x"));
  ASSERT_TRUE(s.WaitForText("done"));
  std::string out = s.Output();
  std::string before = out.substr(0, out.find("\r\n"));
  // The first line ends in CR LF, hence the 2 skipped. In raw mode the terminal no longer adds the
  // CR, so the second line ends in a bare LF, and the next statement strips either ending.
  std::string raw = out.substr(before.size() + 2, out.find("done") - before.size() - 2);
  raw = raw.substr(0, raw.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(s.SettingsBefore(), before);
  EXPECT_EQ(s.SettingsNow(), raw);
  EXPECT_NE(raw, before);
  s.Type("x\n");  // raw mode: no CR to LF translation
  EXPECT_EQ(s.WaitExit(), 0);
  // Still readable after the end, which is where tests compare them.
  EXPECT_EQ(s.SettingsNow(), raw);
}

TEST(TerminalSession, StdinFromFileAndEnvironment) {
  std::string dir = TempDir();
  WriteFile(dir + "/answers", "hello\n");
  SessionOptions o = Shell("read x; echo \"got $x in $PWD as $TERM $LC_ALL\"");
  o.cwd = dir;
  o.stdin_file = dir + "/answers";
  TerminalSession s(o);
  EXPECT_TRUE(s.WaitForText("got hello in " + dir + " as xterm-256color C.UTF-8"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(TerminalSession, UnreportedSizeAndAnEarlierScreen) {
  SessionOptions o = Shell("stty size; read x");
  o.rows = 0;
  o.columns = 0;
  // The closing ESC [H puts the cursor back at the top left, which is why the program's first
  // output is expected at 1, 1.
  o.initial_screen = "\033[25;1Hleft by an earlier program\033[H";
  TerminalSession s(o);
  EXPECT_TRUE(s.WaitForText("0 0", 1, 1));
  EXPECT_EQ(s.Row(25), "left by an earlier program" + std::string(54, ' '));
  EXPECT_EQ(s.Output().find("earlier"), std::string::npos);
}

TEST(TerminalSession, WaitsGiveUpAtTheDeadline) {
  TerminalSession s(Shell("echo ready; read x"));
  ASSERT_TRUE(s.WaitForText("ready"));
  EXPECT_FALSE(s.WaitForText("never", 0, 0, 50ms));
  EXPECT_FALSE(s.WaitForCursor(20, 20, 50ms));
  // A timeout here leaves the program running, so the key typed next can still end it with status
  // 0.
  EXPECT_EQ(s.WaitExit(50ms), -1);
  s.Type("\r");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(TerminalSession, ProgramThatCannotStartThrows) {
  EXPECT_THROW(TerminalSession({.binary = "/nonexistent/quelvar"}), std::runtime_error);
}

TEST(RunRedirected, FeedsInputAndCapturesBothStreams) {
  // Large enough to fill every pipe buffer both ways at once.
  std::string input;
  for (int i = 0; input.size() < (1 << 20); ++i) input += "line " + std::to_string(i) + "\r\n";
  // The explicit length is needed because the literal starts with a NUL, which would otherwise end
  // it at once.
  input += std::string("\0\x1a\xff", 3);
  // Without arguments the shell reads its commands from standard input, so the input itself is the
  // script.
  RedirectedResult r = RunRedirected("/bin/sh", "echo from stdin; exit 5\n");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "from stdin\n");
  r = RunRedirected(
      {.binary = "/bin/sh", .input = input, .args = {"-c", "cat; echo oops >&2; exit 4"}});
  EXPECT_EQ(r.status, 4);
  // Compared inside EXPECT_TRUE so that a failure prints a size and not two texts of a megabyte
  // each.
  EXPECT_TRUE(r.out == input) << "output of " << r.out.size() << " bytes differs";
  EXPECT_EQ(r.err, "oops\n");
}

TEST(RunRedirected, StreamsClosedOrSentToAFile) {
  std::string dir = TempDir();
  const char* probe =
      "for fd in 0 1 2; do if [ -e /proc/$$/fd/$fd ]; then echo $fd open; else echo $fd closed; fi;"
      " done >log; echo out";
  RedirectOptions o{.binary = "/bin/sh", .cwd = dir, .args = {"-c", probe}};
  o.close_stdin = true;
  o.close_stderr = true;
  RedirectedResult r = RunRedirected(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(ReadFile(dir + "/log"), "0 closed\n1 open\n2 closed\n");

  o = {.binary = "/bin/sh", .cwd = dir, .args = {"-c", "echo to file; echo $LANG-$LC_ALL >&2"}};
  o.stdout_file = dir + "/out";
  // Giving LANG drops the default LC_ALL=C.UTF-8 as well, so nothing follows the dash in "C-".
  o.env = {"LANG=C"};
  r = RunRedirected(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir + "/out"), "to file\n");
  EXPECT_EQ(r.err, "C-\n");
}

TEST(RunRedirected, TimeoutKillsTheProgram) {
  // `exec` makes sleep take the shell's place. As a child it could outlive the killed shell and
  // hold the output pipes open.
  RedirectedResult r = RunRedirected(
      {.binary = "/bin/sh", .timeout = 100ms, .args = {"-c", "echo started; exec sleep 30"}});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.out, "started\n");
}

TEST(SanitizerBuild, ReportOfTheProgramFailsTheTest) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "only a sanitizer build looks for reports";
#endif
  const char* report = "echo 'x.cc:1:2: runtime error: signed integer overflow' >&2";
  // Passes only if the statement records exactly one non-fatal failure containing this text. The
  // session is destroyed inside the block, so a failure from its destructor counts too. The script
  // itself exits with 0, so the report alone must cause the failure.
  EXPECT_NONFATAL_FAILURE(
      {
        TerminalSession s(Shell(report));
        s.WaitExit();
      },
      "runtime error");
  EXPECT_NONFATAL_FAILURE(RunRedirected({.binary = "/bin/sh", .args = {"-c", report}}),
                          "runtime error");
}

TEST(Files, InstallWithListPutsTheListBesideACopy) {
  std::string copy = InstallWithList("/bin/echo", "Header\r\nFRA\r\n");
  std::filesystem::path dir = std::filesystem::path(copy).parent_path();
  EXPECT_EQ(ReadFile((dir / "Country.Lst").string()), "Header\r\nFRA\r\n");
  RedirectedResult r = RunRedirected({.binary = copy, .args = {"copied"}});
  EXPECT_EQ(r.out, "copied\n");
  EXPECT_NE(TempDir(), TempDir());
  EXPECT_THROW(ReadFile((dir / "missing").string()), std::runtime_error);
}

TEST(Binaries, BaselineAlwaysFirst) {
  std::vector<std::string> list = Binaries();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(BinaryLabel(list[0]), "quelvar");
  // The second build is listed only on processors that can run it, so a list of one is no failure.
  if (list.size() > 1) {
    EXPECT_EQ(BinaryLabel(list[1]), "quelvar_v3");
  }
}

}  // namespace
}  // namespace e2e
