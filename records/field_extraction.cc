// Country field extraction over views of the record: the walk copies
// nothing, so a record costs time linear in the part of it walked.
#include "records/field_extraction.h"

#include "console/bytes.h"
#include "console/run_error.h"
#include "countries/normalize.h"

namespace {

// 0-based index of `sought` in `searched` at or after 0-based `from`, or
// npos. An empty `sought` is found at `from` while that lies inside the text,
// as the console's text search does.
size_t FindFrom(std::string_view searched, std::string_view sought, size_t from) {
  if (sought.empty()) return from < searched.size() ? from : std::string_view::npos;
  return searched.find(sought, from);
}

}  // namespace

void ExtractFixedField(std::string_view record_line, const RunSettings& settings,
                       std::string& country_field) {
  NormalizeCountryName(FixedFieldBytes(record_line, settings), RecordTranslation, country_field);
}

std::string_view DelimitedFieldBytes(std::string_view record_line, const RunSettings& settings) {
  // The rest of the record is [rest, end); quotes and a delimiter of one
  // byte are found a block at a time.
  const char* const begin = record_line.data();
  const char* const end = begin + record_line.size();
  const std::string_view delimiter = settings.FieldDelimiter;
  const char* rest = begin;
  std::string_view field;
  int counter = 0;
  auto span = [](const char* from, const char* to) {
    return std::string_view(from, static_cast<size_t>(to - from));
  };
  while (true) {
    if (rest < end && *rest == '"') {
      const char* close = FindByte(begin, rest + 1, end, '"');
      field = span(rest + 1, close);
      // No closing quote: the field runs to the end of the record.
      // Otherwise the one byte after the quote is skipped unseen.
      rest = close < end && end - close > 2 ? close + 2 : end;
    } else if (delimiter.size() == 1) {
      const char* found = end - rest > 1 ? FindByte(begin, rest + 1, end, delimiter[0]) : end;
      field = span(rest, found);
      rest = found < end ? found + 1 : end;
    } else {
      const std::string_view r = span(rest, end);
      const size_t found = FindFrom(r, delimiter, 1);
      if (found != std::string_view::npos) {
        field = r.substr(0, found);
        const size_t after = found + delimiter.size();
        rest = after < r.size() ? rest + after : end;
      } else {
        field = r;
        rest = end;
      }
    }
    ++counter;
    if (counter == settings.FieldNumber || rest == end) break;
  }
  return field;
}

void ExtractDelimitedField(std::string_view record_line, const RunSettings& settings,
                           std::string& country_field) {
  NormalizeCountryName(DelimitedFieldBytes(record_line, settings), RecordTranslation,
                       country_field);
}
