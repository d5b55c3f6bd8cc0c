// Fuzz target for the text files: ReadLine and AtEndOfFile over arbitrary
// bytes against a byte-by-byte walk of the line rules, the same bytes read
// many lines at a time as the record copy reads them (from the file, and
// as a window of their own against the one-line scan), then the lines written
// back with WriteLine and WriteLineParts and read again. The files are memory files opened by
// their /proc name, so nothing touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/buffer_windows.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr char kCtrlZ = 26;
constexpr int kIn = 1;
constexpr int kOut = 2;

// The line rules one byte at a time: CR ends a line and takes a LF directly
// behind it along; a LF that ends no line is text, and so is a CR directly
// behind such a LF; NUL bytes are dropped; Ctrl+Z ends the text.
struct Expected {
  std::vector<std::string> lines;
  bool overlong = false;  // the line after the last of `lines` is too long
};

// The target's own byte loops are left out of the coverage feedback, which
// would otherwise cost more than the code under test.
#define NOT_COVERED __attribute__((no_sanitize("coverage")))

NOT_COVERED Expected WalkLines(std::string_view b) {
  Expected x;
  size_t i = 0, n = b.size();
  bool ended = false;
  for (;;) {
    if (ended || i >= n || b[i] == kCtrlZ) return x;
    std::string line;
    for (;;) {
      // Ordinary bytes go in a run at a time.
      size_t run = i;
      while (run < n && b[run] != '\r' && b[run] != '\n' && b[run] != '\0' && b[run] != kCtrlZ) {
        ++run;
      }
      line.append(b.substr(i, run - i));
      i = run;
      if (i >= n) break;
      char c = b[i++];
      if (c == '\r') {
        if (i < n && b[i] == '\n') ++i;
        break;
      }
      if (c == '\0') continue;
      if (c == kCtrlZ) {
        ended = true;
        break;
      }
      line += c;  // a LF that ends no line, and a CR directly behind it
      if (i < n && b[i] == '\r') line += b[i++];
    }
    if (line.size() > kMaxTextLength) {
      x.overlong = true;
      return x;
    }
    x.lines.push_back(std::move(line));
  }
}

struct MemoryFile {
  int fd = -1;
  std::string name;
  explicit MemoryFile(const char* label) {
    fd = memfd_create(label, 0);
    FUZZ_CHECK(fd >= 0);
    name = "/proc/self/fd/" + std::to_string(fd);
  }
  void Set(std::string_view bytes) {
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      FUZZ_CHECK(w > 0);
      done += static_cast<size_t>(w);
    }
  }
  std::string Get() const {
    std::string out;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
      ssize_t r = pread(fd, buffer, sizeof buffer, at);
      FUZZ_CHECK(r >= 0);
      if (r == 0) return out;
      out.append(buffer, static_cast<size_t>(r));
      at += r;
    }
  }
};

// Reads the whole file on channel 1 and checks every line and every end
// test against the walk. With `batch` above 0 it reads as the record copy
// does: up to `batch` lines at a time while they are CR-scan lines in the
// buffer, those taken by their length looked at as the copy looks at them
// (with `guess`), else one line by ReadLine.
void CheckReading(const std::string& name, const Expected& expected, size_t batch = 0,
                  bool guess = false) {
  OpenTextFile(name, kIn, FileMode::kInput);
  std::vector<std::string_view> lines(batch);
  std::string line;
  for (size_t k = 0;;) {
    if (batch > 0) {
      InputWindow window = BorrowInput(kIn);
      uint64_t guessed = 0;
      const size_t n = TakeCrScanLines(window, lines.data(), batch, guess ? &guessed : nullptr);
      size_t i = 0;
      for (; i < n; ++i) {
        const std::string_view l = lines[i];
        if (((guessed >> i) & 1) && !NoByteBelow27(l.data(), l.size()) &&
            !IsCrScanLine(l, window.end)) {
          break;
        }
        FUZZ_CHECK(k < expected.lines.size() && l == expected.lines[k]);
        ++k;
      }
      ReturnInput(kIn, i < n ? lines[i].data() : window.next);
      if (i > 0) continue;
    }
    bool more = k < expected.lines.size() || expected.overlong;
    FUZZ_CHECK(AtEndOfFile(kIn) != more);
    if (!more) break;
    try {
      ReadLine(kIn, line);
      FUZZ_CHECK(k < expected.lines.size() && line == expected.lines[k]);
      ++k;
    } catch (const RunError& e) {
      FUZZ_CHECK(k == expected.lines.size() && expected.overlong &&
                 e.number == kErrIllegalFunctionCall);
      CloseAllFiles();
      return;
    }
  }
  bool failed = false;
  try {
    ReadLine(kIn, line);
  } catch (const RunError& e) {
    failed = true;
    FUZZ_CHECK(e.number == kErrInputPastEnd);
  }
  FUZZ_CHECK(failed);
  CloseAllFiles();
}

// The many-lines scan on the bytes as a window of its own, in memory of
// exactly its size, line ends and the other bytes of the line rules in the
// slack behind it: batch after batch, the lines it takes (those taken by
// their length as the record copy keeps them, with `guess`) are the lines
// TakeCrScanLine takes one at a time, and it stops where that stops.
void CheckWindow(std::string_view bytes, size_t batch, bool guess) {
  const size_t size = bytes.size();
  std::unique_ptr<char[]> memory(new char[size + 1 + kBufferSlack]);
  std::copy(bytes.begin(), bytes.end(), memory.get());
  memory[size] = '\r';
  const char kSlack[] = {'\r', '\n', 'x', '\0', kCtrlZ, '\r'};
  for (size_t i = 0; i < kBufferSlack; ++i) memory[size + 1 + i] = kSlack[i % sizeof kSlack];
  InputWindow window{memory.get(), memory.get() + size};
  std::vector<std::string_view> lines(batch), plain;
  for (;;) {
    plain.clear();
    InputWindow one = window;
    std::string_view line;
    while (plain.size() < batch && TakeCrScanLine(one, line)) plain.push_back(line);
    InputWindow many = window;
    uint64_t guessed = 0;
    const size_t n = TakeCrScanLines(many, lines.data(), batch, guess ? &guessed : nullptr);
    FUZZ_CHECK((n == 0) == plain.empty());
    if (n == 0) {
      FUZZ_CHECK(many.next == window.next);
      return;
    }
    FUZZ_CHECK(guess || (n == plain.size() && many.next == one.next));
    size_t kept = 0;
    while (kept < n &&
           (((guessed >> kept) & 1) == 0 || NoByteBelow27(lines[kept].data(), lines[kept].size()) ||
            IsCrScanLine(lines[kept], window.end))) {
      FUZZ_CHECK(kept < plain.size() && lines[kept].data() == plain[kept].data() &&
                 lines[kept].size() == plain[kept].size());
      ++kept;
    }
    FUZZ_CHECK(kept > 0);
    const char* resume = kept < n ? lines[kept].data() : many.next;
    FUZZ_CHECK(resume == (kept < plain.size() ? plain[kept].data() : one.next));
    window.next = resume;
  }
}

// Which of the lines read come back unchanged through WriteLine: no CR, NUL
// or Ctrl+Z, and no LF at the end (the CR of the line end would join it).
NOT_COVERED bool SurvivesRoundTrip(const std::string& line) {
  for (char c : line) {
    if (c == '\r' || c == '\0' || c == kCtrlZ) return false;
  }
  return line.empty() || line.back() != '\n';
}

// The reading and writing buffers' size, whose edges a test input can be
// made to straddle.
constexpr size_t kBufferEdge = 256 * 1024;

// Lines of x, CR LF included, making up `length` bytes; when one byte is
// left over it begins the piece's first line.
NOT_COVERED std::string FillerLines(size_t length) {
  std::string filler;
  while (filler.size() < length) {
    size_t line = std::min<size_t>(32000, length - filler.size());
    if (line < 2) {
      filler.append(line, 'x');
      break;
    }
    filler.append(line - 2, 'x');
    filler += "\r\n";
  }
  return filler;
}

}  // namespace

// Input: one byte choosing the layout, then a piece of bytes. Layout 6
// repeats the piece past the 32,767-byte text limit; layout 7 puts whole
// lines before it so that the buffers' edge falls inside the piece, at the
// offset given by the layout byte's upper bits; any other layout is the
// piece alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("quelvar-fuzz-in");
  static MemoryFile output("quelvar-fuzz-out");
  if (size < 1) return 0;
  const std::string_view piece(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string bytes;
  if (data[0] % 8 == 6) {
    while (!piece.empty() && bytes.size() <= kMaxTextLength) bytes.append(piece);
  } else if (data[0] % 8 == 7) {
    size_t offset = std::min<size_t>(data[0] >> 3, piece.size());
    bytes = FillerLines(kBufferEdge - offset);
    bytes.append(piece);
  } else {
    bytes.assign(piece);
  }
  input.Set(bytes);

  const Expected expected = WalkLines(bytes);
  CheckReading(input.name, expected);
  CheckReading(input.name, expected, 1 + data[0] % 64, data[0] % 2 == 0);
  CheckWindow(bytes, 1 + data[0] % 64, data[0] % 2 == 0);

  std::string written;
  std::vector<std::string> kept;
  OpenTextFile(output.name, kOut, FileMode::kOutput);
  for (const std::string& line : expected.lines) {
    if (!SurvivesRoundTrip(line)) continue;
    if (kept.size() % 2 == 0) {
      WriteLine(kOut, line);
    } else {
      // Every other line in three parts, some of them empty.
      const std::string_view whole(line);
      const size_t a = whole.size() / 3, b = whole.size() - whole.size() / 4;
      const std::string_view parts[] = {whole.substr(0, a), whole.substr(a, b - a),
                                        whole.substr(b)};
      WriteLineParts(kOut, parts);
    }
    written += line;
    written += "\r\n";
    kept.push_back(line);
  }
  CloseAllFiles();
  FUZZ_CHECK(output.Get() == written);
  Expected again{kept, false};
  CheckReading(output.name, again);
  return 0;
}
