// Reading the name corpus and the country codes into sets of normalised
// names.
#include "tools/known_names.h"

#include <algorithm>
#include <vector>

#include "countries/normalize.h"

namespace {

// Calls `row` with the columns of each row of the tab-separated `text`.
template <typename Row>
void ForEachRow(std::string_view text, Row row) {
  std::vector<std::string_view> columns;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a LF left, end is npos and end + 1 would wrap to 0, giving the same line again for
    // ever; the empty text ends the loop instead.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The CR goes before the test for an empty line, so that a line of CR LF alone is left out
    // too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    columns.clear();
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      // On the last column tab is npos, and substr cuts the oversized count at the end of the
      // line. A line ending in a TAB gives an empty last column.
      columns.push_back(line.substr(from, tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    row(columns);
  }
}

// The words of `text` (code page 850): runs of letters and apostrophes,
// as [begin, end) offsets.
std::vector<std::pair<size_t, size_t>> WordSpans(std::string_view text) {
  // Taking the byte as unsigned makes the test for 0x80 work where char is signed. Each byte from
  // there up counts as a letter, so an accented letter does not split a word.
  const auto word_byte = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 || c == '\'';
  };
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t i = 0; i < text.size();) {
    if (!word_byte(text[i])) {
      ++i;
      continue;
    }
    const size_t begin = i;
    while (i < text.size() && word_byte(text[i])) ++i;
    words.emplace_back(begin, i);
  }
  return words;
}

// The compared form of `text`, in code page 850 when it is UTF-8.
std::string Cp850Form(std::string_view text) {
  std::string cp850;
  return CountryNameInCp850(text, cp850) ? cp850 : std::string(text);
}

// Walks the list stored under `key` two letters at a time: "DEKR" asked for DE returns true and
// sets `other` for KR. `other` is set but never cleared here, so it gathers over several calls and
// the caller starts it at false.
bool Holds(const std::unordered_map<std::string, std::string>& map, const std::string& key,
           std::string_view alpha2, bool& other) {
  const auto it = map.find(key);
  if (it == map.end()) return false;
  bool own = false;
  for (size_t i = 0; i + 2 <= it->second.size(); i += 2) {
    if (std::string_view(it->second).substr(i, 2) == alpha2) {
      own = true;
    } else {
      other = true;
    }
  }
  return own;
}

std::string Key(std::string_view alpha2, std::string_view normalised) {
  std::string key(alpha2);
  key += '\t';
  key += normalised;
  return key;
}

}  // namespace

KnownNames::KnownNames(std::string_view corpus, std::string_view countries) {
  ForEachRow(countries, [&](const std::vector<std::string_view>& c) {
    if (c.size() < 3) return;
    // emplace keeps the first row of a code. The keys are normalised here, while CountryOfCodes
    // looks its arguments up as they come, so callers pass normalised codes.
    by_alpha3_.emplace(NormalizeCountryName(c[1], RecordTranslation), c[0]);
    by_numeric_.emplace(NormalizeCountryName(c[2], RecordTranslation), c[0]);
  });
  ForEachRow(corpus, [&](const std::vector<std::string_view>& c) {
    // The lists of countries are read in steps of two letters, so a code of another length would
    // shift all the codes after it.
    if (c.size() < 4 || c[0].size() != 2) return;
    const std::string name = NormalizeCountryName(c[3], RecordTranslation);
    names_.insert(Key(c[0], name));
    // Asked before Add puts the name into name_countries_, so a name shared by several countries
    // goes into all_names_ once. The LF keeps a word from being found across two neighbouring
    // names.
    if (!name.empty() && !name_countries_.contains(name)) {
      all_names_ += name;
      all_names_ += '\n';
    }
    Add(name_countries_, name, c[0]);
    // Normalising a whole name joins its words, as in FEDREPOFGERMANY, so the words are cut from
    // the text before that and normalised one by one.
    const std::string cp850 = Cp850Form(c[3]);
    for (const auto& [begin, end] : WordSpans(cp850)) {
      Add(name_word_countries_,
          NormalizeCountryName(std::string_view(cp850).substr(begin, end - begin),
                               RecordTranslation),
          c[0]);
    }
  });
}

void KnownNames::Add(std::unordered_map<std::string, std::string>& to, const std::string& key,
                     std::string_view alpha2) {
  if (key.empty()) return;
  std::string& countries = to[key];
  // A code already in the list is not added again: DE, KR and DE under one key leave "DEKR".
  for (size_t i = 0; i + 2 <= countries.size(); i += 2) {
    if (std::string_view(countries).substr(i, 2) == alpha2) return;
  }
  countries += alpha2;
}

// Until this is called the place maps are empty, and JudgeWords goes by the names alone.
void KnownNames::AddPlaces(std::string_view towns, std::string_view subdivisions) {
  const auto place = [&](std::string_view alpha2, std::string_view utf8) {
    const std::string cp850 = Cp850Form(utf8);
    Add(place_countries_, NormalizeCountryName(cp850, RecordTranslation), alpha2);
    for (const auto& [begin, end] : WordSpans(cp850)) {
      Add(place_word_countries_,
          NormalizeCountryName(std::string_view(cp850).substr(begin, end - begin),
                               RecordTranslation),
          alpha2);
    }
  };
  ForEachRow(towns, [&](const std::vector<std::string_view>& c) {
    if (c.size() >= 2 && c[0].size() == 2) place(c[0], c[1]);
  });
  ForEachRow(subdivisions, [&](const std::vector<std::string_view>& c) {
    if (c.size() < 3 || c[0].size() != 2) return;
    // The last ", " is the cut, so a subdivision with a comma in its own name keeps it. Without
    // one, npos makes substr take the whole text.
    const size_t comma = c[1].rfind(", ");
    place(c[0], c[1].substr(0, comma));
    const size_t hyphen = c[2].rfind('-');
    if (hyphen == std::string_view::npos) return;
    const std::string_view code = c[2].substr(hyphen + 1);
    // For US-PA the code is PA; a code with digits is passed over. It becomes a word of a place
    // and not a place, so another country's code does not by itself lead to kOtherPlace.
    if (!code.empty() &&
        std::all_of(code.begin(), code.end(), [](char x) { return x >= 'A' && x <= 'Z'; })) {
      Add(place_word_countries_, std::string(code), c[0]);
    }
  });
}

std::string KnownNames::CountryOfCodes(std::string_view first_code,
                                       std::string_view second_code) const {
  // The numeric code is asked only when the alpha-3 code is unknown: 408 with XYZ still finds KP.
  auto country = by_alpha3_.find(std::string(second_code));
  if (country == by_alpha3_.end()) {
    country = by_numeric_.find(std::string(first_code));
    if (country == by_numeric_.end()) return {};
  }
  return country->second;
}

KnownNames::Words KnownNames::JudgeWords(std::string_view first_code, std::string_view second_code,
                                         std::string_view written) const {
  const std::string own = CountryOfCodes(first_code, second_code);
  if (own.size() != 2) return Words::kUnknownWord;
  const std::string text = Cp850Form(written);
  const std::vector<std::pair<size_t, size_t>> words = WordSpans(text);
  const size_t n = words.size();
  // Normalises the text from word i to the end of word j with all that stands between, as a name
  // of several words was normalised whole. Three words give six such ranges.
  const auto span = [&](size_t i, size_t j) {
    return NormalizeCountryName(
        std::string_view(text).substr(words[i].first, words[j].second - words[i].first),
        RecordTranslation);
  };
  // The words inside a name or place of this country, then whether another
  // country's stands anywhere else.
  std::vector<bool> covered(n, false);
  std::vector<std::pair<size_t, size_t>> others;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i; j < n; ++j) {
      const std::string key = span(i, j);
      bool other = false;
      // Both are asked: either may hold another country.
      const bool name = Holds(name_countries_, key, own, other);
      const bool place = Holds(place_countries_, key, own, other);
      const bool mine = name || place;
      if (mine) {
        for (size_t k = i; k <= j; ++k) covered[k] = true;
      } else if (other) {
        others.emplace_back(i, j);
      }
    }
  }
  // Judged only now because a longer range may cover a word later: with Jersey another country's
  // name and Jersey City a town of this one, Jersey is noted first and then covered by Jersey
  // City. One uncovered word in a range is enough.
  for (const auto& [i, j] : others) {
    for (size_t k = i; k <= j; ++k) {
      if (!covered[k]) return Words::kOtherPlace;
    }
  }
  Words verdict = Words::kOwnWords;
  for (size_t k = 0; k < n; ++k) {
    if (covered[k]) continue;
    const std::string word = span(k, k);
    // An empty word would be found at the start of all_names_ and be taken for a foreign word.
    if (word.empty()) continue;
    bool other = false;
    if (Holds(name_word_countries_, word, own, other) ||
        Holds(place_word_countries_, word, own, other)) {
      continue;
    }
    // This finds the word anywhere inside a name, so N is found in NORDKOREA. It returns at once,
    // while an unknown word only sets the verdict, so a foreign word after it still decides.
    if (all_names_.find(word) != std::string::npos) return Words::kForeignWord;
    verdict = Words::kUnknownWord;
  }
  return verdict;
}

bool KnownNames::IsNameOf(std::string_view first_code, std::string_view second_code,
                          std::string_view field) const {
  const std::string country = CountryOfCodes(first_code, second_code);
  return !country.empty() && names_.contains(Key(country, field));
}
