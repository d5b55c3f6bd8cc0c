// Taking the country field out of a record: at a fixed position and length,
// or as the n-th field of a delimited record. Both leave the field
// normalised with RecordTranslation.
#pragma once

#include <string>
#include <string_view>

#include "console/run_error.h"
#include "records/run_settings.h"

// The bytes of the fixed field as they stand in `record_line`, before they
// are normalised: from FieldStart on, at most FieldLength of them. Error 5
// as ExtractFixedField.
inline std::string_view FixedFieldBytes(std::string_view record_line, const RunSettings& settings) {
  if (settings.FieldStart < 1 || settings.FieldLength < 0) RaiseRunError(kErrIllegalFunctionCall);
  const size_t start = static_cast<size_t>(settings.FieldStart) - 1;
  if (start >= record_line.size()) return {};
  return record_line.substr(start, static_cast<size_t>(settings.FieldLength));
}

// `first_line`, the input file's first line, without the UTF-8 byte order
// mark (EF BB BF) when it starts with one: the mark is no part of the first
// record's field. Any other line is taken as it is.
inline std::string_view WithoutByteOrderMark(std::string_view first_line) {
  return first_line.starts_with("\xEF\xBB\xBF") ? first_line.substr(3) : first_line;
}

// Sets `country_field` to the normalised characters of `record_line` from
// FieldStart on, at most FieldLength of them: fewer when the line ends
// earlier, none when FieldStart lies beyond its end. Positions count from
// the first character as read, leading blanks included. Error 5 when
// FieldStart is below 1 or FieldLength is negative.
void ExtractFixedField(std::string_view record_line, const RunSettings& settings,
                       std::string& country_field);

// Sets `country_field` to the normalised FieldNumber-th field of
// `record_line`, walking the fields from the left and stopping at
// FieldNumber or at the end of the record (so a larger FieldNumber gives the
// last field). The walk reads fields as exports write them:
//  1. A field starting with a double quote runs to the first quote not
//     followed by another one: a doubled quote stands inside the field
//     (and normalises to nothing, as every quote does). Without a closing
//     quote the field is the rest of the record after the opening quote and
//     the walk ends there.
//  2. The one byte after the closing quote is stepped over unseen; when it
//     is not the delimiter and the delimiter stands right after it, the
//     delimiter is stepped over too.
//  3. Any other field runs to the next FieldDelimiter searched from its own
//     first byte, so "a,,b" holds an empty second field; the whole delimiter
//     is stepped over, even one of two bytes (an extended key). An empty
//     delimiter ends every field after its first byte.
//  4. A delimiter that ends the record (after a closing quote too) opens an
//     empty last field: "a,b," has three fields.
// The record is taken untrimmed.
void ExtractDelimitedField(std::string_view record_line, const RunSettings& settings,
                           std::string& country_field);
// The bytes of the field the walk takes last, before they are normalised.
std::string_view DelimitedFieldBytes(std::string_view record_line, const RunSettings& settings);
