// Tests of making the country list from its source: the order and bytes of
// the list, the faults refused, and the committed list, which must hold the
// ISO 3166-1 codes.
#include "tools/list_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/country_data_for_tests.h"

namespace {

// The list, its source and the name corpus are data of countries/.
const std::filesystem::path& kCountriesDir = CountriesDir();

// Runs a source that must be refused and hands back its messages. The check that no list came out
// is an EXPECT, so after a failure the caller still compares the messages.
std::vector<std::string> Errors(const std::string& source) {
  std::vector<std::string> errors;
  const std::vector<std::string> lines = MakeCountryList(source, errors);
  EXPECT_TRUE(lines.empty()) << "a list was made despite the faults";
  return errors;
}

// Sections keep their order in the source, and only within a section do longer names move up. That
// is why the 30-character name under [abbreviations] stays last, while PAPUA NEW GUINEA passes
// GUINEA, which would otherwise stand in it and match first. Length is that of the compared form:
// U.S.A. counts as 3, not 6, and so lands behind the four-letter names.
TEST(MakeCountryListTest, OrdersBySectionThenLongerNameFirst) {
  const std::string source =
      "# a comment line\r\n"
      "header: Country|Num|A3   # the header, without this comment\r\n"
      "[places]\r\n"
      "MACAO | 446 | MAC\r\n"
      "[countries]\n"
      "  GUINEA   |324|GIN\n"
      "PAPUA NEW GUINEA|598|PNG\n"
      "\n"
      "MALI|466|MLI\n"
      "U.S.A.|840|USA      # compared as USA: shorter than PERU\n"
      "PERU|604|PER\n"
      "OMAN|512|OMN\n"
      "ÖSTERREICH|040|AUT\n"
      "[abbreviations]\n"
      "UNITED KINGDOM SHORT FORM LAST|826|GBR\n";
  std::vector<std::string> errors;
  const std::vector<std::string> lines = MakeCountryList(source, errors);
  EXPECT_EQ(errors, std::vector<std::string>{});
  const std::vector<std::string> expected = {
      "Country|Num|A3",
      "MACAO|446|MAC",
      "PAPUA NEW GUINEA|598|PNG",
      "\x99STERREICH|040|AUT",  // code page 850
      "GUINEA|324|GIN",
      "MALI|466|MLI",  // equal lengths keep the source's order
      "PERU|604|PER",
      "OMAN|512|OMN",
      "U.S.A.|840|USA",
      "UNITED KINGDOM SHORT FORM LAST|826|GBR",
  };
  EXPECT_EQ(lines, expected);
  // Each line gets its own CR LF, the last one too.
  EXPECT_EQ(CountryListBytes({"H", "A|001|AAA"}), "H\r\nA|001|AAA\r\n");
}

// Parses first, to see a stop word kept apart from the entries with its own source line, then
// makes the list from a similar source to see that the stop word adds no line to it.
TEST(ParseCountrySourceTest, StopWordsAreNoEntries) {
  CountrySource parsed;
  std::vector<std::string> errors;
  ASSERT_TRUE(
      ParseCountrySource("header: H\n[stop words]\n  SANTA MARÍA   # a place\n"
                         "[countries]\nPERU|604|PER\n",
                         parsed, errors))
      << errors.front();
  // An ASSERT, because the lines below index the first element.
  ASSERT_EQ(parsed.stop_words.size(), 1u);
  // The literal is cut after \xd6 because a hex escape takes every hex digit that follows, and the
  // A of MARÍA would be read as one.
  EXPECT_EQ(parsed.stop_words[0].text,
            "SANTA MAR\xd6"
            "A");  // code page 850
  // Lines count from 1 and include the header and section lines, and the comment and outer blanks
  // are gone from the text.
  EXPECT_EQ(parsed.stop_words[0].line, 3);
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0].name, "PERU");
  // The list of the entries alone: a stop word is not one of its lines.
  EXPECT_EQ(MakeCountryList("header: H\n[stop words]\nSANTA MARIA\n[c]\nPERU|604|PER\n", errors),
            (std::vector<std::string>{"H", "PERU|604|PER"}));
}

TEST(MakeCountryListTest, RefusesEachFault) {
  std::string too_many = "header: H\n";
  for (int i = 1; i <= 32768; ++i) {
    // Four letters from i, so that no name stands in another.
    too_many += std::string{char('A' + i / 26 / 26 / 26), char('A' + i / 26 / 26 % 26),
                            char('A' + i / 26 % 26), char('A' + i % 26)} +
                "|250|FRA\n";
  }
  struct Case {
    const char* label;
    std::string source;
    std::vector<std::string> expected;
  };
  // Each message starts with the source line it blames. Whole vectors are compared, so a missing,
  // extra or reordered message fails too; one entry with two bad codes must give two messages,
  // numeric first.
  const std::vector<Case> cases = {
      {"no header", "FRANCE|250|FRA\n", {"1: no \"header:\" line gives the list's first line"}},
      {"two headers",
       "header: A\nheader: B\n",
       {"2: a second header line (the first is on line 1)"}},
      {"unclosed section", "header: H\n[places\n", {"2: a section line is [name]"}},
      {"two fields",
       "header: H\nFRANCE|250\n",
       {"2: an entry is NAME | NUMERIC | ALPHA-3, three fields"}},
      {"four fields",
       "header: H\nFRANCE|250|FRA|EUROPE\n",
       {"2: an entry is NAME | NUMERIC | ALPHA-3, three fields"}},
      {"empty name", "header: H\n  |250|FRA\n", {"2: the name is empty"}},
      {"codes of the wrong form",
       "header: H\nFRANCE|25|fra\n",
       {"2: the numeric code \"25\" is not three digits other than 999",
        "2: the alpha-3 code \"fra\" is not three letters A to Z other than XXX"}},
      {"the no-match codes",
       "header: H\nATLANTIS|999|XXX\n",
       {"2: the numeric code \"999\" is not three digits other than 999",
        "2: the alpha-3 code \"XXX\" is not three letters A to Z other than XXX"}},
      {"a letter code page 850 lacks",
       "header: H\nŁÓDŹ|616|POL\n",
       {"2: the name \"ŁÓDŹ\" holds a character that code page 850 lacks"}},
      {"contained across sections, with source lines",
       "header: H\n[a]\nNIGER|562|NER\n[b]\nNIGERIA|566|NGA\n",
       {"5: \"NIGERIA\" can never match: \"NIGER\" on line 3 stands in it (NIGER in NIGERIA)"}},
      {"duplicate once compared",
       "header: H\nU.S.A.|840|USA\nUSA|840|USA\n",
       {"3: \"USA\" is the same name as \"U.S.A.\" on line 2 (both USA): it can never match"}},
      {"double quote in a name",
       "header: H\n\"TEXAS\"|840|USA\n",
       {"2: \"\"TEXAS\"\" can never match: it holds a double quote, and a record's field never "
        "does"}},
      {"a stop word with codes",
       "header: H\n[stop words]\nSANTA MARIA|840|USA\n",
       {"3: a stop word has no codes"}},
      {"a stop word code page 850 lacks",
       "header: H\n[stop words]\nŁÓDŹ\n",
       {"3: the stop word \"ŁÓDŹ\" holds a character that code page 850 lacks"}},
      {"more entries than the table holds",
       too_many,
       {"32769: this entry would be number 32768 of the list, which holds at most 32767 (32768 "
        "in all)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Errors(c.source), c.expected) << c.label;
  }
}

// The (numeric, alpha-3) pairs of ISO 3166-1 in Debian's iso-codes data.
std::set<std::pair<std::string, std::string>> IsoPairs(const std::string& json) {
  std::set<std::pair<std::string, std::string>> pairs;
  // Finds a key's string value between two offsets. The search itself runs on to the end of the
  // text, so a hit past `to` belongs to a later object and counts as absent, giving an empty
  // string.
  const auto value = [&](size_t from, size_t to, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": \"", from);
    if (at == std::string::npos || at > to) return std::string();
    // Skips the key and the five characters around it: its two quotes, the colon, the blank and
    // the value's opening quote. For "numeric" that is 12.
    const size_t start = at + key.size() + 5;
    return json.substr(start, json.find('"', start) - start);
  };
  // Starting at 1 passes over the outermost brace at offset 0, so the walk meets the country
  // objects only.
  for (size_t open = json.find('{', 1); open != std::string::npos;
       open = json.find('{', open + 1)) {
    // The first closing brace ends the object, which holds as long as the country objects nest no
    // others.
    const size_t close = json.find('}', open);
    pairs.emplace(value(open, close, "numeric"), value(open, close, "alpha_3"));
  }
  return pairs;
}

// Compares code pairs in both directions: no entry may carry an unknown pair, and no expected pair
// may lack an entry. Several names for one country are fine, since the pairs are gathered in a
// set.
TEST(ShippedCountryListTest, HoldsEveryIso3166CountryWithItsCodes) {
  const std::filesystem::path iso = "/usr/share/iso-codes/json/iso_3166-1.json";
  if (!std::filesystem::exists(iso)) GTEST_SKIP() << iso << " is not installed";
  std::set<std::pair<std::string, std::string>> expected = IsoPairs(ReadBytes(iso));
  // Guards against a data file whose layout the text search does not fit, which would yield few
  // pairs or none.
  ASSERT_GT(expected.size(), 200u);
  expected.emplace("900", "XKX");  // Kosovo: user-assigned codes

  std::istringstream list(ReadBytes(kCountriesDir / "Country.Lst"));
  std::string line;
  std::getline(list, line);  // the header
  std::set<std::pair<std::string, std::string>> listed;
  // Keeps a name for each unknown pair, so that a failure shows which entry to look at.
  std::map<std::pair<std::string, std::string>, std::string> strangers;
  while (std::getline(list, line)) {
    const size_t bar1 = line.find('|');
    const size_t bar2 = line.find('|', bar1 + 1);
    // getline drops the LF but leaves the CR, hence the 2 taken off the last length. In
    // "PERU|604|PER" plus CR the bars are at 4 and 8 and the size is 13, so the fields are 3
    // characters from 5 and 13 - 8 - 2 = 3 from 9.
    const std::pair<std::string, std::string> codes = {
        line.substr(bar1 + 1, bar2 - bar1 - 1), line.substr(bar2 + 1, line.size() - bar2 - 2)};
    listed.insert(codes);
    if (!expected.contains(codes)) strangers[codes] = line.substr(0, bar1);
  }
  EXPECT_EQ(strangers, (std::map<std::pair<std::string, std::string>, std::string>{}))
      << "entries whose codes are no ISO 3166-1 pair";
  std::set<std::pair<std::string, std::string>> missing;
  for (const auto& codes : expected) {
    if (!listed.contains(codes)) missing.insert(codes);
  }
  // Comparing with an empty set, rather than testing for emptiness, makes a failure print the
  // missing pairs.
  EXPECT_EQ(missing, (std::set<std::pair<std::string, std::string>>{}))
      << "ISO 3166-1 countries without an entry";
}

}  // namespace
