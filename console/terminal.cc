// The terminal layer: raw mode, signals, size and character set, and the
// renderer that shows the screen model with xterm escape sequences.
//
// Every sequence sent to the terminal:
//   ESC [ r ; c H    cursor to row r, column c (1-based)
//   ESC [ ? 25 l     hide the cursor (while a frame paints cells, or while
//                    the model's cursor lies outside the rows shown)
//   ESC [ ? 25 h     show the cursor
//   ESC [ 3 SP q     blinking underline cursor: overwrite mode
//   ESC [ 1 SP q     blinking block cursor: insert mode
//   ESC [ 0 SP q     the terminal's default cursor shape (on every way out)
//   ESC [ J          clear from the cursor to the end of the screen (at the
//                    end, below the program's last frame)
//   BEL (7)          a beep
// and the glyphs of the cells, as UTF-8 (or "?" for glyphs beyond ASCII when
// the locale names another character set). No alternate screen, no colours,
// no scrolling regions: what the program leaves stays on the terminal.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/cp850.h"

namespace {

// Signals the console acts on, and the ones that end the process at once
// after the terminal is put back.
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t g_any = 0;
volatile sig_atomic_t g_arrived[32];
struct sigaction g_previous[NSIG];
bool g_installed = false;

// The terminal settings found before raw mode, for every way out.
struct termios g_saved;
int g_keyboard_fd = -1;
int g_display_fd = -1;
volatile sig_atomic_t g_raw = 0;
size_t g_typed_before_raw = 0;
bool g_atexit_registered = false;

void NoteSignal(int signal) {
  if (signal >= 0 && signal < 32) g_arrived[signal] = 1;
  g_any = 1;
}

// Async-signal-safe: only tcsetattr and write.
void EmergencyRestore() {
  if (g_raw) {
    tcsetattr(g_keyboard_fd, TCSANOW, &g_saved);
    g_raw = 0;
  }
  if (g_display_fd >= 0) {
    ssize_t n = write(g_display_fd, kCursorReset.data(), kCursorReset.size());
    (void)n;
  }
}

void FatalSignal(int signal) {
  EmergencyRestore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

void RestoreAtExit() {
  if (g_raw) EmergencyRestore();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait returns to look at the signal
  sigaction(signal, &sa, &g_previous[signal]);
}

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHandled) sigaddset(&set, s);
  return set;
}

void AppendNumber(std::string& out, int n) {
  char buf[12];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

int64_t ClockMs(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void InstallSignalHandlers(int display_fd) {
  g_display_fd = display_fd;
  if (g_installed) return;
  for (int s : kHandled) Handle(s, NoteSignal);
  for (int s : kFatal) Handle(s, FatalSignal);
  Handle(SIGPIPE, SIG_IGN);
  // A file-size limit then makes the write fail, and that is "Disk full",
  // not a killed run.
  Handle(SIGXFSZ, SIG_IGN);
  g_installed = true;
}

void RestoreSignalHandlers() {
  if (!g_installed) return;
  for (int s : kHandled) sigaction(s, &g_previous[s], nullptr);
  for (int s : kFatal) sigaction(s, &g_previous[s], nullptr);
  sigaction(SIGPIPE, &g_previous[SIGPIPE], nullptr);
  sigaction(SIGXFSZ, &g_previous[SIGXFSZ], nullptr);
  g_installed = false;
  g_display_fd = -1;
}

bool HandledSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int s : kHandled) {
    if (sigismember(&pending, s)) return true;
  }
  return false;
}

void HoldSignalsUntilExit() {
  sigset_t handled = HandledSet();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
}

bool SignalArrived() { return g_any != 0; }

int PendingEndSignal() {
  if (g_any == 0) return 0;
  for (int s : {SIGTERM, SIGHUP, SIGQUIT}) {
    if (g_arrived[s]) return s;
  }
  return 0;
}

uint32_t TakeSignals() {
  // Cleared before the scan, so that a signal arriving during it is seen at
  // the next look.
  g_any = 0;
  uint32_t bits = 0;
  for (int s : kHandled) {
    if (g_arrived[s]) {
      g_arrived[s] = 0;
      bits |= 1u << s;
    }
  }
  return bits;
}

void StopProcess() {
  struct sigaction dfl {
  }, mine;
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
}

int64_t NowMs() { return ClockMs(CLOCK_MONOTONIC); }
int64_t CoarseNowMs() { return ClockMs(CLOCK_MONOTONIC_COARSE); }

TerminalSize QueryTerminalSize(int fd) {
  struct winsize ws {};
  TerminalSize size{kScreenRows, kScreenColumns};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_row > 0) size.rows = ws.ws_row;
    if (ws.ws_col > 0) size.columns = ws.ws_col;
  }
  return size;
}

bool LocaleTakesUtf8(std::string_view locale) {
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return true;  // names no character set
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return plain == "utf8" || plain == "ascii" || plain == "usascii" || plain == "ansix3.41968";
}

bool TerminalTakesUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LocaleTakesUtf8(value);
  }
  return true;
}

bool EnterRawMode(int fd) {
  if (g_keyboard_fd < 0) {
    if (tcgetattr(fd, &g_saved) != 0) return false;
    g_keyboard_fd = fd;
    if (!g_atexit_registered) {
      std::atexit(RestoreAtExit);
      g_atexit_registered = true;
    }
  }
  struct termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed ahead: it is read as keys.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  g_raw = 1;
  // Counted after the change: a byte arriving in between is taken as typed
  // before it, which matters only for a Ctrl+J in that very moment.
  int waiting = 0;
  g_typed_before_raw = 0;
  if ((g_saved.c_iflag & ICRNL) != 0 && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
    g_typed_before_raw = static_cast<size_t>(waiting);
  }
  return true;
}

size_t BytesTypedBeforeRawMode() { return g_typed_before_raw; }

void RestoreTerminalMode() {
  if (!g_raw) return;
  tcsetattr(g_keyboard_fd, TCSADRAIN, &g_saved);
  g_raw = 0;
}

bool WaitReadable(int fd, int timeout_ms) {
  sigset_t handled = HandledSet(), old;
  sigprocmask(SIG_BLOCK, &handled, &old);
  if (g_any) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return false;
  }
  struct pollfd p {
    fd, POLLIN, 0
  };
  struct timespec ts {
    timeout_ms / 1000, (timeout_ms % 1000) * 1000000L
  };
  int r = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

size_t ReadAvailable(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p {
        fd, POLLOUT, 0
      };
      poll(&p, 1, 100);
    } else {
      return;  // the terminal went away: nothing to show it on
    }
  }
}

Renderer::Renderer(bool utf8) {
  for (int b = 0; b < 256; ++b) {
    char32_t c = Cp850Glyph(static_cast<unsigned char>(b));
    if (c == 0) c = ' ';
    if (c >= 0x80 && !utf8) c = '?';
    AppendUtf8(glyphs_[b], c);
  }
  Invalidate();
}

void Renderer::SetSize(TerminalSize size) {
  size_ = size;
  Invalidate();
}

void Renderer::Invalidate() {
  std::fill(std::begin(valid_), std::end(valid_), false);
  all_valid_ = false;
  cursor_row_ = 0;
  cursor_visible_ = -1;
  shape_ = -1;
}

void Renderer::AppendGlyphs(const unsigned char* cells, int from, int to, std::string& out) const {
  for (int c = from; c <= to; ++c) out += glyphs_[cells[c - 1]];
}

void Renderer::Frame(const Screen& screen, int beeps, std::string& out) {
  int rows = std::min(size_.rows, kScreenRows);
  int columns = std::min(size_.columns, kScreenColumns);
  int offset = 0;
  if (rows < kScreenRows && (screen.function_keys_shown() || screen.row() == kScreenRows)) {
    offset = kScreenRows - rows;
  }
  if (offset != offset_) {
    offset_ = offset;
    std::fill(std::begin(valid_), std::end(valid_), false);
    all_valid_ = false;
  }
  if (all_valid_ && screen.version() == version_ && beeps == 0) return;

  std::string cells;
  for (int m = offset_ + 1; m <= offset_ + rows; ++m) {
    // Row 25 in its own place keeps the terminal's text until the program
    // writes there.
    if (m == kScreenRows && offset_ == 0 && !screen.row25_touched()) continue;
    int t = m - offset_;
    unsigned char* shown = shown_[m - 1];
    unsigned char now[kScreenColumns];
    for (int c = 1; c <= kScreenColumns; ++c) now[c - 1] = screen.Cell(m, c);
    if (!valid_[m - 1]) {
      AppendMove(cells, t, 1);
      AppendGlyphs(now, 1, columns, cells);
      valid_[m - 1] = true;
    } else {
      int c = 1;
      while (c <= columns) {
        if (now[c - 1] == shown[c - 1]) {
          ++c;
          continue;
        }
        // A run of changes, joined across short stretches of equal cells
        // where repainting is cheaper than moving the cursor.
        int last = c;
        for (int k = c + 1; k <= columns && k <= last + 4; ++k) {
          if (now[k - 1] != shown[k - 1]) last = k;
        }
        AppendMove(cells, t, c);
        AppendGlyphs(now, c, last, cells);
        c = last + 1;
      }
    }
    std::memcpy(shown, now, kScreenColumns);
  }
  all_valid_ = true;
  version_ = screen.version();

  int row = screen.row() - offset_;
  int column = std::min(screen.column(), columns);
  bool visible = row >= 1 && row <= rows;
  if (!cells.empty()) {
    out += "\x1b[?25l";
    out += cells;
    cursor_row_ = 0;  // painting moved it
    cursor_visible_ = 0;
  }
  if (visible && (row != cursor_row_ || column != cursor_column_)) {
    AppendMove(out, row, column);
    cursor_row_ = row;
    cursor_column_ = column;
  }
  int shape = screen.cursor_shape() == CursorShape::kBlock ? 1 : 3;
  if (shape != shape_) {
    out += shape == 1 ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = shape;
  }
  if (static_cast<int>(visible) != cursor_visible_) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  out.append(static_cast<size_t>(std::min(beeps, 3)), '\a');
}

void Renderer::HandBack(const Screen& screen, std::string& out) const {
  int row = screen.row() - offset_;
  const int rows = std::min(size_.rows, kScreenRows);
  if (row < 1) return;
  if (row > rows) {
    // A terminal made shorter than the cursor's row: the shell's prompt
    // starts on its last row.
    AppendMove(out, rows, 1);
    out += "\x1b[J";
    return;
  }
  if (screen.column() > kScreenColumns) {
    if (row >= size_.rows) return;
    AppendMove(out, row + 1, 1);
  } else {
    AppendMove(out, row, screen.column());
  }
  out += "\x1b[J";
}
