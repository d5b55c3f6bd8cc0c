// Tests of the text-file channels against real files in a scratch
// directory: line rules, end of file, deferred truncation, identity of
// files, the system's refusals and full disks.
#include "console/text_file.h"
#include "console/text_file_testing.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/run_error.h"
#include "console/run_error_testing.h"
#include "console/terminal.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each test gets a fresh scratch directory as its working directory, and
// leaves no channel open behind it.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quelvar-text-file-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ErrorOf(CloseAllFiles);
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Every line of `name` as the channel delivers it, up to its end.
  std::vector<std::string> ReadAll(const std::string& name) {
    OpenTextFile(name, 1, FileMode::kInput);
    std::vector<std::string> lines;
    std::string line;
    while (!AtEndOfFile(1)) {
      ReadLine(1, line);
      lines.push_back(line);
    }
    EXPECT_EQ(ErrorOf([] { ReadLine(1); }), kErrInputPastEnd);
    CloseAllFiles();
    return lines;
  }

  std::string dir_;
  std::string old_cwd_;
};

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
  const char alphabet[] = {'A', 'b', ' ', '\t', '\x94', 'A', 'b', 'c', 'd',
                           'e', '\r', '\r', '\n', '\n', '\0'};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::string s(size, ' ');
  for (char& c : s) c = alphabet[pick(gen)];
  return s;
}

TEST_F(TextFileTest, LongFileMatchesTheLineRulesAcrossBuffers) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::string bytes = RandomBytes(1300 * 1000 + seed * 7919, seed);
    bytes += "\x1A" "after";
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
      RandomBytes(700 * 1000, 5) + "\x1A" "after",
      SparseBytes(1200 * 1000, 6),
      SparseBytes(900 * 1000, 7) + "no line end",
      // The longest line, across the end of the first buffer.
      SparseBytes(250 * 1000, 8) + std::string(32767, 'y') + "\r\nz",
      OneLengthBytes(600 * 1000, 99, 9),
      OneLengthBytes(600 * 1000, 16, 10),
      OneLengthBytes(600 * 1000, 33, 11),
      OneLengthBytes(600 * 1000, 64, 12) + "\x1A" "after",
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
  InputWindow Window(size_t from = 0) const { return {memory_.get() + from, memory_.get() + size_}; }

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
          ASSERT_EQ(lines[kept].data(), reference[kept].data()) << "batch " << batch << ", line " << kept;
          ASSERT_EQ(lines[kept].size(), reference[kept].size()) << "batch " << batch << ", line " << kept;
          ++kept;
        }
        ASSERT_GT(kept, 0u) << "batch " << batch;
        // The caller goes on behind the last line it kept.
        const char* const resume = kept < n ? lines[kept].data() : taking.next;
        ASSERT_EQ(resume, kept < reference.size() ? reference[kept].data() : next) << "batch " << batch;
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
  for (const std::string& lines : {LinesOf(6, 45, 90, 1), LinesOf(6, 100, 100, 2), LinesOf(12, 16, 16, 3),
                                   LinesOf(12, 0, 20, 4)}) {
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
        ExpectReferenceLines(WindowBytes(s), back % 64, "byte " + std::to_string(special) + " " +
                                                        std::to_string(back) + " before the end");
      }
    }
  }
  // A CR as the window's last byte, with and without text before it, and
  // with the window ending anywhere in a CR LF.
  for (const std::string& s : {std::string("\r"), std::string("ab\r"), LinesOf(3, 40, 70, 5) + "abc\r",
                                LinesOf(4, 60, 70, 6) + "\r", LinesOf(5, 100, 100, 7) + "x\r\n\r"}) {
    ExpectReferenceLines(WindowBytes(s), 0, "a CR last");
    ExpectReferenceLines(WindowBytes(s.substr(0, s.size() - 1)), 0, "a CR last, cut");
  }
  // Lines around the text limit, each between short lines, and one too
  // long that holds a TAB.
  for (const size_t length : {kMaxTextLength - 64, kMaxTextLength - 1, kMaxTextLength, kMaxTextLength + 1,
                              kMaxTextLength + 63}) {
    std::string s = LinesOf(3, 30, 70, 8) + std::string(length, 'y') + "\r\n" + LinesOf(3, 30, 70, 9);
    ExpectReferenceLines(WindowBytes(s), 0, "a line of " + std::to_string(length));
    s[s.size() / 2] = '\t';
    ExpectReferenceLines(WindowBytes(s), 0, "a line of " + std::to_string(length) + " with a TAB");
  }
  // Lists of one length with odd lines among them: shorter and longer
  // lines, a bare CR end, and special bytes inside lines of the length.
  for (const size_t length : {size_t{15}, size_t{16}, size_t{17}, size_t{63}, size_t{64}, size_t{100}}) {
    std::uniform_int_distribution<int> odd(0, 9), special(0, sizeof kSpecial - 1);
    for (int round = 0; round < 40; ++round) {
      std::string s;
      while (s.size() < 3000) {
        std::string line = LinesOf(1, length, length, static_cast<unsigned>(gen())).substr(0, length);
        switch (odd(gen)) {
          case 0: line.resize(length / 2); break;
          case 1: line += "longer"; break;
          case 2: line[gen() % length] = kSpecial[special(gen)]; break;
          default: break;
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

TEST_F(TextFileTest, WrittenLinesReadBack) {
  using std::string_literals::operator""s;
  // Whatever the text holds goes out as it is, followed by CR LF.
  const std::vector<std::string> lines = {"", "plain", "a\0b"s, "\x1A\r\n\x94",
                                          std::string(32767, 'L')};
  OpenTextFile("out.txt", 2, FileMode::kOutput);
  std::string expected;
  for (const std::string& line : lines) {
    WriteLine(2, line);
    expected += line + "\r\n";
  }
  CloseAllFiles();
  EXPECT_EQ(ReadFile(Path("out.txt")), expected);
}

TEST_F(TextFileTest, ManyLinesRoundTrip) {
  std::vector<std::string> lines;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> length(0, 300), byte('A', 'z');
  OpenTextFile("out.txt", 2, FileMode::kOutput);
  for (int i = 0; i < 20000; ++i) {
    std::string line(static_cast<size_t>(length(gen)), ' ');
    for (char& c : line) c = static_cast<char>(byte(gen));
    WriteLine(2, line);
    lines.push_back(line);
  }
  // A line longer than any buffer still goes out whole.
  lines.push_back(std::string(700 * 1000, 'W'));
  WriteLine(2, lines.back());
  lines.push_back("after");
  WriteLine(2, lines.back());
  CloseAllFiles();
  std::string whole;
  for (const std::string& line : lines) whole += line + "\r\n";
  EXPECT_EQ(ReadFile(Path("out.txt")), whole);
}

// A line given in parts is the line of the parts joined: empty parts, one
// part or many, lines that fill the buffer across its end, and a line
// longer than the buffer.
TEST_F(TextFileTest, LinesWrittenInPartsAreTheJoinedLines) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> parts(0, 9), length(0, 120), byte(0, 255);
  OpenTextFile("joined.txt", 2, FileMode::kOutput);
  OpenTextFile("parted.txt", 3, FileMode::kOutput);
  std::string expected;
  auto write = [&](const std::vector<std::string>& pieces) {
    std::vector<std::string_view> views(pieces.begin(), pieces.end());
    std::string joined;
    for (const std::string& p : pieces) joined += p;
    WriteLine(2, joined);
    WriteLineParts(3, views);
    expected += joined + "\r\n";
  };
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> pieces(static_cast<size_t>(parts(gen)));
    for (std::string& p : pieces) {
      p.resize(static_cast<size_t>(length(gen)));
      for (char& c : p) c = static_cast<char>(byte(gen));
    }
    write(pieces);
  }
  write({std::string(200 * 1000, 'a'), "", std::string(200 * 1000, 'b')});
  write({"after"});
  CloseAllFiles();
  EXPECT_EQ(ReadFile(Path("parted.txt")), expected);
  EXPECT_EQ(ReadFile(Path("joined.txt")), expected);
}

TEST_F(TextFileTest, OutputIsCutOnlyAtTheFirstWriteOut) {
  // Nothing written: empty after the close.
  WriteFile(Path("old.txt"), "old contents\r\n");
  OpenTextFile("old.txt", 2, FileMode::kOutput);
  EXPECT_EQ(ReadFile(Path("old.txt")), "old contents\r\n");
  CloseAllFiles();
  EXPECT_EQ(ReadFile(Path("old.txt")), "");

  // A line still in the buffer: the old bytes stay until it goes out.
  WriteFile(Path("old.txt"), "old contents\r\n");
  OpenTextFile("old.txt", 2, FileMode::kOutput);
  WriteLine(2, "new");
  EXPECT_EQ(ReadFile(Path("old.txt")), "old contents\r\n");
  CloseAllFiles();
  EXPECT_EQ(ReadFile(Path("old.txt")), "new\r\n");

  // A long old file, a shorter new one written out in several pieces:
  // nothing of the old one is left behind the new lines.
  WriteFile(Path("old.txt"), std::string(3 * 1000 * 1000, 'O'));
  OpenTextFile("old.txt", 2, FileMode::kOutput);
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    WriteLine(2, std::string(98, 'n'));
    expected += std::string(98, 'n') + "\r\n";
  }
  CloseAllFiles();
  EXPECT_EQ(ReadFile(Path("old.txt")), expected);

  // A missing file is created.
  OpenTextFile("new.txt", 2, FileMode::kOutput);
  struct stat st;
  EXPECT_EQ(stat(Path("new.txt").c_str(), &st), 0);
  CloseAllFiles();
}

// A run told to end (SIGTERM, SIGHUP, SIGQUIT) while a write waits for a
// reader that never reads, or a read for a writer that never writes, ends
// there with SignalEnd instead of waiting for ever; the stalled output
// channel is given up, so closing does not wait either.
TEST_F(TextFileTest, EndSignalEndsABlockedReadOrWrite) {
  InstallSignalHandlers(-1);
  struct Restore {
    ~Restore() {
      TakeSignals();
      RestoreSignalHandlers();
    }
  } restore;
  // Runs `stalled`; once this thread is seen asleep in it, sends it one
  // SIGTERM. If `stalled` has not returned 20 s later, calls `release`,
  // which must let it finish. Gives the signal of the SignalEnd, else 0.
  auto signalled = [](const std::function<void()>& stalled, const std::function<void()>& release) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const pthread_t waiter = pthread_self();
    const std::string stat = "/proc/self/task/" + std::to_string(gettid()) + "/stat";
    std::thread sender([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      std::unique_lock<std::mutex> lock(m);
      bool sent = false;
      while (!done && std::chrono::steady_clock::now() < deadline) {
        if (!sent) {
          std::string line;
          std::getline(std::ifstream(stat), line);
          const size_t close = line.rfind(')');
          if (close != std::string::npos && line.compare(close, 3, ") S") == 0) {
            pthread_kill(waiter, SIGTERM);
            sent = true;
          }
        }
        cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return done; });
      }
      if (!done) release();
    });
    int signal = 0;
    try {
      stalled();
    } catch (const SignalEnd& e) {
      signal = e.signal;
    }
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    sender.join();
    TakeSignals();
    return signal;
  };

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  OpenTextFile("/proc/self/fd/" + std::to_string(out[1]), 2, FileMode::kOutput);
  ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'f');
  while (write(out[1], block.data(), block.size()) > 0) {
  }
  WriteLine(2, "waits for a reader");
  auto drain = [&] {
    char buffer[4096];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
  };
  ASSERT_EQ(fcntl(out[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(signalled([] { CloseAllFiles(); }, drain), SIGTERM) << "the write";
  EXPECT_EQ(ErrorOf(CloseAllFiles), 0);
  EXPECT_EQ(ErrorOf([] { WriteLine(2, "gone"); }), kErrBadFileNameOrNumber);
  close(out[0]);
  close(out[1]);

  int in[2];
  ASSERT_EQ(pipe(in), 0);
  OpenTextFile("/proc/self/fd/" + std::to_string(in[0]), 1, FileMode::kInput);
  auto feed = [&] { EXPECT_EQ(write(in[1], "x", 1), 1); };
  EXPECT_EQ(signalled([] { AtEndOfFile(1); }, feed), SIGTERM) << "the read";
  CloseAllFiles();
  close(in[0]);
  close(in[1]);
}

TEST_F(TextFileTest, PipeAndDeviceOutputWrittenAsTheyAre) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  OpenTextFile("/proc/self/fd/" + std::to_string(fds[1]), 2, FileMode::kOutput);
  close(fds[1]);
  WriteLine(2, "through");
  WriteLine(2, "the pipe");
  CloseAllFiles();
  char buf[64];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0),
            "through\r\nthe pipe\r\n");

  OpenTextFile("/dev/null", 2, FileMode::kOutput);
  WriteLine(2, "gone");
  EXPECT_EQ(ErrorOf(CloseAllFiles), 0);
}

TEST_F(TextFileTest, ChannelRules) {
  WriteFile(Path("in.txt"), "x\r\n");
  OpenTextFile("in.txt", 1, FileMode::kInput);
  OpenTextFile("out.txt", 2, FileMode::kOutput);
  const struct {
    const char* name;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"channel 0", [] { OpenTextFile("a.txt", 0, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"channel 256", [] { OpenTextFile("a.txt", 256, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"channel in use", [] { OpenTextFile("a.txt", 1, FileMode::kOutput); }, kErrFileAlreadyOpen},
      {"in use before a bad name", [] { OpenTextFile("", 2, FileMode::kOutput); }, kErrFileAlreadyOpen},
      {"empty name", [] { OpenTextFile("", 3, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"blank name", [] { OpenTextFile("   ", 3, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"asterisk", [] { OpenTextFile("*.txt", 3, FileMode::kOutput); }, kErrBadFileName},
      {"question mark", [] { OpenTextFile("a?.txt", 3, FileMode::kInput); }, kErrBadFileName},
      {"control byte", [] { OpenTextFile("a\tb", 3, FileMode::kOutput); }, kErrBadFileName},
      {"NUL byte", [] { OpenTextFile(std::string_view("in.txt\0x", 8), 3, FileMode::kInput); }, kErrBadFileName},
      {"read unopened", [] { ReadLine(3); }, kErrBadFileNameOrNumber},
      {"read channel 0", [] { ReadLine(0); }, kErrBadFileNameOrNumber},
      {"end of unopened", [] { AtEndOfFile(300); }, kErrBadFileNameOrNumber},
      {"write unopened", [] { WriteLine(3, "x"); }, kErrBadFileNameOrNumber},
      {"read from output", [] { ReadLine(2); }, kErrInputPastEnd},
      {"end of output", [] { AtEndOfFile(2); }, kErrBadFileMode},
      {"write to input", [] { WriteLine(1, "x"); }, kErrBadFileMode},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
  EXPECT_EQ(ReadLine(1), "x");
  // Channel 255 is the last that exists.
  OpenTextFile("in.txt", 255, FileMode::kInput);
  EXPECT_EQ(ReadLine(255), "x");
}

TEST_F(TextFileTest, NamesAsTheSystemHasThem) {
  WriteFile(Path("in.txt"), "plain\r\n");
  WriteFile(Path("\xC3\xB6.txt"), "umlaut\r\n");  // ö in UTF-8
  // Trailing blanks go, the case stays, code page 850 meets UTF-8.
  EXPECT_EQ(ReadAll("in.txt   "), std::vector<std::string>{"plain"});
  EXPECT_EQ(ReadAll("\x94.txt"), std::vector<std::string>{"umlaut"});
  EXPECT_EQ(ErrorOf([] { OpenTextFile("IN.TXT", 1, FileMode::kInput); }),
            kErrFileNotFound);
  // A name with a colon that names no device is a plain file.
  WriteFile(Path("NOTE:1"), "colon\r\n");
  EXPECT_EQ(ReadAll("NOTE:1"), std::vector<std::string>{"colon"});
}

TEST_F(TextFileTest, TheSystemsRefusals) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  WriteFile(Path("file.txt"), "x");
  WriteFile(Path("locked.txt"), "x");
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(mkdir(Path("shut").c_str(), 0555), 0);
  const std::string long_name(300, 'n');
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    std::string file;
    FileMode mode;
    int error;
    bool needs_permissions;
  } cases[] = {
      {"missing file", "missing.txt", FileMode::kInput, kErrFileNotFound, false},
      {"missing file in a directory", "sub/missing.txt", FileMode::kInput, kErrFileNotFound, false},
      {"missing directory", "nodir/x.txt", FileMode::kInput, kErrPathNotFound, false},
      {"missing directory for output", "nodir/x.txt", FileMode::kOutput, kErrPathNotFound, false},
      {"a file as directory", "file.txt/x", FileMode::kInput, kErrPathNotFound, false},
      {"a file as directory for output", "file.txt/x", FileMode::kOutput, kErrPathNotFound, false},
      {"directory", "sub", FileMode::kInput, kErrPathFileAccess, false},
      {"directory for output", "sub", FileMode::kOutput, kErrPathFileAccess, false},
      {"name too long", long_name, FileMode::kInput, kErrBadFileName, false},
      {"name too long for output", long_name, FileMode::kOutput, kErrBadFileName, false},
      {"unreadable", "locked.txt", FileMode::kInput, kErrPathFileAccess, true},
      {"unwritable", "locked.txt", FileMode::kOutput, kErrPathFileAccess, true},
      {"directory without write permission", "shut/new.txt", FileMode::kOutput, kErrPathFileAccess, true},
      {"pipe device", "PIPE:", FileMode::kOutput, kErrDeviceUnavailable, false},
      {"pipe device in lower case", "pipe:", FileMode::kInput, kErrDeviceUnavailable, false},
  };
  for (const auto& c : cases) {
    if (c.needs_permissions && root) continue;
    EXPECT_EQ(ErrorOf([&] { OpenTextFile(c.file, 3, FileMode(c.mode)); }), c.error)
        << c.name;
    // A refused open leaves its channel free.
    EXPECT_EQ(ErrorOf([] { AtEndOfFile(3); }), kErrBadFileNameOrNumber) << c.name;
  }
  struct stat st;
  EXPECT_NE(stat(Path("nodir").c_str(), &st), 0) << "nothing is created";
}

TEST_F(TextFileTest, NoFreeDescriptorIsTooManyFiles) {
  WriteFile(Path("in.txt"), "x\r\n");
  int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  int input = ErrorOf([] { OpenTextFile("in.txt", 1, FileMode::kInput); });
  int output = ErrorOf([] { OpenTextFile("new.txt", 2, FileMode::kOutput); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(input, kErrTooManyFiles);
  EXPECT_EQ(output, kErrTooManyFiles);
}

TEST_F(TextFileTest, MissingDevicesAreUnavailable) {
  // Only the devices this machine lacks, or cannot open (no controlling
  // terminal), can show it.
  const struct {
    const char* name;
    const char* path;
  } devices[] = {{"LPT1:", "/dev/lp0"},   {"lpt3:", "/dev/lp2"},
                 {"COM2:", "/dev/ttyS1"}, {"CONS:", "/dev/tty"},
                 {"Kybd:", "/dev/tty"},   {"SCRN:xyz", "/dev/tty"}};
  for (const auto& d : devices) {
    int fd = open(d.path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
      continue;
    }
    if (errno != ENOENT && errno != ENXIO && errno != ENODEV) continue;
    EXPECT_EQ(ErrorOf([&] { OpenTextFile(d.name, 3, FileMode::kOutput); }),
              kErrDeviceUnavailable)
        << d.name;
  }
}

TEST_F(TextFileTest, FifoWithoutReaderIsRefusedNotWaitedFor) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(ErrorOf([] { OpenTextFile("fifo", 2, FileMode::kOutput); }),
            kErrDeviceUnavailable);
}

TEST_F(TextFileTest, TheInputCannotBeReopenedForOutput) {
  const std::string contents = "first\r\nsecond\r\n";
  ASSERT_EQ(mkdir(Path("a").c_str(), 0755), 0);
  const struct {
    const char* name;
    std::string spelling;
    std::function<void()> make;
  } cases[] = {
      {"same name", "in.txt", [] {}},
      {"dot slash", "./in.txt", [] {}},
      {"through a directory and back", "a/../in.txt", [] {}},
      {"absolute", dir_ + "//in.txt", [] {}},
      {"symbolic link", "link.txt", [this] { ASSERT_EQ(symlink("in.txt", Path("link.txt").c_str()), 0); }},
      {"hard link", "hard.txt", [this] { ASSERT_EQ(link(Path("in.txt").c_str(), Path("hard.txt").c_str()), 0); }},
  };
  for (const auto& c : cases) {
    unlink(Path("link.txt").c_str());
    unlink(Path("hard.txt").c_str());
    WriteFile(Path("in.txt"), contents);
    c.make();
    for (bool input_first : {true, false}) {
      if (input_first) {
        OpenTextFile("in.txt", 1, FileMode::kInput);
        EXPECT_EQ(ErrorOf([&] { OpenTextFile(c.spelling, 2, FileMode::kOutput); }),
                  kErrFileAlreadyOpen)
            << c.name;
        EXPECT_EQ(ReadLine(1), "first") << c.name;
      } else {
        OpenTextFile(c.spelling, 2, FileMode::kOutput);
        EXPECT_EQ(ErrorOf([] { OpenTextFile("in.txt", 1, FileMode::kInput); }),
                  kErrFileAlreadyOpen)
            << c.name;
        // Closing the output channel makes its cut; reopen the original.
        CloseAllFiles();
        WriteFile(Path("in.txt"), contents);
        continue;
      }
      // The refused channel stays free and the input keeps every byte.
      OpenTextFile("other.txt", 2, FileMode::kOutput);
      CloseAllFiles();
      EXPECT_EQ(ReadFile(Path("in.txt")), contents) << c.name;
    }
  }
  // Two channels may read one file.
  OpenTextFile("in.txt", 1, FileMode::kInput);
  OpenTextFile("./in.txt", 2, FileMode::kInput);
  EXPECT_EQ(ReadLine(2), "first");
}

TEST_F(TextFileTest, DiskFullOnAFullDevice) {
  OpenTextFile("/dev/full", 2, FileMode::kOutput);
  EXPECT_EQ(ErrorOf([] { WriteLine(2, "never"); }), kErrDiskFull);
  // The channel was closed by the failure.
  EXPECT_EQ(ErrorOf([] { WriteLine(2, "x"); }), kErrBadFileNameOrNumber);
  EXPECT_EQ(ErrorOf(CloseAllFiles), 0);
}

// A file system that fills up: the file size limit makes the system write
// part of a buffer and then refuse the rest, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  sighandler_t old_handler_;
};

std::string NumberedLine(int i) {
  std::string line = "record " + std::to_string(i);
  line.resize(100, '.');
  return line;
}

TEST_F(TextFileTest, FillingDiskLeavesOnlyWholeLines) {
  const size_t limit = 1000 * 1000 + 37;
  int written = 0;
  int error = 0;
  {
    FileSizeLimit fsize(limit);
    OpenTextFile("out.txt", 2, FileMode::kOutput);
    error = ErrorOf([&] {
      for (;; ++written) WriteLine(2, NumberedLine(written));
    });
  }
  EXPECT_EQ(error, kErrDiskFull);
  EXPECT_EQ(ErrorOf([] { WriteLine(2, "x"); }), kErrBadFileNameOrNumber);
  std::string expected;
  for (size_t i = 0; i < limit / 102; ++i) expected += NumberedLine(static_cast<int>(i)) + "\r\n";
  EXPECT_EQ(ReadFile(Path("out.txt")), expected);
  EXPECT_GE(written, static_cast<int>(limit / 102));
}

TEST_F(TextFileTest, FailingFinalFlushClosesEveryChannel) {
  int error = 0;
  {
    FileSizeLimit fsize(250);
    WriteFile(Path("in.txt"), "x\r\n");
    OpenTextFile("in.txt", 1, FileMode::kInput);
    OpenTextFile("out.txt", 2, FileMode::kOutput);
    OpenTextFile("small.txt", 3, FileMode::kOutput);
    for (int i = 0; i < 5; ++i) WriteLine(2, NumberedLine(i));
    WriteLine(3, "fits");
    error = ErrorOf(CloseAllFiles);
  }
  EXPECT_EQ(error, kErrDiskFull);
  EXPECT_EQ(ReadFile(Path("out.txt")), NumberedLine(0) + "\r\n" + NumberedLine(1) + "\r\n");
  EXPECT_EQ(ReadFile(Path("small.txt")), "fits\r\n");
  for (int channel : {1, 2, 3}) {
    EXPECT_EQ(ErrorOf([&] { AtEndOfFile(channel); }), kErrBadFileNameOrNumber);
  }
}

TEST_F(TextFileTest, BrokenPipeIsADeviceError) {
  sighandler_t old = signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  OpenTextFile("/proc/self/fd/" + std::to_string(fds[1]), 2, FileMode::kOutput);
  close(fds[1]);
  close(fds[0]);
  WriteLine(2, "nobody reads");
  EXPECT_EQ(ErrorOf(CloseAllFiles), kErrDeviceIo);
  signal(SIGPIPE, old);
}

}  // namespace
