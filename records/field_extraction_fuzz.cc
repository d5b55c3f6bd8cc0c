// Fuzz target for the country field extraction: both layouts against
// reference walks of their rules written with the console's own text operations
// (1-based FindText and MiddlePart), and the one-pass normalisation against
// its three steps.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/run_error.h"
#include "console/text.h"
#include "countries/normalize.h"
#include "fuzz/fuzz_check.h"
#include "records/field_extraction.h"
#include "records/field_walk.h"
#include "util/text_utils.h"

namespace {

std::string Normalized(std::string_view text, std::string_view translation) {
  std::string cp850;
  std::string s = UpperCase(CountryNameInCp850(text, cp850) ? std::string_view(cp850) : text);
  TranslateChars(s, translation);
  return RemoveBlanks(s);
}

// The delimited walk as its rules state it, on the rest of the record.
std::string ReferenceDelimited(const std::string& record, const std::string& delimiter,
                               int field_number) {
  const int d = static_cast<int>(delimiter.size());
  std::string rest = record, field;
  int counter = 0;
  for (;;) {
    const int n = static_cast<int>(rest.size());
    bool last = false;
    bool delimiter_ends = false;  // the rest became empty after a delimiter
    if (n > 0 && rest[0] == '"') {
      // The first quote not followed by another closes the field; a pair
      // stands inside it.
      int e = FindText(2, rest, "\"");
      while (e != 0 && e < n && rest[static_cast<size_t>(e)] == '"') {
        e = e + 2 > n ? 0 : FindText(e + 2, rest, "\"");
      }
      if (e == 0) {
        field = MiddlePart(rest, 2, 32767);  // no closing quote: the rest
        last = true;
      } else {
        field = MiddlePart(rest, 2, e - 2);
        // One byte stepped over, and the delimiter after it when that byte
        // is not the delimiter.
        int after = e + 2;
        if (d == 1 && e < n && MiddlePart(rest, e + 1, 1) == delimiter) {
          delimiter_ends = true;
        } else if (d > 0 && after <= n && FindText(after, rest, delimiter) == after) {
          after += d;
          delimiter_ends = true;
        }
        rest = after > n ? "" : MiddlePart(rest, after, 32767);
        if (e + 1 > n) last = true;
      }
    } else if (d == 0) {
      // An empty delimiter: every field is one byte.
      field = MiddlePart(rest, 1, 1);
      rest = n <= 1 ? "" : MiddlePart(rest, 2, 32767);
    } else {
      const int e = n == 0 ? 0 : FindText(1, rest, delimiter);
      if (e != 0) {
        field = MiddlePart(rest, 1, e - 1);
        const int after = e + d;
        rest = after > n ? "" : MiddlePart(rest, after, 32767);
        delimiter_ends = true;
      } else {
        field = rest;
        last = true;
      }
    }
    ++counter;
    if (last || counter == field_number) break;
    if (rest.empty()) {
      // A delimiter at the record's end opens an empty last field.
      if (delimiter_ends) field.clear();
      break;
    }
  }
  return field;
}

int16_t Positive(const uint8_t* p, bool small) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<int16_t>(1 + v % (small ? 8 : 32767));
}

}  // namespace

// Input: a mode byte (bit 0 fixed layout, bit 1 a two-byte delimiter, bit 2
// small numbers), the delimiter (one or two bytes) or nothing, two 16-bit
// numbers (FieldNumber, or FieldStart and FieldLength), the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const bool fixed = mode & 1;
  const size_t delimiter_size = fixed ? 0 : (mode & 2 ? 2 : 1);
  const bool small = mode & 4;
  const size_t head = 1 + delimiter_size + 4;
  if (size < head) return 0;
  RunSettings settings;
  settings.FieldDelimiter.assign(reinterpret_cast<const char*>(data + 1), delimiter_size);
  const uint8_t* numbers = data + 1 + delimiter_size;
  if (size - head > kMaxTextLength) return 0;
  const std::string record(reinterpret_cast<const char*>(data + head), size - head);

  std::string field;
  std::string expected;
  if (fixed) {
    settings.SourceFormat = "F";
    settings.FieldStart = Positive(numbers, small);
    settings.FieldLength = Positive(numbers + 2, small);
    ExtractFixedField(record, settings, field);
    expected = MiddlePart(record, settings.FieldStart, settings.FieldLength);
  } else {
    settings.SourceFormat = "D";
    settings.FieldNumber = Positive(numbers, small);
    ExtractDelimitedField(record, settings, field);
    expected = ReferenceDelimited(record, settings.FieldDelimiter, settings.FieldNumber);
    // The raw bytes too, walked in a buffer of exactly the record's bytes so
    // that a read past its end is reported.
    std::unique_ptr<char[]> own(new char[record.size()]);
    std::memcpy(own.get(), record.data(), record.size());
    const std::string_view line(own.get(), record.size());
    const std::string_view bytes = DelimitedFieldBytes(line, settings);
    FUZZ_CHECK(bytes == expected);
    // The block walk, in a buffer of the 64 bytes it may read, those past
    // the record quotes and delimiters; where it decides, the same view.
    const size_t block = std::max<size_t>(record.size(), 64);
    std::unique_ptr<char[]> padded(new char[block]);
    std::memcpy(padded.get(), record.data(), record.size());
    for (size_t i = record.size(); i < block; ++i) {
      padded[i] = (i & 1) ? '"' : settings.FieldDelimiter[0];
    }
    const std::string_view in_block(padded.get(), record.size());
    const std::string_view walked = WalkDelimitedInBlock(DelimitedWalk::Of(settings), in_block);
    if (walked.data() != nullptr) {
      FUZZ_CHECK(walked.data() - in_block.data() == bytes.data() - line.data());
      FUZZ_CHECK(walked.size() == bytes.size());
    }
  }
  FUZZ_CHECK(field == Normalized(expected, RecordTranslation));
  FUZZ_CHECK(field.size() <= record.size());
  FUZZ_CHECK(field.find_first_of("\" ") == std::string::npos);

  // The one-pass normalisation into a reused buffer is the three steps.
  for (std::string_view translation : {TableTranslation, RecordTranslation}) {
    NormalizeCountryName(record, translation, field);
    FUZZ_CHECK(field == Normalized(record, translation));
    FUZZ_CHECK(NormalizeCountryName(record, translation) == field);
  }
  return 0;
}
