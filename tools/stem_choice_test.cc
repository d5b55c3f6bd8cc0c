// Tests of choosing the list's stems: on small corpora where the order, the
// refusal and the names left out show, and the shipped list, which must be
// what its source and the corpus make.
#include "tools/stem_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/country_data_for_tests.h"

namespace {

// The list, its source and the name corpus are data of countries/.
const std::filesystem::path& kCountriesDir = CountriesDir();

const char kCountries[] =
    "NE\tNER\t562\tNiger\n"
    "NG\tNGA\t566\tNigeria\n"
    "GN\tGIN\t324\tGuinea\n"
    "PG\tPNG\t598\tPapua New Guinea\n"
    "MF\tMAF\t663\tSaint Martin (French part)\n"
    "MP\tMNP\t580\tNorthern Mariana Islands\n"
    "BR\tBRA\t076\tBrazil\n";

NameCorpus Corpus(const std::string& names, const std::string& subdivisions = "") {
  NameCorpus corpus;
  std::vector<std::string> errors;
  EXPECT_TRUE(corpus.Parse(kCountries, names, subdivisions, errors)) << errors.front();
  return corpus;
}

std::vector<std::string> Choose(const std::string& source, const NameCorpus& corpus,
                                std::vector<std::string>& errors) {
  StemChoice choice;
  ChooseCountryList(source, corpus, {}, choice, errors);
  return choice.lines;
}

TEST(ChooseCountryListTest, ShorterNameAfterTheNamesItStandsIn) {
  // NIGER stands in NIGERIA, GUINEA in PAPUA NEW GUINEA: the longer country
  // is decided first, whichever stem the cover takes first.
  const NameCorpus corpus = Corpus(
      "NE\ten\tcldr\tNiger\tt\n"
      "NG\ten\tcldr\tNigeria\tt\n"
      "NG\tde\tcldr\tNigeria\tt\n"
      "GN\ten\tcldr\tGuinea\tt\n"
      "GN\tfr\tcldr\tGuinée\tt\n"
      "PG\ten\tcldr\tPapua New Guinea\tt\n"
      "PG\tfr\tcldr\tPapouasie-Nouvelle-Guinée\tt\n");
  std::vector<std::string> errors;
  const std::vector<std::string> lines = Choose("header: H\n", corpus, errors);
  EXPECT_EQ(errors, std::vector<std::string>{});
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  ASSERT_EQ(lines.size(), 7u) << "the header and one entry for each name";
  EXPECT_LT(at("NIGERIA|566|NGA"), at("NIGER|562|NER"));
  EXPECT_LT(at("PAPUA NEW GUINEA|598|PNG"), at("GUINEA|324|GIN"));
  EXPECT_LT(at("PAPOUASIE-NOUVELLE-GUIN\x90"
               "E|598|PNG"),
            at("GUIN\x90"
               "E|324|GIN"));
}

TEST(ChooseCountryListTest, RefusesWhatWouldGiveAnotherCountrysCodes) {
  struct Case {
    const char* label;
    std::string source;
    std::string names;
    std::string error;  // a part of the one expected fault
  };
  const std::vector<Case> cases = {
      {"an abbreviation in a name nothing decides", "header: H\n[abbreviations]\nNIG | 566 | NGA\n",
       "NE\ten\tcldr\tNiger\tt\n", ""},
      {"a place standing in another country's name that must wait",
       "header: H\n[places]\nGUINEA | 324 | GIN\n[left out]\nPAPUA NEW GUINEA | 598 | PNG\n",
       "GN\ten\tcldr\tGuinea\tt\nPG\ten\tcldr\tPapua New Guinea\tt\n",
       "stands in \"Papua New Guinea\" (PG), which is left out"},
      {"codes no country has", "header: H\n[countries]\nATLANTIS | 001 | ATL\n", "",
       "3: no country of the corpus has the codes 001 ATL"},
      {"an unknown section", "header: H\n[extras]\nNIGER | 562 | NER\n", "",
       "3: an entry of the unknown section [extras]"},
      {"a left-out name the corpus lacks", "header: H\n[left out]\nNIGERIA | 562 | NER\n",
       "NE\ten\tcldr\tNiger\tt\n", "3: \"NIGERIA\" is no corpus name of NE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const std::vector<std::string> lines = Choose(c.source, Corpus(c.names), errors);
    if (c.error.empty()) {
      // NIG stands in nothing but NIGER, which the cover decides first.
      EXPECT_EQ(errors, std::vector<std::string>{}) << c.label;
      EXPECT_EQ(lines.back(), "NIG|566|NGA") << c.label;
      continue;
    }
    EXPECT_TRUE(lines.empty()) << c.label;
    ASSERT_FALSE(errors.empty()) << c.label;
    EXPECT_NE(errors.front().find(c.error), std::string::npos) << c.label << ": " << errors.front();
  }
}

TEST(ChooseCountryListTest, LeftOutNamesGetNoCodesAndGenericWordsNoStem) {
  // SAINT MARTIN is left out: no stem may stand in it, so the French part
  // is coded by FRENCH P(ART). FRENCH stands in names of three countries and
  // is no stem of any.
  const NameCorpus corpus = Corpus(
      "MF\ten\tcldr\tSaint Martin\tt\n"
      "MF\ten\tiso\tSaint Martin (French part)\tt\n"
      "NE\tfr\tiso\tNiger French\tt\n"
      "GN\tfr\tiso\tGuinea French\tt\n");
  std::vector<std::string> errors;
  const std::vector<std::string> lines =
      Choose("header: H\n[left out]\nSAINT MARTIN | 663 | MAF\n", corpus, errors);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FRENCH P|663|MAF"), lines.end());
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.starts_with("FRENCH|")) << line;
    EXPECT_EQ(line.find("SAINT"), std::string::npos) << line;
  }
}

TEST(ChooseCountryListTest, NoStemStandsInAStopWordOrAnotherCountrysPlace) {
  // MARIANA would code both names at once, and "Santa Mariana" or
  // "Mariana, Brazil" as the islands; a stop word or the subdivision of
  // another country refuses it, and each name gets a stem of its own.
  const std::string names =
      "MP\ten\tcldr\tMarianas\tt\n"
      "MP\ten\tiso\tMariana Islands\tt\n"
      "BR\ten\tcldr\tBrazil\tt\n";
  struct Case {
    const char* label;
    std::string source;
    std::string subdivisions;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"nothing in the way", "header: H\n", "", {"H", "MARIAN|580|MNP", "BRAZIL|076|BRA"}},
      {"a stop word",
       "header: H\n[stop words]\nSANTA MARIANA\n",
       "",
       {"H", "MARIANA ISLANDS|580|MNP", "MARIANAS|580|MNP", "BRAZIL|076|BRA"}},
      {"another country's subdivision",
       "header: H\n",
       "BR\tSanta Mariana, Brazil\tt\n",
       {"H", "MARIANA ISLANDS|580|MNP", "MARIANAS|580|MNP", "BRAZIL|076|BRA"}},
      {"the country's own subdivision",
       "header: H\n",
       "MP\tMariana, Northern Mariana Islands\tt\n",
       {"H", "MARIAN|580|MNP", "BRAZIL|076|BRA"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const std::vector<std::string> lines = Choose(c.source, Corpus(names, c.subdivisions), errors);
    EXPECT_EQ(errors, std::vector<std::string>{}) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
  }
}

TEST(ChooseCountryListTest, KeepsWhatThePreviousListCodedRightFrequentCountriesFirst) {
  // Room for one entry besides the English names: a name that the list
  // before coded right wins over two CLDR names that one stem would code,
  // and of two such names the frequent country's wins (the names other than
  // the English ones are made up).
  const std::string names =
      "NE\ten\tcldr\tNiger\tt\n"
      "NE\tfr\tcldr\tNijar Ouest\tt\n"
      "NE\tit\tcldr\tNijar Ovest\tt\n"
      "BR\ten\tcldr\tBrazil\tt\n"
      "BR\tde\tcldr\tBrasilien\tt\n"
      "GN\ten\tcldr\tGuinea\tt\n"
      "GN\tde\tcldr\tGvineja\tt\n";
  struct Case {
    const char* label;
    std::string source;
    std::vector<std::string> previous;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"the previous list's name", "header: H\n", {"H", "BRASILIEN|076|BRA"}, "BRASILIEN|076|BRA"},
      {"the frequent country's",
       "header: H\n[frequent]\nGUINEA | 324 | GIN\n",
       {"H", "BRASILIEN|076|BRA", "GVINEJA|324|GIN"},
       "GVINEJA|324|GIN"},
  };
  for (const Case& c : cases) {
    StemChoiceOptions options;
    options.max_entries = 4;
    options.previous_lines = c.previous;
    StemChoice choice;
    std::vector<std::string> errors;
    ASSERT_TRUE(ChooseCountryList(c.source, Corpus(names), options, choice, errors))
        << c.label << ": " << errors.front();
    EXPECT_EQ(choice.lines.size(), 5u) << c.label;
    EXPECT_NE(std::find(choice.lines.begin(), choice.lines.end(), c.kept), choice.lines.end())
        << c.label << ": " << testing::PrintToString(choice.lines);
  }
}

// Whole names and guards, on a corpus of a few countries and towns.
const char kWholeCountries[] =
    "JP\tJPN\t392\tJapan\n"
    "GB\tGBR\t826\tUnited Kingdom\n"
    "US\tUSA\t840\tUnited States\n"
    "GE\tGEO\t268\tGeorgia\n"
    "RO\tROU\t642\tRomania\n"
    "FR\tFRA\t250\tFrance\n"
    "CO\tCOL\t170\tColombia\n"
    "DK\tDNK\t208\tDenmark\n"
    "IR\tIRN\t364\tIran\n"
    "OM\tOMN\t512\tOman\n";

TEST(ChooseWholeNameListTest, GuardsAndOrder) {
  const std::string names =
      "JP\ten\tcldr\tJapan\tt\n"
      "GB\ten\tcldr\tUnited Kingdom\tt\n"
      "US\ten\tcldr\tUnited States\tt\n"
      "GE\ten\tcldr\tGeorgia\tt\n"
      "RO\ten\tcldr\tRomania\tt\n"
      "RO\tfr\tcldr\tRoumanie\tt\n"
      "FR\ten\tcldr\tFrance\tt\n"
      "CO\ten\tcldr\tColombia\tt\n"
      "DK\ten\tcldr\tDenmark\tt\n"
      "DK\tes\tcldr\tDinamarca\tt\n"
      "IR\ten\tcldr\tIran\tt\n"
      "IR\tpt\tenvelope\tIra\tt\n"
      "OM\ten\tcldr\tOman\tt\n";
  const std::string subdivisions = "CO\tCundinamarca, Colombia\tt\n";
  const std::string towns =
      "JP\tFukuoka\t\t1000000\n"         // holds UK: a guard
      "US\tAtlanta\tGeorgia\t500000\n"   // "Atlanta, Georgia, USA"
      "RO\tRoman\t\t50000\n"             // holds OMAN, but a guard ROMAN
      "FR\tRomans-sur-Isère\t\t30000\n"  // would code this as Romania
      "US\tRomanville\tUtah\t20000\n"    // a guard ROMANVILLE would
      "RO\tRomanville\t\t20000\n"        // name two countries: none
      "AL\tTirana\t\t400000\n";          // no such country: left out
  const std::string source =
      "header: H\n[frequent]\nUNITED STATES | 840 | USA\n"
      "[abbreviations]\nUK | 826 | GBR\nUSA | 840 | USA\n";
  NameCorpus corpus;
  std::vector<std::string> errors;
  ASSERT_TRUE(corpus.Parse(kWholeCountries, names, subdivisions, errors)) << errors.front();
  ASSERT_FALSE(corpus.ParseTowns(towns, errors));
  EXPECT_EQ(errors, std::vector<std::string>{"towns.tsv:7: no country AL"});
  StemChoice choice;
  ASSERT_TRUE(ChooseCountryList(source, corpus, ShippedListOptions(), choice, errors))
      << errors.front();
  const auto at = [&](const std::string& line) {
    return std::find(choice.lines.begin(), choice.lines.end(), line) - choice.lines.begin();
  };
  const auto holds = [&](const std::string& line) { return at(line) < ssize(choice.lines); };
  EXPECT_LT(at("FUKUOKA|392|JPN"), at("UK|826|GBR")) << "a town holding UK guarded before it";
  EXPECT_LT(at("CUNDINAMARCA|170|COL"), at("DINAMARCA|208|DNK"));
  EXPECT_LT(at("USA|840|USA"), at("GEORGIA|268|GEO")) << "\"Atlanta, Georgia, USA\"";
  EXPECT_FALSE(holds("ROMANVILLE|840|USA")) << "a town of two countries gets no guard";
  EXPECT_FALSE(holds("ROMAN|642|ROU")) << "a guard inside another country's town";
  EXPECT_FALSE(holds("IRA|364|IRN")) << "shorter than five letters";
  EXPECT_TRUE(holds("IRAN|364|IRN")) << "an English name";
  EXPECT_EQ(choice.clashes, std::vector<std::string>{});
  EXPECT_EQ(choice.left_out, std::vector<std::string>{"\"Ira\" (IR): shorter than 5 letters"});
  EXPECT_EQ(choice.guarded.towns, 6);
  EXPECT_TRUE(holds("ROMANS-SUR-IS\xD4RE|250|FRA")) << "a guard of its own instead";
  EXPECT_EQ(choice.guarded.alone_wrong, 3) << "Roman and both Romanvilles get Oman's codes";
}

TEST(ShippedCountryListTest, IsWhatItsSourceAndTheCorpusMake) {
  NameCorpus corpus;
  std::vector<std::string> errors;
  ASSERT_TRUE(corpus.Parse(ReadBytes(kCountriesDir / "names" / kCorpusCountriesFile),
                           ReadBytes(kCountriesDir / "names" / kCorpusNamesFile),
                           ReadBytes(kCountriesDir / "names" / kCorpusSubdivisionsFile), errors));
  ASSERT_TRUE(corpus.ParseTowns(ReadBytes(kCountriesDir / "names" / kCorpusTownsFile), errors));
  StemChoiceOptions options = ShippedListOptions();
  std::istringstream previous(ReadBytes(kCountriesDir / "names" / "list_before_stems.lst"));
  for (std::string line; std::getline(previous, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    options.previous_lines.push_back(line);
  }
  StemChoice choice;
  ASSERT_TRUE(ChooseCountryList(ReadBytes(kCountriesDir / "country_list.src"), corpus, options,
                                choice, errors))
      << errors.front();
  EXPECT_TRUE(CountryListBytes(choice.lines) == ReadBytes(kCountriesDir / "Country.Lst"))
      << "countries/Country.Lst is not what countries/country_list.src and the corpus make; run\n"
         "  choose-country-stems countries/country_list.src countries/names countries/Country.Lst";
  EXPECT_EQ(TownClashesText(choice), ReadBytes(kCountriesDir / "names" / kTownClashesFile))
      << "countries/names/town_clashes.txt is not what the chooser lists";
}

}  // namespace
