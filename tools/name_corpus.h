// The name corpus of countries/names/: every ISO 3166-1 country with its
// codes, its names in seven languages and their envelope forms, and the
// subdivisions written "Subdivision, Country". Parsed from the texts of its
// tab-separated files (UTF-8, LF line ends, "#" comment lines).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CorpusCountry {
  std::string alpha2, alpha3, numeric, name;
};

struct CorpusName {
  std::string alpha2;
  std::string lang;  // en de fr es it nl pt, or a country's own (sv, nb, sr-Latn)
  std::string kind;  // cldr, iso, variant (CLDR's short and variant forms),
                     // former or envelope
  std::string name;  // UTF-8
  std::string source;
};

struct CorpusSubdivision {
  std::string alpha2;
  std::string text;  // UTF-8, "Subdivision, Country"
  std::string source;
  // Other countries whose codes are right for it too: those the subdivision
  // is itself (Guadeloupe, France; Hong Kong SAR, China), found as a corpus
  // name of theirs that the subdivision's name begins with, or that begins
  // with it, up to the end of a word ("Bonaire" and "Bonaire, Sint
  // Eustatius and Saba"; not "Palauli" and "Palau").
  std::vector<std::string> also;
};

// A GeoNames town: test data for the fields that name a town, alone or
// with its country.
struct CorpusTown {
  std::string alpha2;
  std::string name;   // UTF-8
  std::string state;  // a US town's state, else empty
  int population = 0;
};

// The file names in the corpus directory.
extern const char kCorpusCountriesFile[];
extern const char kCorpusNamesFile[];
extern const char kCorpusSubdivisionsFile[];
extern const char kCorpusTownsFile[];
// The town fields that the shipped list's order cannot code right, as the
// chooser lists them (UTF-8, one a line, "#" comments).
extern const char kTownClashesFile[];

class NameCorpus {
 public:
  std::vector<CorpusCountry> countries;
  std::vector<CorpusName> names;
  std::vector<CorpusSubdivision> subdivisions;
  std::vector<CorpusTown> towns;

  // Parses the three files' texts. Returns false with one message per fault,
  // "FILE:LINE: text", in `errors`: a row with the wrong number of columns,
  // an unknown country, language or kind.
  bool Parse(std::string_view countries_tsv, std::string_view names_tsv,
             std::string_view subdivisions_tsv, std::vector<std::string>& errors);

  // Parses the towns' text (after Parse): rows alpha2, name, state,
  // population. Returns false with one message per fault in `errors`.
  bool ParseTowns(std::string_view towns_tsv, std::vector<std::string>& errors);

  // The index in `countries` of the country with these codes (as a list
  // entry holds them) or alpha-2 code; -1 when none has them.
  int CountryOfCodes(std::string_view numeric, std::string_view alpha3) const;
  int CountryOf(std::string_view alpha2) const;

 private:
  std::map<std::string, int, std::less<>> by_codes_;
  std::map<std::string, int, std::less<>> by_alpha2_;
};

// The field a record holding `utf8` in code page 850 carries: the text's
// code page 850 form, each character the code page lacks kept as its UTF-8
// bytes.
std::string CorpusNameInCp850(std::string_view utf8);
