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

// Random tables over a three-letter alphabet (names overlapping in every
// way, sometimes empty, sometimes repeated) and random fields: the matcher
// and the scan agree on every field.
TEST(NameMatcherTest, AgreesWithThePlainScan) {
  std::mt19937 random(11);
  auto text = [&](int max_length) {
    std::string t(random() % (max_length + 1), ' ');
    for (char& c : t) c = "AB\xe2"[random() % 3];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> names(random() % 12);
    for (std::string& name : names) name = text(random() % 8 == 0 ? 0 : 5);
    const CountryTable table = MakeTable(names);
    const NameMatcher matcher(table);
    for (int i = 0; i < 200; ++i) {
      const std::string field = text(12);
      ASSERT_EQ(matcher.FirstEntryIn(field), FindCountryEntry(table, field))
          << "round " << round << " field " << field;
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
