// The name matcher gives the plain first-match scan's answer, on tables
// chosen so that order, overlapping names and odd bytes matter.
#include "records/name_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

CountryTable MakeTable(const std::vector<std::string>& names) {
  CountryTable table;
  for (const std::string& name : names) table.CountryName[++table.EntryCount] = name;
  return table;
}

TEST(NameMatcherTest, KnownCases) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string field;
    int entry;
  };
  const std::vector<Case> cases = {
      {"contained", {"GERMANY", "FRANCE"}, "PARISFRANCE", 2},
      {"earlier entry wins", {"NIGER", "NIGERIA"}, "NIGERIA", 1},
      {"earlier entry later in the field", {"ITALY", "FRANCE"}, "FRANCEITALY", 1},
      {"name as a suffix of a longer partial", {"ABCD", "BC"}, "ABCX", 2},
      {"overlapping", {"ABAB", "BABA"}, "ABABA", 1},
      {"none", {"FRANCE"}, "FRANC", 0},
      {"empty name", {"FRANCE", "", "PERU"}, "PERU", 2},
      {"empty name, empty field", {""}, "", 0},
      {"duplicate names", {"PERU", "PERU"}, "PERU", 1},
      {"bytes above 127", {"C\x93TE", "\xff"}, "X\xffY", 2},
      {"no entries", {}, "FRANCE", 0},
  };
  for (const Case& c : cases) {
    const CountryTable table = MakeTable(c.names);
    EXPECT_EQ(NameMatcher(table).FirstEntryIn(c.field), c.entry) << c.what;
    EXPECT_EQ(FindCountryEntry(table, c.field), c.entry) << c.what;
  }
}

// Random tables and random fields: the matcher and the scan agree on every
// field. Over three letters, names overlap in every way, sometimes empty,
// sometimes repeated; over five bytes (NUL and one above 127 among them),
// with up to 60 names and fields of up to 70 bytes, every remainder of the
// walk's steps taken four at a time is reached, with names found at every
// place and many states in which a name ends.
TEST(NameMatcherTest, AgreesWithThePlainScan) {
  struct Case {
    unsigned seed;
    std::string alphabet;
    size_t names_max, name_length, field_length;
    int rounds, fields;
  };
  const Case cases[] = {
      {11, "AB\xe2", 11, 5, 12, 300, 200},
      {60, std::string("NA\0\xe9 ", 5), 60, 6, 70, 200, 300},
  };
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    auto text = [&](size_t max_length) {
      std::string t(random() % (max_length + 1), ' ');
      for (char& ch : t) ch = c.alphabet[random() % c.alphabet.size()];
      return t;
    };
    for (int round = 0; round < c.rounds; ++round) {
      std::vector<std::string> names(random() % (c.names_max + 1));
      for (std::string& name : names) name = text(random() % 8 == 0 ? 0 : c.name_length);
      const CountryTable table = MakeTable(names);
      const NameMatcher matcher(table);
      for (int i = 0; i < c.fields; ++i) {
        const std::string field = text(c.field_length);
        ASSERT_EQ(matcher.FirstEntryIn(field), FindCountryEntry(table, field))
            << "seed " << c.seed << " round " << round << " field " << field;
      }
    }
  }
}

// Names too long for the automaton are still matched, by the scan.
TEST(NameMatcherTest, HugeNamesFallBackToTheScan) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back(std::string(30000, static_cast<char>(i % 250 + 1)));
  names.push_back("FRANCE");
  const CountryTable table = MakeTable(names);
  const NameMatcher matcher(table);
  EXPECT_EQ(matcher.FirstEntryIn("PARISFRANCE"), 301);
  EXPECT_EQ(matcher.FirstEntryIn(std::string(30000, '\x05')), 5);
}

}  // namespace
