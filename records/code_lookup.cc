// Country code lookup: the entry of each field remembered, so that a field
// seen before costs a hash and, nearly always, one probe; its codes are the
// table's own, each empty one replaced by its default.
#include "records/code_lookup.h"

namespace {

constexpr std::string_view kDefaultFirstCode = "999";
constexpr std::string_view kDefaultSecondCode = "XXX";

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

CodeLookup::CodeLookup(const CountryTable& table)
    : table_(table), matcher_(table), memo_(kMaxCachedFields, kMaxCachedLength) {}

void CodeLookup::LookUpCodes(std::string_view country_field, std::string& first_code,
                             std::string& second_code) {
  const int entry = memo_.FindOrAdd(
      country_field, [this](std::string_view field) { return matcher_.FirstEntryIn(field); });
  CodesOfEntry(entry, first_code, second_code);
}

void CodeLookup::CodesOfEntry(int entry, std::string& first_code, std::string& second_code) const {
  // Entry 0 (no match) holds no codes, and gets both defaults.
  const std::string& first = entry == 0 ? EmptyText() : table_.FirstCode[entry];
  const std::string& second = entry == 0 ? EmptyText() : table_.SecondCode[entry];
  first_code = first.empty() ? kDefaultFirstCode : std::string_view(first);
  second_code = second.empty() ? kDefaultSecondCode : std::string_view(second);
}
