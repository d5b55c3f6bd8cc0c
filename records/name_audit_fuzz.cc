// Fuzz target for the audit's view of a field: the field as written is what
// the program's extraction normalises, and every byte of its normalised form
// traces back to it, so a name that is the whole field starts and ends at
// the edges of its words.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "countries/normalize.h"
#include "fuzz/fuzz_check.h"
#include "records/field_extraction.h"
#include "records/name_audit.h"

namespace {

int16_t Positive(const uint8_t* p, bool small) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<int16_t>(1 + v % (small ? 8 : 32767));
}

}  // namespace

// Input as field_extraction_fuzz takes it: a mode byte (bit 0 fixed layout,
// bit 1 a two-byte delimiter, bit 2 small numbers), the delimiter (one or
// two bytes) or nothing, two 16-bit numbers (FieldNumber, or FieldStart and
// FieldLength), the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const bool fixed = mode & 1;
  const size_t delimiter_size = fixed ? 0 : (mode & 2 ? 2 : 1);
  const size_t head = 1 + delimiter_size + 4;
  if (size < head || size - head > 32767) return 0;
  RunSettings layout;
  layout.FieldDelimiter.assign(reinterpret_cast<const char*>(data + 1), delimiter_size);
  const uint8_t* numbers = data + 1 + delimiter_size;
  const std::string record(reinterpret_cast<const char*>(data + head), size - head);

  std::string field;
  if (fixed) {
    layout.SourceFormat = "F";
    layout.FieldStart = Positive(numbers, mode & 4);
    layout.FieldLength = Positive(numbers + 2, mode & 4);
    ExtractFixedField(record, layout, field);
  } else {
    layout.SourceFormat = "D";
    layout.FieldNumber = Positive(numbers, mode & 4);
    ExtractDelimitedField(record, layout, field);
  }
  const std::string_view written = CountryFieldAsWritten(record, layout);
  FUZZ_CHECK(NormalizeCountryName(written, RecordTranslation) == field);
  if (!field.empty()) FUZZ_CHECK(!MatchesInsideWord(written, field, field));
  // Any piece of the field as a name: a judgement, never a crash.
  if (field.size() > 2) MatchesInsideWord(written, field, std::string_view(field).substr(1, 2));
  return 0;
}
