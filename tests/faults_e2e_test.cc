// End-to-end fault tests: full devices and file systems, paths that cannot be
// opened, hostile input files, signals and resizing in the middle of a long
// run, and closed standard streams. Whatever goes wrong, the records written
// are whole and in order, the input is untouched, the ending is reported
// truthfully and the terminal is left as it was found.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::RedirectedResult;
using e2e::RedirectOptions;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr std::string_view kList = "Countries\r\nFRANCE|250|FRA\r\nGERMANY|276|DEU\r\n";
constexpr std::string_view kInputPrompt = "Input File  :  ";
constexpr std::string_view kPressAnyKey = "Press any key to return to system";

// The program with the list above beside it, installed once per binary.
std::string Installed(const std::string& binary) { return e2e::InstalledWithList(binary, kList); }

// Answers for a fixed run with the country in bytes 1 to 20, and for a
// delimited run with the comma, no literals and the country in field 2.
std::string FixedAnswers(std::string_view in, std::string_view out, std::string_view end = "\n") {
  std::string a;
  for (std::string_view s :
       {in, out, std::string_view("F"), std::string_view("1"), std::string_view("20")}) {
    a += std::string(s) + std::string(end);
  }
  return a;
}
std::string DelimitedAnswers(std::string_view in, std::string_view out) {
  return std::string(in) + "\n" + std::string(out) + "\nD\n,N\n2\n";
}

// A fixed record: the country padded to 20 bytes, then a name.
std::string Record(std::string_view country, std::string_view name) {
  std::string r(country);
  r.resize(20, ' ');
  return r + std::string(name);
}
std::string Codes(std::string_view country) {
  if (country == "France") return "  250FRA";
  if (country == "Germany") return "  276DEU";
  return "  999XXX";
}

// A long fixed-format input with a blank record now and then, and the
// output it must give: every non-blank record with its codes, in order.
struct LongRun {
  std::string input;
  std::string output;
};
LongRun MakeLongRun(int records) {
  static constexpr std::string_view kCountries[] = {"France", "Germany", "Atlantis"};
  LongRun run;
  for (int i = 1; i <= records; ++i) {
    if (i % 7 == 0) {
      run.input += "    \r\n";
      continue;
    }
    std::string_view country = kCountries[i % 3];
    std::string r = Record(country, "N" + std::to_string(i));
    run.input += r + "\r\n";
    run.output += r + Codes(country) + "\r\n";
  }
  return run;
}

// The output holds whole records of `expected` from its start, and nothing
// else.
testing::AssertionResult IsWholeRecordPrefix(const std::string& output,
                                             const std::string& expected) {
  if (output.size() > expected.size() || expected.compare(0, output.size(), output) != 0) {
    return testing::AssertionFailure()
           << "the output (" << output.size() << " bytes) is not the start of the expected "
           << expected.size() << " bytes";
  }
  if (!output.empty() && !output.ends_with("\r\n")) {
    return testing::AssertionFailure()
           << "the output ends inside a record: ..."
           << output.substr(output.size() - std::min<size_t>(40, output.size()));
  }
  return testing::AssertionSuccess();
}

// Every way out must leave the terminal settings as they were, the cursor
// visible and in the terminal's default shape.
void ExpectTerminalRestored(const TerminalSession& s, std::string_view way) {
  EXPECT_EQ(s.SettingsNow(), s.SettingsBefore()) << way;
  EXPECT_TRUE(s.CursorVisible()) << way;
  EXPECT_EQ(s.Shape(), TerminalSession::CursorShape::kBlock) << way;
}

// The report's key wait drops keys typed during its pause: keys are sent
// until the program takes one and ends.
int EndAtTheKeyWait(TerminalSession& s) {
  for (int i = 0; i < 200; ++i) {
    s.Type(" ");
    if (s.WaitUntil([&] { return s.CursorColumn() == 1; }, 25ms)) break;
  }
  return s.WaitExit();
}

// An output FIFO that the test reads only when it says so: the program
// fills the pipe and then stands still inside a write, in the middle of its
// run, until Release().
class HeldOutput {
 public:
  explicit HeldOutput(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    // Open before the program does, which refuses a pipe without a reader.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) ADD_FAILURE() << "open fifo: " << std::strerror(errno);
    capacity_ = ::fcntl(fd_, F_GETPIPE_SZ);
  }
  ~HeldOutput() {
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // True once the pipe is full: the program waits in a write.
  bool Full() const {
    int pending = 0;
    return ::ioctl(fd_, FIONREAD, &pending) == 0 && pending >= capacity_;
  }
  // Takes what the pipe holds now, at most one chunk, so the program moves
  // on a little.
  void Some() {
    char chunk[65536];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) bytes_.append(chunk, static_cast<size_t>(n));
  }
  // Reads everything from now on, until the program closes the pipe.
  void Release() {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    reader_ = std::thread([this] {
      char chunk[65536];
      for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
          bytes_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          return;
        }
      }
    });
  }
  const std::string& Bytes() {
    if (reader_.joinable()) reader_.join();
    return bytes_;
  }
  // The reader goes away: the program's next write meets a broken pipe.
  void Close() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int capacity_ = 0;
  std::string bytes_;
  std::thread reader_;
};

class FaultsE2E : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { dir_ = e2e::TempDir(); }
  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }
  std::string program() const { return Installed(GetParam()); }
  RedirectedResult Redirected(const std::string& answers) const {
    return e2e::RunRedirected(program(), answers, dir_);
  }
  std::unique_ptr<TerminalSession> Start(const SessionOptions& extra = {}) const {
    SessionOptions o = extra;
    o.binary = program();
    o.cwd = dir_;
    auto s = std::make_unique<TerminalSession>(o);
    EXPECT_TRUE(s->WaitForText(kInputPrompt, 5, 5)) << s->Screen();
    return s;
  }

  // A fixed run of a long input (in.txt) into the pipe `fifo` under the
  // terminal, started and waited for until it stands still inside a write,
  // in mid-run.
  struct HeldRun {
    LongRun run;
    std::unique_ptr<HeldOutput> out;
    std::unique_ptr<TerminalSession> s;  // ends the program before `out` reads to the end
  };
  void StartHeld(int records, const std::string& fifo, HeldRun& held) const {
    held.run = MakeLongRun(records);
    e2e::WriteFile(Path("in.txt"), held.run.input);
    held.out = std::make_unique<HeldOutput>(Path(fifo));
    held.s = Start();
    held.s->Type(FixedAnswers("in.txt", fifo, "\r"));
    ASSERT_TRUE(held.s->WaitUntil([&] { return held.out->Full(); }, 20s)) << held.s->Screen();
  }

  std::string dir_;
};

constexpr std::string_view kDiskFull = "Disk full in module QUELVAR  at address ";

TEST_P(FaultsE2E, OutputOnAFullDeviceIsDiskFull) {
  const LongRun run = MakeLongRun(50);
  e2e::WriteFile(Path("in.txt"), run.input);

  auto s = Start();
  s->Type(FixedAnswers("in.txt", "/dev/full", "\r"));
  ASSERT_TRUE(s->WaitForText(kPressAnyKey)) << s->Screen();
  EXPECT_NE(s->Screen().find(kDiskFull), std::string::npos) << s->Screen();
  EXPECT_EQ(EndAtTheKeyWait(*s), 255) << s->Screen();
  ExpectTerminalRestored(*s, "after the report of a full device");

  // Redirected, the report goes to standard output and nothing waits.
  RedirectedResult r = Redirected(FixedAnswers("in.txt", "/dev/full"));
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find(kDiskFull), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kPressAnyKey), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.starts_with("quelvar: " + std::string(kDiskFull))) << r.err;
  EXPECT_EQ(e2e::ReadFile(Path("in.txt")), run.input);
}

// A small file system of its own, in a mount namespace of the test's own so
// that nothing outlives the test process. Empty when the machine does not
// allow it.
std::string SmallFileSystem(const std::string& dir, size_t bytes, std::string& why) {
  static const std::string no_namespace = [] {
    if (::unshare(CLONE_NEWNS) != 0) return "unshare(CLONE_NEWNS): "s + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "making mounts private: "s + std::strerror(errno);
    }
    return ""s;
  }();
  if (!no_namespace.empty()) {
    why = no_namespace;
    return "";
  }
  fs::create_directories(dir);
  const std::string size = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    why = "mount tmpfs: "s + std::strerror(errno);
    return "";
  }
  return dir;
}

TEST_P(FaultsE2E, FileSystemFillingDuringTheRunKeepsWholeRecords) {
  constexpr size_t kRoom = 64 * 1024;
  std::string why;
  const std::string small = SmallFileSystem(Path("small"), kRoom, why);
  if (small.empty()) GTEST_SKIP() << "no small file system to fill here: " << why;
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{small};

  const LongRun run = MakeLongRun(20000);
  ASSERT_GT(run.output.size(), 4 * kRoom);
  e2e::WriteFile(Path("in.txt"), run.input);
  RedirectedResult r = Redirected(FixedAnswers("in.txt", small + "/out.txt"));
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find(kDiskFull), std::string::npos) << r.out;

  const std::string output = e2e::ReadFile(small + "/out.txt");
  EXPECT_TRUE(IsWholeRecordPrefix(output, run.output));
  // Every record that found room is there: at most one record and the last
  // page of the file system are missing.
  EXPECT_GT(output.size() + 4096 + 64, kRoom) << output.size();
  EXPECT_EQ(e2e::ReadFile(Path("in.txt")), run.input);
}

TEST_P(FaultsE2E, OutputThatCannotBeOpenedIsReported) {
  struct Case {
    const char* name;
    std::string output;
    std::string message;
  };
  fs::create_directories(Path("a_directory"));
  const std::vector<Case> cases = {
      {"missing directory", "no_such_dir/out.txt", "Path not found"},
      {"missing directory, absolute", Path("no_such_dir/deeper/out.txt"), "Path not found"},
      {"a directory", "a_directory", "Path/File access error"},
  };
  const LongRun run = MakeLongRun(10);
  e2e::WriteFile(Path("in.txt"), run.input);
  for (const Case& c : cases) {
    RedirectedResult r = Redirected(FixedAnswers("in.txt", c.output));
    EXPECT_EQ(r.status, 255) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message + " in module QUELVAR  at address "), std::string::npos)
        << c.name << "\n"
        << r.out;
    EXPECT_EQ(r.out.find("Processing Record:"), std::string::npos) << c.name << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(Path("no_such_dir")));
  EXPECT_TRUE(fs::is_directory(Path("a_directory")));
  EXPECT_TRUE(fs::is_empty(Path("a_directory")));
  EXPECT_EQ(e2e::ReadFile(Path("in.txt")), run.input);
}

TEST_P(FaultsE2E, InputThatIsADirectoryDoesNotExist) {
  fs::create_directories(Path("records"));
  auto s = Start();
  s->Type("records\r");
  EXPECT_TRUE(s->WaitForText("records does not exist", 7, 5)) << s->Screen();
  ASSERT_TRUE(s->WaitForCursor(5, 20)) << s->Screen();
  s->Type("\r");  // an empty answer ends the run quietly
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  EXPECT_EQ(s->CursorRow(), 23);
  ExpectTerminalRestored(*s, "after an empty answer");
  EXPECT_TRUE(fs::is_empty(Path("records")));
}

TEST_P(FaultsE2E, AwkwardInputFilesGiveExactOutputs) {
  const std::string fr = Record("France", "A");
  const std::string de = Record("Germany", "B");
  const std::string longest(32767 - 8, 'x');  // the longest record whose output fits
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string error;  // the report's message when the run must fail
  };
  const std::vector<Case> cases = {
      {"NUL bytes are dropped", "FRA\0NCE\r\n\0\0  \0\r\n"s + "GER\0MANY\0\r\n"s,
       "FRANCE  250FRA\r\nGERMANY  276DEU\r\n", ""},
      {"Ctrl-Z ends the text in mid line", fr + "\r\nGER\x1aMANY\r\n" + de + "\r\n",
       fr + "  250FRA\r\nGER  999XXX\r\n", ""},
      {"CR-only line ends", fr + "\r" + de + "\r" + "\r" + fr,
       fr + "  250FRA\r\n" + de + "  276DEU\r\n" + fr + "  250FRA\r\n", ""},
      // A LF alone ends no line: the whole file is one record holding them.
      {"LF-only line ends", fr + "\n" + de + "\n", fr + "\n" + de + "\n  250FRA\r\n", ""},
      {"LF CR inside a line", "France\n\rX\r\n", "France\n\rX  250FRA\r\n", ""},
      {"the longest record that fits", fr + "\r\n" + longest + "\r\n" + de,
       fr + "  250FRA\r\n" + longest + "  999XXX\r\n" + de + "  276DEU\r\n", ""},
      {"an output record one byte too long", fr + "\r\n" + longest + "y\r\n" + de + "\r\n",
       fr + "  250FRA\r\n", "Illegal function call"},
      {"a line of 32,768 bytes", fr + "\r\n" + std::string(32768, 'z') + "\r\n" + de + "\r\n",
       fr + "  250FRA\r\n", "Illegal function call"},
      {"a LF-only file beyond the text limit",
       std::string(20000, 'a') + "\n" + std::string(20000, 'b') + "\n", "",
       "Illegal function call"},
  };
  for (const Case& c : cases) {
    e2e::WriteFile(Path("in.txt"), c.input);
    RedirectedResult r = Redirected(FixedAnswers("in.txt", "out.txt"));
    EXPECT_EQ(r.status, c.error.empty() ? 0 : 255) << c.name << "\n" << r.out.substr(0, 2000);
    if (!c.error.empty()) {
      EXPECT_NE(r.out.find(c.error + " in module QUELVAR  at address "), std::string::npos)
          << c.name;
    }
    EXPECT_EQ(e2e::ReadFile(Path("out.txt")), c.output) << c.name;
    EXPECT_EQ(e2e::ReadFile(Path("in.txt")), c.input) << c.name;
  }
}

// Random bytes (all but Ctrl-Z and CR, which end the text and the line) in
// lines of random length: every non-blank line comes out as it was read, NUL
// bytes dropped, followed by one of the code pairs the list can give.
struct Garbage {
  std::string input;
  std::vector<std::string> records;  // the non-blank lines as read
};
Garbage MakeGarbage(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  for (int line = 0; line < 3000; ++line) {
    std::string bytes;
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) {
      char c;
      do {
        c = static_cast<char>(random() % 256);
      } while (c == '\r' || c == 26);
      bytes += c;
    }
    if (line % 50 == 0) bytes = "  \0 "s;  // blank: never written
    // A LF at the end (NUL bytes aside) would take the line end's CR in as
    // text.
    for (size_t i = bytes.size(); i > 0 && (bytes[i - 1] == '\n' || bytes[i - 1] == '\0'); --i) {
      bytes[i - 1] = 'x';
    }
    lines.push_back(bytes);
  }
  Garbage g;
  for (size_t k = 0; k < lines.size(); ++k) {
    // A lone CR would take a LF that starts the next line as its own.
    bool next_starts_with_lf = k + 1 < lines.size() && lines[k + 1].starts_with('\n');
    g.input += lines[k] + (random() % 2 || next_starts_with_lf ? "\r\n" : "\r");
    std::string read;
    for (char c : lines[k]) {
      if (c != '\0') read += c;
    }
    if (read.find_first_not_of(' ') != std::string::npos) g.records.push_back(read);
  }
  g.input += "\r\n";
  return g;
}

testing::AssertionResult RecordsWithCodes(const std::string& output,
                                          const std::vector<std::string>& records,
                                          const std::vector<std::string>& endings) {
  size_t at = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    if (output.compare(at, records[k].size(), records[k]) != 0) {
      return testing::AssertionFailure() << "record " << k + 1 << " differs at byte " << at;
    }
    at += records[k].size();
    bool matched = false;
    for (const std::string& e : endings) {
      if (output.compare(at, e.size(), e) == 0) {
        at += e.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      return testing::AssertionFailure()
             << "record " << k + 1
             << " has no codes and line end: " << testing::PrintToString(output.substr(at, 20));
    }
  }
  if (at != output.size()) {
    return testing::AssertionFailure() << output.size() - at << " bytes after the last record";
  }
  return testing::AssertionSuccess();
}

TEST_P(FaultsE2E, BinaryGarbageIsCopiedRecordByRecord) {
  const Garbage g = MakeGarbage(9);
  // Nothing behind a Ctrl-Z is read.
  e2e::WriteFile(Path("in.txt"), g.input + "\x1a\r\nnever read\r\n");
  // Both layouts, whatever quotes and delimiters the lines hold.
  const std::vector<std::string> fixed_codes = {"  250FRA\r\n", "  276DEU\r\n", "  999XXX\r\n",
                                                "        \r\n"};
  const std::vector<std::string> delimited_codes = {",250,FRA\r\n", ",276,DEU\r\n", ",999,XXX\r\n",
                                                    ",,\r\n"};
  RedirectedResult r = Redirected(FixedAnswers("in.txt", "fixed.txt"));
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(RecordsWithCodes(e2e::ReadFile(Path("fixed.txt")), g.records, fixed_codes));
  r = Redirected(DelimitedAnswers("in.txt", "delimited.txt"));
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(RecordsWithCodes(e2e::ReadFile(Path("delimited.txt")), g.records, delimited_codes));
}

// The record count on the processing screen, 0 when none is shown.
int CountShown(const TerminalSession& s) {
  constexpr std::string_view kCounter = "    Processing Record:  ";
  const std::string row = s.Row(7);
  if (!row.starts_with(kCounter)) return 0;
  return std::atoi(row.c_str() + kCounter.size());
}

// A signal that ends the run while it stands in the middle of a long input:
// the records written so far are whole, in order, and are all that the
// output holds; the input is untouched and the terminal restored.
TEST_P(FaultsE2E, SignalInTheMiddleOfALongRun) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    const std::string name = strsignal(signal);
    HeldRun held;
    ASSERT_NO_FATAL_FAILURE(StartHeld(200000, "out" + std::to_string(signal), held)) << name;
    auto& [run, out, s] = held;
    s->Signal(signal);
    out->Release();
    EXPECT_EQ(s->WaitExit(20s), 128 + signal) << name << "\n" << s->Screen();
    const std::string& written = out->Bytes();
    EXPECT_TRUE(IsWholeRecordPrefix(written, run.output)) << name;
    EXPECT_LT(written.size(), run.output.size()) << name << ": the run went on to its end";
    // The last frame is sent at the end, whatever the way out, so the count
    // shown is that of the record being processed when the signal came: the
    // output holds the records before it, and that one too when it was
    // done with.
    const int count = CountShown(*s);
    ASSERT_GT(count, 0) << name << "\n" << s->Screen();
    if (written != MakeLongRun(count).output) {
      EXPECT_EQ(written, MakeLongRun(count - 1).output)
          << name << ": not the records up to the count shown, " << count;
    }
    ExpectTerminalRestored(*s, name);
    EXPECT_EQ(e2e::ReadFile(Path("in.txt")), run.input) << name;
  }
}

// Redirected, a signal in the middle of a long run ends the stream with the
// last count shown, written once: its only count lines are those of record
// 1, of every 10,000th record and that last one.
TEST_P(FaultsE2E, SignalInTheMiddleOfARedirectedRunWritesTheLastCount) {
  for (int signal : {SIGTERM, SIGHUP}) {
    const std::string name = strsignal(signal);
    const LongRun run = MakeLongRun(200000);
    e2e::WriteFile(Path("in.txt"), run.input);
    const std::string fifo = "held" + std::to_string(signal);
    HeldOutput out(Path(fifo));
    e2e::RedirectOptions o{.binary = program(),
                           .input = FixedAnswers("in.txt", fifo),
                           .cwd = dir_,
                           .watch = [&](pid_t pid) {
                             if (!out.Full()) return false;
                             kill(pid, signal);
                             out.Release();
                             return true;
                           }};
    RedirectedResult r = e2e::RunRedirected(o);
    EXPECT_EQ(r.status, 128 + signal) << name << "\n" << r.out.substr(0, 2000);
    std::vector<int> counts;
    constexpr std::string_view kCount = "Processing Record:  ";
    for (size_t at = r.out.find(kCount); at != std::string::npos; at = r.out.find(kCount, at + 1)) {
      counts.push_back(std::atoi(r.out.c_str() + at + kCount.size()));
    }
    ASSERT_GE(counts.size(), 2u) << name << "\n" << r.out;
    EXPECT_EQ(counts.front(), 1) << name;
    for (size_t i = 1; i + 1 < counts.size(); ++i) {
      EXPECT_EQ(counts[i], static_cast<int>(i) * 10000) << name;
    }
    EXPECT_GT(counts.back(), counts[counts.size() - 2]) << name;
    EXPECT_LT(counts.back(), 200000) << name << ": the run went on to its end";
    EXPECT_TRUE(r.out.ends_with(" " + std::to_string(counts.back()) + " \r\n")) << name;
  }
}

// A signal while the output stands still (a pipe nobody drains, a printer
// out of paper) still ends the program promptly, with the terminal restored:
// a hangup must not leave it waiting for ever in a write.
TEST_P(FaultsE2E, SignalWhileTheOutputIsStalled) {
  for (int signal : {SIGTERM, SIGHUP}) {
    const std::string name = strsignal(signal);
    HeldRun held;
    ASSERT_NO_FATAL_FAILURE(StartHeld(50000, "stalled" + std::to_string(signal), held)) << name;
    auto& [run, out, s] = held;
    s->Signal(signal);
    EXPECT_EQ(s->WaitExit(5s), 128 + signal) << name << ": still waiting in its write";
    ExpectTerminalRestored(*s, name);
    // Handed back from row 23 down, as at an orderly end; the processing
    // screen above stays.
    EXPECT_EQ(s->CursorRow(), 23) << name;
    EXPECT_EQ(s->CursorColumn(), 1) << name;
    EXPECT_EQ(s->TextFromCursor(), "") << name << "\n" << s->Screen();
    EXPECT_TRUE(s->Row(7).starts_with("    Processing Record:")) << name << "\n" << s->Screen();
    // What reached the pipe is the start of the output, though the reader
    // may have taken only part of a record.
    out->Release();
    const std::string& written = out->Bytes();
    EXPECT_EQ(run.output.compare(0, written.size(), written), 0) << name;
  }
}

// The reader of the output pipe goes away in the middle of the run: the
// write fails, and that is reported, not passed off as a normal end.
TEST_P(FaultsE2E, OutputPipeWhoseReaderGoesAway) {
  HeldRun held;
  ASSERT_NO_FATAL_FAILURE(StartHeld(50000, "out.fifo", held));
  auto& [run, out, s] = held;
  out->Close();
  ASSERT_TRUE(s->WaitForText(kPressAnyKey)) << s->Screen();
  EXPECT_NE(s->Screen().find("Device I/O error in module QUELVAR  at address "), std::string::npos)
      << s->Screen();
  EXPECT_EQ(EndAtTheKeyWait(*s), 255) << s->Screen();
  ExpectTerminalRestored(*s, "after a broken pipe");
}

// The process state letter of `pid` from /proc: 'T' while it is stopped.
char ProcessState(pid_t pid) {
  const std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// Stopped from outside in the middle of the run, the program gives the
// terminal back as it found it; continued, it takes it again and finishes
// the run with every record.
TEST_P(FaultsE2E, StoppedAndContinuedDuringTheRun) {
  HeldRun held;
  ASSERT_NO_FATAL_FAILURE(StartHeld(100000, "out.fifo", held));
  auto& [run, out, s] = held;
  const std::string raw = s->SettingsNow();
  EXPECT_NE(raw, s->SettingsBefore()) << "the run is expected in raw mode";
  s->Signal(SIGTSTP);
  // Stopped, and what it sent before stopping read in.
  ASSERT_TRUE(s->WaitUntil(
      [&] {
        out->Some();
        return ProcessState(s->pid()) == 'T' && s->CursorVisible() &&
               s->Shape() == TerminalSession::CursorShape::kBlock;
      },
      20s))
      << "state " << ProcessState(s->pid()) << "\n"
      << s->Screen();
  ExpectTerminalRestored(*s, "while stopped");
  s->Signal(SIGCONT);
  ASSERT_TRUE(s->WaitUntil(
      [&] {
        out->Some();
        return s->SettingsNow() == raw;
      },
      20s))
      << "raw mode again after SIGCONT";
  out->Release();
  EXPECT_EQ(s->WaitExit(30s), 0) << s->Screen();
  EXPECT_EQ(out->Bytes(), run.output);
  ExpectTerminalRestored(*s, "after a normal end");
}

// A signal while the error report waits for its key ends the program there.
TEST_P(FaultsE2E, SignalAtTheReportsKeyWait) {
  e2e::WriteFile(Path("in.txt"), MakeLongRun(5).input);
  for (int signal : {SIGTERM, SIGHUP}) {
    auto s = Start();
    s->Type(FixedAnswers("in.txt", "/dev/full", "\r"));
    ASSERT_TRUE(s->WaitForText(kPressAnyKey)) << s->Screen();
    s->Signal(signal);
    EXPECT_EQ(s->WaitExit(), 128 + signal) << strsignal(signal) << "\n" << s->Screen();
    ExpectTerminalRestored(*s, strsignal(signal));
  }
}

// Resized in the middle of the run, larger, smaller than the screen and back
// to 24 rows, the program goes on and writes every record.
TEST_P(FaultsE2E, TerminalResizedDuringTheRun) {
  HeldRun held;
  ASSERT_NO_FATAL_FAILURE(StartHeld(100000, "out.fifo", held));
  auto& [run, out, s] = held;
  for (auto [rows, columns] : {std::pair{30, 100}, std::pair{20, 60}, std::pair{24, 80}}) {
    s->Resize(rows, columns);
    // Let the run go on until it has drawn again, so that it sees each size.
    const size_t drawn = s->Output().size();
    ASSERT_TRUE(s->WaitUntil([&] {
      out->Some();
      return s->Output().size() > drawn;
    })) << rows
        << "x" << columns << "\n"
        << s->Screen();
  }
  out->Release();
  EXPECT_EQ(s->WaitExit(30s), 0) << s->Screen();
  EXPECT_EQ(out->Bytes(), run.output);
  EXPECT_EQ(s->Row(3).substr(0, 19), "    Source:  in.txt") << s->Screen();
  EXPECT_EQ(s->Row(4).substr(0, 21), "    Target:  out.fifo") << s->Screen();
  EXPECT_EQ(s->Row(7).substr(0, 32), "    Processing Record:   100000 ") << s->Screen();
  EXPECT_EQ(s->CursorRow(), 23);
  EXPECT_EQ(s->CursorColumn(), 1);
  ExpectTerminalRestored(*s, "after a normal end");
}

// A SIGINT from outside in the middle of the run stands for Ctrl+Break: it
// brings up the quit prompt rather than killing the program, and a "Y" ends
// the run with the records up to the count shown and the terminal as it was.
TEST_P(FaultsE2E, InterruptDuringTheRunAsksToQuit) {
  HeldRun held;
  ASSERT_NO_FATAL_FAILURE(StartHeld(100000, "out.fifo", held));
  auto& [run, out, s] = held;
  s->Signal(SIGINT);
  ASSERT_TRUE(s->WaitUntil(
      [&] {
        out->Some();
        return s->Row(23).starts_with("Quit? (Y/N):  ");
      },
      20s))
      << s->Screen();
  s->Type("y\r");
  out->Release();
  EXPECT_EQ(s->WaitExit(), 0) << s->Screen();
  const int count = CountShown(*s);
  EXPECT_LT(count, 100000);
  EXPECT_EQ(out->Bytes(), MakeLongRun(count).output) << count;
  ExpectTerminalRestored(*s, "after a Y to the quit prompt");
}

TEST_P(FaultsE2E, ClosedOrEmptyStandardInput) {
  const LongRun run = MakeLongRun(10);
  e2e::WriteFile(Path("in.txt"), run.input);
  const std::string list = fs::path(program()).parent_path().string() + "/Country.Lst";
  constexpr std::string_view kPastEnd = "Input past end of file in module QUELVAR  at address ";

  // Descriptor 0 closed: no file the program opens may take its place, so
  // the answers run out at once (and the list beside it is never read as
  // keys).
  RedirectOptions o{.binary = program(), .cwd = dir_, .close_stdin = true};
  RedirectedResult r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find(kPastEnd), std::string::npos) << r.out;

  // Standard input and output closed: the same ending, reported to no one.
  o.close_stdout = true;
  r = e2e::RunRedirected(o);
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_EQ(e2e::ReadFile(list), kList);

  // Under a terminal with the keys from an empty file: the report is shown
  // and, input being redirected, nothing waits for a key.
  auto s = std::make_unique<TerminalSession>(
      SessionOptions{.binary = program(), .cwd = dir_, .stdin_file = "/dev/null"});
  EXPECT_EQ(s->WaitExit(), 255) << s->Screen();
  EXPECT_NE(s->Screen().find(kPastEnd), std::string::npos) << s->Screen();
  EXPECT_EQ(s->Screen().find(kPressAnyKey), std::string::npos) << s->Screen();
  ExpectTerminalRestored(*s, "after the report with redirected input");
  EXPECT_EQ(e2e::ReadFile(Path("in.txt")), run.input);
  EXPECT_FALSE(fs::exists(Path("out.txt")));
}

INSTANTIATE_TEST_SUITE_P(Binaries, FaultsE2E, testing::ValuesIn(e2e::Binaries()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return e2e::BinaryLabel(p.param);
                         });

}  // namespace
