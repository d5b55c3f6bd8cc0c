// Tests of the file-existence test: kinds of file, wildcards, code page 850
// names and names the system refuses.
#include "util/file_exists.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "util/scratch_dir_for_tests.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// SetUp runs before each test, and the case tables depend on exactly these names: one more regular
// file ending in .doc here would turn the 0 expected for "*.doc" into -1.
class FileExistsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("plain.txt", "x");
    dir_.Write(".hidden", "x");
    dir_.Write("a[1].dat", "x");
    dir_.Write("\xc3\xb6sterreich.txt", "x");  // UTF-8 ö, as the system names it
    dir_.Write("only_dirs/sub/inner.txt", "x");
    dir_.Write("hidden_only/.profile", "x");
    fs::create_directory(dir_.At("empty"));
    chmod(dir_.Write("readonly.txt", "x").c_str(), 0444);
    fs::create_symlink(dir_.At("plain.txt"), dir_.At("link_to_file"));
    fs::create_symlink(dir_.At("nowhere"), dir_.At("dangling"));
    fs::create_symlink(dir_.At("empty"), dir_.At("link_to_dir"));
    // stat succeeds on a fifo but S_ISREG is false, hence 0. Nothing opens it, which could block
    // with no partner at the other end.
    mkfifo(dir_.At("fifo").c_str(), 0644);
  }

  // FileExists of each name below the directory.
  struct Case {
    const char* label;
    std::string relative;
    int expected;
  };
  // Names go in as code page 850 while SetUp writes UTF-8, so byte 94 in a case finds the file
  // stored as C3 B6. The directory's path is not converted and must be spelt alike in both, as
  // ASCII is.
  void Check(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      EXPECT_EQ(FileExists(dir_.path() + "/" + c.relative), c.expected) << c.label;
    }
  }

  ScratchDir dir_;
};

TEST_F(FileExistsTest, KindsOfFile) {
  Check({
      {"ordinary file", "plain.txt", -1},
      {"hidden file", ".hidden", -1},
      {"read-only file", "readonly.txt", -1},
      {"link to a file", "link_to_file", -1},
      {"code page 850 name", "\x94sterreich.txt", -1},
      {"missing file", "missing.txt", 0},
      {"directory", "empty", 0},
      {"directory with trailing slash", "empty/", 0},
      {"link to a directory", "link_to_dir", 0},
      {"dangling link", "dangling", 0},
      {"fifo", "fifo", 0},
      {"file used as a directory", "plain.txt/x", 0},
      {"missing directory", "nodir/plain.txt", 0},
      {"case differs", "PLAIN.TXT", 0},
      {"file in a subdirectory", "only_dirs/sub/inner.txt", -1},
  });
}

TEST_F(FileExistsTest, WildcardsInTheLastComponent) {
  // In "*a*.txt" against "plain.txt" the first star grows over "pl", "a" matches, and the second
  // star grows over "in" until ".txt" fits. "plain.txt?" fails because the "?" is left over when
  // the name ends.
  Check({
      {"star with extension", "*.txt", -1},
      {"question mark", "pl?in.txt", -1},
      {"star alone", "*", -1},
      {"no match", "*.doc", 0},
      {"question mark needs a character", "plain.txt?", 0},
      {"star in the middle", "p*n.t*", -1},
      {"star backtracks", "*a*.txt", -1},
      {"hidden file matched by star", "hidden_only/*", -1},
      {"hidden file matched by question marks", "hidden_only/.???????", -1},
      {"only directories match", "only_dirs/*", 0},
      {"empty directory", "empty/*", 0},
      {"missing directory", "nodir/*", 0},
      {"brackets are plain characters", "a[1]*", -1},
      {"brackets are no character class", "a[12]*", 0},
      {"question mark is one code page 850 character", "?sterreich.txt", -1},
      {"code page 850 byte in a pattern", "\x94*", -1},
      {"wildcard in a directory is literal", "only_*/sub/inner.txt", 0},
  });
}

TEST_F(FileExistsTest, WildcardInTheWorkingDirectory) {
  // The working directory belongs to the whole process. Only EXPECT is used below, so a failed
  // check still reaches the line that restores it; an ASSERT would return early.
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  EXPECT_EQ(FileExists("*.txt"), -1);
  EXPECT_EQ(FileExists("plain.txt"), -1);
  EXPECT_EQ(FileExists("*.doc"), 0);
  fs::current_path(before);
}

TEST_F(FileExistsTest, RefusedNamesGiveNo) {
  EXPECT_EQ(FileExists(""), 0);
  // The s suffix keeps the bytes after the NUL. Passed on as a C string, the name would end at the
  // NUL and find plain.txt.
  EXPECT_EQ(FileExists(dir_.At("plain.txt") + "\0junk"s), 0) << "embedded NUL";
  EXPECT_EQ(FileExists(std::string(PATH_MAX + 10, 'a')), 0) << "beyond the system's limit";
}

// Far beyond the 78 characters of old systems, within the system's own limit.
TEST_F(FileExistsTest, LongPathToAnExistingFile) {
  std::string relative;
  for (int i = 0; i < 20; ++i) relative += "directory_number_" + std::to_string(i) + "/";
  relative += "file.txt";
  const std::string full = dir_.Write(relative, "x");
  // The relative part is 10 * 19 + 10 * 20 + 8 = 398 characters, and the scratch path comes on
  // top.
  ASSERT_GT(full.size(), 400u);
  EXPECT_EQ(FileExists(full), -1);
  // Swapping "txt" for "*" sends the same long path through the directory scan instead of the
  // plain stat.
  EXPECT_EQ(FileExists(full.substr(0, full.size() - 3) + "*"), -1);
}

}  // namespace
