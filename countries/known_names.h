// The names a country is known by (the name corpus), so that a field that
// is one of them is trusted whatever entry of the list matched it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Built from two tab-separated texts, UTF-8, one row a line, lines that are
// empty or start with "#" left out: `corpus` rows "alpha2 lang kind name
// source", `countries` rows "alpha2 alpha3 numeric English-name". Rows with
// too few columns are left out. The names are kept as QUELVAR compares a
// record's field (NormalizeCountryName with RecordTranslation).
class KnownNames {
 public:
  KnownNames(std::string_view corpus, std::string_view countries);

  // True when `field`, normalised as a record's country field, is one of
  // the names of the country whose codes an entry gives: the country whose
  // alpha-3 code is `second_code`, or else whose numeric code is
  // `first_code` (both as the table holds them, normalised).
  bool IsNameOf(std::string_view first_code, std::string_view second_code,
                std::string_view field) const;

  // The number of distinct (country, name) pairs held.
  size_t size() const { return names_.size(); }

 private:
  std::unordered_map<std::string, std::string> by_alpha3_;  // alpha-2 by alpha-3
  std::unordered_map<std::string, std::string> by_numeric_;
  // alpha-2, a TAB, the normalised name.
  std::unordered_set<std::string> names_;
};
