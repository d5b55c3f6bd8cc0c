// Country code lookup: the first-match scan and its memory per field.
#include "records/code_lookup.h"

namespace {

constexpr std::string_view kDefaultFirstCode = "999";
constexpr std::string_view kDefaultSecondCode = "XXX";

}  // namespace

int FindCountryEntry(const CountryTable& table, std::string_view country_field) {
  if (country_field.empty()) return 0;
  for (int i = 1; i <= table.EntryCount; ++i) {
    if (country_field.find(table.CountryName[i]) != std::string_view::npos) return i;
  }
  return 0;
}

int CodeLookup::FindEntry(std::string_view country_field) {
  if (auto it = cache_.find(country_field); it != cache_.end()) return it->second;
  const int entry = FindCountryEntry(table_, country_field);
  if (cache_.size() >= kMaxCachedFields ||
      cached_bytes_ + country_field.size() > kMaxCachedBytes) {
    cache_.clear();
    cached_bytes_ = 0;
  }
  cache_.emplace(country_field, entry);
  cached_bytes_ += country_field.size();
  return entry;
}

void CodeLookup::LookUpCodes(std::string_view country_field, std::string& first_code,
                             std::string& second_code) {
  const int entry = FindEntry(country_field);
  first_code.clear();
  second_code.clear();
  if (entry != 0) {
    first_code = table_.FirstCode[entry];
    second_code = table_.SecondCode[entry];
  }
  if (first_code.empty()) first_code = kDefaultFirstCode;
  if (second_code.empty()) second_code = kDefaultSecondCode;
}
