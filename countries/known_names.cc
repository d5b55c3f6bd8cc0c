// Reading the name corpus and the country codes into sets of normalised
// names.
#include "countries/known_names.h"

#include <vector>

#include "countries/normalize.h"

namespace {

// Calls `row` with the columns of each row of the tab-separated `text`.
template <typename Row>
void ForEachRow(std::string_view text, Row row) {
  // One vector serves all rows. Its views point into `text`, so `row` has to copy what it wants to
  // keep.
  std::vector<std::string_view> columns;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    columns.clear();
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      // In the last column `tab` is npos, and the huge count that `tab - from` gives is cut by
      // substr at the line's end.
      columns.push_back(line.substr(from, tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    row(columns);
  }
}

// The alpha-2 code comes from a tab-separated column and holds no TAB itself, so the first TAB
// ends it and two countries' keys cannot coincide.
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
    // emplace keeps the first row when a code occurs twice.
    by_alpha3_.emplace(NormalizeCountryName(c[1], RecordTranslation), c[0]);
    by_numeric_.emplace(NormalizeCountryName(c[2], RecordTranslation), c[0]);
  });
  ForEachRow(corpus, [&](const std::vector<std::string_view>& c) {
    if (c.size() < 4) return;
    names_.insert(Key(c[0], NormalizeCountryName(c[3], RecordTranslation)));
  });
}

bool KnownNames::IsNameOf(std::string_view first_code, std::string_view second_code,
                          std::string_view field) const {
  // A known alpha-3 code decides alone: the numeric code is not tried when the name is missing
  // under that country.
  auto country = by_alpha3_.find(std::string(second_code));
  if (country == by_alpha3_.end()) {
    country = by_numeric_.find(std::string(first_code));
    if (country == by_numeric_.end()) return false;
  }
  return names_.contains(Key(country->second, field));
}
