// The terminal behind the program's screen and keyboard: raw mode and its
// restoration, the signals a terminal program must handle, the terminal's
// size and character set, and the rendering of the screen model into the
// escape sequences that show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

// Signals. The handlers only note which signal arrived; the console acts on
// it in its loops. SIGPIPE is ignored, so that a failing write reports an
// error instead of ending the program.
// `display_fd` is the terminal that gets the cursor reset when a crash ends
// the program (-1: none).
void InstallSignalHandlers(int display_fd);
// The signal actions from before InstallSignalHandlers put back (for tests
// that install them in a process of their own).
void RestoreSignalHandlers();
// Once the run's status is decided: the handled signals are blocked for
// the rest of the process, its exit included, so that one arriving in that
// moment neither kills it nor changes its status (a blocked signal still
// pending at the exit is dropped). The handlers stay, and so does the
// ignored SIGPIPE.
void HoldSignalsUntilExit();
// Whether one of the handled signals is pending (held back by
// HoldSignalsUntilExit): for the test hook that waits at the very end.
bool HandledSignalPending();
// True once a handled signal arrived that TakeSignals has not yet taken: one
// read of a volatile flag, cheap enough for every poll.
bool SignalArrived();
// The signals that arrived since the last call, as bits (1 << number).
uint32_t TakeSignals();
// SIGTERM, SIGHUP or SIGQUIT (the first of them, in this order) when one has
// arrived and not yet been taken, else 0. Takes nothing: for a wait outside
// the console's loops, such as a blocked read or write of a file, that must
// end when the run is told to end.
int PendingEndSignal();
// Stops the process as SIGTSTP does by default; returns once continued.
void StopProcess();

// Milliseconds of a monotonic clock: Coarse costs a few nanoseconds and
// moves in steps of a few milliseconds, enough for the record loop's checks.
int64_t NowMs();
int64_t CoarseNowMs();

struct TerminalSize {
  int rows;
  int columns;
};
// The size of the terminal on `fd`; a size it does not report (0) counts as
// 25 rows of 80 columns.
TerminalSize QueryTerminalSize(int fd);

// True when glyphs outside ASCII may be sent as UTF-8: the locale of
// LC_ALL, LC_CTYPE or LANG (the first that is set) names UTF-8, or names no
// character set beyond ASCII ("C", "POSIX", unset). A locale that names
// another character set gets "?" for them.
bool LocaleTakesUtf8(std::string_view locale);
bool TerminalTakesUtf8();

// Raw mode on the keyboard's terminal: no echo, no line editing, no signals
// from keys, no flow control, no CR to LF translation; reads return at once.
// The settings found first are restored by RestoreTerminalMode, and also on
// a crash or an exit that bypasses the console.
bool EnterRawMode(int fd);
void RestoreTerminalMode();
// How many bytes were waiting on the keyboard's terminal when EnterRawMode
// last set raw mode, if the settings before it turned CR into LF (0 when
// they did not): they were typed under the line discipline, so each Enter
// among them arrives as a LF.
size_t BytesTypedBeforeRawMode();

// Waits until `fd` can be read, a handled signal arrives or `timeout_ms`
// passes (-1: no limit). Returns true when it can be read. No signal is
// missed between the caller's last look and the wait.
bool WaitReadable(int fd, int timeout_ms);
// Reads what is there, up to `size` bytes, without waiting; 0 when nothing.
size_t ReadAvailable(int fd, char* buffer, size_t size);
// Writes all of `bytes`, retrying after interruptions; a terminal that went
// away is ignored.
void WriteAll(int fd, std::string_view bytes);

// The sequence that resets the cursor shape to the terminal's default and
// shows the cursor: the last thing sent on every way out.
inline constexpr std::string_view kCursorReset = "\x1b[0 q\x1b[?25h";

// Turns the screen model into the bytes that bring the terminal up to date:
// only the cells that changed since the last frame, the cursor's place,
// shape and visibility, and the beeps. The model is drawn at the terminal's
// top-left; on a terminal of fewer than 25 rows the view shows the top rows,
// and the bottom ones while something to read stands on row 25 (the
// function-key line, or the cursor there). Row 25 is left as the terminal
// had it until the program writes there.
class Renderer {
 public:
  explicit Renderer(bool utf8 = true);

  void SetSize(TerminalSize size);
  // The terminal's contents are unknown (at start, after a resize or a
  // stop): the next frame paints every row it shows.
  void Invalidate();

  // Appends the frame to `out`; nothing when the terminal already shows
  // `screen` and there is no beep.
  void Frame(const Screen& screen, int beeps, std::string& out);

  // Appends, after the last frame, what hands the terminal back: the screen
  // cleared from the cursor to its end, so that the shell's prompt starts on
  // a clean line; nothing above the cursor's row changes. A cursor in the
  // pending-wrap column keeps the glyph in column 80: the clear starts on
  // the next row. A cursor below the rows shown (a terminal made shorter)
  // counts as at the start of the last one; nothing when it is above them.
  void HandBack(const Screen& screen, std::string& out) const;

  TerminalSize size() const { return size_; }

  // The first model row the terminal shows.
  int first_row() const { return offset_ + 1; }

 private:
  void AppendGlyphs(const unsigned char* cells, int from, int to, std::string& out) const;

  std::string glyphs_[256];
  TerminalSize size_{25, 80};
  unsigned char shown_[kScreenRows][kScreenColumns];
  bool valid_[kScreenRows];
  int offset_ = 0;
  bool all_valid_ = false;
  uint64_t version_ = 0;
  int cursor_row_ = 0;  // terminal row, 0 when not yet sent
  int cursor_column_ = 0;
  int cursor_visible_ = -1;  // -1: not yet sent
  int shape_ = -1;
};
