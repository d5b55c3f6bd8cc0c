// End-to-end test harness: runs a built QUELVAR binary under a
// pseudo-terminal and reads the screen through libvterm, an emulator of its
// own, or with redirected standard streams. The program's own screen model
// is never consulted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// The binaries under test: the baseline build always, the x86-64-v3 build
// only when this processor has those instructions (a message says when it
// is skipped). Parameterise end-to-end tests over this list.
std::vector<std::string> Binaries();
// A short name for test parameter names: "quelvar" or "quelvar_v3".
std::string BinaryLabel(const std::string& binary);

// A fresh, empty directory under the test's temporary area; removed when the
// process ends.
std::string TempDir();
// Whole-file helpers (bytes as they are).
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
// Copies `binary` and a country list holding `list_bytes` into a new
// directory and returns the copied binary's path: for tests that need a list
// of their own beside the executable.
std::string InstallWithList(const std::string& binary, std::string_view list_bytes);
// The same, made once per binary and list in a test program and then reused.
std::string InstalledWithList(const std::string& binary, std::string_view list_bytes);

// Keys as a terminal sends them.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kCtrlT = "\x14";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view kF1 = "\x1bOP";
}  // namespace keys

// Members all have initializers, so designated initializers may name only
// the ones a test needs.
struct SessionOptions {
  std::string binary{};
  std::string cwd{};  // empty: a fresh TempDir()
  int rows = 25;
  int columns = 80;
  // Extra environment entries "NAME=value" ("NAME" alone removes it). The
  // rest is inherited, but TERM=xterm-256color and LC_ALL=C.UTF-8 replace
  // the inherited TERM, LANG, LC_* and COLUMNS/LINES unless TERM, or one of
  // LANG, LC_ALL and LC_CTYPE, is given here.
  std::vector<std::string> env{};
  // When set, stdin of the program is this file instead of the terminal.
  std::string stdin_file{};
  // Arguments after the program name (QUELVAR takes none; the probe
  // programs and the harness's own tests, which run /bin/sh, do).
  std::vector<std::string> args{};
  // Bytes the emulator shows before the program starts, as an earlier
  // program would have left the screen (not part of Output()).
  std::string initial_screen{};
  // Keys typed before the program starts, taken in by the terminal under
  // its line discipline as it is then (CR turned into LF, echo on).
  std::string typed_ahead{};
};

// One run of the program under a pseudo-terminal of rows x columns. A size
// of 0 by 0 is what the terminal reports then; the emulator shows 25 x 80.
// As under a shell with job control, the program runs in the terminal's
// foreground process group, and its parent, which leads the session, only
// waits for it; so SIGTSTP stops it and SIGWINCH reaches it.
class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options);
  ~TerminalSession();  // kills the program if it still runs
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const std::string& cwd() const;
  pid_t pid() const;  // the program's own (it leads its process group)

  // Sends bytes to the program as typed keys.
  void Type(std::string_view bytes);

  // Reads the program's output into the emulator until `condition` holds or
  // the timeout passes; returns whether it held. Never a fixed sleep.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  // Waits until `text` (UTF-8) stands on the screen: at row/column when they
  // are given (1-based), anywhere on that row when only the row is given,
  // anywhere on the screen when neither is.
  bool WaitForText(std::string_view text, int row = 0, int column = 0,
                   std::chrono::milliseconds timeout = 5s);
  // Waits until the cursor is at row, column (1-based).
  bool WaitForCursor(int row, int column, std::chrono::milliseconds timeout = 5s);

  // The screen as the emulator shows it, 1-based; rows are UTF-8 with
  // trailing blanks kept (exactly `columns` characters).
  std::string Row(int row) const;
  std::string Screen() const;  // every row, each followed by "\n"
  // What stands from the cursor to the end of the screen, one line for each
  // row that is not blank ("row N: text"); "" when it is all blank.
  std::string TextFromCursor() const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const;
  int Bells() const;  // BEL bytes seen so far
  // The cursor shape the program last asked for (DECSCUSR; 0 and 1 both
  // give the block, the terminal's default).
  enum class CursorShape { kBlock, kUnderline, kBar };
  CursorShape Shape() const;
  // Every byte the program wrote to the terminal so far, for checks on the
  // escape sequences themselves.
  const std::string& Output() const;

  // Sends a signal to the program.
  void Signal(int signal);
  void Resize(int rows, int columns);

  // Waits for the program to end, reading its output meanwhile. Returns the
  // exit status, 128 + n when signal n killed it, -1 on timeout.
  int WaitExit(std::chrono::milliseconds timeout = 10s);
  // Once it ended: true when a signal killed it, false when it exited, even
  // with a status of 128 + n of its own.
  bool Killed() const;

  // The terminal settings as `stty -g` would print them for the program's
  // terminal, taken before the program started and now.
  std::string SettingsBefore() const;
  std::string SettingsNow() const;

 private:
  struct Impl;
  Impl* impl_;
};

struct RedirectedResult {
  int status = -1;    // exit status, 128 + n for a signal, -1 on timeout
  std::string out{};  // standard output, bytes as written
  std::string err{};
};

// Runs the program with standard input from `input` bytes and standard
// output and error captured, in `cwd` (empty: a fresh TempDir()). The
// program runs in a session of its own, without a controlling terminal, so
// it never reaches the terminal the tests were started from. On timeout it
// is killed and `status` is -1; what it wrote until then is kept.
RedirectedResult RunRedirected(const std::string& binary, std::string_view input,
                               const std::string& cwd = "",
                               std::chrono::milliseconds timeout = 20s);

struct RedirectOptions {
  std::string binary{};
  std::string input{};  // bytes fed to standard input
  std::string cwd{};    // empty: a fresh TempDir()
  std::chrono::milliseconds timeout = 20s;
  // As for SessionOptions; "NAME" without "=" removes NAME.
  std::vector<std::string> env{};
  std::vector<std::string> args{};
  // Standard streams the program starts with closed, to see how it copes.
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  // When set, standard output goes to this file (for example /dev/full)
  // instead of being captured.
  std::string stdout_file{};
  // Standard error is the same file as standard output (`2>&1`): then
  // `out` gets both, or stdout_file does.
  bool stderr_to_stdout = false;
  // The input pipe stays open after `input` until the program ends, as a
  // pipe from a program that is still running does.
  bool hold_stdin_open = false;
  // Called with the program's pid every few milliseconds while it runs,
  // until it returns true: for a test that acts on the running program.
  std::function<bool(pid_t)> watch{};
};
RedirectedResult RunRedirected(const RedirectOptions& options);

}  // namespace e2e
