// End-to-end tests of the record loop: the processing screen and its
// counter, blank records, the quit prompt during a run, and the file
// failures that end a run with the error report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

constexpr std::string_view kEnter = e2e::keys::kEnter;
constexpr std::string_view kTitle = "Tarvolin v2.1  08/12/93";
constexpr std::string_view kInputPrompt = "Input File  :  ";
constexpr std::string_view kQuitPrompt = "Quit? (Y/N):  ";

constexpr std::string_view kCountries =
    "Test countries\r\n"
    "FRANCE|250|FRA\r\n"
    "GERMANY|276|DEU\r\n";

// Binaries with the test's country list beside them, made once.
std::string Installed(const std::string& binary) {
  return e2e::InstalledWithList(binary, kCountries);
}

// Fixed records: the name in bytes 1 to 10, the country from byte 11.
std::string Record(std::string name, std::string_view country) {
  name.resize(10, ' ');
  return name + std::string(country);
}

// The answers of a fixed run reading `input` into `output`, each followed by
// `line_end`.
std::string FixedAnswers(std::string_view input, std::string_view output,
                         std::string_view line_end) {
  std::string answers;
  for (std::string_view a :
       {input, output, std::string_view("F"), std::string_view("11"), std::string_view("10")}) {
    answers += std::string(a) + std::string(line_end);
  }
  return answers;
}

std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Shown(const TerminalSession& s, int row) { return RightTrimmed(s.Row(row)); }

class RecordLoopTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { dir_ = e2e::TempDir(); }

  std::unique_ptr<TerminalSession> Start() {
    auto s = std::make_unique<TerminalSession>(
        SessionOptions{.binary = Installed(GetParam()), .cwd = dir_});
    EXPECT_TRUE(s->WaitForText(kInputPrompt, 5, 5)) << s->Screen();
    return s;
  }
  e2e::RedirectedResult Redirected(std::string_view answers) {
    return e2e::RunRedirected(Installed(GetParam()), answers, dir_);
  }
  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }
  void WriteInput(std::string_view bytes) const { e2e::WriteFile(Path("in.txt"), bytes); }
  std::string Output() const { return e2e::ReadFile(Path("out.txt")); }

  std::string dir_;
};

const std::string kThreeLines =
    Record("Smith", "France") + "\r\n" + "   \r\n" + Record("Jones", "Peru") + "\r\n";
const std::string kThreeLinesOutput =
    Record("Smith", "France") + "  250FRA\r\n" + Record("Jones", "Peru") + "  999XXX\r\n";

TEST_P(RecordLoopTest, ProcessingScreenCountsEveryLineAndWritesTheNonBlankOnes) {
  WriteInput(kThreeLines);
  auto s = Start();
  s->Type(FixedAnswers("in.txt", "out.txt", kEnter));
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  EXPECT_EQ(s->Row(1).substr(0, 4 + kTitle.size()), "    " + std::string(kTitle));
  EXPECT_EQ(Shown(*s, 2), "");
  EXPECT_EQ(Shown(*s, 3), "    Source:  in.txt");
  EXPECT_EQ(Shown(*s, 4), "    Target:  out.txt");
  EXPECT_EQ(s->Row(7).substr(0, 27), "    Processing Record:   3 ");
  EXPECT_EQ(Shown(*s, 23), "");
  EXPECT_EQ(s->CursorRow(), 23);
  EXPECT_EQ(s->CursorColumn(), 1);
  EXPECT_EQ(Output(), kThreeLinesOutput);
}

// Redirected, the count line of record 1 and of every 10,000th record is
// written as it is shown, and every way the record loop ends writes the
// last count shown, once, before anything else the ending writes (after a
// quit's prompt and answer, before a report); no other count lines.
TEST_P(RecordLoopTest, RedirectedRunWritesTheFirstAndTheLastCount) {
  std::string twenty_thousand;
  for (int i = 1; i <= 20000; ++i) {
    twenty_thousand += Record("N" + std::to_string(i), "Peru") + "\r\n";
  }
  // The third record with its codes is longer than a text value.
  const std::string too_long = Record("One", "Peru") + "\r\n" + Record("Two", "Peru") + "\r\n" +
                               Record("Three", "Peru") + std::string(32750, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string keys;  // after the answers
    int status;
    std::string stream_end;
    std::vector<int> counts;  // the counts the stream holds, in order
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"all records, the last a blank one", std::string(kThreeLines), "", 0,
       "Target:  out.txt\r\nProcessing Record:   1 \r\nProcessing Record:   3 \r\n", {1, 3}},
      {"all records, the last written already", twenty_thousand, "", 0,
       "Processing Record:   20000 \r\n", {1, 10000, 20000}},
      {"a quit", std::string(kThreeLines), "xn\nkokay\n", 0,
       "Processing Record:   1 \r\nQuit? (Y/N):  n\r\n" + std::string(30, ' ') +
           "\r\nQuit? (Y/N):  okay\r\nProcessing Record:   2 \r\n",
       {1, 2}},
      {"a report", too_long, "", 255,
       "Processing Record:   3 \r\n\r\nIllegal function call in module QUELVAR  at address ",
       {1, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteInput(c.input);
    e2e::RedirectedResult r = Redirected(FixedAnswers("in.txt", "out.txt", "\n") + c.keys);
    EXPECT_EQ(r.status, c.status) << c.name;
    const size_t end = r.out.rfind(c.stream_end);
    EXPECT_NE(end, std::string::npos) << c.name << "\n" << testing::PrintToString(r.out);
    if (c.status == 0) {
      EXPECT_EQ(end + c.stream_end.size(), r.out.size()) << c.name;
    }
    std::vector<int> counts;
    constexpr std::string_view kCount = "Processing Record:  ";
    for (size_t at = r.out.find(kCount); at != std::string::npos; at = r.out.find(kCount, at + 1)) {
      counts.push_back(std::atoi(r.out.c_str() + at + kCount.size()));
    }
    EXPECT_EQ(counts, c.counts) << c.name;
  }
}

// A list over several of the input's and the output's buffers, its lines
// ending with CR LF or a lone CR, some blank and some holding a NUL or a
// LF: its input, the output of every non-blank record with its codes, and
// the count lines the stream gets (record 1, every 10,000th, the last).
struct LongList {
  std::string input, expected, stream;
};
LongList MakeLongList(int lines) {
  LongList list;
  for (int i = 1; i <= lines; ++i) {
    std::string line = i % 97 == 0 ? std::string(i % 3, ' ')
                                   : Record("N" + std::to_string(i), i % 2 ? "France" : "Peru");
    if (i % 101 == 0 && i % 97 != 0) line += std::string(i % 7 * 20, '.');
    std::string written = line;
    if (i % 211 == 0) {
      line.insert(2, std::string(1, '\0'));
    } else if (i % 223 == 0) {
      line.insert(3, "\n");
      written = line;
    }
    list.input += line + (i % 5 == 0 ? "\r" : "\r\n");
    if (!written.empty() && written.find_first_not_of(' ') != std::string::npos) {
      list.expected +=
          written + (written.find("France") != std::string::npos ? "  250FRA\r\n" : "  999XXX\r\n");
    }
    if (i == 1 || i % 10000 == 0 || i == lines) {
      list.stream += "Processing Record:   " + std::to_string(i) + " \r\n";
    }
  }
  return list;
}

TEST_P(RecordLoopTest, LongRedirectedRunCountsInOrder) {
  const LongList list = MakeLongList(12000);
  WriteInput(list.input);
  e2e::RedirectedResult r = Redirected(FixedAnswers("in.txt", "out.txt", "\n"));
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t first = r.out.find("Processing Record:");
  ASSERT_NE(first, std::string::npos);
  EXPECT_TRUE(r.out.compare(first, std::string::npos, list.stream) == 0)
      << r.out.substr(first, 200);
  EXPECT_TRUE(Output() == list.expected);
}

// The same list under the terminal, whose count is drawn once for many
// records: every record is written as the redirected run writes it, and
// the screen ends with the last count.
TEST_P(RecordLoopTest, LongTerminalRunWritesEveryRecord) {
  const LongList list = MakeLongList(12000);
  WriteInput(list.input);
  auto s = Start();
  s->Type(FixedAnswers("in.txt", "out.txt", kEnter));
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  EXPECT_EQ(s->Row(7).substr(0, 31), "    Processing Record:   12000 ");
  EXPECT_TRUE(Output() == list.expected);
}

TEST_P(RecordLoopTest, EmptyInputGivesAnEmptyOutputAndNoCount) {
  WriteInput("");
  e2e::WriteFile(Path("out.txt"), "old contents\r\n");
  auto s = Start();
  s->Type(FixedAnswers("in.txt", "out.txt", kEnter));
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  EXPECT_EQ(Shown(*s, 4), "    Target:  out.txt");
  EXPECT_EQ(Shown(*s, 7), "");
  ASSERT_TRUE(std::filesystem::exists(Path("out.txt")));
  EXPECT_EQ(Output(), "");
}

// Every spelling of the input file as the output is refused when the output
// is opened, before anything is cut or written.
TEST_P(RecordLoopTest, OutputNamedAsTheInputIsFileAlreadyOpen) {
  WriteInput(kThreeLines);
  std::filesystem::create_hard_link(Path("in.txt"), Path("link.txt"));
  for (const std::string& output :
       {std::string("in.txt"), std::string("./in.txt"), Path("in.txt"), std::string("link.txt")}) {
    e2e::RedirectedResult r = Redirected(FixedAnswers("in.txt", output, "\n"));
    EXPECT_EQ(r.status, 255) << output << "\n" << r.out;
    EXPECT_NE(r.out.find("File already open"), std::string::npos) << output << "\n" << r.out;
    EXPECT_EQ(r.out.find("Processing Record:"), std::string::npos) << output << "\n" << r.out;
    EXPECT_EQ(e2e::ReadFile(Path("in.txt")), kThreeLines) << output;
  }
}

TEST_P(RecordLoopTest, OutputOnAFullDiskIsDiskFull) {
  WriteInput(kThreeLines);
  auto s = Start();
  s->Type(FixedAnswers("in.txt", "/dev/full", kEnter));
  ASSERT_TRUE(s->WaitForText("Press any key to return to system")) << s->Screen();
  EXPECT_NE(s->Screen().find("Disk full in module QUELVAR  at address "), std::string::npos)
      << s->Screen();
  // The report empties the keyboard before it waits: press until it ends.
  int status = -1;
  for (int i = 0; i < 100 && status == -1; ++i) {
    s->Type(" ");
    status = s->WaitExit(100ms);
  }
  EXPECT_EQ(status, 255) << s->Screen();
  EXPECT_EQ(e2e::ReadFile(Path("in.txt")), kThreeLines);
}

// Redirected, the poll after each record takes the next byte of the answers:
// "x" brings up the prompt after the first record and "n" goes on; "k"
// after the second and "okay" quits with those two records written.
TEST_P(RecordLoopTest, RedirectedKeysAskToQuit) {
  std::string input;
  for (std::string_view name : {"One", "Two", "Three", "Four"}) {
    input += Record(std::string(name), "Germany") + "\r\n";
  }
  WriteInput(input);
  e2e::RedirectedResult r = Redirected(FixedAnswers("in.txt", "out.txt", "\n") + "xn\nkokay\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Output(),
            Record("One", "Germany") + "  276DEU\r\n" + Record("Two", "Germany") + "  276DEU\r\n");
  const size_t first = r.out.find(kQuitPrompt);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kQuitPrompt, first + 1), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Processing Record:   3"), std::string::npos) << r.out;
}

// Answers from a pipe that stays open after the last one: the poll after
// each record finds no key there and does not wait for one, so the run ends
// at once rather than when the pipe closes.
TEST_P(RecordLoopTest, AnswersFromAPipeThatStaysOpen) {
  std::string input, expected;
  for (int i = 1; i <= 2000; ++i) {
    const std::string record = Record("N" + std::to_string(i), "France");
    input += record + "\r\n";
    expected += record + "  250FRA\r\n";
  }
  WriteInput(input);
  for (std::string_view line_end : {"\n", "\r\n", "\r"}) {
    e2e::RedirectOptions o{.binary = Installed(GetParam()),
                           .input = FixedAnswers("in.txt", "out.txt", line_end),
                           .cwd = dir_,
                           .timeout = 1s,
                           .hold_stdin_open = true};
    e2e::RedirectedResult r = e2e::RunRedirected(o);
    const std::string how = "answers ending in " + testing::PrintToString(line_end);
    EXPECT_EQ(r.status, 0) << how;
    const std::string written = Output();
    EXPECT_EQ(written.size(), expected.size()) << how;
    EXPECT_TRUE(written == expected) << how;
    EXPECT_NE(r.out.find("Processing Record:   2000 \r\n"), std::string::npos) << how;
  }
}

// The output is a pipe the test reads only while it waits for the screen, so
// the run cannot end before the keys typed during it are seen.
class ThrottledOutput {
 public:
  explicit ThrottledOutput(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << errno;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) ADD_FAILURE() << "open fifo: " << errno;
  }
  ~ThrottledOutput() {
    if (drain_.joinable()) drain_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  // Takes what the pipe holds, at most one chunk.
  void Some() {
    char chunk[8192];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) bytes_.append(chunk, static_cast<size_t>(n));
  }
  // From now on reads everything, up to the program's close of the pipe.
  void All() {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    drain_ = std::thread([this] {
      char chunk[65536];
      ssize_t n;
      while ((n = ::read(fd_, chunk, sizeof chunk)) > 0)
        bytes_.append(chunk, static_cast<size_t>(n));
    });
  }
  std::string Finish() {
    if (drain_.joinable()) drain_.join();
    return bytes_;
  }

 private:
  int fd_ = -1;
  std::string bytes_;
  std::thread drain_;
};

TEST_P(RecordLoopTest, KeyDuringTheRunAsksToQuit) {
  constexpr int kRecords = 60000;
  std::string input, expected;
  for (int i = 1; i <= kRecords; ++i) {
    const std::string record = Record("N" + std::to_string(i), i % 2 ? "France" : "Germany");
    input += record + "\r\n";
    expected += record + (i % 2 ? "  250FRA\r\n" : "  276DEU\r\n");
  }
  WriteInput(input);
  ThrottledOutput out(Path("out.fifo"));
  auto s = Start();
  s->Type(FixedAnswers("in.txt", "out.fifo", kEnter));
  // The screen is sent while the program runs, so it is read only as the
  // pipe is emptied.
  auto running = [&] {
    out.Some();
    return s->Row(7).starts_with("    Processing Record:");
  };
  ASSERT_TRUE(s->WaitUntil(running)) << s->Screen();

  auto prompt = [&] {
    out.Some();
    return s->Row(23).starts_with(kQuitPrompt);
  };
  // A key brings up the prompt; an answer without a "Y" wipes 30 columns and
  // the run goes on; the second answer is longer than those 30 columns.
  s->Type("x");
  ASSERT_TRUE(s->WaitUntil(prompt, 20s)) << s->Screen();
  EXPECT_TRUE(s->WaitForCursor(23, 15)) << s->Screen();
  s->Type("n");
  s->Type(kEnter);
  ASSERT_TRUE(s->WaitUntil([&] {
    out.Some();
    return Shown(*s, 23).empty();
  })) << s->Screen();

  s->Type("k");
  ASSERT_TRUE(s->WaitUntil(prompt, 20s)) << s->Screen();
  s->Type("nope keep going now");
  s->Type(kEnter);
  ASSERT_TRUE(s->WaitUntil([&] {
    out.Some();
    return Shown(*s, 23) == std::string(30, ' ') + "now";
  })) << s->Screen();

  s->Type("q");
  ASSERT_TRUE(s->WaitUntil(prompt, 20s)) << s->Screen();
  s->Type("okay");
  s->Type(kEnter);
  out.All();
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  EXPECT_EQ(s->CursorRow(), 23);
  EXPECT_EQ(s->CursorColumn(), 1);
  // The prompt and its answer do not stay behind the shell's prompt.
  EXPECT_EQ(s->TextFromCursor(), "") << s->Screen();
  EXPECT_EQ(s->Row(7).substr(0, 22), "    Processing Record:");
  EXPECT_EQ(s->SettingsNow(), s->SettingsBefore());

  // The records so far, whole, and not all of them.
  const std::string written = out.Finish();
  EXPECT_LT(written.size(), expected.size());
  EXPECT_GT(written.size(), 0u);
  EXPECT_TRUE(written.ends_with("\r\n"));
  EXPECT_EQ(written, expected.substr(0, written.size()));
}

INSTANTIATE_TEST_SUITE_P(Loop, RecordLoopTest, testing::ValuesIn(e2e::Binaries()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return e2e::BinaryLabel(p.param);
                         });

}  // namespace
