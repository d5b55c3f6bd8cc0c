// The names a country is known by, as the audit asks for them: by the
// codes of the entry that matched, in the form QUELVAR compares.
#include "tools/known_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const char kCorpus[] =
    "# alpha2 lang kind name source\n"
    "\n"
    "DE\tde\tcldr\tDeutschland\tCLDR\n"
    "DE\ten\tenvelope\tFed. Rep. of Germany\trules\n"
    "KR\tde\tcldr\tS\xC3\xBC"
    "dkorea\tCLDR\r\n"
    "KP\tde\tcldr\tNordkorea\tCLDR\n"
    "XX\tshort row\n";
const char kCountries[] =
    "# alpha2 alpha3 numeric name\n"
    "DE\tDEU\t276\tGermany\n"
    "KR\tKOR\t410\tKorea, Republic of\n"
    "KP\tPRK\t408\tKorea, Democratic People's Republic of\n";

TEST(KnownNamesTest, FindsTheNamesOfTheEntrysCountry) {
  const KnownNames known(kCorpus, kCountries);
  EXPECT_EQ(known.size(), 4u);
  struct Case {
    const char* first;
    const char* second;
    const char* field;
    bool known;
  };
  const std::vector<Case> cases = {
      {"276", "DEU", "DEUTSCHLAND", true},
      {"276", "DEU", "FEDREPOFGERMANY", true},  // normalised as a record's field
      {"276", "DEU", "DEUTSCHLANDS", false},
      {"410", "KOR",
       "S\x9A"
       "DKOREA",
       true},                              // the UTF-8 name in its code page 850 form
      {"410", "KOR", "NORDKOREA", false},  // another country's name
      {"408", "PRK", "NORDKOREA", true},
      {"408", "XYZ", "NORDKOREA", true},  // the numeric code when the alpha-3 is unknown
      {"999", "XXX", "NORDKOREA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(known.IsNameOf(c.first, c.second, c.field), c.known)
        << c.first << " " << c.second << " " << c.field;
  }
}

}  // namespace
