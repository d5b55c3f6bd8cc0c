// The name matcher gives the reference first-match scan's answer, on tables
// chosen so that order, overlapping names and odd bytes matter.
#include "records/name_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "countries/normalize.h"

namespace {

CountryTable MakeTable(const std::vector<std::string>& names) {
  CountryTable table;
  for (const std::string& name : names) table.CountryName[++table.EntryCount] = name;
  return table;
}

// The 256 names of one byte each, byte 0 first.
std::vector<std::string> EveryByteValue() {
  std::vector<std::string> names;
  for (int b = 0; b < 256; ++b) names.push_back(std::string(1, static_cast<char>(b)));
  return names;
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
      {"every byte value a name", EveryByteValue(), "\xff", 0xff + 1},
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
TEST(NameMatcherTest, AgreesWithTheReferenceScan) {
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

// `length` capital letters drawn by `random`.
std::string RandomLetters(std::mt19937& random, size_t length) {
  std::string t(length, ' ');
  for (char& ch : t) ch = static_cast<char>('A' + random() % 26);
  return t;
}

// The record pass's entry, or -1 for an empty pass, as the pass formed and
// then scanned gives it.
int ReferenceRecordPassEntry(const CountryTable& table, std::string_view raw) {
  const std::string pass = NormalizeCountryName(raw, RecordTranslation);
  return pass.empty() ? -1 : FindCountryEntry(table, pass);
}

// The record pass's entries of `raws` found many at a time, two walked side
// by side, in batches of 1 to 9, are each field's own.
void CheckManyAtATime(NameMatcher& matcher, const CountryTable& table,
                      const std::vector<std::string>& raws, std::mt19937& random) {
  std::vector<std::string_view> views(raws.begin(), raws.end());
  std::vector<int> entries(views.size(), -7);
  for (size_t at = 0; at < views.size();) {
    const size_t n = std::min<size_t>(1 + random() % 9, views.size() - at);
    matcher.FirstEntriesInRecordPass(views.data() + at, n, entries.data() + at);
    at += n;
  }
  for (size_t i = 0; i < views.size(); ++i) {
    ASSERT_EQ(entries[i], ReferenceRecordPassEntry(table, raws[i]))
        << "many at a time, raw \"" << raws[i] << "\"";
  }
}

// Raw fields of every byte class (letters of both cases, blanks and the
// punctuation the pass leaves out, NUL, code page 850 letters, UTF-8
// sequences valid and broken) against tables of names in their table-pass
// form, an empty name and a quoted one sometimes among them: the walk over
// the raw bytes and the formed pass agree, an empty pass included.
TEST(NameMatcherTest, RecordPassOfRawFieldsAgreesWithTheReferenceScan) {
  // clang-format off
  const std::vector<std::string> pieces = {
      "a", "N", "e", "R", " ", " ", "&", "-", ".", "\"", ",", std::string(1, '\0'), "\x82",
      "\x90", "\x99", "\x94", "\xc3\xa9", "\xc3\x96", "\xe2\x80\x99", "\xc3", "\xe2\x80"};
  // clang-format on
  std::mt19937 random(20);
  auto text = [&](size_t max_pieces) {
    std::string t;
    for (size_t n = random() % (max_pieces + 1); n > 0; --n) t += pieces[random() % pieces.size()];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> names(random() % 20);
    for (std::string& name : names) {
      name = NormalizeCountryName(random() % 16 == 0 ? "" : text(4), TableTranslation);
    }
    if (random() % 8 == 0) names.push_back("\"NE\"");
    const CountryTable table = MakeTable(names);
    NameMatcher matcher(table);
    ASSERT_EQ(matcher.CellsKept(), NameMatcher::Cells::kNarrow);
    std::vector<std::string> raws;
    for (int i = 0; i < 200; ++i) {
      const std::string raw = text(24) + std::string(random() % 3 == 0 ? random() % 12 : 0, ' ');
      ASSERT_EQ(matcher.FirstEntryInRecordPass(raw), ReferenceRecordPassEntry(table, raw))
          << "round " << round << " raw \"" << raw << "\"";
      raws.push_back(raw);
    }
    // The same fields many at a time: fields of unequal lengths, and
    // formed passes among them.
    ASSERT_NO_FATAL_FAILURE(CheckManyAtATime(matcher, table, raws, random)) << "round " << round;
  }
  // Every byte value a name: the class of the bytes the pass leaves out is
  // one past the 256 of the bytes.
  const CountryTable every = MakeTable(EveryByteValue());
  NameMatcher every_byte(every);
  for (const char* raw : {" \xff ", "  ", " a", "- \x82"}) {
    EXPECT_EQ(every_byte.FirstEntryInRecordPass(raw), ReferenceRecordPassEntry(every, raw)) << raw;
  }
  std::vector<std::string> huge(300, std::string(30000, 'Q'));
  huge.push_back("PARIS");
  const CountryTable table = MakeTable(huge);
  NameMatcher scanning(table);
  EXPECT_EQ(scanning.CellsKept(), NameMatcher::Cells::kScan);
  const std::string_view raws[] = {"  Paris ", " -. ",
                                   "Qu\xc3\xa9"
                                   "bec"};
  int entries[3];
  scanning.FirstEntriesInRecordPass(raws, 3, entries);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(scanning.FirstEntryInRecordPass(raws[i]), ReferenceRecordPassEntry(table, raws[i]))
        << raws[i];
    EXPECT_EQ(entries[i], ReferenceRecordPassEntry(table, raws[i])) << raws[i];
  }
}

// Tables too large for the narrow table's halved offsets: up to 65,535
// states their moves are the states' numbers, beyond that they are
// chained, and the most entries fit either. Fields hold whole names, parts of names
// and other letters: one at a time and many at a time, the walk agrees with
// the scan.
TEST(NameMatcherTest, LargeTablesAgreeWithTheReferenceScan) {
  struct Case {
    const char* label;
    int entries;
    size_t shortest, longest;  // of the names, in letters
    NameMatcher::Cells cells;
  };
  const std::vector<Case> cases = {
      {"some 45,000 states: numbered", 2000, 8, 40, NameMatcher::Cells::kNumbered},
      {"the most entries, short names: numbered", kMaxCountryEntries, 3, 4,
       NameMatcher::Cells::kNumbered},
      {"some 180,000 states: chained", 8000, 8, 40, NameMatcher::Cells::kChained},
      {"the most entries: chained", kMaxCountryEntries, 5, 8, NameMatcher::Cells::kChained},
      {"the most entries, long names: chained", kMaxCountryEntries, 10, 30,
       NameMatcher::Cells::kChained},
  };
  std::mt19937 random(31);
  auto text = [&](size_t length) { return RandomLetters(random, length); };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.entries; ++i) {
      names.push_back(text(c.shortest + random() % (c.longest - c.shortest + 1)));
    }
    for (int i = 0; i < 20; ++i) names[random() % names.size()] = text(1 + random() % 3);
    const CountryTable table = MakeTable(names);
    NameMatcher matcher(table);
    EXPECT_EQ(matcher.CellsKept(), c.cells) << c.label;
    std::vector<std::string> fields;
    for (int i = 0; i < 3000; ++i) {
      // The last entries too: their indices need the 16 bits.
      const std::string& name =
          names[i % 3 == 0 ? names.size() - 1 - random() % 50 : random() % names.size()];
      std::string core = name;
      if (random() % 2 == 0) core = name.substr(random() % name.size());
      if (random() % 3 == 0 && !core.empty()) core[random() % core.size()] = 'Q';
      // Bytes the record pass leaves out, and lower case, inside a name.
      if (random() % 4 == 0) core.insert(random() % (core.size() + 1), random() % 2 ? " " : "-. ");
      if (random() % 4 == 0 && !core.empty()) core[random() % core.size()] |= 0x20;
      fields.push_back(text(random() % 6) + core + text(random() % 6));
    }
    for (const std::string& field : fields) {
      ASSERT_EQ(matcher.FirstEntryIn(field), FindCountryEntry(table, field)) << c.label << field;
      ASSERT_EQ(matcher.FirstEntryInRecordPass(field), ReferenceRecordPassEntry(table, field))
          << c.label << field;
    }
    ASSERT_NO_FATAL_FAILURE(CheckManyAtATime(matcher, table, fields, random)) << c.label;
    // Spellings of the same fields, and the fields again: a large table's
    // matcher knows a walk by the classes of a field's bytes.
    std::vector<std::string> spellings;
    for (const std::string& field : fields) {
      std::string lower = field, spaced = field;
      for (char& ch : lower) ch |= 0x20;
      spaced.insert(random() % (spaced.size() + 1), random() % 2 ? " " : "-.");
      for (const std::string& s : {field, lower, spaced}) spellings.push_back(s);
    }
    ASSERT_NO_FATAL_FAILURE(CheckManyAtATime(matcher, table, spellings, random)) << c.label;
  }
}

// A large table's matcher that meets stretches of fields never seen again
// stops looking for their walks, and then looks again: every answer stays
// the scan's, that of a field known before, met once more, as well.
TEST(NameMatcherTest, StretchesOfNewFieldsAndKnownOnesAgreeWithTheReferenceScan) {
  std::mt19937 random(37);
  auto text = [&](size_t length) { return RandomLetters(random, length); };
  std::vector<std::string> names;
  for (int i = 0; i < 250; ++i) names.push_back(text(25 + random() % 15));
  const CountryTable table = MakeTable(names);
  NameMatcher matcher(table);
  ASSERT_EQ(matcher.CellsKept(), NameMatcher::Cells::kNumbered);
  std::vector<std::string> known;
  for (int i = 0; i < 300; ++i) {
    known.push_back(text(random() % 4) + names[random() % names.size()] + text(random() % 4));
  }
  // Stretches of new fields long enough for the matcher to stop looking,
  // of known ones long enough for it to look again, and of the two mixed.
  const struct {
    size_t count;
    int fresh_in_4;
  } stretches[] = {{6000, 4}, {140000, 0}, {6000, 4}, {3000, 2}};
  std::vector<std::string> fields;
  for (const auto& stretch : stretches) {
    for (size_t i = 0; i < stretch.count; ++i) {
      const bool fresh = static_cast<int>(random() % 4) < stretch.fresh_in_4;
      fields.push_back(fresh ? text(5 + random() % 20) + names[random() % names.size()].substr(3)
                             : known[random() % known.size()]);
    }
  }
  ASSERT_NO_FATAL_FAILURE(CheckManyAtATime(matcher, table, fields, random));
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

// A matcher taken from the image of another's (as the program takes the
// shipped list's) keeps its cells as they were and answers as it does; an
// image made for another table is refused and the matcher built anew.
TEST(NameMatcherTest, ImageIsTakenAsBuilt) {
  struct Case {
    const char* label;
    int entries;
    NameMatcher::Cells cells;
  };
  const std::vector<Case> cases = {
      {"narrow", 60, NameMatcher::Cells::kNarrow},
      {"numbered", 2000, NameMatcher::Cells::kNumbered},
      {"chained", 8000, NameMatcher::Cells::kChained},
  };
  std::mt19937 random(7);
  auto text = [&](size_t length) {
    std::string t(length, ' ');
    for (char& ch : t) ch = static_cast<char>('A' + random() % 26);
    return t;
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.entries; ++i) names.push_back(text(8 + random() % 33));
    const CountryTable table = MakeTable(names);
    NameMatcher built(table);
    const std::string image = built.Image();
    CountryTable carried = table;
    carried.BuiltMatcher = image;
    NameMatcher taken(carried);
    EXPECT_EQ(taken.CellsKept(), c.cells) << c.label;
    EXPECT_EQ(taken.TableBytes(), built.TableBytes()) << c.label;
    EXPECT_EQ(taken.Image(), image) << c.label;
    std::vector<std::string> fields;
    for (int i = 0; i < 500; ++i) {
      const std::string& name = names[random() % names.size()];
      fields.push_back(text(random() % 4) + name.substr(random() % 3) + text(random() % 4));
    }
    for (std::string& field : fields) {
      ASSERT_EQ(taken.FirstEntryIn(field), FindCountryEntry(table, field)) << c.label << field;
      ASSERT_EQ(taken.FirstEntryInRecordPass(field), built.FirstEntryInRecordPass(field))
          << c.label << field;
    }
    ASSERT_NO_FATAL_FAILURE(CheckManyAtATime(taken, table, fields, random)) << c.label;

    // The same image for a table of one entry more.
    CountryTable other = MakeTable(names);
    other.CountryName[++other.EntryCount] = "ZZZ";
    other.BuiltMatcher = image;
    NameMatcher rebuilt(other);
    EXPECT_EQ(rebuilt.FirstEntryIn("AZZZ"), other.EntryCount) << c.label;
    EXPECT_NE(rebuilt.Image(), image) << c.label;
  }
  EXPECT_TRUE(
      NameMatcher(MakeTable({std::string(NameMatcher::kMaxNameBytes + 1, 'A')})).Image().empty());
}
