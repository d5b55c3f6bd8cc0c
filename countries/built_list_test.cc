// Tests of the list built into the program: a list file with the same entry
// lines takes the built table and matcher; any other is read as it stands.
#include "countries/built_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_error.h"
#include "console/text_file.h"
#include "countries/country_list.h"
#include "countries/normalize.h"
#include "util/scratch_dir_for_tests.h"

namespace {

// Checks when ReadCountryList answers from a built list and when it parses the file instead. The
// tests pack these lines and their normalised table with MakeBuiltList, then read list files from
// a scratch directory with the packed bytes at hand. BuiltMatcher tells the two outcomes apart: it
// is filled only when the built table was taken. The expected entries come from a second read
// without a built list, normalised or not as the outcome requires.
const std::vector<std::string> kLines = {"France|250|FRA", "Deutschland|276|DEU",
                                         "  united kingdom |826|GBR", "Côte d'Ivoire|384|CIV"};
// It stands for a matcher's image: the list only carries it.
const std::string kMatcher = "matcher image bytes";

std::string FileOf(const std::string& header, const std::vector<std::string>& lines) {
  std::string bytes = header + "\r\n";
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Reads without a built list, so the entries come from parsing and NormalizeTable alone and can
// serve as the reference for a table that was taken.
CountryTable Normalized(const std::vector<std::string>& lines) {
  const ScratchDir dir;
  CountryTable table;
  ReadCountryList(dir.Write("plain.lst", FileOf("H", lines)), table);
  NormalizeTable(table);
  return table;
}

// Joins the fields with the bar they were split at, so an entry of three fields that was not
// normalised gives its file line back.
std::vector<std::string> Entries(const CountryTable& table) {
  std::vector<std::string> entries;
  for (int i = 1; i <= table.EntryCount; ++i) {
    entries.push_back(table.CountryName[i] + "|" + table.FirstCode[i] + "|" + table.SecondCode[i]);
  }
  return entries;
}

TEST(BuiltListTest, SameLinesTakeTheBuiltTable) {
  const std::string built = MakeBuiltList(kLines, Normalized(kLines), kMatcher);
  ASSERT_FALSE(built.empty());
  const ScratchDir dir;
  // The header line is not an entry: any header will do.
  for (const std::string header : {"Country name|numeric|alpha-3", ""}) {
    CountryTable table;
    EXPECT_EQ(ReadCountryList(dir.Write("Country.Lst", FileOf(header, kLines)), table, built), 0);
    EXPECT_EQ(Entries(table), Entries(Normalized(kLines))) << header;
    EXPECT_EQ(table.BuiltMatcher, kMatcher) << header;
  }
}

TEST(BuiltListTest, OtherLinesAreReadAsTheyStand) {
  const std::string built = MakeBuiltList(kLines, Normalized(kLines), kMatcher);
  std::vector<std::string> changed_first = kLines, changed_middle = kLines, changed_last = kLines,
                           one_more = kLines, one_fewer = kLines;
  changed_first[0] = "France|250|FRX";
  // One blank before the bar is enough: lines are compared byte for byte, before any normalising.
  // The first line has matched by then and must be added from the built list.
  changed_middle[1] = "Deutschland |276|DEU";
  changed_last.back() += " ";
  // All four built lines match and the fifth finds none left, so the four are replayed before it
  // is added.
  one_more.push_back("My own country|999|OWN");
  // No line differs here. The loop ends with three lines the same, Take refuses because 3 is not
  // 4, and the three are then replayed.
  one_fewer.pop_back();
  const struct {
    const char* label;
    std::vector<std::string> lines;
  } cases[] = {
      {"first line changed", changed_first}, {"a middle line changed", changed_middle},
      {"last line changed", changed_last},   {"a line added", one_more},
      {"a line fewer", one_fewer},           {"no entries", {}},
  };
  const ScratchDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("Country.Lst", FileOf("H", c.lines));
    // `plain` is read without the built list and not normalised, which is what a refused built
    // list must give too.
    CountryTable table, plain;
    EXPECT_EQ(ReadCountryList(path, table, built), 0) << c.label;
    ReadCountryList(path, plain);
    EXPECT_EQ(Entries(table), Entries(plain)) << c.label;
    EXPECT_TRUE(table.BuiltMatcher.empty()) << c.label;
  }
  // Bytes that are no built list, and a list built without a matcher.
  for (const std::string& not_built : {std::string(), std::string("QLIST"), std::string(200, 'x'),
                                       MakeBuiltList(kLines, Normalized(kLines), "")}) {
    CountryTable table;
    ReadCountryList(dir.Write("Country.Lst", FileOf("H", kLines)), table, not_built);
    // Equal to the raw lines, so the entries were parsed and left for the caller to normalise.
    EXPECT_EQ(Entries(table), kLines);
    EXPECT_TRUE(table.BuiltMatcher.empty());
  }
}

// A built list changes nothing about the faults of reading.
TEST(BuiltListTest, ReadFaultsStay) {
  const std::string built = MakeBuiltList(kLines, Normalized(kLines), kMatcher);
  const ScratchDir dir;
  for (const auto& [path, error] : {std::pair{dir.At("missing.lst"), kErrFileNotFound},
                                    std::pair{dir.Write("empty.lst", ""), kErrInputPastEnd}}) {
    CountryTable table;
    int raised = 0;
    try {
      ReadCountryList(path, table, built);
    } catch (const RunError& e) {
      // The error left ReadCountryList before its own closing call, so the channel is freed here
      // for the next case.
      CloseAllFiles();
      raised = e.number;
    }
    EXPECT_EQ(raised, error) << path;
  }
}

}  // namespace
