// Country code lookup: each entry's codes prepared once, and for the codes
// the entry of each field remembered, so that a field seen before costs a
// hash and, nearly always, one probe.
#include "records/code_lookup.h"

namespace {

constexpr std::string_view kDefaultFirstCode = "999";
constexpr std::string_view kDefaultSecondCode = "XXX";

}  // namespace

CodeLookup::CodeLookup(const CountryTable& table)
    : matcher_(table), memo_(kMaxCachedFields, kMaxCachedLength) {
  // Each entry's codes with the defaults already in place, entry 0 (no
  // match) giving both defaults.
  codes_.resize(static_cast<size_t>(table.EntryCount) + 1);
  for (int i = 0; i <= table.EntryCount; ++i) {
    Codes& c = codes_[static_cast<size_t>(i)];
    if (i != 0) {
      c.first = table.FirstCode[i];
      c.second = table.SecondCode[i];
    }
    if (c.first.empty()) c.first = kDefaultFirstCode;
    if (c.second.empty()) c.second = kDefaultSecondCode;
  }
}

void CodeLookup::LookUpCodes(std::string_view country_field, std::string& first_code,
                             std::string& second_code) {
  const int entry = memo_.FindOrAdd(
      country_field, [this](std::string_view field) { return matcher_.FirstEntryIn(field); });
  CodesOfEntry(entry, first_code, second_code);
}

void CodeLookup::CodesOfEntry(int entry, std::string& first_code,
                              std::string& second_code) const {
  const Codes& codes = codes_[static_cast<size_t>(entry)];
  first_code = codes.first;
  second_code = codes.second;
}
