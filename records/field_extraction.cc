// Country field extraction over views of the record: the walk copies
// nothing, so a record costs time linear in the part of it walked.
#include "records/field_extraction.h"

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
  std::string_view rest = record_line;
  std::string_view field;
  int counter = 0;
  while (true) {
    if (!rest.empty() && rest.front() == '"') {
      const size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) {
        // No closing quote: the field runs to the end of the record.
        field = rest.substr(1);
        rest = {};
      } else {
        field = rest.substr(1, close - 1);
        rest = close + 2 < rest.size() ? rest.substr(close + 2) : std::string_view{};
      }
    } else {
      const size_t found = FindFrom(rest, settings.FieldDelimiter, 1);
      if (found != std::string_view::npos) {
        field = rest.substr(0, found);
        const size_t after = found + settings.FieldDelimiter.size();
        rest = after < rest.size() ? rest.substr(after) : std::string_view{};
      } else {
        field = rest;
        rest = {};
      }
    }
    ++counter;
    if (counter == settings.FieldNumber || rest.empty()) break;
  }
  return field;
}

void ExtractDelimitedField(std::string_view record_line, const RunSettings& settings,
                           std::string& country_field) {
  NormalizeCountryName(DelimitedFieldBytes(record_line, settings), RecordTranslation,
                       country_field);
}
