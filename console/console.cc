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
#include "console/error_report.h"
#include "console/keyboard.h"
#include "console/run_error.h"
#include "console/screen.h"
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
// A redirected standard output goes out in pieces of this much, which a
// file takes at a tenth less of the kernel's time than pieces a quarter the
// size.
constexpr size_t kStreamFlushSize = 256 * 1024;
constexpr size_t kStreamCapacity = 2 * kStreamFlushSize;
constexpr size_t kInputBufferSize = 64 * 1024;
// The most by which the counter on the screen is counted up in its cells.
constexpr int32_t kCountUpStepsMax = 64;
// The stream gets the count line of record 1 and of every this many: one a
// record would make the log of a long run larger than its output.
constexpr int32_t kStreamCountEvery = 10000;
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

  // Standard output as a stream, when it is not a terminal: the bytes wait
  // in `stream` (kStreamCapacity, made on first use) until
  // kStreamFlushSize of them do.
  PageBuffer stream;
  size_t stream_size = 0;

  // The counter line: the number's text for the screen.
  NumberLineCounter counter;
  // In the stream: the last counter line shown and not yet written, which
  // the run's ending writes.
  bool stream_counter_pending = false;
  std::string stream_counter_label;
  int32_t stream_counter_number = 0;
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

void FlushStream() {
  Console& c = console;
  if (c.stream_size == 0) return;
  WriteAll(STDOUT_FILENO, std::string_view(c.stream.get(), c.stream_size));
  c.stream_size = 0;
}

// Room for n more bytes at the stream's end, n at most kStreamCapacity;
// the caller writes them and adds n to stream_size.
char* StreamRoom(size_t n) {
  Console& c = console;
  if (!c.stream) c.stream = NewPageBuffer(kStreamCapacity);
  if (c.stream_size + n > kStreamCapacity) FlushStream();
  return c.stream.get() + c.stream_size;
}

// Puts bytes into the stream as they are.
void StreamBytes(const char* p, size_t n) {
  if (n > kStreamCapacity) {
    FlushStream();
    WriteAll(STDOUT_FILENO, std::string_view(p, n));
    return;
  }
  CopyBytes(StreamRoom(n), p, n);
  console.stream_size += n;
}

// Bytes that go into the stream as they are.
void StreamAppend(std::string_view bytes) {
  StreamBytes(bytes.data(), bytes.size());
  if (console.stream_size >= kStreamFlushSize) FlushStream();
}

// Printed bytes in the stream: each CR and each LF becomes CR LF.
void StreamPrinted(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* line_end = FindLineEnd(p, end);
    StreamBytes(p, static_cast<size_t>(line_end - p));
    if (line_end == end) break;
    StreamBytes("\r\n", 2);
    p = line_end + 1;
  }
  if (console.stream_size >= kStreamFlushSize) FlushStream();
}

// PrintNumberLine in the stream. Formed in place; the number's text holds no
// CR or LF.
void StreamNumberLine(int32_t number) {
  const size_t length = NumberLineLength(number);
  char* out = StreamRoom(length + 2);
  PutNumberLineText(number, out, length);
  out[length] = '\r';
  out[length + 1] = '\n';
  console.stream_size += length + 2;
  if (console.stream_size >= kStreamFlushSize) FlushStream();
}

// Bytes of the report and the break ending go out as they are, on the screen
// outside its rules, or into the stream.
void WriteReportText(std::string_view text) {
  Console& c = console;
  if (c.display_tty) {
    for (char b : text) c.screen.WriteReportByte(static_cast<unsigned char>(b));
  } else {
    StreamBytes(text.data(), text.size());
  }
}

// Everything shown before the program waits for input.
void BeforeWait() {
  Render();
  FlushStream();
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
  s.set_cursor_shape(editor.insert_mode() ? CursorShape::kBlock
                                          : CursorShape::kUnderline);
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
  if (!console.display_tty) StreamPrinted(editor.answer());
  WriteReportText("*Break*");
  throw BreakEnd{};
}

// ---- Endings ----

// The counter line in the stream, as PrintText(label) and
// PrintNumberLine(number) would write it, without looking at signals: the
// count reached is written whatever comes next.
void WriteStreamCounterLine(std::string_view label, int32_t number) {
  StreamPrinted(label);
  StreamNumberLine(number);
}

// The last counter line shown in the stream, if it was not written: the
// first thing every ending writes.
void WritePendingCounterLine() {
  Console& c = console;
  if (!c.stream_counter_pending) return;
  c.stream_counter_pending = false;
  WriteStreamCounterLine(c.stream_counter_label, c.stream_counter_number);
}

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
  WritePendingCounterLine();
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
  FlushStream();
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
    StreamPrinted(text);
  }
}

void PrintLine(std::string_view text) {
  CheckSignals();
  if (console.display_tty) {
    console.screen.PrintLine(text);
    MaybeRender();
  } else {
    StreamPrinted(text);
    StreamAppend("\r\n");
  }
}

void PrintNumberLine(int32_t number) {
  CheckSignals();
  if (console.display_tty) {
    console.screen.PrintNumberLine(number);
    MaybeRender();
  } else {
    StreamNumberLine(number);
  }
}

namespace {

// The counter lines in the stream for the numbers after `from` up to `to`,
// shown one after another: those of 1 and of every kStreamCountEvery-th
// number are written, and `to` is left for the ending to write if it is
// not one of them.
void ShowStreamCounterLines(std::string_view label, int32_t from, int32_t to) {
  Console& c = console;
  if (to <= from) return;
  if (from < 1 && to >= 1) WriteStreamCounterLine(label, 1);
  for (int64_t n = (static_cast<int64_t>(std::max(from, 0)) / kStreamCountEvery + 1) *
                   kStreamCountEvery;
       n <= to; n += kStreamCountEvery) {
    WriteStreamCounterLine(label, static_cast<int32_t>(n));
  }
  c.stream_counter_pending = to != 1 && to % kStreamCountEvery != 0;
  if (c.stream_counter_pending) {
    c.stream_counter_label.assign(label);
    c.stream_counter_number = to;
  }
}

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
  ShowStreamCounterLines(label, number - 1, number);
}

namespace {

// The windows of the record copy, given back however the copy ends: the
// lines taken so far count as read, the records formed as written.
struct CopyWindows {
  int in, out;
  InputWindow input;
  OutputWindow output;
  const char* read;
  char* written;

  CopyWindows(int in_channel, int out_channel)
      : in(in_channel),
        out(out_channel),
        input(BorrowInput(in_channel)),
        output(BorrowOutput(out_channel)),
        read(input.next),
        written(output.next) {}
  ~CopyWindows() {
    ReturnInput(in, read);
    ReturnOutput(out, written);
  }
  // Writes out a full piece, and the window goes on behind what stays.
  void WriteOutPiece() {
    ReturnOutput(out, written);
    output = BorrowOutput(out);
    written = output.next;
  }
};

// How many records in a row PollKey would give "" for at once, with no
// other effect than counting its clock (`clocked`), which the record copy
// then counts in its place; SIZE_MAX when it would count nothing.
inline size_t PollsWithoutLook(const Console& c, bool& clocked) {
  clocked = false;
  if (SignalArrived() || !c.keys.empty()) return 0;
  if (!c.keyboard_tty) {
    if (c.input_pos != c.input_len) return 0;  // a byte waits: a key
    if (c.input_end) return SIZE_MAX;
  }
  clocked = true;
  return kPollStride - 1 - c.polls_unclocked;
}

// The line of a record copied to `o`, unless it is blank (its tail has no
// data): true, or for a line taken by its length (`guessed`), which is
// looked at as it is copied, whether none of its bytes is below 27. The
// input's slack lies behind the line, and room for a whole line more
// behind `o`.
[[gnu::always_inline]] inline bool CopyLineOf(char* o, std::string_view line,
                                              std::string_view tail, bool guessed) {
  if (guessed) {
    return tail.data() != nullptr ? CopyBytesNoneBelow27(o, line.data(), line.size())
                                  : NoByteBelow27(line.data(), line.size());
  }
  if (tail.data() != nullptr) CopyBytesByBlocks(o, line.data(), line.size());
  return true;
}

// The tail of a record whose line stands at `o`, and its CR LF; the place
// after them. The tail's slack lies behind it.
[[gnu::always_inline]] inline char* EndRecordAt(char* o, size_t line_size,
                                                std::string_view tail) {
  CopyShortBytes(o + line_size, tail.data(), tail.size());
  char* const end = o + line_size + tail.size();
  end[0] = '\r';
  end[1] = '\n';
  return end + 2;
}

// Where a run of the batch's plain records ended: the next record, the
// output's next byte and the next line end's place.
struct PlainRun {
  size_t next;
  char* o;
  uint32_t* ends;
};

// The records lines[i..n) with their tails copied one after another from
// `o`, each line end's offset from `start` stored from `ends`, for as long
// as a record needs nothing but that: the run stops before a line taken
// by its length that has a byte below 27 (it may still be a line) and
// before a record longer than a text value, and after the record that
// reaches `full`. A blank line (a tail without data) is passed, not
// written. A function of its own, so that its few values stay in
// registers; the lines and `o` have the record copy's slack behind them.
[[gnu::noinline]] PlainRun CopyPlainRun(const std::string_view* lines,
                                        const std::string_view* tails, size_t i, size_t n,
                                        uint64_t guessed, char* o, const char* start,
                                        const char* full, uint32_t* ends) {
  for (; i < n; ++i) {
    const std::string_view line = lines[i];
    const std::string_view tail = tails[i];
    if (!CopyLineOf(o, line, tail, (guessed >> i) & 1)) break;
    if (tail.data() == nullptr) continue;
    const size_t length = line.size() + tail.size();
    if (length > kMaxTextLength) break;
    o = EndRecordAt(o, line.size(), tail);
    *ends++ = static_cast<uint32_t>(o - start);
    if (o >= full) return {i + 1, o, ends};
  }
  return {i, o, ends};
}

}  // namespace

std::string CopyPlainRecords(int in, int out, int row, int column, std::string_view label,
                             int32_t& counted, RecordTail& tail_of) {
  static_assert(kWindowSlack >= 128 && kWindowSlack >= RecordTail::kLineSlack);
  static_assert(kMaxTextLength + 2 >= 128);
  Console& c = console;
  CopyWindows w(in, out);
  if (w.output.next == w.output.end) return std::string();
  // The count in a local, stored back with the rest of the loop's state.
  int32_t count = counted;
  // The screen's cursor is placed where the counter goes: printing into the
  // stream leaves it there.
  if (!c.display_tty && !c.screen.MoveCursor(row, column)) {
    RaiseRunError(kErrIllegalFunctionCall);
  }
  // The records come a batch at a time: their lines taken, their tails
  // found in one call, then each counted and written. The count is shown at
  // each batch's end, and before anything that may end the run: the screen
  // is drawn only every few milliseconds anyway, and the stream gets only
  // a few of its lines.
  const bool screen = c.display_tty;
  int32_t shown = count;
  auto show = [&] {
    if (shown == count) return;
    if (screen) {
      ShowCounterLine(row, column, label, count);
    } else {
      ShowStreamCounterLines(label, shown, count);
    }
    shown = count;
  };
  constexpr size_t kBatch = 64;
  std::string_view lines[kBatch];
  std::string_view tails[kBatch];
  while (count < INT32_MAX) {
    // The batch ends with the record after which PollKey would look.
    bool clocked;
    const size_t free_polls = PollsWithoutLook(c, clocked);
    size_t n = std::min({kBatch, static_cast<size_t>(INT32_MAX - count),
                         free_polls == SIZE_MAX ? SIZE_MAX : free_polls + 1});
    InputWindow rest{w.read, w.input.end};
    uint64_t guessed;
    n = TakePlainLines(rest, lines, n, &guessed);
    if (n == 0) break;
    const size_t coded = tail_of.TailsOf(lines, n, tails);
    // The loop's state stays in locals, stored back before anything that
    // may end the run and after the batch: a store of a byte may alias
    // anything read through memory.
    char* o = w.written;
    char* o_start = w.output.start;
    size_t piece = w.output.piece;
    std::vector<uint32_t>& ends = *w.output.line_ends;
    // `records_read`: how many of the batch's lines count as read.
    auto store_back = [&](size_t records_read) {
      w.read = records_read < n ? lines[records_read].data() : rest.next;
      w.written = o;
      counted = count;
    };
    // A full piece written out after `records_read` of the batch's lines.
    auto write_out_piece = [&](size_t records_read) {
      store_back(records_read);
      show();
      w.WriteOutPiece();
      o = w.written;
      o_start = w.output.start;
      piece = w.output.piece;
    };
    // A record is counted by its count alone: the records that need nothing
    // but their copy go by in runs.
    size_t i = 0;
    for (; i < coded; ++i) {
      for (;;) {
        const size_t before = ends.size();
        ends.resize(before + (coded - i));
        const PlainRun run = CopyPlainRun(lines, tails, i, coded, guessed, o, o_start,
                                          o_start + piece, ends.data() + before);
        ends.resize(static_cast<size_t>(run.ends - ends.data()));
        count += static_cast<int32_t>(run.next - i);
        o = run.o;
        i = run.next;
        if (static_cast<size_t>(o - o_start) < piece) break;
        write_out_piece(i);
      }
      if (i == coded) break;
      const std::string_view line = lines[i];
      const std::string_view tail = tails[i];
      // One that is not a line ends the batch.
      if (!CopyLineOf(o, line, tail, (guessed >> i) & 1) && !IsPlainLine(line, w.input.end)) break;
      ++count;
      // From here the line counts as read.
      if (tail.data() == nullptr) continue;
      const size_t length = line.size() + tail.size();
      if (length > kMaxTextLength) {
        store_back(i + 1);
        show();
        RaiseRunError(kErrIllegalFunctionCall);
      }
      o = EndRecordAt(o, line.size(), tail);
      ends.push_back(static_cast<uint32_t>(o - o_start));
      if (static_cast<size_t>(o - o_start) >= piece) [[unlikely]] write_out_piece(i + 1);
    }
    store_back(i);
    const size_t done = i;
    show();
    if (done == 0) break;
    const bool look = done > free_polls || SignalArrived();
    if (clocked) c.polls_unclocked += static_cast<unsigned>(look ? done - 1 : done);
    if (look) {
      std::string key = PollKey();
      if (!key.empty()) return key;
    }
    // The next line is not plain, or its tail is not found many at a time:
    // the caller takes it one operation at a time.
    if (done < n) break;
  }
  return std::string();
}

void EndRun() { throw NormalEnd{}; }

std::string AskLine(std::string_view prompt) {
  Console& c = console;
  Screen& s = c.screen;
  CheckSignals();
  for (;;) {
    for (char b : prompt) s.WriteByte(static_cast<unsigned char>(b));
    if (!c.display_tty) StreamPrinted(prompt);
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
      StreamPrinted(editor.answer());
      StreamPrinted("\r");
    }
    std::string item;
    if (ParseAnswerItem(editor.answer(), item)) return item;
    s.LineEnd();
    for (char b : std::string_view("Redo from start")) {
      s.WriteByte(static_cast<unsigned char>(b));
    }
    s.LineEnd();
    if (!c.display_tty) StreamPrinted("\rRedo from start\r");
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
