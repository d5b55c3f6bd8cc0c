// Fuzz target for the name matcher: its walk over a field and over a raw
// field's record pass, one and many at a time, against the reference
// first-match scan of the pass formed, on a table made of the input's own
// names.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "countries/normalize.h"
#include "fuzz/fuzz_check.h"
#include "records/name_matcher.h"

// Input: names separated by LF (up to the table's room, each in its table
// pass), then after a NUL LF pair the raw field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(std::string_view("\0\n", 2));
  const std::string_view names = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view raw = split == std::string_view::npos ? input : input.substr(split + 2);
  CountryTable table;
  for (size_t at = 0; at <= names.size() && table.EntryCount < 64;) {
    const size_t end = std::min(names.find('\n', at), names.size());
    table.CountryName[++table.EntryCount] =
        NormalizeCountryName(names.substr(at, end - at), TableTranslation);
    at = end + 1;
  }
  NameMatcher matcher(table);
  FUZZ_CHECK(matcher.FirstEntryIn(raw) == FindCountryEntry(table, raw));
  const std::string pass = NormalizeCountryName(raw, RecordTranslation);
  const int reference = pass.empty() ? -1 : FindCountryEntry(table, pass);
  FUZZ_CHECK(matcher.FirstEntryInRecordPass(raw) == reference);
  // Many at a time: the field beside each of its own beginnings, so that
  // two walks of unequal lengths go side by side.
  std::string_view fields[3] = {raw, raw.substr(0, raw.size() / 2), raw};
  int entries[3];
  matcher.FirstEntriesInRecordPass(fields, 3, entries);
  FUZZ_CHECK(entries[0] == reference && entries[2] == reference);
  FUZZ_CHECK(entries[1] == matcher.FirstEntryInRecordPass(fields[1]));
  return 0;
}
