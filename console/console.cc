// The console operations: the program's one screen, shown on the terminal
// or written to redirected standard output as a stream; the keyboard, read
// from the terminal or from redirected standard input; and RunProgram, where
// every way out of a run meets its ending.
#include "console/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "console/answer_editor.h"
#include "console/bytes.h"
#include "console/count_and_poll.h"
#include "console/error_report.h"
#include "console/keyboard.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "console/stream.h"
#include "console/terminal.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

constexpr int kRenderIntervalMs = 30;
// The record loop looks at the terminal no more often than this: a read is
// a system call, and a key is still seen within milliseconds.
constexpr int kLookIntervalMs = 2;
// The clock is read for every this many prints, and for every kPollStride
// polls: the record loop polls after every record, a few dozen
// nanoseconds apart.
constexpr unsigned kClockStride = 16;
constexpr unsigned kPollStride = 64;
// PollKeyWaiting's longest wait for a key.
constexpr int kKeyWaitMs = 50;
// The pause before "Press any key to return to system" waits for a key.
constexpr int kReportPauseMs = 300;
constexpr size_t kInputBufferSize = 64 * 1024;
// The most by which the counter on the screen is counted up in its cells.
constexpr int32_t kCountUpStepsMax = 64;
// An exception of no kind the console knows is a fault of the program: it is
// reported with a number outside the message table.
constexpr int kInternalErrorNumber = 51;

struct Console {
  Screen screen;
  bool keyboard_tty = false;  // standard input is a terminal
  bool display_tty = false;   // standard output is a terminal

  Renderer renderer;
  std::string frame;
  int64_t last_render_ms = 0;
  int64_t last_look_ms = 0;
  // Prints and polls since the clock was last read for them.
  unsigned prints_unclocked = 0;
  unsigned polls_unclocked = 0;

  KeyDecoder decoder;
  std::vector<DecodedKey> decoded;
  int64_t last_byte_ms = 0;  // when the decoder last got bytes
  std::deque<std::string> keys;

  // Standard output as a stream, when it is not a terminal.
  OutputStream stream{STDOUT_FILENO};

  // The counter line: the number's text for the screen.
  NumberLineCounter counter;
  // On the screen: the last counter line's label, number, the size of its
  // text, and the screen's version right after it.
  std::string screen_counter_label;
  int32_t screen_counter_number = 0;
  size_t screen_counter_text_size = 0;
  uint64_t screen_counter_version = ~uint64_t{0};

  // Standard input as keys, when it is not a terminal.
  std::unique_ptr<char[]> input;
  size_t input_pos = 0;
  size_t input_len = 0;
  bool input_end = false;
  bool after_cr = false;  // the last byte taken was CR: an LF now is its pair

  // Bytes the terminal still holds that were typed before raw mode, when
  // its line discipline turned CR into LF: a LF among them not after a CR
  // is Enter.
  size_t typed_before_raw = 0;
  bool typed_after_cr = false;

  // How the run ended, for handing the terminal back.
  bool ended_by_signal = false;
  bool pause_line_shown = false;  // "Press any key to return to system"
};

Console console;

uint32_t Bit(int signal) { return 1u << signal; }

// ---- Output ----

void Render() {
  Console& c = console;
  if (!c.display_tty) return;
  c.frame.clear();
  c.renderer.Frame(c.screen, c.screen.TakeBeeps(), c.frame);
  if (!c.frame.empty()) WriteAll(STDOUT_FILENO, c.frame);
  c.last_render_ms = CoarseNowMs();
}

// True at every `stride`-th call for `count`: the coarse clock is cheap,
// yet the record loop would read it several times for every record.
bool ClockDue(unsigned& count, unsigned stride = kClockStride) {
  if (++count < stride) return false;
  count = 0;
  return true;
}

void MaybeRender() {
  if (!ClockDue(console.prints_unclocked)) return;
  if (CoarseNowMs() - console.last_render_ms >= kRenderIntervalMs) Render();
}

// Bytes of the report and the break ending go out as they are, on the screen
// outside its rules, or into the stream.
void WriteReportText(std::string_view text) {
  Console& c = console;
  if (c.display_tty) {
    for (char b : text) c.screen.WriteReportByte(static_cast<unsigned char>(b));
  } else {
    c.stream.Bytes(text.data(), text.size());
  }
}

// Everything shown before the program waits for input.
void BeforeWait() {
  Render();
  console.stream.Flush();
}

// Places the cursor, column 81 included: the pending-wrap state is reached
// by writing again the glyph that stands in column 80.
void PlaceCursor(int row, int column) {
  Screen& s = console.screen;
  if (column <= kScreenColumns) {
    s.MoveCursor(row, column);
  } else if (s.MoveCursor(row, kScreenColumns)) {
    s.WriteByte(s.Cell(row, kScreenColumns));
  }
}

// ---- Signals ----

void Resize() {
  if (console.display_tty) {
    console.renderer.SetSize(QueryTerminalSize(STDOUT_FILENO));
  }
}

// Raw mode on the keyboard, noting what was typed before it.
void EnterRawKeyboard() {
  Console& c = console;
  if (!EnterRawMode(STDIN_FILENO)) return;
  c.typed_before_raw = BytesTypedBeforeRawMode();
  c.typed_after_cr = false;
}

// SIGTSTP from outside (no key sends it in raw mode): the terminal as it
// was, stop; once continued, raw mode again and the whole screen redrawn.
void Suspend() {
  Console& c = console;
  BeforeWait();
  if (c.display_tty) WriteAll(STDOUT_FILENO, kCursorReset);
  RestoreTerminalMode();
  StopProcess();
  // The redraw waits for the next frame, which then also covers the SIGCONT
  // that continued the program.
  if (c.keyboard_tty) EnterRawKeyboard();
  Resize();
}

// Until none is left: the SIGCONT that ends a stop is taken together with
// the SIGTSTP, so that one frame redraws the screen.
void HandleSignals() {
  while (SignalArrived()) {
    uint32_t s = TakeSignals();
    for (int end : {SIGTERM, SIGHUP, SIGQUIT}) {
      if (s & Bit(end)) throw SignalEnd{end};
    }
    // A SIGINT from outside stands for Ctrl+Break, which the keyboard gives
    // as two bytes 0.
    if (s & Bit(SIGINT)) console.keys.push_back(std::string(2, '\0'));
    if (s & Bit(SIGTSTP)) Suspend();
    if (s & Bit(SIGCONT)) {
      if (console.keyboard_tty) EnterRawKeyboard();
      Resize();
    }
    if (s & Bit(SIGWINCH)) Resize();
  }
}

inline void CheckSignals() {
  if (SignalArrived()) HandleSignals();
}

// ---- Keyboard: the terminal ----

// Reads what the terminal has sent and decodes it into waiting keys.
// `readable`: a wait said there was something to read.
void Pump(bool readable) {
  Console& c = console;
  char buffer[512];
  bool got = false;
  for (;;) {
    size_t n = ReadAvailable(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    got = true;
    const size_t typed_before = std::min(n, c.typed_before_raw);
    for (size_t i = 0; i < typed_before; ++i) {
      const bool cr = buffer[i] == '\r';
      if (buffer[i] == '\n' && !c.typed_after_cr) buffer[i] = '\r';
      c.typed_after_cr = cr;
    }
    c.typed_before_raw -= typed_before;
    c.decoder.Feed(std::string_view(buffer, n), c.decoded);
    if (n < sizeof buffer) break;
  }
  int64_t now = NowMs();
  if (got) {
    c.last_byte_ms = now;
  } else if (readable) {
    // Readable yet nothing to read: the terminal hung up.
    throw SignalEnd{SIGHUP};
  }
  if (c.decoder.pending() && now - c.last_byte_ms >= kEscapeWaitMs) {
    c.decoder.Expire(c.decoded);
  }
  for (DecodedKey& k : c.decoded) {
    if (k.unmappable) {
      c.screen.WriteByte(7);
    } else {
      c.keys.push_back(std::move(k.key));
    }
  }
  c.decoded.clear();
}

// Waits up to `timeout_ms` (-1: no limit) until a key waits; true if one
// does. The screen is brought up to date first.
bool WaitForKey(int timeout_ms) {
  Console& c = console;
  int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    CheckSignals();
    if (!c.keys.empty()) return true;
    int64_t now = NowMs();
    int64_t wait = -1;
    if (deadline >= 0) {
      if (now >= deadline) return false;
      wait = deadline - now;
    }
    if (c.decoder.pending()) {
      int64_t escape = std::max<int64_t>(0, c.last_byte_ms + kEscapeWaitMs - now);
      wait = wait < 0 ? escape : std::min(wait, escape);
    }
    BeforeWait();
    bool readable = WaitReadable(STDIN_FILENO, static_cast<int>(wait));
    if (SignalArrived()) continue;
    Pump(readable);
  }
}

std::string TakeKey() {
  std::string key = std::move(console.keys.front());
  console.keys.pop_front();
  return key;
}

// Empties the keyboard: waiting keys, bytes the terminal sent, and the rest
// of a sequence begun.
void EmptyKeyboard() {
  Console& c = console;
  c.keys.clear();
  if (!c.keyboard_tty) return;
  char buffer[512];
  while (ReadAvailable(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  c.typed_before_raw = 0;
  c.decoder.Reset();
}

// ---- Keyboard: redirected standard input ----

// True when standard input may be read without waiting: the record loop's
// poll looks no more often than the terminal's, since each look is a system
// call.
bool InputReadyNow() {
  Console& c = console;
  if (!ClockDue(c.polls_unclocked, kPollStride)) return false;
  int64_t now = CoarseNowMs();
  if (now - c.last_look_ms < kLookIntervalMs) return false;
  c.last_look_ms = now;
  return WaitReadable(STDIN_FILENO, 0);
}

// The next byte of standard input, -1 once it is exhausted. Without `wait`,
// also -1 when no byte has arrived yet (input_end tells the two apart): a
// pipe that stays open after the last answer must not hold up the record
// loop.
int NextInputByte(bool wait) {
  Console& c = console;
  if (c.input_pos == c.input_len) {
    if (c.input_end) return -1;
    if (!wait && !InputReadyNow()) return -1;
    if (!c.input) c.input = std::make_unique<char[]>(kInputBufferSize);
    if (wait) BeforeWait();
    c.input_pos = c.input_len = 0;
    for (;;) {
      CheckSignals();
      if (wait && !WaitReadable(STDIN_FILENO, -1) && SignalArrived()) continue;
      ssize_t n = read(STDIN_FILENO, c.input.get(), kInputBufferSize);
      if (n < 0 && errno == EINTR) {
        if (wait) continue;
        return -1;
      }
      if (n <= 0) {
        c.input_end = true;  // a read error ends the input as its end does
        return -1;
      }
      c.input_len = static_cast<size_t>(n);
      break;
    }
  }
  return static_cast<unsigned char>(c.input[c.input_pos++]);
}

// The next byte as a key: the LF of a CR LF pair is not a key of its own,
// even when it arrives later than its CR.
int NextInputKey(bool wait = true) {
  Console& c = console;
  int b = NextInputByte(wait);
  if (c.after_cr && b == '\n') {
    c.after_cr = false;
    b = NextInputByte(wait);
  }
  if (b >= 0) c.after_cr = b == '\r';
  return b;
}

// ---- Answers ----

// Where the answer stands on the screen: its first byte's place (the
// column may be 81, the pending wrap after a prompt that filled its row),
// the place behind its last byte, and how many bytes were drawn.
struct AnswerView {
  int row;
  int column;
  int end_row;
  int end_column;
  size_t drawn = 0;
};

// Draws the answer from its first byte, blanks over what a longer answer
// left, and puts the cursor on the editor's place. An answer that wraps on
// row 24 scrolls the screen, and the places noted move up with it.
void DrawAnswer(AnswerView& v, const AnswerEditor& editor) {
  Screen& s = console.screen;
  const std::string& answer = editor.answer();
  size_t total = std::max(answer.size(), v.drawn);
  int cursor_row = 0, cursor_column = 0;
  bool cursor_found = false;
  v.end_row = v.row;
  v.end_column = v.column;
  PlaceCursor(v.row, v.column);
  for (size_t i = 0; i < total; ++i) {
    if (s.column() > kScreenColumns && s.row() >= kScrollRows) {
      for (int* row : {&v.row, &v.end_row, &cursor_row}) {
        if (*row <= kScrollRows) --*row;
      }
    }
    s.WriteByte(i < answer.size() ? static_cast<unsigned char>(answer[i]) : ' ');
    // A cursor behind the last byte stands where End puts it, below, even
    // when blanks over a longer answer's rest follow.
    if (i == editor.cursor() && i < answer.size()) {
      cursor_row = s.row();
      cursor_column = s.column() - 1;
      cursor_found = true;
    }
    if (i + 1 == answer.size()) {
      v.end_row = s.row();
      v.end_column = s.column();
    }
  }
  v.drawn = answer.size();
  if (cursor_found) {
    PlaceCursor(cursor_row, cursor_column);
  } else {
    PlaceCursor(v.end_row, v.end_column);
  }
  s.set_cursor_shape(editor.insert_mode() ? CursorShape::kBlock : CursorShape::kUnderline);
}

// The next key for the answer editor. From a file, CR and LF end the
// answer as Enter does, and its end is error 62.
std::string NextAnswerKey() {
  Console& c = console;
  CheckSignals();
  if (c.keys.empty() && c.keyboard_tty) WaitForKey(-1);
  if (!c.keys.empty()) return TakeKey();
  int b = NextInputKey();
  if (b < 0) RaiseRunError(kErrInputPastEnd);
  if (b == '\r' || b == '\n') return "\r";
  if (b == 0) return std::string{'\0', '\3'};
  return std::string(1, static_cast<char>(b));
}

[[noreturn]] void BreakInAnswer(const AnswerView& v, const AnswerEditor& editor) {
  PlaceCursor(v.end_row, v.end_column);
  EmptyKeyboard();
  if (!console.display_tty) console.stream.Printed(editor.answer());
  WriteReportText("*Break*");
  throw BreakEnd{};
}

// ---- Endings ----

RunError ErrorAtHere(int number) {
  try {
    RaiseRunError(number);
  } catch (const RunError& e) {
    return e;
  }
}

// Closing after a report or a signal: a further failure is not reported.
// The operator has the first report in front of them and the status already
// says the run failed; every channel is closed nonetheless.
void CloseQuietly() {
  try {
    CloseAllFiles();
  } catch (const RunError&) {
  }
}

void PauseDiscardingKeys(int ms) {
  int64_t deadline = NowMs() + ms;
  char buffer[512];
  for (int64_t now = NowMs(); now < deadline; now = NowMs()) {
    CheckSignals();
    BeforeWait();
    if (WaitReadable(STDIN_FILENO, static_cast<int>(deadline - now))) {
      ReadAvailable(STDIN_FILENO, buffer, sizeof buffer);
    }
  }
}

// The pause line ends with a line end however the wait ends, a signal
// included, so that the shell's prompt starts below it.
void KeyPrompt() {
  WriteReportText("\r\nPress any key to return to system");
  console.pause_line_shown = true;
  try {
    PauseDiscardingKeys(kReportPauseMs);
    EmptyKeyboard();
    WaitForKey(-1);
    EmptyKeyboard();
  } catch (const SignalEnd&) {
    WriteReportText("\r\n");
    throw;
  }
  WriteReportText("\r\n");
}

bool Interactive() { return console.keyboard_tty && console.display_tty; }

// True when the two descriptors reach one file (a pipe included): the same
// device and inode.
bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int Report(const RunError& e) {
  const std::string line = ReportLine(e);
  WriteReportText("\r\n" + line + "\r\n");
  // An operator who sent the stream to a file still sees why the run failed;
  // with both streams in one file the line would stand there twice.
  if (!console.display_tty && !SameFile(STDOUT_FILENO, STDERR_FILENO)) {
    WriteAll(STDERR_FILENO, "quelvar: " + line + "\n");
  }
  CloseQuietly();
  if (Interactive()) KeyPrompt();
  return 255;
}

// One ending for the way the run left; an ending may itself end another
// way (a signal during the key wait, a failing close after a normal end),
// which the caller then ends in its turn.
int End(std::exception_ptr way) {
  console.stream.WritePendingCountLine();
  try {
    std::rethrow_exception(way);
  } catch (const NormalEnd&) {
    CloseAllFiles();  // a failure to write out is reported, never a success
    return 0;
  } catch (const BreakEnd&) {
    CloseAllFiles();
    if (Interactive()) KeyPrompt();
    return 0;
  } catch (const RunError& e) {
    return Report(e);
  } catch (const SignalEnd& s) {
    CloseQuietly();
    console.ended_by_signal = true;
    return 128 + s.signal;
  } catch (const std::bad_alloc&) {
    return Report(ErrorAtHere(kErrOutOfStringSpace));
  } catch (...) {
    return Report(ErrorAtHere(kInternalErrorNumber));
  }
}

int RunAndEnd(void (*body)()) {
  std::exception_ptr way;
  try {
    body();
    throw NormalEnd{};
  } catch (...) {
    way = std::current_exception();
  }
  for (int round = 0; round < 4; ++round) {
    try {
      return End(way);
    } catch (...) {
      way = std::current_exception();
    }
  }
  CloseQuietly();
  return 255;
}

// A closed standard stream is opened on /dev/null, so that no file the
// program opens takes its descriptor.
void ReopenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// A test hook: with QUELVAR_TEST_EXIT_PAUSE_MS set, the run waits that long
// at its very end, after the terminal is handed back, or until one of the
// signals it handles is pending; a test sends signals into the moment
// before the exit that way.
void PauseAtExitForTests() {
  const char* value = std::getenv("QUELVAR_TEST_EXIT_PAUSE_MS");
  if (value == nullptr) return;
  const int64_t deadline = NowMs() + std::atoi(value);
  const timespec tick{0, 1000000};
  while (!HandledSignalPending() && NowMs() < deadline) nanosleep(&tick, nullptr);
}

}  // namespace

int RunProgram(void (*body)()) {
  ReopenClosedStandardStreams();
  Console& c = console;
  c.keyboard_tty = isatty(STDIN_FILENO);
  c.display_tty = isatty(STDOUT_FILENO);
  if (c.display_tty) {
    TerminalSize size = QueryTerminalSize(STDOUT_FILENO);
    if (size.columns < kScreenColumns || size.rows < kScreenRows - 1) {
      std::fprintf(stderr,
                   "QUELVAR needs a terminal of at least 80 columns and 24 "
                   "rows; this one has %d columns and %d rows.\n",
                   size.columns, size.rows);
      return 1;
    }
    c.renderer = Renderer(TerminalTakesUtf8());
    c.renderer.SetSize(size);
  }
  InstallSignalHandlers(c.display_tty ? STDOUT_FILENO : -1);
  if (c.keyboard_tty) EnterRawKeyboard();
  c.last_render_ms = CoarseNowMs();

  int status = RunAndEnd(body);
  // The status is decided: from here to the exit no signal may change it.
  HoldSignalsUntilExit();

  if (c.display_tty) {
    // A signal ends the run where an orderly end would leave the cursor,
    // unless the report's pause line stands there.
    if (c.ended_by_signal && !c.pause_line_shown) c.screen.MoveCursor(23, 1);
    // The size the terminal has now: a resize just before the end may not
    // have been looked at.
    const TerminalSize size = QueryTerminalSize(STDOUT_FILENO);
    if (size.rows != c.renderer.size().rows || size.columns != c.renderer.size().columns) {
      c.renderer.SetSize(size);
    }
    Render();
    c.frame.clear();
    c.renderer.HandBack(c.screen, c.frame);
    c.frame += kCursorReset;
    WriteAll(STDOUT_FILENO, c.frame);
  }
  console.stream.Flush();
  RestoreTerminalMode();
  PauseAtExitForTests();
  return status;
}

void ClearScreen() {
  CheckSignals();
  console.screen.Clear();
  if (console.display_tty) MaybeRender();
}

void MoveCursor(int row, int column) {
  CheckSignals();
  if (!console.screen.MoveCursor(row, column)) {
    RaiseRunError(kErrIllegalFunctionCall);
  }
}

// With standard output redirected, printed bytes go to the stream instead
// of the screen: the model is never shown then, so the print operations
// leave it alone (MoveCursor still checks its bounds against it).
void PrintText(std::string_view text) {
  CheckSignals();
  if (console.display_tty) {
    console.screen.PrintText(text);
    MaybeRender();
  } else {
    console.stream.Printed(text);
  }
}

void PrintLine(std::string_view text) {
  CheckSignals();
  if (console.display_tty) {
    console.screen.PrintLine(text);
    MaybeRender();
  } else {
    console.stream.Printed(text);
    console.stream.Append("\r\n");
  }
}

void PrintNumberLine(int32_t number) {
  CheckSignals();
  if (console.display_tty) {
    console.screen.PrintNumberLine(number);
    MaybeRender();
  } else {
    console.stream.NumberLine(number);
  }
}

namespace {

// PrintCounterLine on the screen, without looking at signals first: the
// record copy shows the count it has reached whatever comes next.
void ShowCounterLine(int row, int column, std::string_view label, int32_t number) {
  Console& c = console;
  Screen& s = c.screen;
  // A number a little after the last one, nothing else changed: counted
  // up in its cells.
  if (number > c.screen_counter_number && c.screen_counter_number >= 0 &&
      number - c.screen_counter_number <= kCountUpStepsMax &&
      label.size() == c.screen_counter_label.size() &&
      SameBytes(label.data(), c.screen_counter_label.data(), label.size()) &&
      s.CountUpInPlace(row, column, label.size(), c.screen_counter_text_size,
                       c.screen_counter_version,
                       static_cast<unsigned>(number - c.screen_counter_number))) {
    c.screen_counter_number = number;
    c.screen_counter_version = s.version();
    MaybeRender();
    return;
  }
  if (!s.MoveCursor(row, column)) RaiseRunError(kErrIllegalFunctionCall);
  s.PrintText(label);
  const std::string_view text = c.counter.Text(number);
  s.PrintLine(text);
  c.screen_counter_label.assign(label);
  c.screen_counter_number = number;
  c.screen_counter_text_size = text.size();
  c.screen_counter_version = s.version();
  MaybeRender();
}

}  // namespace

void PrintCounterLine(int row, int column, std::string_view label, int32_t number) {
  Console& c = console;
  CheckSignals();
  if (c.display_tty) {
    ShowCounterLine(row, column, label, number);
    return;
  }
  if (!c.screen.MoveCursor(row, column)) RaiseRunError(kErrIllegalFunctionCall);
  console.stream.CountLines(label, number - 1, number);
}

void PlaceCountLine(int row, int column) {
  if (!console.display_tty && !console.screen.MoveCursor(row, column)) {
    RaiseRunError(kErrIllegalFunctionCall);
  }
}

void ShowCountLine(int row, int column, std::string_view label, int32_t shown, int32_t count) {
  if (shown == count) return;
  if (console.display_tty) {
    ShowCounterLine(row, column, label, count);
  } else {
    console.stream.CountLines(label, shown, count);
  }
}

QuietPolls CountQuietPolls() {
  const Console& c = console;
  if (SignalArrived() || !c.keys.empty()) return {0, false};
  if (!c.keyboard_tty) {
    if (c.input_pos != c.input_len) return {0, false};  // a byte waits: a key
    if (c.input_end) return {SIZE_MAX, false};
  }
  return {kPollStride - 1 - c.polls_unclocked, true};
}

std::string PollAfterRecords(const QuietPolls& quiet, size_t done) {
  const bool look = done > quiet.free || SignalArrived();
  if (quiet.clocked) console.polls_unclocked += static_cast<unsigned>(look ? done - 1 : done);
  return look ? PollKey() : std::string();
}

void EndRun() { throw NormalEnd{}; }

std::string AskLine(std::string_view prompt) {
  Console& c = console;
  Screen& s = c.screen;
  CheckSignals();
  for (;;) {
    for (char b : prompt) s.WriteByte(static_cast<unsigned char>(b));
    if (!c.display_tty) console.stream.Printed(prompt);
    AnswerEditor editor;
    AnswerView view{s.row(), s.column(), s.row(), s.column()};
    s.set_cursor_shape(CursorShape::kUnderline);
    bool editing = true;
    while (editing) {
      switch (editor.Key(NextAnswerKey())) {
        case AnswerEditor::Effect::kNone:
          break;
        case AnswerEditor::Effect::kChanged:
          DrawAnswer(view, editor);
          break;
        case AnswerEditor::Effect::kBeep:
          if (c.display_tty) s.WriteByte(7);
          break;
        case AnswerEditor::Effect::kToggleFunctionKeys:
          s.ToggleFunctionKeys();
          break;
        case AnswerEditor::Effect::kBreak:
          BreakInAnswer(view, editor);
        case AnswerEditor::Effect::kEnter:
          editing = false;
          break;
      }
    }
    PlaceCursor(view.end_row, view.end_column);
    s.LineEnd();
    s.set_cursor_shape(CursorShape::kUnderline);
    if (!c.display_tty) {
      console.stream.Printed(editor.answer());
      console.stream.Printed("\r");
    }
    std::string item;
    if (ParseAnswerItem(editor.answer(), item)) return item;
    s.LineEnd();
    for (char b : std::string_view("Redo from start")) {
      s.WriteByte(static_cast<unsigned char>(b));
    }
    s.LineEnd();
    if (!c.display_tty) console.stream.Printed("\rRedo from start\r");
  }
}

std::string PollKey() {
  Console& c = console;
  CheckSignals();
  if (!c.keys.empty()) return TakeKey();
  if (!c.keyboard_tty) {
    int b = NextInputKey(false);
    return b < 0 ? std::string() : std::string(1, static_cast<char>(b));
  }
  if (!ClockDue(c.polls_unclocked, kPollStride)) return std::string();
  int64_t now = CoarseNowMs();
  if (now - c.last_look_ms >= kLookIntervalMs) {
    c.last_look_ms = now;
    Pump(false);
  }
  if (c.display_tty && now - c.last_render_ms >= kRenderIntervalMs) Render();
  if (!c.keys.empty()) return TakeKey();
  return std::string();
}

std::string PollKeyWaiting() {
  Console& c = console;
  CheckSignals();
  if (!c.keys.empty()) return TakeKey();
  if (!c.keyboard_tty) {
    int b = NextInputKey();
    if (b < 0) RaiseRunError(kErrInputPastEnd);
    return std::string(1, static_cast<char>(b));
  }
  if (WaitForKey(kKeyWaitMs)) return TakeKey();
  return std::string();
}
