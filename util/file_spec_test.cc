// Tests of the program's location and the splitting of file paths.
#include "util/file_spec.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "util/file_exists.h"
#include "util/scratch_dir_for_tests.h"

namespace {

namespace fs = std::filesystem;

// Runs with the working directory at `dir`, then restores the old one.
class WorkingDirectory {
 public:
  // The old directory is saved before the change. An object declared after a ScratchDir is
  // destroyed before it, so the process has left the scratch directory by the time that is
  // removed.
  explicit WorkingDirectory(const std::string& dir) : before_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

struct Parts {
  std::string drive, directory, name, extension;
  bool operator==(const Parts&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show both values when an
// EXPECT_EQ of Parts fails.
void PrintTo(const Parts& p, std::ostream* os) {
  *os << "{\"" << p.drive << "\", \"" << p.directory << "\", \"" << p.name << "\", \""
      << p.extension << "\"}";
}

Parts Split(std::string_view spec) {
  // Outputs start filled: whatever they held must be discarded.
  Parts p{"old", "old", "old", "old"};
  SplitFileSpec(spec, p.drive, p.directory, p.name, p.extension);
  return p;
}

TEST(SplitFileSpecTest, Parts) {
  ScratchDir dir;
  WorkingDirectory in(dir.path());
  // CurrentDirectory ends its result with "/", so the expected text needs one too. getcwd gives a
  // resolved path, so the two agree only if the scratch path holds no symbolic link.
  const std::string cwd = dir.path() + "/";
  struct Case {
    const char* label;
    std::string spec;
    Parts expected;
  };
  // For "/d/a.b.c" the last "/" is at 2, leaving "a.b.c"; its first "." is at 1, so the name is
  // "a" and the extension ".b.c". In ".profile" that "." is at 0, which leaves the name empty.
  const std::vector<Case> cases = {
      {"absolute", "/usr/local/bin/quelvar.exe", {"", "/usr/local/bin/", "quelvar", ".exe"}},
      {"in the root", "/quelvar", {"", "/", "quelvar", ""}},
      {"relative directory stays relative", "util/x.exe", {"", "util/", "x", ".exe"}},
      {"dot directory stays", "./x", {"", "./", "x", ""}},
      {"bare name gets the working directory", "QUELVAR.EXE", {"", cwd, "QUELVAR", ".EXE"}},
      {"several dots", "/d/a.b.c", {"", "/d/", "a", ".b.c"}},
      {"dot first", "/d/.profile", {"", "/d/", "", ".profile"}},
      {"dot in a directory only", "/d.x/name", {"", "/d.x/", "name", ""}},
      {"trailing separator", "/usr/bin/", {"", "/usr/bin/", "", ""}},
      {"colon is no drive", "C:X.TXT", {"", cwd, "C:X", ".TXT"}},
      {"backslash is no separator", "a\\b.c", {"", cwd, "a\\b", ".c"}},
      {"empty", "", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.spec), c.expected) << c.label;
  }
}

TEST(SplitFileSpecTest, WorkingDirectoryIsTheRoot) {
  WorkingDirectory in("/");
  // The root already ends in "/", so no second one is added.
  EXPECT_EQ(CurrentDirectory(), "/");
  EXPECT_EQ(Split("x.y"), (Parts{"", "/", "x", ".y"}));
}

TEST(SplitFileSpecTest, WorkingDirectorySpeltInCodePage850) {
  ScratchDir dir;
  fs::create_directory(dir.At("\xc3\xb6"));  // ö
  WorkingDirectory in(dir.At("\xc3\xb6"));
  std::string expected;
  ASSERT_TRUE(Utf8ToCp850(dir.path(), expected));
  // The two UTF-8 bytes C3 B6 become the single byte 94 in code page 850.
  expected += "/\x94/";
  EXPECT_EQ(CurrentDirectory(), expected);
}

// When the working directory cannot be named, "./" still reaches it: the
// file beside it is found through the directory part.
TEST(SplitFileSpecTest, UnnamableWorkingDirectoryGivesDotSlash) {
  ScratchDir dir;
  struct Case {
    const char* label;
    std::string sub;
    bool remove;
  };
  // The first two names make the conversion to code page 850 fail; in the last case getcwd has no
  // path to give.
  const std::vector<Case> cases = {
      {"outside code page 850", "\xe6\x97\xa5", false},
      {"not valid UTF-8", "\xff", false},
      {"removed", "gone", true},
  };
  for (const Case& c : cases) {
    fs::create_directory(dir.At(c.sub));
    std::ofstream(dir.At(c.sub) + "/list.txt") << "x";
    WorkingDirectory in(dir.At(c.sub));
    // Removal has to follow the change of directory, since a removed one can't be entered. Linux
    // lets a process keep a removed working directory, but "./" then holds no file, hence the 0
    // expected from FileExists.
    if (c.remove) fs::remove_all(dir.At(c.sub));
    EXPECT_EQ(CurrentDirectory(), "") << c.label;
    const Parts p = Split("list.txt");
    EXPECT_EQ(p.directory, "./") << c.label;
    EXPECT_EQ(FileExists(p.directory + "list.txt"), c.remove ? 0 : -1) << c.label;
  }
}

TEST(ProgramPathTest, IsTheRunningExecutable) {
  const std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  // Compares the files themselves, not their spelling, so a path through /proc/self/fd passes too.
  EXPECT_TRUE(fs::equivalent(Cp850ToUtf8(path), "/proc/self/exe"));
  EXPECT_EQ(ProgramPath(), path) << "the same on a second call";
}

// A file that cannot be opened gives the empty text, which equals none of the labels compared with
// it below.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file beside a program in `directory` (a UTF-8 name below the scratch
// directory) is reached through the directory part of Cp850PathOf.
TEST(Cp850PathOfTest, DirectoryPartReachesTheSameDirectory) {
  ScratchDir dir;
  struct Case {
    const char* label;
    std::string directory;
    std::string program;
    bool through_descriptor;
  };
  const std::vector<Case> cases = {
      {"ASCII", "bin", "quelvar", false},
      {"code page 850 letters",
       "b\xc3\xbc"
       "cher",
       "quelvar", false},
      {"letters outside code page 850", "\xe6\x97\xa5\xe6\x9c\xac", "quelvar", true},
      {"not valid UTF-8", "bad\xff", "quelvar", true},
      {"only the name outside code page 850", "bin2", "q\xe6\x97\xa5", false},
  };
  for (const Case& c : cases) {
    const std::string list = c.directory + "/Country.Lst";
    // Writing the list also creates the directory, which must exist before Cp850PathOf can open a
    // descriptor of it. The program file is never made, as only its path is converted. The label
    // as content shows that the list read back is this case's own.
    dir.Write(list, c.label);
    const std::string path = Cp850PathOf(dir.At(c.directory + "/" + c.program));
    std::string drive, directory, name, extension;
    SplitFileSpec(path, drive, directory, name, extension);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(directory.rfind("/proc/self/fd/", 0) == 0, c.through_descriptor) << c.label;
    EXPECT_EQ(FileExists(directory + "Country.Lst"), -1) << c.label;
    EXPECT_EQ(ReadAll(Cp850ToUtf8(directory + "Country.Lst")), c.label) << c.label;
  }
}

TEST(Cp850PathOfTest, SpellsARepresentablePathExactly) {
  // The whole path converts, so no directory is opened and /opt/bücher need not exist. The
  // literals are split because the "c" after the escape would be read as another hex digit.
  EXPECT_EQ(Cp850PathOf("/opt/b\xc3\xbc"
                        "cher/quelvar"),
            "/opt/b\x81"
            "cher/quelvar");
}

}  // namespace
