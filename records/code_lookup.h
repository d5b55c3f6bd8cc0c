// Looking up a record's two country codes: the first table entry, in list
// order, whose normalised name stands anywhere in the normalised country
// field, else the defaults "999" and "XXX".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "countries/country_table.h"
#include "records/byte_memo.h"
#include "records/name_matcher.h"

// The lookup of a country field. A new field costs one pass over it
// (NameMatcher). LookUpCodes remembers the entry found for each distinct
// field, so that a field seen before costs one hash lookup; FindEntry does
// not, for callers that remember fields themselves (the record loop, by
// their raw bytes), to whom a second memory would only cost its probes. The
// answer is always that of FindCountryEntry. The memory is bounded: the
// first kMaxCachedFields distinct fields of at most kMaxCachedLength bytes
// are remembered, later new ones and longer ones are matched afresh each
// time. REQUIRES: `table` outlives the lookup and does not change while it
// is used.
class CodeLookup {
 public:
  static constexpr size_t kMaxCachedFields = 8192;
  static constexpr size_t kMaxCachedLength = 128;

  explicit CodeLookup(const CountryTable& table);

  // The entry for `country_field`, as FindCountryEntry gives it, matched
  // afresh.
  int FindEntry(std::string_view country_field) const {
    return matcher_.FirstEntryIn(country_field);
  }

  // FindEntry of the record pass of a raw country field (NormalizeCountryName
  // with RecordTranslation), or -1 when that pass is empty; nearly always
  // without forming the pass.
  int FindRecordFieldEntry(std::string_view raw_field) {
    return matcher_.FirstEntryInRecordPass(raw_field);
  }
  // FindRecordFieldEntry of each of n raw fields, into entries[i].
  void FindRecordFieldEntries(const std::string_view* raw_fields, size_t n, int* entries) {
    matcher_.FirstEntriesInRecordPass(raw_fields, n, entries);
  }

  // Sets `first_code` and `second_code` to the codes of the entry found,
  // each empty code replaced by its default ("999", "XXX") on its own, so
  // neither is ever left empty. Reuses the capacity of both.
  void LookUpCodes(std::string_view country_field, std::string& first_code,
                   std::string& second_code);
  // The codes LookUpCodes gives for a field whose entry is `entry` (0 to
  // EntryCount, 0 for no match).
  void CodesOfEntry(int entry, std::string& first_code, std::string& second_code) const;

  // The fields remembered and the bytes they hold.
  size_t CachedFields() const { return memo_.keys(); }
  size_t CachedBytes() const { return memo_.key_bytes(); }

 private:
  const CountryTable& table_;
  NameMatcher matcher_;
  ByteMemo memo_;
};
