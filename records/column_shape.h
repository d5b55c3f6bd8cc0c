// Whether the country column of a mailing list looks like another column:
// e-mail addresses, telephone numbers or postcodes where the country should
// stand are the sign of a wrong field number or start byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/run_settings.h"

// What a country field as written looks like, its blanks at both ends
// left out.
enum class FieldShape {
  kOther,
  kEmpty,
  kEmail,      // an @ with a full stop after it
  kTelephone,  // at least 6 digits, and only digits, blanks and + - / ( ) .
  kNumber,     // digits, perhaps with one blank or - between them
};
FieldShape ShapeOf(std::string_view field);

class ColumnShape {
 public:
  // Warns when at least this share (in percent) of the non-empty fields
  // looks like another column.
  static constexpr int kWarnPercent = 5;

  // The country field of one record as written, and the line (as an editor
  // counts lines) it stands on.
  void Add(std::string_view field, int64_t line);

  // The warning (one line, without its line end) or the empty text: the
  // field described by `layout` (SourceFormat "F" or "D"; none for
  // another), the share of the records, two examples with their lines, and
  // what to check.
  std::string Warning(const RunSettings& layout) const;

  int64_t NonEmpty() const { return non_empty_; }
  int64_t Wrong() const { return wrong_; }

 private:
  int64_t non_empty_ = 0;
  int64_t wrong_ = 0;
  struct Example {
    std::string field;
    int64_t line = 0;
  };
  Example examples_[2];
};
