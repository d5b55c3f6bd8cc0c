// The shipped country list against the name corpus (countries/names/): every
// name of every country in seven languages and the countries' own, in code
// page 850 and in UTF-8, its envelope forms, the subdivisions and the
// GeoNames towns (alone, with their country, with their US state), each
// looked up as the record loop looks up a field, and the audit's suspect
// fields among the towns. Prints the figures, every miss and wrong code, and
// holds the list to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/shown_text.h"
#include "console/text_file.h"
#include "countries/country_list.h"
#include "countries/normalize.h"
#include "records/code_lookup.h"
#include "tools/country_data_for_tests.h"
#include "tools/known_names.h"
#include "tools/list_lines.h"
#include "tools/list_source.h"
#include "tools/name_audit.h"
#include "tools/name_corpus.h"

namespace {

namespace fs = std::filesystem;

const fs::path& kCountries = CountriesDir();
// What the list holds to, in percent of the distinct names: it may get
// better, not worse.
constexpr double kCldrFloor = 97.0;
constexpr double kEnvelopeFloor = 99.0;
// Names the list before stems coded right and this one misses; the test
// prints each.
constexpr size_t kMaxNamesLost = 2;
// The lines the shipped list leaves free for users' own, below the
// table's 32,767.
constexpr int kMaxShippedEntries = 16000;
const std::vector<std::string> kLanguages = {"en", "de", "fr", "es", "it", "nl", "pt"};
// Towns of 15,000 people or more that get another country's codes: written
// alone, and written "Town, Country" or "Town, State, USA".
constexpr size_t kMaxTownsAloneWrong = 100;
constexpr size_t kMaxTownsWithCountryWrong = 10;
// How many wrong ones the test prints of each kind.
constexpr size_t kShown = 40;

// English names of the corpus that get no codes on purpose, and why; the
// list source leaves them out with the same reasons.
const std::map<std::pair<std::string, std::string>, std::string> kEnglishLeftOut = {
    {{"MF", "St. Martin"}, "the name of many French towns, not only of the French part"},
    {{"CG", "Congo"}, "names either Congo: every name of the Democratic Republic holds it"},
    {{"US", "US"}, "stands in Toulouse, Brussels and Muscat"},
};

// A list loaded as QUELVAR loads it, and its lookup.
class LoadedList {
 public:
  explicit LoadedList(const fs::path& path) {
    std::string cp850;
    Utf8ToCp850(path.string(), cp850);
    ReadCountryList(cp850, table_);
    NormalizeTable(table_);
    lookup_ = std::make_unique<CodeLookup>(table_);
  }
  int Entries() const { return table_.EntryCount; }
  // The codes a record whose country field holds `field` gets.
  std::string Codes(std::string_view field) {
    NormalizeCountryName(field, RecordTranslation, normalized_);
    EXPECT_EQ(lookup_->FindRecordFieldEntry(field),
              normalized_.empty() ? -1 : lookup_->FindEntry(normalized_))
        << "the record pass walked over the raw field \"" << field << "\"";
    std::string first, second;
    lookup_->LookUpCodes(normalized_, first, second);
    return first + " " + second;
  }

 private:
  CountryTable table_;
  std::unique_ptr<CodeLookup> lookup_;
  std::string normalized_;
};

class NameCorpusTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    corpus_ = new NameCorpus;
    std::vector<std::string> errors;
    ASSERT_TRUE(corpus_->Parse(ReadBytes(kCountries / "names" / kCorpusCountriesFile),
                               ReadBytes(kCountries / "names" / kCorpusNamesFile),
                               ReadBytes(kCountries / "names" / kCorpusSubdivisionsFile), errors))
        << errors.front();
    ASSERT_TRUE(corpus_->ParseTowns(ReadBytes(kCountries / "names" / kCorpusTownsFile), errors))
        << errors.front();
  }
  static void TearDownTestSuite() { delete corpus_; }

  static std::string CodesOf(const std::string& alpha2) {
    const CorpusCountry& c = corpus_->countries[corpus_->CountryOf(alpha2)];
    return c.numeric + " " + c.alpha3;
  }

  static NameCorpus* corpus_;
};

NameCorpus* NameCorpusTest::corpus_ = nullptr;

struct Tally {
  int names = 0, right = 0, missed = 0, wrong = 0;
  double Percent() const { return names == 0 ? 100.0 : 100.0 * right / names; }
  void Count(bool ok, bool miss) {
    ++names;
    right += ok;
    missed += miss;
    wrong += !ok && !miss;
  }
};

void Print(const std::string& label, const Tally& t) {
  std::printf("  %-28s %5d names %5d right (%5.1f%%) %4d missed %3d wrong\n", label.c_str(),
              t.names, t.right, t.Percent(), t.missed, t.wrong);
}

TEST_F(NameCorpusTest, ShippedListCodesTheCorpus) {
  LoadedList list(kCountries / "Country.Lst");
  LoadedList before(kCountries / "names" / "list_before_stems.lst");
  EXPECT_LE(list.Entries(), kMaxShippedEntries) << "lines stay free for the user's own names";

  // Distinct (country, name) pairs of a kind, each under the first language
  // that has it.
  struct Name {
    std::string alpha2, lang, kind, name;
    bool official;  // an iso-codes official name
  };
  std::vector<Name> names;
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  std::vector<std::string> languages = kLanguages;
  for (const CorpusName& n : corpus_->names) {
    if (std::find(languages.begin(), languages.end(), n.lang) == languages.end()) {
      languages.push_back(n.lang);
    }
  }
  for (const std::string& lang : languages) {
    for (const CorpusName& n : corpus_->names) {
      if (n.lang == lang && seen.emplace(n.alpha2, n.kind, n.name).second) {
        names.push_back({n.alpha2, n.lang, n.kind, n.name,
                         n.source.find("official_name") != std::string::npos});
      }
    }
  }
  const auto seven = [&](const std::string& lang) {
    return std::find(kLanguages.begin(), kLanguages.end(), lang) != kLanguages.end();
  };

  // The frequent countries of the list's source: every CLDR name of theirs
  // in the seven languages is coded.
  std::set<std::string> frequent;
  {
    CountrySource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseCountrySource(ReadBytes(kCountries / "country_list.src"), source, errors));
    for (const SourceEntry& e : source.entries) {
      const int country = corpus_->CountryOfCodes(e.numeric, e.alpha);
      if (e.section == "frequent" && country >= 0)
        frequent.insert(corpus_->countries[country].alpha2);
    }
  }
  std::vector<std::string> frequent_missed;
  std::map<std::string, Tally> cldr, iso, envelope;
  Tally cldr_all, cldr_own, variants, former, envelope_all, utf8_non_ascii, english,
      english_official;
  std::vector<std::string> misses, wrongs, english_missed, changed;
  for (const Name& n : names) {
    const std::string want = CodesOf(n.alpha2);
    const std::string cp850 = CorpusNameInCp850(n.name);
    const std::string got = list.Codes(cp850);
    const std::string got_utf8 = list.Codes(n.name);
    const bool ok = got == want, miss = got == "999 XXX";
    const std::string shown =
        n.alpha2 + " " + n.lang + " " + n.kind + " \"" + n.name + "\" -> " + got;
    if (n.kind == "cldr" && seven(n.lang)) {
      cldr[n.lang].Count(ok, miss);
      cldr_all.Count(ok, miss);
      if (!ok && frequent.contains(n.alpha2)) frequent_missed.push_back(shown);
    } else if (n.kind == "cldr") {
      cldr_own.Count(ok, miss);
    } else if (n.kind == "variant") {
      variants.Count(ok, miss);
    } else if (n.kind == "former") {
      former.Count(ok, miss);
    } else if (n.kind == "iso") {
      iso[n.lang].Count(ok, miss);
    } else {
      envelope[n.lang].Count(ok, miss);
      envelope_all.Count(ok, miss);
    }
    if (cp850 != n.name) utf8_non_ascii.Count(got_utf8 == want, got_utf8 == "999 XXX");
    if (!ok && !miss) wrongs.push_back(shown);
    if (miss && n.kind != "envelope") misses.push_back(shown);
    if (got_utf8 != got) wrongs.push_back(shown + " but in UTF-8 -> " + got_utf8);
    if (n.lang == "en" && n.kind != "envelope" && n.official) {
      english_official.Count(ok, miss);
    } else if (n.lang == "en" && n.kind != "envelope") {
      english.Count(ok, miss);
      if (!ok && !kEnglishLeftOut.contains({n.alpha2, n.name})) english_missed.push_back(shown);
    }
    if (before.Codes(cp850) == want && !ok) changed.push_back(shown);
  }

  Tally subdivisions;
  std::vector<std::string> subdivision_wrongs;
  for (const CorpusSubdivision& s : corpus_->subdivisions) {
    const std::string got = list.Codes(CorpusNameInCp850(s.text));
    bool ok = got == CodesOf(s.alpha2);
    for (const std::string& other : s.also) ok = ok || got == CodesOf(other);
    const bool miss = got == "999 XXX";
    subdivisions.Count(ok, miss);
    if (!ok && !miss) subdivision_wrongs.push_back("\"" + s.text + "\" -> " + got);
  }

  std::printf("CLDR display names (ICU), distinct per country:\n");
  for (const std::string& lang : kLanguages) Print("cldr " + lang, cldr[lang]);
  Print("cldr, all seven languages", cldr_all);
  Print("cldr, the countries' own", cldr_own);
  Print("cldr short and variant forms", variants);
  Print("former names", former);
  std::printf("iso-codes names, official and common names:\n");
  for (const std::string& lang : kLanguages) Print("iso " + lang, iso[lang]);
  std::printf("Envelope forms:\n");
  for (const std::string& lang : kLanguages) Print("envelope " + lang, envelope[lang]);
  Print("envelope, all", envelope_all);
  Print("UTF-8, names with non-ASCII", utf8_non_ascii);
  Print("English (cldr, iso names)", english);
  Print("English iso official names", english_official);
  Print("subdivisions", subdivisions);
  std::printf("Not coded (every kind but envelope forms):\n");
  for (const std::string& m : misses) std::printf("  %s\n", m.c_str());
  std::printf("Coded right by the list before stems, now not: %zu\n", changed.size());
  for (const std::string& c : changed) std::printf("  %s\n", c.c_str());
  std::printf("Subdivisions with a third country's codes: %zu\n", subdivision_wrongs.size());
  for (const std::string& w : subdivision_wrongs) std::printf("  %s\n", w.c_str());

  EXPECT_EQ(wrongs, std::vector<std::string>{}) << "corpus names with another country's codes";
  EXPECT_EQ(english_missed, std::vector<std::string>{}) << "English names without their codes";
  EXPECT_LE(kEnglishLeftOut.size(), 3u);
  EXPECT_EQ(frequent_missed, std::vector<std::string>{})
      << "CLDR names of the frequent countries without their codes";
  EXPECT_GE(cldr_all.Percent(), kCldrFloor);
  EXPECT_GE(envelope_all.Percent(), kEnvelopeFloor);
  EXPECT_EQ(utf8_non_ascii.right, [&] {
    int right = 0;
    for (const Name& n : names) {
      if (CorpusNameInCp850(n.name) != n.name)
        right += list.Codes(CorpusNameInCp850(n.name)) == CodesOf(n.alpha2);
    }
    return right;
  }()) << "the UTF-8 forms are coded as well as their code page 850 forms";
  EXPECT_EQ(subdivision_wrongs, std::vector<std::string>{})
      << "subdivisions with a third country's codes";
  EXPECT_LE(changed.size(), kMaxNamesLost);
}

// The fields that name a town: the town alone, "Town, Country" with each
// corpus name of its country, and a US town as "Town, State, USA". A town
// alone may get its own country's codes or none; with a name of its country
// that the list codes, it must get that country's codes.
TEST_F(NameCorpusTest, TownsGetNoOtherCountrysCodes) {
  LoadedList list(kCountries / "Country.Lst");
  // Each country's distinct names: code page 850, and UTF-8 to show.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> names_of;
  for (const CorpusName& n : corpus_->names) {
    auto& v = names_of[n.alpha2];
    const std::pair<std::string, std::string> name(CorpusNameInCp850(n.name), n.name);
    if (std::find(v.begin(), v.end(), name) == v.end()) v.push_back(name);
  }
  Tally alone, with_country, with_state;
  std::vector<std::string> alone_wrongs, country_wrongs, state_wrongs;
  std::set<std::string> towns_wrong_with_country;
  for (const CorpusTown& t : corpus_->towns) {
    const std::string want = CodesOf(t.alpha2);
    const std::string town = CorpusNameInCp850(t.name);
    const std::string got = list.Codes(town);
    alone.Count(got == want, got == "999 XXX");
    if (got != want && got != "999 XXX")
      alone_wrongs.push_back(t.alpha2 + " \"" + t.name + "\" -> " + got);
    for (const auto& [name, utf8] : names_of[t.alpha2]) {
      // A name the list does not code leaves the town alone.
      if (list.Codes(name) != want) continue;
      const std::string field = town + ", " + name;
      const std::string codes = list.Codes(field);
      with_country.Count(codes == want, codes == "999 XXX");
      if (codes != want && codes != "999 XXX") {
        country_wrongs.push_back(t.alpha2 + " \"" + t.name + ", " + utf8 + "\" -> " + codes);
        towns_wrong_with_country.insert(t.alpha2 + " " + t.name);
      }
    }
    if (!t.state.empty()) {
      const std::string field = town + ", " + CorpusNameInCp850(t.state) + ", USA";
      const std::string codes = list.Codes(field);
      with_state.Count(codes == want, codes == "999 XXX");
      if (codes != want && codes != "999 XXX") {
        state_wrongs.push_back("\"" + t.name + ", " + t.state + ", USA\" -> " + codes);
      }
    }
  }
  std::printf("GeoNames towns of 15,000 people or more:\n");
  Print("towns alone", alone);
  Print("\"Town, Country\"", with_country);
  Print("\"Town, State, USA\"", with_state);
  std::printf("Towns with a name of their country that get another's codes: %zu\n",
              towns_wrong_with_country.size());
  const auto show = [](const char* what, const std::vector<std::string>& wrongs) {
    std::printf("%s with another country's codes: %zu%s\n", what, wrongs.size(),
                wrongs.size() > kShown ? " (the first shown)" : "");
    for (size_t i = 0; i < wrongs.size() && i < kShown; ++i)
      std::printf("  %s\n", wrongs[i].c_str());
  };
  show("Towns alone", alone_wrongs);
  show("\"Town, Country\"", country_wrongs);
  show("\"Town, State, USA\"", state_wrongs);
  EXPECT_LE(alone_wrongs.size(), kMaxTownsAloneWrong);
  EXPECT_LE(towns_wrong_with_country.size() + state_wrongs.size(), kMaxTownsWithCountryWrong);
  // Those the chooser could not order right it lists; any other is a fault.
  std::set<std::string> listed;
  {
    std::istringstream clashes(ReadBytes(kCountries / "names" / kTownClashesFile));
    for (std::string line; std::getline(clashes, line);) {
      if (!line.empty() && line.front() != '#') listed.insert(line.substr(0, line.find(" -> ")));
    }
  }
  std::vector<std::string> unlisted;
  for (const std::vector<std::string>* wrongs : {&country_wrongs, &state_wrongs}) {
    for (const std::string& w : *wrongs) {
      const size_t open = w.find('"');
      if (!listed.contains(w.substr(open, w.find(" -> ") - open))) unlisted.push_back(w);
    }
  }
  EXPECT_EQ(unlisted, std::vector<std::string>{}) << "town fields with another country's codes "
                                                     "that the chooser does not list";
}

// The audit over the "Town, Country" fields: a rightly coded one is seldom
// suspect, a wrongly coded one always. Each town with each CLDR name of its
// country that the list codes, and every field the list codes wrongly.
TEST_F(NameCorpusTest, AuditFlagsEveryWrongTownFieldAndFewRightOnes) {
  const fs::path path = kCountries / "Country.Lst";
  LoadedList list(path);
  std::string cp850_path;
  Utf8ToCp850(path.string(), cp850_path);
  const auto as_read = std::make_unique<CountryTable>();
  ReadCountryList(cp850_path, *as_read);
  const auto table = std::make_unique<CountryTable>(*as_read);
  NormalizeTable(*table);
  const ListLines lines = ReadListLines(cp850_path);
  KnownNames known(ReadBytes(kCountries / "names" / kCorpusNamesFile),
                   ReadBytes(kCountries / "names" / kCorpusCountriesFile));
  known.AddPlaces(ReadBytes(kCountries / "names" / kCorpusTownsFile),
                  ReadBytes(kCountries / "names" / kCorpusSubdivisionsFile));
  NameAudit audit(*table, *as_read, lines, known, RunSettings());

  std::map<std::string, std::vector<std::string>> names_of;  // coded CLDR names, cp850
  for (const CorpusName& n : corpus_->names) {
    const std::string cp850 = CorpusNameInCp850(n.name);
    std::vector<std::string>& v = names_of[n.alpha2];
    if (n.kind == "cldr" && std::find(v.begin(), v.end(), cp850) == v.end() &&
        list.Codes(cp850) == CodesOf(n.alpha2)) {
      v.push_back(cp850);
    }
  }
  std::map<std::string, bool> right;  // field as shown -> coded right
  for (const CorpusTown& t : corpus_->towns) {
    const std::string town = CorpusNameInCp850(t.name);
    for (const std::string& name : names_of[t.alpha2]) {
      const std::string field = town + ", " + name;
      if (right.emplace(ShownInUtf8(field), list.Codes(field) == CodesOf(t.alpha2)).second) {
        audit.Add(field);
      }
    }
  }
  Tally flagged_right, flagged_wrong;
  std::vector<std::string> wrong_unflagged, right_flagged;
  for (const std::string& line : audit.Report(true)) {
    const size_t tab = line.find('\t');
    const std::string group = line.substr(0, tab);
    if (group == "total") continue;
    const size_t field_at = line.find('\t', tab + 1) + 1;
    const std::string field = line.substr(field_at, line.find('\t', field_at) - field_at);
    const auto it = right.find(field);
    ASSERT_NE(it, right.end()) << line;
    const bool suspect = group == "suspect";
    (it->second ? flagged_right : flagged_wrong).Count(!suspect, false);
    if (it->second && suspect) right_flagged.push_back(line);
    if (!it->second && !suspect) wrong_unflagged.push_back(line);
  }
  std::printf("The audit on \"Town, Country\" fields (not suspect counted as right):\n");
  Print("coded right", flagged_right);
  Print("coded wrongly", flagged_wrong);
  std::printf("Coded right and suspect: %zu%s\n", right_flagged.size(),
              right_flagged.size() > kShown ? " (the first shown)" : "");
  for (size_t i = 0; i < right_flagged.size() && i < kShown; ++i) {
    std::printf("  %s\n", right_flagged[i].c_str());
  }
  EXPECT_EQ(wrong_unflagged, std::vector<std::string>{}) << "wrongly coded and not suspect";
  EXPECT_LE(right_flagged.size() * 100, static_cast<size_t>(flagged_right.names))
      << "more than 1% of the rightly coded are suspect";
}

TEST_F(NameCorpusTest, FieldsThatHoldAnotherCountrysNameGetTheirOwn) {
  // Fields of real addresses whose town, state or region holds another
  // country's name, and names the list before this one coded wrongly.
  LoadedList list(kCountries / "Country.Lst");
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"Atlanta, Georgia, USA", "840 USA"},
      {"Germantown, MD, USA", "840 USA"},
      {"Atlanta, Georgia, United States", "840 USA"},
      {"Atlanta, Georgia, Estados Unidos", "840 USA"},
      {"Savannah, Georgia, Vereinigte Staaten", "840 USA"},
      {"Lebanon, PA, United States", "840 USA"},
      {"Jersey City, United States", "840 USA"},
      {"Baltimore, United States", "840 USA"},
      {"Okazaki, Japan", "392 JPN"},
      {"Argenteuil, France", "250 FRA"},
      {"Villa Alemana, Chile", "152 CHL"},
      {"Portugalete, Spain", "724 ESP"},
      {"Fukuoka", "392 JPN"},
      {"Milwaukee", "840 USA"},
      {"Busan", "410 KOR"},
      {"Lusaka", "894 ZMB"},
      {"Lausanne", "756 CHE"},
      {"Perugia", "380 ITA"},
      {"Cundinamarca, Colombia", "170 COL"},
      {"N. Ireland", "826 GBR"},
      {"Nordirland", "826 GBR"},
      {"Slovensko", "703 SVK"},
      {"Korea, North", "408 PRK"},
      {"Frankreich", "250 FRA"},
      {"Kanada", "124 CAN"},
      {"Japon", "392 JPN"},
      {"Mexiko", "484 MEX"},
      {"Russland", "643 RUS"},
      {"Stati Uniti", "840 USA"},
      {"EE.UU.", "840 USA"},
      {"Pays-Bas", "528 NLD"},
      {"Griechenland", "300 GRC"},
      {"México", "484 MEX"},
      {"Dinamarca", "208 DNK"},
      {"Sverige", "752 SWE"},
      {"Norge", "578 NOR"},
      {"Suomi", "246 FIN"},
      {"Polska", "616 POL"},
      {"Magyarország", "348 HUN"},
      {"Türkiye", "792 TUR"},
      {"Weißrussland", "112 BLR"},
      {"Holland", "528 NLD"},
      {"Holanda", "528 NLD"},
      {"Zaire", "180 COD"},
      {"Burma", "104 MMR"},
      {"San Juan, Puerto Rico, USA", "630 PRI"},
      {"Guadeloupe, France", "312 GLP"},
  };
  for (const auto& [field, codes] : fields) {
    EXPECT_EQ(list.Codes(CorpusNameInCp850(field)), codes) << field;
  }
}

TEST_F(NameCorpusTest, WordsAndPlacesOfOtherCountriesGetNoCodes) {
  // Fields of real addresses that name a place, not a country: a stem that
  // stands in one would send the mail to the country it was chosen for.
  LoadedList list(kCountries / "Country.Lst");
  const std::vector<std::string> fields = {"Santa Maria",     "Marin County",
                                           "Menorca",         "Ocean Springs",
                                           "Rio Verde",       "Caribbean",
                                           "Dutch Harbor",    "Santa Elena",
                                           "Zealand",         "Grenade",
                                           "San Francisco",   "Saint Helier",
                                           "Islas Galapagos", "Saint-Pierre",
                                           "Norfolk",         "Wallis",
                                           "Saint Vincent",   "Santa Lucia",
                                           "Granada",         "Prince Edward Island",
                                           "St. Helens",      "Saint Hubert",
                                           "Martinsville",    "Helena",
                                           "Guernica",        "Cambo-les-Bains",
                                           "Cameron",         "Caledonia",
                                           "Gambier",         "Barth"};
  for (const std::string& field : fields) {
    EXPECT_EQ(list.Codes(field), "999 XXX") << field;
  }
}

}  // namespace
