// Country field extraction over views of the record: the walk copies
// nothing, so a record costs time linear in the part of it walked.
#include "records/field_extraction.h"

#include "console/run_error.h"
#include "countries/normalize.h"

void ExtractFixedField(std::string_view record_line, const RunSettings& settings,
                       std::string& country_field) {
  NormalizeCountryName(FixedFieldBytes(record_line, settings), RecordTranslation, country_field);
}

void ExtractDelimitedField(std::string_view record_line, const RunSettings& settings,
                           std::string& country_field) {
  NormalizeCountryName(DelimitedFieldBytes(record_line, settings), RecordTranslation,
                       country_field);
}
