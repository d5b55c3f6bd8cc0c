// Tests of reading the country list file into the table, and of where the
// list is looked for.
#include "countries/country_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/cp850.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "util/file_spec.h"
#include "util/scratch_dir_for_tests.h"

namespace {

// Checks what ReadCountryList stores for given file bytes, which errors it raises, and where the
// list is looked for. The reading tests write a list into a scratch directory, read it into a
// table and compare the entries as plain values; ReadError turns a raised error into its number so
// that it can be compared as well. No built list is passed, so the lines go through the parser and
// the fields stay as the file has them. The last tests look at the path beside the program and at
// the banner's layout.
struct Entry {
  std::string name, first, second;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument lookup and prints readable fields, rather than raw bytes, when
// a comparison fails.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{\"" << e.name << "\", \"" << e.first << "\", \"" << e.second << "\"}";
}

// Starts at 1, since index 0 exists in every column but is not an entry.
std::vector<Entry> Entries(const CountryTable& table) {
  std::vector<Entry> entries;
  for (int i = 1; i <= table.EntryCount; ++i) {
    entries.push_back({table.CountryName[i], table.FirstCode[i], table.SecondCode[i]});
  }
  return entries;
}

// The run-time error that reading `path` raises, 0 when none.
int ReadError(const std::string& path) {
  CountryTable table;
  try {
    ReadCountryList(path, table);
  } catch (const RunError& e) {
    CloseAllFiles();  // the error report would close the list
    return e.number;
  }
  return 0;
}

TEST(ReadCountryListTest, EntriesOfSmallLists) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<Entry> expected;
  };
  // Each file's first line is the header, so even a well-formed entry there yields nothing. In the
  // Ctrl-Z case the literal is split because a B right after \x1a would be read as one more
  // hexadecimal digit.
  const std::vector<Case> cases = {
      {"header only", "Country list\r\n", {}},
      {"header without a line end", "Country list", {}},
      {"empty header line", "\r\nFRANCE|250|FRA\r\n", {{"FRANCE", "250", "FRA"}}},
      {"an entry as first line is skipped", "FRANCE|250|FRA\r\n", {}},
      {"entries in file order",
       "H\r\nFRANCE|250|FRA\r\nGERMANY|276|DEU\r\nITALY|380|ITA\r\n",
       {{"FRANCE", "250", "FRA"}, {"GERMANY", "276", "DEU"}, {"ITALY", "380", "ITA"}}},
      {"fourth field ignored", "H\r\nAUSTRIA|040|AUT|EUROPE|X\r\n", {{"AUSTRIA", "040", "AUT"}}},
      {"missing fields",
       "H\r\nCHILE|152\r\nCHILE\r\n||\r\n",
       {{"CHILE", "152", ""}, {"CHILE", "", ""}, {"", "", ""}}},
      {"blanks around fields stay",
       "H\r\n NEW ZEALAND | 554 | NZL \r\n",
       {{" NEW ZEALAND ", " 554 ", " NZL "}}},
      {"blank line in the middle",
       "H\r\nA|1|2\r\n\r\nB|3|4\r\n",
       {{"A", "1", "2"}, {"", "", ""}, {"B", "3", "4"}}},
      {"blanks-only line", "H\r\n   \r\n", {{"", "", ""}}},
      {"blanks before a bar stay, blanks to the end go",
       "H\r\n |\t | X\r\nA| \t\r\n",
       {{" ", "\t ", " X"}, {"A", "", ""}}},
      {"tabs belong to a field", "H\r\n\tA|\t|X\t\r\n", {{"\tA", "\t", "X\t"}}},
      {"quotes do not protect a bar", "H\r\n\"A|B\"|1\r\n", {{"\"A", "B\"", "1"}}},
      {"last line without a line end", "H\r\nA|1|2\r\nB|3|4", {{"A", "1", "2"}, {"B", "3", "4"}}},
      {"empty last line", "H\r\nA|1|2\r\n\r\n", {{"A", "1", "2"}, {"", "", ""}}},
      {"Ctrl-Z ends the list",
       "H\r\nA|1|2\r\n\x1a"
       "B|3|4\r\n",
       {{"A", "1", "2"}}},
      {"Ctrl-Z inside a line", "H\r\nA|1\x1a|2\r\nB|3|4\r\n", {{"A", "1", ""}}},
      {"code page 850 bytes kept",
       "H\r\nC\x93te d'Ivoire|384|CIV\r\n",
       {{"C\x93te d'Ivoire", "384", "CIV"}}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("Country.Lst", c.bytes);
    // A new table for each case, so no entry can be left over from the one before.
    CountryTable table;
    EXPECT_EQ(ReadCountryList(path, table), 0) << c.label;
    EXPECT_EQ(Entries(table), c.expected) << c.label;
  }
}

// Runs the count up to and past the limit. With 50 lines too many, 32817 are written, the last one
// stored is N32767 and 50 are reported as left out.
TEST(ReadCountryListTest, AtMostTheLargestCountOfEntriesIsStored) {
  struct Case {
    int lines;
    int left_out;
  };
  ScratchDir dir;
  const int most = kMaxCountryEntries;
  for (const Case& c : std::vector<Case>{
           {0, 0}, {400, 0}, {401, 0}, {most - 1, 0}, {most, 0}, {most + 1, 1}, {most + 50, 50}}) {
    std::string bytes = "header\r\n";
    for (int i = 1; i <= c.lines; ++i)
      bytes += "N" + std::to_string(i) + "|" + std::to_string(i) + "|C\r\n";
    const std::string path = dir.Write("Country.Lst", bytes);
    CountryTable table;
    // Index 0 is outside the list, and clearing a column keeps it, so this text must survive the
    // read.
    table.CountryName[0] = "untouched";
    // A table read before: its longer list leaves nothing behind.
    table.FirstCode[most] = "stale";
    EXPECT_EQ(ReadCountryList(path, table), c.left_out) << c.lines;
    EXPECT_EQ(table.EntryCount, std::min(c.lines, most)) << c.lines;
    // With no lines EntryCount is 0, and the checks below would look at index 0, which holds the
    // text set above.
    if (c.lines > 0) {
      EXPECT_EQ(table.CountryName[table.EntryCount], "N" + std::to_string(table.EntryCount))
          << c.lines;
      EXPECT_EQ(table.SecondCode[table.EntryCount], "C") << c.lines;
    }
    EXPECT_EQ(table.CountryName[0], "untouched") << c.lines;
    // The const operator gives an empty text past the end. The other one would grow the column:
    // after 400 entries, reading index 401 would make its size 402 and break the size check below.
    EXPECT_EQ(std::as_const(table).FirstCode[table.EntryCount + 1], "") << c.lines;
    // Sized to the list: no room beyond its last entry.
    for (const EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
      EXPECT_EQ(column->size(), static_cast<size_t>(table.EntryCount) + 1) << c.lines;
      // Needs the column's Fit: clearing lowers the size but keeps the capacity, so FirstCode
      // would still have the room that the stale entry at 32767 made.
      EXPECT_EQ(column->capacity(), column->size()) << c.lines;
    }
  }
}

TEST(ReadCountryListTest, ClosesTheListAfterReading) {
  ScratchDir dir;
  const std::string path = dir.Write("Country.Lst", "H\r\nA|1|2\r\n");
  CountryTable table;
  ReadCountryList(path, table);
  // Channel 1 is free again: the input file is opened on it next.
  EXPECT_NO_THROW(OpenTextFile(path, 1, FileMode::kInput));
  CloseAllFiles();
}

TEST(ReadCountryListTest, Errors) {
  ScratchDir dir;
  // Even the header line cannot be read from an empty file. A Ctrl-Z as the first byte ends the
  // file just as early, whatever follows it.
  EXPECT_EQ(ReadError(dir.Write("empty.lst", "")), kErrInputPastEnd);
  EXPECT_EQ(ReadError(dir.Write("ctrlz.lst",
                                "\x1a"
                                "H\r\nA|1|2\r\n")),
            kErrInputPastEnd);
  EXPECT_EQ(ReadError(dir.At("missing.lst")), kErrFileNotFound);
}

TEST(ReadCountryListTest, PathInCodePage850) {
  ScratchDir dir;
  // The scratch directory takes UTF-8 names while ReadCountryList is given code page 850, so the
  // same path is used in two encodings.
  dir.Write("\xc3\xb6/Country.Lst", "H\r\nA|1|2\r\n");  // directory ö
  std::string path;
  // Asserted rather than expected, because without a converted path the read below would test
  // nothing.
  ASSERT_TRUE(Utf8ToCp850(dir.At("\xc3\xb6/Country.Lst"), path));
  CountryTable table;
  ReadCountryList(path, table);
  EXPECT_EQ(table.EntryCount, 1);
}

TEST(CountryListPathTest, BesideTheProgram) {
  struct Case {
    std::string program;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/opt/tools/quelvar", "/opt/tools/Country.Lst"},
      {"/quelvar", "/Country.Lst"},
      {"/proc/self/fd/7/quelvar", "/proc/self/fd/7/Country.Lst"},
      {"/opt/tools/quelvar.v3.bin", "/opt/tools/Country.Lst"},
      {"", "Country.Lst"},  // the program's path unknown: the working directory
  };
  // Only the last part of the path is replaced, so a name with several dots, such as
  // quelvar.v3.bin, goes as a whole.
  for (const Case& c : cases) {
    EXPECT_EQ(CountryListPathFor(c.program), c.expected) << c.program;
  }
  std::string drive, directory, name, extension;
  SplitFileSpec(ProgramPath(), drive, directory, name, extension);
  // The drive is left out of the expected path, so this holds where SplitFileSpec finds none in
  // the program's path.
  EXPECT_EQ(CountryListPath(), directory + "Country.Lst");
}

TEST(TitleBannerTest, ProductVersionAndNotice) {
  const std::string banner = TitleBanner();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. The
  // prefix is 29 characters long, which makes index 29 the first of the notice.
  EXPECT_EQ(banner.rfind("Tarvolin v2.1  08/12/93      ", 0), 0u);
  EXPECT_NE(banner[29], ' ') << "the notice follows exactly six blanks";
  // Printed from column 5 of the 80-column screen, it must not wrap.
  EXPECT_LE(banner.size(), 76u);
}

}  // namespace
