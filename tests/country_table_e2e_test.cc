// End-to-end tests of the country table: where the program looks for its
// list, what a missing or empty list does, and how list lines become the
// codes a run writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class CountryTableE2E : public testing::TestWithParam<std::string> {
 protected:
  const std::string& binary() const { return GetParam(); }
};

// The program copied alone (no list) into `dir`; returns the copy's path.
std::string InstallWithoutList(const std::string& binary, const std::string& dir) {
  fs::create_directories(dir);
  const std::string copy = dir + "/" + fs::path(binary).filename().string();
  fs::copy_file(binary, copy);
  return copy;
}

TEST_P(CountryTableE2E, MissingListIsNamedThenFileNotFound) {
  const std::string program = InstallWithoutList(binary(), TempDir() + "/tools");
  const std::string list = fs::path(program).parent_path().string() + "/Country.Lst";
  TerminalSession s({.binary = program});
  EXPECT_TRUE(s.WaitForText("Initializing . . . ", 10, 10));
  EXPECT_TRUE(s.WaitForText(list + " can not be located.", 12, 1)) << s.Screen();
  EXPECT_TRUE(s.WaitForText("File not found in module QUELVAR  at address ", 14, 1)) << s.Screen();
  ASSERT_TRUE(s.WaitForText("Press any key to return to system")) << s.Screen();
  // The report empties the keyboard before it waits: press until it ends.
  int status = -1;
  for (int i = 0; i < 100 && status == -1; ++i) {
    s.Type(" ");
    status = s.WaitExit(100ms);
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(s.Row(1).find_first_not_of(' '), std::string::npos) << "no question was asked";
}

TEST_P(CountryTableE2E, EmptyListIsInputPastEnd) {
  const std::string program = InstallWithList(binary(), "");
  const RedirectedResult r = RunRedirected(program, "in.txt\r\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out.find("can not be located"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Input past end of file in module QUELVAR  at address "), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Input File"), std::string::npos) << "no question was asked";
}

// One fixed-format run of `program` from `cwd` over the records `input`,
// with the country name in columns 1 to 20; returns the output file.
std::string FixedRun(const std::string& program, const std::string& cwd, std::string_view input) {
  WriteFile(cwd + "/in.txt", input);
  const RedirectedResult r = RunRedirected(program, "in.txt\r\nout.txt\r\nF\r\n1\r\n20\r\n", cwd);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return ReadFile(cwd + "/out.txt");
}

TEST_P(CountryTableE2E, ListBesideTheExecutableNotInTheWorkingDirectory) {
  const std::string program = InstallWithList(binary(), "header\r\nFrance|111|AAA\r\n");
  const std::string cwd = TempDir();
  WriteFile(cwd + "/Country.Lst", "header\r\nFRANCE|222|BBB\r\n");
  EXPECT_EQ(FixedRun(program, cwd, "FRANCE\r\n"), "FRANCE  111AAA\r\n");
}

// A directory name that code page 850 cannot spell (and one that is not
// even UTF-8) still leads to the list beside the executable.
TEST_P(CountryTableE2E, ListFoundInADirectoryOutsideCodePage850) {
  for (const std::string name : {"\xe6\x97\xa5\xe6\x9c\xac", "bad\xff"}) {
    const std::string dir = TempDir() + "/" + name;
    const std::string program = InstallWithoutList(binary(), dir);
    WriteFile(dir + "/Country.Lst", "header\r\nJAPAN|392|JPN\r\n");
    EXPECT_EQ(FixedRun(program, TempDir(), "Japan\r\n"), "Japan  392JPN\r\n") << dir;
  }
}

TEST_P(CountryTableE2E, ListLinesBecomeEntries) {
  struct Case {
    const char* label;
    std::string list;
    std::string records;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"first line is never an entry", "FRANCE|250|FRA\r\n", "FRANCE\r\n", "FRANCE  999XXX\r\n"},
      {"fourth field ignored, last line without a line end",
       "H\r\nAUSTRIA|040|AUT|EUROPE\r\nNew Zealand | 554 | NZL ", "AUSTRIA\r\nNEW ZEALAND\r\n",
       "AUSTRIA  040AUT\r\nNEW ZEALAND  554NZL\r\n"},
      {"missing codes take the defaults one by one", "H\r\nCHILE|152\r\nPERU\r\n",
       "CHILE\r\nPERU\r\n", "CHILE  152XXX\r\nPERU  999XXX\r\n"},
      {"nothing behind a Ctrl-Z", "H\r\nFRANCE|250|FRA\r\n\x1aITALY|380|ITA\r\n",
       "FRANCE\r\nITALY\r\n", "FRANCE  250FRA\r\nITALY  999XXX\r\n"},
      // A blank line is an entry with an empty name, contained in every
      // field: standing first, it takes every record, with default codes
      // for its empty ones.
      {"blank line is an entry", "H\r\n\r\nFRANCE|250|FRA\r\n", "FRANCE\r\n", "FRANCE  999XXX\r\n"},
      {"empty name matches every record", "H\r\n|1|2\r\nFRANCE|250|FRA\r\n", "FRANCE\r\n",
       "FRANCE  1  2  \r\n"},
      {"header only: every record gets the defaults", "H\r\n", "FRANCE\r\n", "FRANCE  999XXX\r\n"},
      // UTF-8 compares in code page 850, on either side; the record keeps
      // its bytes.
      {"UTF-8 list name, fields in code page 850 and UTF-8", "H\r\n\xc3\x96STERREICH|040|AUT\r\n",
       "\x99sterreich\r\n\xc3\x96sterreich\r\n",
       "\x99sterreich  040AUT\r\n\xc3\x96sterreich  040AUT\r\n"},
      {"a character code page 850 lacks keeps its bytes",
       "H\r\nC\xc3\xb4TE D\xe2\x80\x99IVOIRE|384|CIV\r\n", "C\xc3\xb4te d\xe2\x80\x99Ivoire\r\n",
       "C\xc3\xb4te d\xe2\x80\x99Ivoire  384CIV\r\n"},
      // The field is bytes 1 to 20: the second record's ends inside the
      // two bytes of the n with tilde, so it is not UTF-8 and compares as
      // its bytes.
      {"a sequence cut by the fixed field", "H\r\nESPA\xc3\x91|724|ESP\r\n",
       std::string(14, ' ') +
           "Espa\xc3\xb1"
           "a\r\n" +
           std::string(15, ' ') +
           "Espa\xc3\xb1"
           "a\r\n",
       std::string(14, ' ') +
           "Espa\xc3\xb1"
           "a  724ESP\r\n" +
           std::string(15, ' ') +
           "Espa\xc3\xb1"
           "a  999XXX\r\n"},
  };
  for (const Case& c : cases) {
    const std::string program = InstallWithList(binary(), c.list);
    EXPECT_EQ(FixedRun(program, TempDir(), c.records), c.expected) << c.label;
  }
}

// The table holds 32,767 entries, as many as a 16-bit count numbers: the
// last of them codes its records, the line after it is left out, and a
// record whose field is empty still gets the blank codes of no lookup.
TEST_P(CountryTableE2E, ListOfTheLargestSizeCodesItsLastEntry) {
  constexpr int kMost = 32767;
  // Five letters from i, all of one length: no name stands in another.
  const auto name = [](int i) {
    std::string text = "Z";
    for (int k = 0; k < 4; ++k, i /= 26) text += static_cast<char>('A' + i % 26);
    return text;
  };
  const auto codes = [](int i) {
    const std::string digits = std::to_string(100 + i % 900);
    return digits + "|" +
           std::string{'A', static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26)};
  };
  std::string list = "header\r\n";
  for (int i = 1; i <= kMost + 1; ++i) list += name(i) + "|" + codes(i) + "\r\n";
  // Each field twice: the second time its answer comes from the memo.
  const std::string blank_field = std::string(20, ' ') + "blank field\r\n";
  const std::string records = name(1) + "\r\n" + name(kMost) + "\r\n" + name(kMost + 1) + "\r\n" +
                              blank_field + blank_field + name(kMost) + "\r\n";
  const std::string program = InstallWithList(binary(), list);
  const std::string out = FixedRun(program, TempDir(), records);
  // The record whose field is blank gets what it gets with a list of one.
  const std::string small = InstallWithList(binary(), "header\r\nFRANCE|250|FRA\r\n");
  const std::string blank = FixedRun(small, TempDir(), blank_field);
  const auto coded = [&](int i, const std::string& tail) { return name(i) + "  " + tail + "\r\n"; };
  const std::string last = coded(kMost, std::to_string(100 + kMost % 900) + "A" +
                                            std::string{static_cast<char>('A' + kMost / 26 % 26),
                                                        static_cast<char>('A' + kMost % 26)});
  EXPECT_EQ(out, coded(1, "101AAB") + last + coded(kMost + 1, "999XXX") + blank + blank + last);
}

INSTANTIATE_TEST_SUITE_P(Binaries, CountryTableE2E, testing::ValuesIn(Binaries()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return BinaryLabel(param.param);
                         });

}  // namespace
}  // namespace e2e
