// Tests of opening text-file channels: the channel rules, names as the
// system has them, the identity of files, and the system's refusals.
#include "console/text_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "console/run_error_testing.h"
#include "console/text_file_test_fixture.h"

namespace {

// Two channels stay open throughout, 1 for input and 2 for output, and channel 3 stays closed, so
// each row makes one wrong call against a known state. Some rows carry two faults and fix which
// one wins: an empty name on channel 2 gives 55, not 52. The NUL row passes all 8 bytes of its
// name; cut at the NUL it would be in.txt, which exists and would open.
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
      {"channel 256", [] { OpenTextFile("a.txt", 256, FileMode::kOutput); },
       kErrBadFileNameOrNumber},
      {"channel in use", [] { OpenTextFile("a.txt", 1, FileMode::kOutput); }, kErrFileAlreadyOpen},
      {"in use before a bad name", [] { OpenTextFile("", 2, FileMode::kOutput); },
       kErrFileAlreadyOpen},
      {"empty name", [] { OpenTextFile("", 3, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"blank name", [] { OpenTextFile("   ", 3, FileMode::kOutput); }, kErrBadFileNameOrNumber},
      {"asterisk", [] { OpenTextFile("*.txt", 3, FileMode::kOutput); }, kErrBadFileName},
      {"question mark", [] { OpenTextFile("a?.txt", 3, FileMode::kInput); }, kErrBadFileName},
      {"control byte", [] { OpenTextFile("a\tb", 3, FileMode::kOutput); }, kErrBadFileName},
      {"NUL byte", [] { OpenTextFile(std::string_view("in.txt\0x", 8), 3, FileMode::kInput); },
       kErrBadFileName},
      {"read unopened", [] { ReadLine(3); }, kErrBadFileNameOrNumber},
      {"read channel 0", [] { ReadLine(0); }, kErrBadFileNameOrNumber},
      {"end of unopened", [] { AtEndOfFile(300); }, kErrBadFileNameOrNumber},
      {"write unopened", [] { WriteLine(3, "x"); }, kErrBadFileNameOrNumber},
      {"read from output", [] { ReadLine(2); }, kErrInputPastEnd},
      {"end of output", [] { AtEndOfFile(2); }, kErrBadFileMode},
      {"write to input", [] { WriteLine(1, "x"); }, kErrBadFileMode},
  };
  // Order matters: the refused opens on channel 3 come before the rows that need it unopened, so a
  // refusal that kept the channel would show there as a different error.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
  // The file's only line is still unread, so the refused open and the refused write on channel 1
  // neither closed it nor moved its position.
  EXPECT_EQ(ReadLine(1), "x");
  // Channel 255 is the last that exists.
  OpenTextFile("in.txt", 255, FileMode::kInput);
  // Channel 1 still has in.txt open; the second open passes because both are for input.
  EXPECT_EQ(ReadLine(255), "x");
}

TEST_F(TextFileTest, NamesAsTheSystemHasThem) {
  WriteFile(Path("in.txt"), "plain\r\n");
  WriteFile(Path("\xC3\xB6.txt"), "umlaut\r\n");  // ö in UTF-8
  // Trailing blanks go, the case stays, code page 850 meets UTF-8.
  EXPECT_EQ(ReadAll("in.txt   "), std::vector<std::string>{"plain"});
  // Byte 0x94 is ö in code page 850, so the open has to turn it into the two bytes C3 B6 to find
  // the file made above.
  EXPECT_EQ(ReadAll("\x94.txt"), std::vector<std::string>{"umlaut"});
  // in.txt exists, so error 53 shows that the name's case was not folded. This needs a
  // case-sensitive file system.
  EXPECT_EQ(ErrorOf([] { OpenTextFile("IN.TXT", 1, FileMode::kInput); }), kErrFileNotFound);
  // A name with a colon that names no device is a plain file.
  WriteFile(Path("NOTE:1"), "colon\r\n");
  EXPECT_EQ(ReadAll("NOTE:1"), std::vector<std::string>{"colon"});
}

// Each row provokes one refusal by the system and checks the run-time error it becomes. The rows
// share channel 3, so they depend on every refused open releasing it.
TEST_F(TextFileTest, TheSystemsRefusals) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  WriteFile(Path("file.txt"), "x");
  WriteFile(Path("locked.txt"), "x");
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(mkdir(Path("shut").c_str(), 0555), 0);
  // 300 bytes is past the 255 that common Linux file systems allow for one name component.
  const std::string long_name(300, 'n');
  // Root passes the permission checks, so the rows that rely on mode bits would open without error
  // and are skipped.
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
      {"directory without write permission", "shut/new.txt", FileMode::kOutput, kErrPathFileAccess,
       true},
      {"pipe device", "PIPE:", FileMode::kOutput, kErrDeviceUnavailable, false},
      {"pipe device in lower case", "pipe:", FileMode::kInput, kErrDeviceUnavailable, false},
  };
  for (const auto& c : cases) {
    if (c.needs_permissions && root) continue;
    EXPECT_EQ(ErrorOf([&] { OpenTextFile(c.file, 3, FileMode(c.mode)); }), c.error) << c.name;
    // A refused open leaves its channel free.
    EXPECT_EQ(ErrorOf([] { AtEndOfFile(3); }), kErrBadFileNameOrNumber) << c.name;
  }
  struct stat st;
  EXPECT_NE(stat(Path("nodir").c_str(), &st), 0) << "nothing is created";
}

// RLIMIT_NOFILE is one more than the highest descriptor number that may be handed out, and dup
// returns the lowest free one. With 0 to 4 in use dup gives 5, and a limit of 5 leaves no number
// for a new file.
TEST_F(TextFileTest, NoFreeDescriptorIsTooManyFiles) {
  WriteFile(Path("in.txt"), "x\r\n");
  int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit tight = old;
  // Only the soft limit is lowered, so an unprivileged process can raise it again afterwards.
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  int input = ErrorOf([] { OpenTextFile("in.txt", 1, FileMode::kInput); });
  int output = ErrorOf([] { OpenTextFile("new.txt", 2, FileMode::kOutput); });
  // The limit goes back before the results are compared, so that a failing check can still open
  // files for its report.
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
  } devices[] = {{"LPT1:", "/dev/lp0"}, {"lpt3:", "/dev/lp2"}, {"COM2:", "/dev/ttyS1"},
                 {"CONS:", "/dev/tty"}, {"Kybd:", "/dev/tty"}, {"SCRN:xyz", "/dev/tty"}};
  for (const auto& d : devices) {
    // O_NONBLOCK keeps the probe from waiting for a carrier on a serial line, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int fd = open(d.path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
      continue;
    }
    // Other failures, such as a lack of permission, do not mean that the device is missing, so
    // those rows are skipped.
    if (errno != ENOENT && errno != ENXIO && errno != ENODEV) continue;
    EXPECT_EQ(ErrorOf([&] { OpenTextFile(d.name, 3, FileMode::kOutput); }), kErrDeviceUnavailable)
        << d.name;
  }
}

// A blocking write-only open of a FIFO waits until a reader appears, so a regression here would
// hang the test rather than fail it.
TEST_F(TextFileTest, FifoWithoutReaderIsRefusedNotWaitedFor) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(ErrorOf([] { OpenTextFile("fifo", 2, FileMode::kOutput); }), kErrDeviceUnavailable);
}

TEST_F(TextFileTest, TheInputCannotBeReopenedForOutput) {
  const std::string contents = "first\r\nsecond\r\n";
  // The system resolves "a/../in.txt" step by step, so the directory must exist for that spelling
  // to work.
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
      {"symbolic link", "link.txt",
       [this] { ASSERT_EQ(symlink("in.txt", Path("link.txt").c_str()), 0); }},
      {"hard link", "hard.txt",
       [this] { ASSERT_EQ(link(Path("in.txt").c_str(), Path("hard.txt").c_str()), 0); }},
  };
  for (const auto& c : cases) {
    unlink(Path("link.txt").c_str());
    unlink(Path("hard.txt").c_str());
    WriteFile(Path("in.txt"), contents);
    // The links are made after in.txt is written, because a hard link needs an existing file.
    c.make();
    for (bool input_first : {true, false}) {
      if (input_first) {
        OpenTextFile("in.txt", 1, FileMode::kInput);
        EXPECT_EQ(ErrorOf([&] { OpenTextFile(c.spelling, 2, FileMode::kOutput); }),
                  kErrFileAlreadyOpen)
            << c.name;
        // A refused open that had already cut the file would leave no first line to read.
        EXPECT_EQ(ReadLine(1), "first") << c.name;
      } else {
        OpenTextFile(c.spelling, 2, FileMode::kOutput);
        EXPECT_EQ(ErrorOf([] { OpenTextFile("in.txt", 1, FileMode::kInput); }), kErrFileAlreadyOpen)
            << c.name;
        // Closing the output channel makes its cut; reopen the original.
        CloseAllFiles();
        // The rewrite also leaves in.txt whole after the last row, for the two readers at the end
        // of the test.
        WriteFile(Path("in.txt"), contents);
        continue;
      }
      // The refused channel stays free and the input keeps every byte.
      OpenTextFile("other.txt", 2, FileMode::kOutput);
      // An output file is cut at its first write-out or its close, so the contents are compared
      // only after closing; an earlier look could miss a pending cut.
      CloseAllFiles();
      EXPECT_EQ(ReadFile(Path("in.txt")), contents) << c.name;
    }
  }
  // Two channels may read one file.
  OpenTextFile("in.txt", 1, FileMode::kInput);
  // The other spelling makes this the same file by device and inode, yet it opens since neither
  // channel is for output.
  OpenTextFile("./in.txt", 2, FileMode::kInput);
  EXPECT_EQ(ReadLine(2), "first");
}

}  // namespace
