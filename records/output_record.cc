// Output records as a list of pieces (the record line, gaps, codes, pads,
// delimiters, quotes), joined into a text or written straight into the
// output channel's buffer, so writing a record copies its bytes once.
#include "records/output_record.h"

#include <span>
#include <string_view>

#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

constexpr size_t kCodeWidth = 3;
constexpr std::string_view kPad = "   ";
constexpr std::string_view kQuote = "\"";

std::string_view Pad(std::string_view code) {
  return code.size() < kCodeWidth ? kPad.substr(0, kCodeWidth - code.size()) : std::string_view();
}

std::string_view Quote(bool literals) { return literals ? kQuote : std::string_view(); }

bool IsFormat(const RunSettings& settings, char letter) {
  return settings.SourceFormat.size() == 1 && settings.SourceFormat[0] == letter;
}

// Gives `use` the pieces of the output record in order and returns true;
// false when SourceFormat is neither "F" nor "D". Error 5 when the record
// would be longer than a text value.
template <typename Use>
bool WithPieces(const RunSettings& settings, const RecordState& record, Use use) {
  const std::string_view first = record.RecordFirstCode;
  const std::string_view second = record.RecordSecondCode;
  auto checked = [&](std::span<const std::string_view> pieces) {
    size_t length = 0;
    for (std::string_view piece : pieces) length += piece.size();
    if (length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
    use(pieces);
    return true;
  };
  if (IsFormat(settings, 'F')) {
    const std::string_view pieces[] = {record.RecordLine, "  ", first, Pad(first), second, Pad(second)};
    return checked(pieces);
  }
  if (IsFormat(settings, 'D')) {
    const std::string_view quote = Quote(settings.UseLiterals == 1);
    const std::string_view delimiter = settings.FieldDelimiter;
    const std::string_view pieces[] = {record.RecordLine, delimiter, quote, first, quote,
                                       delimiter, quote, second, quote};
    return checked(pieces);
  }
  return false;
}

}  // namespace

bool FormOutputRecord(const RunSettings& settings, const RecordState& record, std::string& out) {
  out.clear();
  return WithPieces(settings, record, [&](std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) out.append(piece);
  });
}

void WriteOutputRecord(const RunSettings& settings, RecordState& record) {
  struct EmptyCodes {
    RecordState& record;
    ~EmptyCodes() {
      record.RecordFirstCode.clear();
      record.RecordSecondCode.clear();
    }
  } empty_codes{record};
  WithPieces(settings, record, [](std::span<const std::string_view> pieces) {
    WriteLineParts(kOutputChannel, pieces);
  });
}
