// Tests of reading text-file channels from real files: the line rules,
// the end of file, lines across buffer edges and pipes, the length limit,
// and the record copy's taking of many lines at once.
#include "console/text_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/buffer_windows.h"
#include "console/run_error.h"
#include "console/run_error_testing.h"
#include "console/text_file_test_fixture.h"
#include "console/text_file_testing.h"

namespace {

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, LineRules) {
  using std::string_literals::operator""s;
  const LineCase cases[] = {
      {"LF inside, CR LF ends", "A\nB\r\n", {"A\nB"}},
      {"lone CR ends", "A\rB", {"A", "B"}},
      {"Ctrl+Z ends the text", "A\r\n\x1AX\r\n", {"A"}},
      {"empty file", "", {}},
      {"Ctrl+Z first", "\x1A", {}},
      {"Ctrl+Z inside a line", "AB\x1A\r\nC", {"AB"}},
      {"LF only file is one line", "A\nB\nC\n", {"A\nB\nC\n"}},
      {"CR after LF is collected", "A\n\rB\r\n", {"A\n\rB"}},
      {"LF after a collected CR is collected", "A\n\r\nB\r", {"A\n\r\nB"}},
      {"NUL dropped", "A\0B\0\r\n"s, {"AB"}},
      {"NUL only line is read", "\0"s, {""}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
      {"LF CR LF CR", "\n\r\n\r", {"\n\r\n\r"}},
      {"NUL between LF and CR: the CR ends the line", "A\n\0\rB"s, {"A\n", "B"}},
      {"last line without end", "A\r\nlast", {"A", "last"}},
      {"LF then Ctrl+Z", "A\n\x1A", {"A\n"}},
      {"high bytes stay", "\x94\xFF\x80\r\n", {"\x94\xFF\x80"}},
  };
  for (const LineCase& c : cases) {
    WriteFile(Path("in.txt"), c.bytes);
    EXPECT_EQ(ReadAll("in.txt"), c.lines) << c.name;
  }
}

TEST_F(TextFileTest, AtEndOfFileConsumesNothing) {
  WriteFile(Path("in.txt"), "AB\r\nC");
  OpenTextFile("in.txt", 1, FileMode::kInput);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(AtEndOfFile(1));
  EXPECT_EQ(ReadLine(1), "AB");
  EXPECT_FALSE(AtEndOfFile(1));
  EXPECT_EQ(ReadLine(1), "C");
  EXPECT_TRUE(AtEndOfFile(1));
  EXPECT_TRUE(AtEndOfFile(1));
}

// The simplest statement of the line rules, one byte at a time, as the
// reference for long files where lines cross the channel's buffers.
std::vector<std::string> ModelLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0, n = bytes.size();
  while (i < n && bytes[i] != 26) {
    std::string line;
    while (i < n) {
      char c = bytes[i++];
      if (c == '\r') {
        if (i < n && bytes[i] == '\n') ++i;
        break;
      }
      if (c == 26) {
        i = n;
        break;
      }
      if (c == '\0') continue;
      line.push_back(c);
      if (c == '\n' && i < n && bytes[i] == '\r') line.push_back(bytes[i++]);
    }
    lines.push_back(line);
  }
  return lines;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  // Mostly text, with every byte the line rules care about.
  const char alphabet[] = {'A', 'b', ' ',  '\t', '\x94', 'A',  'b', 'c',
                           'd', 'e', '\r', '\r', '\n',   '\n', '\0'};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::string s(size, ' ');
  for (char& c : s) c = alphabet[pick(gen)];
  return s;
}

TEST_F(TextFileTest, LongFileMatchesTheLineRulesAcrossBuffers) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::string bytes = RandomBytes(1300 * 1000 + seed * 7919, seed);
    bytes +=
        "\x1A"
        "after";
    WriteFile(Path("in.txt"), bytes);
    EXPECT_EQ(ReadAll("in.txt"), ModelLines(bytes)) << "seed " << seed;
  }
}

// Every line as the record loop takes them: many at a time while they
// are CR-scan lines in the buffer, else one at a time by the line rules.
std::vector<std::string> TakeAll(const std::string& name, size_t batch_size) {
  OpenTextFile(name, 1, FileMode::kInput);
  std::vector<std::string> lines;
  std::vector<std::string_view> batch(batch_size);
  for (;;) {
    const size_t n = TakeLines(1, batch.data(), batch.size());
    for (size_t i = 0; i < n; ++i) lines.emplace_back(batch[i]);
    if (n > 0) continue;
    if (AtEndOfFile(1)) break;
    lines.emplace_back(ReadLineView(1));
  }
  CloseAllFiles();
  return lines;
}

// Mostly record text with lines of 40 to 200 bytes; one byte in 60 is one
// of the bytes the line rules look at, so that each stands alone in its
// block, at every place of it.
std::string SparseBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> line(40, 200), rare(0, 59), rule(0, 4), letter('A', 'z');
  const char kRules[] = {'\r', '\n', '\0', '\x1A', '\r'};
  std::string s;
  while (s.size() < size) {
    for (int n = line(gen); n > 0; --n) {
      char c = static_cast<char>(letter(gen));
      if (rare(gen) == 0) c = kRules[rule(gen)];
      // Ctrl+Z ends the text: only near the end.
      if (c == '\x1A' && s.size() < size - 300) c = ' ';
      s += c;
    }
    s += "\r\n";
  }
  return s;
}

// Lines that mostly have one length, as a fixed layout's do, each byte the
// line rules look at (and a TAB, which they do not) standing now and then
// alone at any place of a line: lines taken by their length must still
// meet them.
std::string OneLengthBytes(size_t size, size_t length, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> rare(0, 3999), rule(0, 4), letter('A', 'z'), odd(0, 30);
  const char kRules[] = {'\r', '\n', '\0', '\t', '\r'};
  std::string s;
  while (s.size() < size) {
    const size_t n = odd(gen) == 0 ? length / 2 : length;
    for (size_t i = 0; i < n; ++i) {
      char c = static_cast<char>(letter(gen));
      if (rare(gen) == 0) c = kRules[rule(gen)];
      s += c;
    }
    s += odd(gen) == 1 ? "\r" : "\r\n";
  }
  return s;
}

// The lines taken many at a time are the lines the line rules give, on
// dense and sparse bytes across many buffers, whatever the batch size.
TEST_F(TextFileTest, LinesTakenManyAtATimeMatchTheLineRules) {
  const std::string inputs[] = {
      RandomBytes(700 * 1000, 5) +
          "\x1A"
          "after",
      SparseBytes(1200 * 1000, 6),
      SparseBytes(900 * 1000, 7) + "no line end",
      // The longest line, across the end of the first buffer.
      SparseBytes(250 * 1000, 8) + std::string(32767, 'y') + "\r\nz",
      OneLengthBytes(600 * 1000, 99, 9),
      OneLengthBytes(600 * 1000, 16, 10),
      OneLengthBytes(600 * 1000, 33, 11),
      OneLengthBytes(600 * 1000, 64, 12) +
          "\x1A"
          "after",
      OneLengthBytes(600 * 1000, 200, 13),
  };
  for (const std::string& bytes : inputs) {
    WriteFile(Path("in.txt"), bytes);
    const std::vector<std::string> model = ModelLines(bytes);
    for (size_t batch : {1u, 7u, 256u}) {
      EXPECT_EQ(TakeAll("in.txt", batch), model) << bytes.size() << " bytes, batch " << batch;
    }
  }
  // A line past the limit is left to ReadLineView, which fails with error 5
  // after the lines before it.
  WriteFile(Path("long.txt"), "a\r\nb\r\n" + std::string(32768, 'x') + "\r\n");
  OpenTextFile("long.txt", 1, FileMode::kInput);
  std::string_view batch[8];
  // Nothing is read from the system yet: the buffer is empty.
  EXPECT_EQ(TakeLines(1, batch, 8), 0u);
  EXPECT_FALSE(AtEndOfFile(1));
  EXPECT_EQ(TakeLines(1, batch, 8), 2u);
  EXPECT_EQ(batch[1], "b");
  EXPECT_EQ(TakeLines(1, batch, 8), 0u);
  EXPECT_FALSE(AtEndOfFile(1));
  EXPECT_EQ(ErrorOf([] { ReadLineView(1); }), kErrIllegalFunctionCall);
}

// An input window as a channel lends it: the bytes, a CR standing behind
// them, and the slack behind that, in memory of exactly that size (so that
// a read past it shows under the sanitizer). The slack holds line ends and
// the other bytes of the line rules: what the scan reads there must not
// change what it takes.
class WindowBytes {
 public:
  explicit WindowBytes(std::string_view bytes) : size_(bytes.size()) {
    memory_ = std::make_unique<char[]>(size_ + 1 + kBufferSlack);
    std::memcpy(memory_.get(), bytes.data(), size_);
    memory_[size_] = '\r';
    const char kSlack[] = {'\r', '\n', 'x', '\0', '\x1A', '\r', '\r', '\n'};
    for (size_t i = 0; i < kBufferSlack; ++i) memory_[size_ + 1 + i] = kSlack[i % sizeof kSlack];
  }
  InputWindow Window(size_t from = 0) const {
    return {memory_.get() + from, memory_.get() + size_};
  }

 private:
  size_t size_;
  std::unique_ptr<char[]> memory_;
};

// What TakeCrScanLines must take: TakeCrScanLine up to `max` times.
std::vector<std::string_view> ReferenceLines(InputWindow window, size_t max, const char** next) {
  std::vector<std::string_view> lines;
  std::string_view line;
  while (lines.size() < max && TakeCrScanLine(window, line)) lines.push_back(line);
  *next = window.next;
  return lines;
}

// TakeCrScanLines against TakeCrScanLine from `from` on, batch after batch
// up to where the reference scan stops, with every batch size given: without
// `guessed` the same lines and the same place; with it the lines the
// caller keeps (a line taken by its length only when none of its bytes is
// below 27 or TakeCrScanLine takes it whole) are the reference lines, and the
// batch ends at the first it does not keep. Every batch takes a line when
// the reference scan does.
void ExpectReferenceLines(const WindowBytes& bytes, size_t from, const std::string& what) {
  for (const size_t max : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
    for (const bool guess : {false, true}) {
      SCOPED_TRACE(what + ", batch " + std::to_string(max) + (guess ? ", guessed" : ""));
      InputWindow window = bytes.Window(from);
      std::string_view lines[64];
      for (int batch = 0;; ++batch) {
        const char* next = nullptr;
        const std::vector<std::string_view> reference = ReferenceLines(window, max, &next);
        InputWindow taking = window;
        uint64_t guessed = 0;
        const size_t n = TakeCrScanLines(taking, lines, max, guess ? &guessed : nullptr);
        ASSERT_EQ(n == 0, reference.empty()) << "batch " << batch;
        if (n == 0) {
          ASSERT_EQ(taking.next, window.next) << "batch " << batch;
          break;
        }
        if (!guess) {
          ASSERT_EQ(n, reference.size()) << "batch " << batch;
          ASSERT_EQ(taking.next, next) << "batch " << batch;
        }
        size_t kept = 0;
        while (kept < n && (((guessed >> kept) & 1) == 0 ||
                            NoByteBelow27(lines[kept].data(), lines[kept].size()) ||
                            IsCrScanLine(lines[kept], window.end))) {
          ASSERT_LT(kept, reference.size()) << "batch " << batch;
          ASSERT_EQ(lines[kept].data(), reference[kept].data())
              << "batch " << batch << ", line " << kept;
          ASSERT_EQ(lines[kept].size(), reference[kept].size())
              << "batch " << batch << ", line " << kept;
          ++kept;
        }
        ASSERT_GT(kept, 0u) << "batch " << batch;
        // The caller goes on behind the last line it kept.
        const char* const resume = kept < n ? lines[kept].data() : taking.next;
        ASSERT_EQ(resume, kept < reference.size() ? reference[kept].data() : next)
            << "batch " << batch;
        window.next = resume;
      }
    }
  }
}

// Lines of `length` bytes each (CR LF ends), one length or from a range.
std::string LinesOf(size_t count, size_t shortest, size_t longest, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<size_t> length(shortest, longest);
  std::uniform_int_distribution<int> letter('A', 'z');
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    for (size_t n = length(gen); n > 0; --n) s += static_cast<char>(letter(gen));
    s += "\r\n";
  }
  return s;
}

// The many-lines scan takes what the one-line scan takes, on windows of
// random bytes of every kind of line, on each byte of the line rules (and
// a TAB, which they pass) standing alone at every place of the first two
// blocks and at the window's end, on lines around the text limit, on a
// CR as the window's last byte, and on lists whose lines mostly have one
// length, so that lines are taken by length and then not.
TEST(TakeCrScanLinesTest, TakesWhatTheLineRulesTake) {
  const char kSpecial[] = {'\r', '\n', '\0', '\x1A', '\t'};
  std::mt19937 gen(41);
  {
    const char kAlphabet[] = {'A', 'b', ' ', '\t', '"', ',', '\x94', '\r', '\n', '\0', '\x1A'};
    for (int round = 0; round < 300; ++round) {
      // Dense special bytes, or lines of text with one now and then.
      const int rare = round % 3 == 0 ? 1 : round % 3 == 1 ? 30 : 400;
      std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 1), odd(0, rare);
      std::uniform_int_distribution<size_t> size(0, 700), line(1, 120);
      std::string s;
      const size_t total = size(gen);
      while (s.size() < total) {
        for (size_t n = line(gen); n > 0 && s.size() < total; --n) {
          s += odd(gen) == 0 ? kAlphabet[pick(gen)] : static_cast<char>('A' + s.size() % 26);
        }
        s += "\r\n";
      }
      ExpectReferenceLines(WindowBytes(s), 0, "random round " + std::to_string(round));
    }
  }
  for (const std::string& lines : {LinesOf(6, 45, 90, 1), LinesOf(6, 100, 100, 2),
                                   LinesOf(12, 16, 16, 3), LinesOf(12, 0, 20, 4)}) {
    for (const char special : kSpecial) {
      for (size_t at = 0; at < 140 && at < lines.size(); ++at) {
        std::string s = lines;
        s[at] = special;
        ExpectReferenceLines(WindowBytes(s), 0,
                             "byte " + std::to_string(special) + " alone at " + std::to_string(at));
      }
      // Alone a few bytes before the window's end, and the window starting
      // at every place of a block.
      for (size_t back = 1; back < 70; back += 3) {
        std::string s = lines;
        s[s.size() - back] = special;
        ExpectReferenceLines(
            WindowBytes(s), back % 64,
            "byte " + std::to_string(special) + " " + std::to_string(back) + " before the end");
      }
    }
  }
  // A CR as the window's last byte, with and without text before it, and
  // with the window ending anywhere in a CR LF.
  for (const std::string& s :
       {std::string("\r"), std::string("ab\r"), LinesOf(3, 40, 70, 5) + "abc\r",
        LinesOf(4, 60, 70, 6) + "\r", LinesOf(5, 100, 100, 7) + "x\r\n\r"}) {
    ExpectReferenceLines(WindowBytes(s), 0, "a CR last");
    ExpectReferenceLines(WindowBytes(s.substr(0, s.size() - 1)), 0, "a CR last, cut");
  }
  // Lines around the text limit, each between short lines, and one too
  // long that holds a TAB.
  for (const size_t length : {kMaxTextLength - 64, kMaxTextLength - 1, kMaxTextLength,
                              kMaxTextLength + 1, kMaxTextLength + 63}) {
    std::string s =
        LinesOf(3, 30, 70, 8) + std::string(length, 'y') + "\r\n" + LinesOf(3, 30, 70, 9);
    ExpectReferenceLines(WindowBytes(s), 0, "a line of " + std::to_string(length));
    s[s.size() / 2] = '\t';
    ExpectReferenceLines(WindowBytes(s), 0, "a line of " + std::to_string(length) + " with a TAB");
  }
  // Lists of one length with odd lines among them: shorter and longer
  // lines, a bare CR end, and special bytes inside lines of the length.
  for (const size_t length :
       {size_t{15}, size_t{16}, size_t{17}, size_t{63}, size_t{64}, size_t{100}}) {
    std::uniform_int_distribution<int> odd(0, 9), special(0, sizeof kSpecial - 1);
    for (int round = 0; round < 40; ++round) {
      std::string s;
      while (s.size() < 3000) {
        std::string line =
            LinesOf(1, length, length, static_cast<unsigned>(gen())).substr(0, length);
        switch (odd(gen)) {
          case 0:
            line.resize(length / 2);
            break;
          case 1:
            line += "longer";
            break;
          case 2:
            line[gen() % length] = kSpecial[special(gen)];
            break;
          default:
            break;
        }
        s += line;
        s += odd(gen) == 0 ? "\r" : "\r\n";
      }
      ExpectReferenceLines(WindowBytes(s), 0, "lines of " + std::to_string(length));
    }
  }
}

// Lines whose given two bytes straddle every power of two from 4 KiB to
// 1 MiB, where buffers of any usual size end.
std::string Straddling(const std::string& pair) {
  std::string s;
  for (size_t edge = 4096; edge <= 1024 * 1024; edge *= 2) {
    while (s.size() + 102 < edge - 1) s += std::string(100, 'x') + "\r\n";
    s.append(edge - 1 - s.size(), 'y');
    s += pair;
    s += "z\r\n";
  }
  return s;
}

TEST_F(TextFileTest, LineEndsAcrossBufferEdges) {
  using std::string_literals::operator""s;
  for (const std::string& pair : {"\r\n"s, "\n\r"s, "\r\r"s, "\0\n"s, "\n\0"s}) {
    std::string bytes = Straddling(pair);
    WriteFile(Path("in.txt"), bytes);
    EXPECT_EQ(ReadAll("in.txt"), ModelLines(bytes)) << int(pair[0]) << " " << int(pair[1]);
  }
  // Ctrl+Z as the first byte of a later buffer still ends the text.
  std::string bytes = Straddling("\r\n");
  ASSERT_EQ(bytes[1024 * 1024], '\n');
  bytes[1024 * 1024] = '\x1A';
  WriteFile(Path("in.txt"), bytes);
  std::vector<std::string> lines = ReadAll("in.txt");
  EXPECT_EQ(lines, ModelLines(bytes));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().find_first_not_of('y'), std::string::npos);
}

TEST_F(TextFileTest, PipeDeliveringSmallPiecesReadsTheSameLines) {
  std::string bytes = RandomBytes(40000, 9) + "\r\nend";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    std::mt19937 gen(4);
    std::uniform_int_distribution<size_t> piece(1, 9);
    for (size_t at = 0; at < bytes.size();) {
      size_t n = std::min(piece(gen), bytes.size() - at);
      ASSERT_EQ(write(fds[1], bytes.data() + at, n), static_cast<ssize_t>(n));
      at += n;
    }
    close(fds[1]);
  });
  std::vector<std::string> lines = ReadAll("/proc/self/fd/" + std::to_string(fds[0]));
  writer.join();
  close(fds[0]);
  EXPECT_EQ(lines, ModelLines(bytes));
}

TEST_F(TextFileTest, LineLengthLimit) {
  WriteFile(Path("max.txt"), std::string(32767, 'x') + "\r\n");
  EXPECT_EQ(ReadAll("max.txt"), std::vector<std::string>{std::string(32767, 'x')});

  // NUL bytes are not part of the line and do not count.
  WriteFile(Path("nul.txt"), std::string(32767, 'x') + std::string(5, '\0'));
  EXPECT_EQ(ReadAll("nul.txt").at(0).size(), 32767u);

  const struct {
    const char* name;
    std::string bytes;
  } too_long[] = {
      {"32,768 bytes", std::string(32768, 'x') + "\r\n"},
      {"line feeds only", std::string(40000, '\n')},
  };
  for (const auto& c : too_long) {
    WriteFile(Path("long.txt"), c.bytes);
    OpenTextFile("long.txt", 1, FileMode::kInput);
    EXPECT_EQ(ErrorOf([] { ReadLine(1); }), kErrIllegalFunctionCall) << c.name;
    CloseAllFiles();
  }
}

}  // namespace
