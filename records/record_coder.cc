// The record coder: every possible codes part formed once by the output
// record's own forming, and chosen per record through the memo.
#include "records/record_coder.h"

#include "countries/normalize.h"
#include "records/field_extraction.h"
#include "records/output_record.h"
#include "util/text_utils.h"

RecordCoder::RecordCoder(const RunSettings& settings, const CountryTable& table)
    : settings_(settings),
      fixed_(settings.SourceFormat == "F"),
      lookup_(table),
      memo_(kMaxRememberedFields, kMaxRememberedLength) {
  // A record of no bytes gets exactly the codes part as its output record.
  RecordState empty;
  for (int entry = 0; entry <= table.EntryCount + 1; ++entry) {
    if (entry <= table.EntryCount) {
      lookup_.CodesOfEntry(entry, empty.RecordFirstCode, empty.RecordSecondCode);
    } else {
      empty.RecordFirstCode.clear();
      empty.RecordSecondCode.clear();
    }
    FormOutputRecord(settings, empty, tails_.emplace_back());
  }
}

int RecordCoder::Compute(std::string_view raw_field) {
  NormalizeCountryName(raw_field, RecordTranslation, field_);
  if (field_.empty()) return static_cast<int>(tails_.size()) - 1;
  return lookup_.FindEntry(field_);
}

std::string_view RecordCoder::Codes(std::string_view record_line) {
  const std::string_view raw = fixed_ ? FixedFieldBytes(record_line, settings_)
                                      : DelimitedFieldBytes(record_line, settings_);
  const int tail = memo_.FindOrAdd(raw, [this](std::string_view r) { return Compute(r); });
  return tails_[static_cast<size_t>(tail)];
}

std::string_view RecordCoder::CodesFor(std::string_view record_line) { return Codes(record_line); }

bool RecordCoder::TailOf(std::string_view line, std::string_view& tail) {
  // A record nearly always starts with a byte that is neither blank nor
  // NUL, and is then not blank.
  if ((line.empty() || line[0] == ' ' || line[0] == '\0') && IsBlankText(line)) return false;
  tail = Codes(line);
  return true;
}
