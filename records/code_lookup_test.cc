// Country code lookup: first match by containment, defaults on their own,
// and the remembered answers matching the reference scan.
#include "records/code_lookup.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// One table row for MakeTable. An empty code is kept as empty, so that the lookup has to put in
// the default itself.
struct Entry {
  std::string name, first, second;
};

// Entries take the numbers 1, 2, 3 in the order given, which is also the order in which they win a
// match.
CountryTable MakeTable(const std::vector<Entry>& entries) {
  CountryTable table;
  for (const Entry& e : entries) {
    // Counted up before the row is stored, so the first row lands at 1 and 0 stays free to mean no
    // match.
    ++table.EntryCount;
    table.CountryName[table.EntryCount] = e.name;
    table.FirstCode[table.EntryCount] = e.first;
    table.SecondCode[table.EntryCount] = e.second;
  }
  return table;
}

// `name` becomes the end of the gtest name, so it must be unique and hold only letters and digits.
struct LookupCase {
  const char* name;
  std::vector<Entry> table;
  std::string field;
  std::string first, second;
};

class LookUpCodesTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookUpCodesTest, GivesTheCodesOfTheFirstContainedEntry) {
  const LookupCase& c = GetParam();
  const CountryTable table = MakeTable(c.table);
  // The lookup keeps a reference to the table, which therefore has to be declared first and
  // outlive it. Being new for each case, it must match the field on the first call and can answer
  // from its memo on the second.
  CodeLookup lookup(table);
  // Filled beforehand, so that a call that appended to its outputs or left them alone would fail.
  std::string first = "old", second = "old";
  lookup.LookUpCodes(c.field, first, second);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(second, c.second);
  // Asked again, the remembered answer is the same.
  lookup.LookUpCodes(c.field, first, second);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(second, c.second);
}

// GERMANY is entry 1 and FRANCE entry 2, so "FRANCEGERMANY" gives 276 although FRANCE stands first
// in the field.
const std::vector<Entry> kEurope = {
    {"GERMANY", "276", "DEU"}, {"FRANCE", "250", "FRA"}, {"ITALY", "380", "ITA"}};

// List order beats a longer or exact name: "NIGERIA" contains entry 1, NIGER, and gets 562. An
// empty name is contained in every field that is not empty. With empty codes it yields 999 and
// XXX, the same as no match, but FRANCE behind it shows that it did match: had it been passed
// over, the codes would be 250 and FRA.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookUpCodesTest,
    testing::Values(
        LookupCase{"Equal", kEurope, "FRANCE", "250", "FRA"},
        LookupCase{"ContainedWithTown", kEurope, "PARISFRANCE", "250", "FRA"},
        LookupCase{"NoEntryContained", kEurope, "PERU", "999", "XXX"},
        LookupCase{"FieldShorterThanName", kEurope, "FRANC", "999", "XXX"},
        LookupCase{"EmptyTable", {}, "FRANCE", "999", "XXX"},
        LookupCase{"FirstInListOrderWins",
                   {{"NIGER", "562", "NER"}, {"NIGERIA", "566", "NGA"}},
                   "NIGERIA",
                   "562",
                   "NER"},
        LookupCase{"EarlierEntryLaterInField", kEurope, "FRANCEGERMANY", "276", "DEU"},
        LookupCase{"EmptyNameMatchesAll",
                   {{"GERMANY", "276", "DEU"}, {"", "000", "ZZZ"}, {"FRANCE", "250", "FRA"}},
                   "FRANCE",
                   "000",
                   "ZZZ"},
        LookupCase{"EmptyNameWithEmptyCodes",
                   {{"", "", ""}, {"FRANCE", "250", "FRA"}},
                   "FRANCE",
                   "999",
                   "XXX"},
        LookupCase{"EmptyFirstCodeOnly", {{"FRANCE", "", "FRA"}}, "FRANCE", "999", "FRA"},
        LookupCase{"EmptySecondCodeOnly", {{"FRANCE", "250", ""}}, "FRANCE", "250", "XXX"},
        LookupCase{"ByteForByte", {{"COTED'IVOIRE", "384", "CIV"}}, "COTEDIVOIRE", "999", "XXX"},
        LookupCase{"LongCodesKept", {{"FRANCE", "1234", "FRANCE"}}, "FRANCE", "1234", "FRANCE"}),
    [](const testing::TestParamInfo<LookupCase>& p) { return p.param.name; });

TEST(FindCountryEntryTest, EmptyFieldMatchesNothing) {
  const CountryTable table = MakeTable({{"", "000", "ZZZ"}});
  // An empty field gives 0 even against an empty name, which any other field matches.
  EXPECT_EQ(FindCountryEntry(table, ""), 0);
  EXPECT_EQ(FindCountryEntry(table, "X"), 1);
}

// On a table where order decides (names contained in one another, an empty
// name at the end), random fields drawn from a small alphabet, asked many
// times over in random order, get what the reference scan gives, the entry
// matched afresh and the codes of the remembered one alike.
TEST(CodeLookupTest, RememberedAnswersEqualTheReferenceScan) {
  // Each entry has a different pair of codes once defaults are filled in, so a wrong entry shows
  // in the codes. "ABA" gives 1, as AB comes first; "CC" gives 6, hence 999 and f; "DAD" falls
  // through to 7, hence 7 and XXX.
  const CountryTable table = MakeTable({{"AB", "1", "a"},
                                        {"ABA", "2", "b"},
                                        {"BA", "3", "c"},
                                        {"B", "4", "d"},
                                        {"CCC", "5", "e"},
                                        {"C", "", "f"},
                                        {"", "7", ""}});
  std::mt19937 random(7);
  std::vector<std::string> fields;
  for (int i = 0; i < 2000; ++i) {
    // One to six letters, never empty, so the empty name at the end catches whatever the others
    // miss.
    std::string field(1 + random() % 6, ' ');
    for (char& c : field) c = "ABCD"[random() % 4];
    fields.push_back(field);
  }
  CodeLookup lookup(table);
  std::string first, second, want_first, want_second;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4000; ++i) {
      const std::string& field = fields[random() % fields.size()];
      const int entry = FindCountryEntry(table, field);
      // FindEntry goes to the matcher without the memo; a failure here lies in the matching, while
      // one only in the codes below points to the remembered entry.
      ASSERT_EQ(lookup.FindEntry(field), entry) << field;
      lookup.LookUpCodes(field, first, second);
      lookup.CodesOfEntry(entry, want_first, want_second);
      ASSERT_EQ(first, want_first) << field;
      ASSERT_EQ(second, want_second) << field;
    }
  }
}

TEST(CodeLookupTest, MemoryStaysBoundedAndAnswersStayRight) {
  const CountryTable table = MakeTable(kEurope);
  CodeLookup lookup(table);
  std::string first, second;
  // The last 100 distinct fields come when 8192 are already held, and must be answered without
  // being added.
  for (size_t i = 0; i < CodeLookup::kMaxCachedFields + 100; ++i) {
    lookup.LookUpCodes("FIELD" + std::to_string(i), first, second);
    ASSERT_LE(lookup.CachedFields(), CodeLookup::kMaxCachedFields);
  }
  EXPECT_LE(lookup.CachedBytes(), CodeLookup::kMaxCachedFields * CodeLookup::kMaxCachedLength);
  // Fields met after it is full, remembered ones, and long ones.
  for (const std::string& field :
       {std::string("LATEFRANCE"), std::string("FIELD7"), std::string(30000, 'Q') + "ITALY"}) {
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(lookup.FindEntry(field), FindCountryEntry(table, field)) << field.substr(0, 20);
    }
  }
  const size_t bytes = lookup.CachedBytes();
  // At 30007 bytes the field is over kMaxCachedLength, so it is matched but not stored, and the
  // byte count must stay as it was. The name stands at the very end, so the whole field has to be
  // read to find it.
  lookup.LookUpCodes(std::string(30000, 'Q') + "GERMANY", first, second);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(std::string("276"), std::string("DEU")));
  EXPECT_EQ(lookup.CachedBytes(), bytes);
}

}  // namespace
