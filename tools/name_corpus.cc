// Parsing the name corpus.
#include "tools/name_corpus.h"

#include <algorithm>
#include <cstdlib>

#include "console/cp850.h"
#include "console/text.h"
#include "countries/normalize.h"

// Turns the corpus texts into the vectors of NameCorpus and finds a country's index from its
// codes. Countries are read first, because the rows of names, subdivisions and towns are checked
// against by_alpha2_; ParseTowns therefore needs an earlier Parse. A faulty row is reported and
// left out while reading goes on, so one run gathers the faults of all the rows. Once names and
// subdivisions are in, Parse compares them to fill `also`.
const char kCorpusCountriesFile[] = "countries.tsv";
const char kCorpusNamesFile[] = "corpus.tsv";
const char kCorpusSubdivisionsFile[] = "subdivisions.tsv";
const char kCorpusTownsFile[] = "towns.tsv";
const char kTownClashesFile[] = "town_clashes.txt";

namespace {

constexpr std::string_view kKinds[] = {"cldr", "iso", "variant", "former", "envelope"};

// A language as CLDR names its locales: two or three lower-case letters, a
// script or region after a hyphen ("sr-Latn").
bool LanguageCode(const std::string& lang) {
  size_t n = 0;
  while (n < lang.size() && lang[n] >= 'a' && lang[n] <= 'z') ++n;
  if (n < 2 || n > 3) return false;
  if (n == lang.size()) return true;
  if (lang[n] != '-' || n + 1 == lang.size()) return false;
  // A second hyphen fails here, so "sr-Latn" passes and "sr-Latn-RS" does not.
  return std::all_of(lang.begin() + n + 1, lang.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Calls `row` with the columns of each row that is not a comment or empty,
// and its line number.
template <typename Row>
void ForEachRow(std::string_view text, Row row) {
  int line = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    // This steps past the line end, so a text that ends in LF gives no extra empty row.
    start = end + 1;
    // Skipped lines count too, which keeps the reported numbers those of the file.
    ++line;
    if (content.empty() || content.front() == '#') continue;
    std::vector<std::string> columns;
    for (size_t from = 0;;) {
      const size_t tab = content.find('\t', from);
      // Without a further tab the count is npos and takes the rest. Empty columns are kept:
      // "US<tab><tab>x" gives three, so the callers' size checks hold for rows with blanks.
      columns.emplace_back(content.substr(from, tab == std::string_view::npos ? tab : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    row(columns, line);
  }
}

template <size_t N>
bool OneOf(const std::string& value, const std::string_view (&set)[N]) {
  for (std::string_view s : set) {
    if (value == s) return true;
  }
  return false;
}

// Expects upper-case text. Bytes from 0x80 up count as letters, so accented ones do not end a
// word; the unsigned parameter keeps them from comparing as negative.
bool Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || c >= 0x80; }

// The upper-case code page 850 text without a part in parentheses.
std::string Comparable(std::string_view utf8) {
  std::string text = UpperCase(CorpusNameInCp850(utf8));
  // "Myanmar (Burma)" is compared as "MYANMAR".
  const size_t open = text.find(" (");
  if (open != std::string::npos) text.erase(open);
  return text;
}

std::string FirstWord(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && Letter(text[n])) ++n;
  // Empty when the text begins with a digit, space or sign.
  return text.substr(0, n);
}

// Whether `text` begins with `start` up to the end of a word.
bool BeginsWithWord(const std::string& text, const std::string& start) {
  return text.starts_with(start) && (text.size() == start.size() || !Letter(text[start.size()]));
}

}  // namespace

bool NameCorpus::Parse(std::string_view countries_tsv, std::string_view names_tsv,
                       std::string_view subdivisions_tsv, std::vector<std::string>& errors) {
  errors.clear();
  const auto fault = [&](const char* file, int line, const std::string& text) {
    errors.push_back(std::string(file) + ":" + std::to_string(line) + ": " + text);
  };
  ForEachRow(countries_tsv, [&](std::vector<std::string>& c, int line) {
    if (c.size() != 4)
      return fault(kCorpusCountriesFile, line, "a row is alpha2, alpha3, numeric, name");
    if (by_alpha2_.contains(c[0]))
      return fault(kCorpusCountriesFile, line, "a second row for " + c[0]);
    // Taken before the push_back below, so the size is the new row's index: 0 for the first.
    by_alpha2_[c[0]] = static_cast<int>(countries.size());
    // The key is numeric, then alpha-3, as in "250|FRA"; CountryOfCodes must build it the same
    // way.
    by_codes_[c[2] + "|" + c[1]] = static_cast<int>(countries.size());
    countries.push_back({c[0], c[1], c[2], c[3]});
  });
  ForEachRow(names_tsv, [&](std::vector<std::string>& c, int line) {
    if (c.size() != 5)
      return fault(kCorpusNamesFile, line, "a row is alpha2, lang, kind, name, source");
    if (!by_alpha2_.contains(c[0])) return fault(kCorpusNamesFile, line, "no country " + c[0]);
    if (!LanguageCode(c[1])) return fault(kCorpusNamesFile, line, "no language " + c[1]);
    if (!OneOf(c[2], kKinds)) return fault(kCorpusNamesFile, line, "no kind " + c[2]);
    names.push_back({c[0], c[1], c[2], c[3], c[4]});
  });
  ForEachRow(subdivisions_tsv, [&](std::vector<std::string>& c, int line) {
    if (c.size() != 3) return fault(kCorpusSubdivisionsFile, line, "a row is alpha2, text, source");
    if (!by_alpha2_.contains(c[0]))
      return fault(kCorpusSubdivisionsFile, line, "no country " + c[0]);
    subdivisions.push_back({c[0], c[1], c[2], {}});
  });
  // Texts of which one begins with the other up to a word's end share their first word, so
  // comparing within one group loses no match.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_first_word;
  for (const CorpusName& n : names) {
    std::string text = Comparable(n.name);
    // std::move only casts; the string is moved inside emplace_back, after FirstWord has read it.
    by_first_word[FirstWord(text)].emplace_back(std::move(text), n.alpha2);
  }
  for (CorpusSubdivision& s : subdivisions) {
    const std::string suffix = ", " + countries[by_alpha2_[s.alpha2]].name;
    // "Guadeloupe, France" is cut to "Guadeloupe". A text that ends otherwise is compared whole.
    const size_t end = s.text.ends_with(suffix) ? s.text.size() - suffix.size() : s.text.size();
    const std::string part = Comparable(s.text.substr(0, end));
    const std::string first = FirstWord(part);
    if (first.empty()) continue;
    for (const auto& [name, alpha2] : by_first_word[first]) {
      // Both directions are tried, since either text may be the longer. A country with several
      // matching names is added once.
      if (alpha2 != s.alpha2 && (BeginsWithWord(part, name) || BeginsWithWord(name, part)) &&
          std::find(s.also.begin(), s.also.end(), alpha2) == s.also.end()) {
        s.also.push_back(alpha2);
      }
    }
  }
  return errors.empty();
}

bool NameCorpus::ParseTowns(std::string_view towns_tsv, std::vector<std::string>& errors) {
  errors.clear();
  ForEachRow(towns_tsv, [&](std::vector<std::string>& c, int line) {
    const auto fault = [&](const std::string& text) {
      errors.push_back(std::string(kCorpusTownsFile) + ":" + std::to_string(line) + ": " + text);
    };
    if (c.size() != 4) return fault("a row is alpha2, name, state, population");
    if (!by_alpha2_.contains(c[0])) return fault("no country " + c[0]);
    if (c[1].empty()) return fault("a town without a name");
    // atoi gives 0 for a population that does not start with a number, and no fault is reported.
    towns.push_back({c[0], c[1], c[2], std::atoi(c[3].c_str())});
  });
  return errors.empty();
}

int NameCorpus::CountryOfCodes(std::string_view numeric, std::string_view alpha3) const {
  std::string key(numeric);
  key += '|';
  key += alpha3;
  const auto it = by_codes_.find(key);
  return it == by_codes_.end() ? -1 : it->second;
}

int NameCorpus::CountryOf(std::string_view alpha2) const {
  const auto it = by_alpha2_.find(alpha2);
  return it == by_alpha2_.end() ? -1 : it->second;
}

std::string CorpusNameInCp850(std::string_view utf8) {
  std::string cp850;
  // When the conversion returns false, the caller gets the UTF-8 text unchanged.
  return CountryNameInCp850(utf8, cp850) ? cp850 : std::string(utf8);
}
