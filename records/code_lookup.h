// Looking up a record's two country codes: the first table entry, in list
// order, whose normalised name stands anywhere in the normalised country
// field, else the defaults "999" and "XXX".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "countries/country_table.h"

// The index (1 to EntryCount) of the first entry whose CountryName occurs
// in `country_field` byte for byte, or 0 when none does. An empty name
// occurs in every non-empty field; nothing occurs in an empty field.
int FindCountryEntry(const CountryTable& table, std::string_view country_field);

// The lookup of the record loop. A mailing list holds few distinct
// countries, so the entry found for each distinct field is remembered and a
// field seen before costs one hash lookup; the answer is always that of
// FindCountryEntry. The memory kept is bounded: past kMaxCachedFields
// fields or kMaxCachedBytes bytes of them the memory is emptied and
// refilled. REQUIRES: `table` outlives the lookup and does not change while
// it is used.
class CodeLookup {
 public:
  static constexpr size_t kMaxCachedFields = 50000;
  static constexpr size_t kMaxCachedBytes = 4 << 20;

  explicit CodeLookup(const CountryTable& table) : table_(table) {}

  // The entry for `country_field`, as FindCountryEntry gives it.
  int FindEntry(std::string_view country_field);

  // Sets `first_code` and `second_code` to the codes of the entry found,
  // each empty code replaced by its default ("999", "XXX") on its own, so
  // neither is ever left empty. Reuses the capacity of both.
  void LookUpCodes(std::string_view country_field, std::string& first_code,
                   std::string& second_code);

  // The fields remembered and the bytes they hold.
  size_t CachedFields() const { return cache_.size(); }
  size_t CachedBytes() const { return cached_bytes_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  const CountryTable& table_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> cache_;
  size_t cached_bytes_ = 0;
};
