// Fuzz target for the audit's view of a field: the field as written is what
// the program's extraction normalises, and every byte of its normalised form
// traces back to it, so a name that is the whole field starts and ends at
// the edges of its words.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "countries/normalize.h"
#include "fuzz/fuzz_check.h"
#include "records/field_extraction.h"
#include "tools/name_audit.h"

namespace {

// Delimiters that mean something to the walk or to the normalisation, one of
// two bytes, and none.
constexpr std::string_view kDelimiters[] = {",", ";", "\t", "-", ".", "\"", "ab", ""};

}  // namespace

// Input: a mode byte (bit 0 the fixed layout), two bytes that choose the
// numbers (FieldStart and FieldLength up to 16, or the delimiter and a
// FieldNumber up to 6), the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size - 3 > 32767) return 0;
  RunSettings layout;
  if (data[0] & 1) {
    layout.SourceFormat = "F";
    layout.FieldStart = static_cast<int16_t>(1 + data[1] % 16);
    layout.FieldLength = static_cast<int16_t>(data[2] % 16);
  } else {
    layout.SourceFormat = "D";
    layout.FieldDelimiter = kDelimiters[data[1] % std::size(kDelimiters)];
    layout.FieldNumber = static_cast<int16_t>(1 + data[2] % 6);
  }
  const std::string record(reinterpret_cast<const char*>(data + 3), size - 3);

  std::string field;
  if (layout.SourceFormat == "F") {
    ExtractFixedField(record, layout, field);
  } else {
    ExtractDelimitedField(record, layout, field);
  }
  const std::string_view written = CountryFieldAsWritten(record, layout);
  FUZZ_CHECK(NormalizeCountryName(written, RecordTranslation) == field);
  if (!field.empty()) FUZZ_CHECK(!MatchesInsideWord(written, field, field));
  // Any piece of the field as a name: a judgement, never a crash.
  if (field.size() > 2) MatchesInsideWord(written, field, std::string_view(field).substr(1, 2));
  return 0;
}
