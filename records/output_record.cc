// Output records as a list of pieces (the record line, gaps, codes, pads,
// delimiters, quotes), joined into a text or written straight into the
// output channel's buffer, so writing a record copies its bytes once.
#include "records/output_record.h"

#include <array>
#include <span>
#include <string_view>

#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

constexpr size_t kCodeWidth = 3;
constexpr std::string_view kPad = "   ";
constexpr std::string_view kQuote = "\"";

// The pieces of one output record in order: at most 9, for a delimited
// record with quoted codes.
struct Pieces {
  std::array<std::string_view, 9> part;
  size_t count = 0;
  size_t length = 0;

  void Add(std::string_view piece) {
    part[count++] = piece;
    length += piece.size();
  }
  void AddFixedCode(std::string_view code) {
    Add(code);
    if (code.size() < kCodeWidth) Add(kPad.substr(0, kCodeWidth - code.size()));
  }
  void AddDelimitedCode(std::string_view code, bool literals) {
    if (literals) Add(kQuote);
    Add(code);
    if (literals) Add(kQuote);
  }
  std::span<const std::string_view> span() const { return {part.data(), count}; }
};

// False when SourceFormat is neither "F" nor "D". Error 5 when the record
// would be longer than a text value.
bool OutputPieces(const RunSettings& settings, const RecordState& record, Pieces& out) {
  if (settings.SourceFormat == "F") {
    out.Add(record.RecordLine);
    out.Add("  ");
    out.AddFixedCode(record.RecordFirstCode);
    out.AddFixedCode(record.RecordSecondCode);
  } else if (settings.SourceFormat == "D") {
    const bool literals = settings.UseLiterals == 1;
    out.Add(record.RecordLine);
    out.Add(settings.FieldDelimiter);
    out.AddDelimitedCode(record.RecordFirstCode, literals);
    out.Add(settings.FieldDelimiter);
    out.AddDelimitedCode(record.RecordSecondCode, literals);
  } else {
    return false;
  }
  if (out.length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
  return true;
}

}  // namespace

bool FormOutputRecord(const RunSettings& settings, const RecordState& record, std::string& out) {
  out.clear();
  Pieces pieces;
  if (!OutputPieces(settings, record, pieces)) return false;
  out.reserve(pieces.length);
  for (std::string_view piece : pieces.span()) out.append(piece);
  return true;
}

void WriteOutputRecord(const RunSettings& settings, RecordState& record) {
  struct EmptyCodes {
    RecordState& record;
    ~EmptyCodes() {
      record.RecordFirstCode.clear();
      record.RecordSecondCode.clear();
    }
  } empty_codes{record};
  Pieces pieces;
  if (OutputPieces(settings, record, pieces)) WriteLineParts(kOutputChannel, pieces.span());
}
