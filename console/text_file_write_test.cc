// Tests of writing text-file channels to real files, pipes and devices:
// lines read back, lines in parts, the deferred cut, a blocked write ended
// by a signal, full disks and broken pipes.
#include "console/text_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/run_error.h"
#include "console/run_error_testing.h"
#include "console/terminal.h"
#include "console/text_file_test_fixture.h"

namespace {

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
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "through\r\nthe pipe\r\n");

  OpenTextFile("/dev/null", 2, FileMode::kOutput);
  WriteLine(2, "gone");
  EXPECT_EQ(ErrorOf(CloseAllFiles), 0);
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
