// The column check of the audit: a few byte tests per field.
#include "records/column_shape.h"

#include <algorithm>

#include "console/shown_text.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Strips only the space character, so a tab at either end stays. The result is a view into `text`
// and lives no longer than its bytes.
std::string_view WithoutEndBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The tests run in order and the first match wins: 0612345678 is all digits, so it is kNumber
// before the telephone test is reached.
FieldShape ShapeOf(std::string_view field) {
  field = WithoutEndBlanks(field);
  if (field.empty()) return FieldShape::kEmpty;
  const size_t at = field.find('@');
  if (at != std::string_view::npos && field.find('.', at + 1) != std::string_view::npos) {
    return FieldShape::kEmail;
  }
  const size_t digits = static_cast<size_t>(std::count_if(field.begin(), field.end(), Digit));
  if (digits == field.size()) return FieldShape::kNumber;
  // One blank or - between digits: a postcode such as 123 45 or 12-345.
  const size_t gap = field.find_first_of(" -");
  // One byte is no digit, and `gap` is that byte: 12-345 has 5 digits in 6 bytes and its gap at 2.
  // The bounds on `gap` come first because the bytes on both sides of it are read next.
  if (digits + 1 == field.size() && gap != std::string_view::npos && gap > 0 &&
      gap + 1 < field.size() && Digit(field[gap - 1]) && Digit(field[gap + 1])) {
    return FieldShape::kNumber;
  }
  if (digits >= 6 && field.find_first_not_of("0123456789 +-/().") == std::string_view::npos) {
    return FieldShape::kTelephone;
  }
  return FieldShape::kOther;
}

// An empty field leaves both counts alone, while a kOther field raises only `non_empty_`, so
// `wrong_` never exceeds `non_empty_`.
void ColumnShape::Add(std::string_view field, int64_t line) {
  const FieldShape shape = ShapeOf(field);
  if (shape == FieldShape::kEmpty) return;
  ++non_empty_;
  if (shape == FieldShape::kOther) return;
  // `wrong_` before its increment is the free slot, so the first two wrong fields are kept, as
  // copies that outlive the caller's view.
  if (wrong_ < 2) examples_[wrong_] = {std::string(WithoutEndBlanks(field)), line};
  ++wrong_;
}

std::string ColumnShape::Warning(const RunSettings& layout) const {
  // Checked in whole numbers: wrong / non_empty >= 5 / 100.
  if (wrong_ == 0 || wrong_ * 100 < non_empty_ * kWarnPercent) return {};
  std::string which, check;
  if (layout.SourceFormat == "F") {
    which = "the field of " + std::to_string(layout.FieldLength) + " bytes from byte " +
            std::to_string(layout.FieldStart);
    check = "the start byte and the length";
  } else if (layout.SourceFormat == "D") {
    which = "field " + std::to_string(layout.FieldNumber);
    check = "the field number and the delimiter";
  } else {
    return {};
  }
  // Rounded down: 2 of 30 gives 6. The divisor is not 0 here, since the test for `wrong_ == 0` has
  // returned before an empty column gets this far.
  const int64_t percent = wrong_ * 100 / non_empty_;
  std::string text = which + " looks like another column: in " + std::to_string(wrong_) + " of " +
                     std::to_string(non_empty_) + " records with the field not empty (" +
                     std::to_string(percent) +
                     "%) it holds an e-mail address, a telephone number or a postcode, such as ";
  for (int64_t i = 0; i < std::min<int64_t>(wrong_, 2); ++i) {
    if (i > 0) text += " and ";
    text += '"' + ShownInUtf8(examples_[i].field) + "\" (line " +
            std::to_string(examples_[i].line) + ")";
  }
  return text + "; check " + check;
}
