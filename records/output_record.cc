// Output records built in one buffer kept for the whole run, so writing a
// record allocates nothing once the buffer has grown to the longest record.
#include "records/output_record.h"

#include <algorithm>
#include <string_view>

#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

constexpr size_t kCodeWidth = 3;

size_t FixedCodeWidth(std::string_view code) { return std::max(code.size(), kCodeWidth); }

size_t DelimitedCodeWidth(std::string_view code, bool literals) {
  return code.size() + (literals ? 2 : 0);
}

void AppendFixedCode(std::string& out, std::string_view code) {
  out.append(code);
  if (code.size() < kCodeWidth) out.append(kCodeWidth - code.size(), ' ');
}

void AppendDelimitedCode(std::string& out, std::string_view code, bool literals) {
  if (literals) out.push_back('"');
  out.append(code);
  if (literals) out.push_back('"');
}

}  // namespace

bool FormOutputRecord(const RunSettings& settings, const RecordState& record, std::string& out) {
  out.clear();
  const std::string_view first = record.RecordFirstCode;
  const std::string_view second = record.RecordSecondCode;
  if (settings.SourceFormat == "F") {
    const size_t length = record.RecordLine.size() + 2 + FixedCodeWidth(first) + FixedCodeWidth(second);
    if (length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
    out.append(record.RecordLine);
    out.append("  ");
    AppendFixedCode(out, first);
    AppendFixedCode(out, second);
    return true;
  }
  if (settings.SourceFormat == "D") {
    const bool literals = settings.UseLiterals == 1;
    const std::string_view delimiter = settings.FieldDelimiter;
    const size_t length = record.RecordLine.size() + 2 * delimiter.size() +
                          DelimitedCodeWidth(first, literals) + DelimitedCodeWidth(second, literals);
    if (length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
    out.append(record.RecordLine);
    out.append(delimiter);
    AppendDelimitedCode(out, first, literals);
    out.append(delimiter);
    AppendDelimitedCode(out, second, literals);
    return true;
  }
  return false;
}

void WriteOutputRecord(const RunSettings& settings, RecordState& record) {
  static std::string out;
  struct EmptyCodes {
    RecordState& record;
    ~EmptyCodes() {
      record.RecordFirstCode.clear();
      record.RecordSecondCode.clear();
    }
  } empty_codes{record};
  if (FormOutputRecord(settings, record, out)) WriteLine(kOutputChannel, out);
}
