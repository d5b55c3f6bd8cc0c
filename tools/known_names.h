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

  // Adds the places of the corpus: `towns` rows "alpha2 name state
  // population" (towns.tsv), `subdivisions` rows "alpha2 text source" with
  // the text "Subdivision, Country" and the source ending in the ISO 3166-2
  // code (subdivisions.tsv): each town, each subdivision's own name and the
  // letters of its code (PA, NJ) is a place of its country.
  void AddPlaces(std::string_view towns, std::string_view subdivisions);

  // What the words of a field say of the country whose codes an entry gives
  // (the codes as for IsNameOf), `written` the field as written (code page
  // 850, or UTF-8). Words are runs of letters and apostrophes:
  //   kOtherPlace   a name or place of another country stands in it as
  //                 whole words, outside every name and place of this one
  //                 ("Jersey City, NJ, United States" for Jersey);
  //   kForeignWord  else a word stands in other countries' names and is no
  //                 word of this country's names or places ("N. Ireland"
  //                 for Ireland: N);
  //   kUnknownWord  else a word stands in no country's names;
  //   kOwnWords     else: every word is a word of this country's names or
  //                 places ("Palermo, Italia").
  // kUnknownWord too when the codes are no country's.
  enum class Words { kOwnWords, kUnknownWord, kForeignWord, kOtherPlace };
  Words JudgeWords(std::string_view first_code, std::string_view second_code,
                   std::string_view written) const;

 private:
  // The alpha-2 code of the country an entry's codes name, or empty.
  std::string CountryOfCodes(std::string_view first_code, std::string_view second_code) const;
  static void Add(std::unordered_map<std::string, std::string>& to, const std::string& key,
                  std::string_view alpha2);

  std::unordered_map<std::string, std::string> by_alpha3_;  // alpha-2 by alpha-3
  std::unordered_map<std::string, std::string> by_numeric_;
  // alpha-2, a TAB, the normalised name.
  std::unordered_set<std::string> names_;
  // By normalised text, the alpha-2 codes of the countries (two letters
  // each, one after the other) it is a name, a place, a word of a name or
  // a word of a place of.
  std::unordered_map<std::string, std::string> name_countries_, place_countries_;
  std::unordered_map<std::string, std::string> name_word_countries_, place_word_countries_;
  // Every normalised name, each followed by a LF: where a word is looked
  // for in all names at once.
  std::string all_names_;
};
