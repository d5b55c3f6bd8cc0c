// Output records formed in one pass into the place they go: the output
// channel's buffer when written, a text when only formed. The record's
// bytes are copied once.
#include "records/output_record.h"

#include <algorithm>
#include <string_view>

#include "console/bytes.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

constexpr size_t kCodeWidth = 3;

bool IsFormat(const RunSettings& settings, char letter) {
  return settings.SourceFormat.size() == 1 && settings.SourceFormat[0] == letter;
}

char* Put(char* out, std::string_view bytes) {
  CopyBytes(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// The code, then blanks up to 3 characters; a longer code is never cut.
char* PutFixedCode(char* out, std::string_view code) {
  out = Put(out, code);
  for (size_t n = code.size(); n < kCodeWidth; ++n) *out++ = ' ';
  return out;
}

char* PutDelimitedCode(char* out, std::string_view code, bool literals) {
  if (literals) *out++ = '"';
  out = Put(out, code);
  if (literals) *out++ = '"';
  return out;
}

// One output record: its length, known before it is formed, and the
// forming itself into exactly that many bytes.
struct OutputRecord {
  const RunSettings& settings;
  const RecordState& record;
  bool fixed = IsFormat(settings, 'F');
  bool literals = settings.UseLiterals == 1;

  size_t Length() const {
    const size_t first = record.RecordFirstCode.size();
    const size_t second = record.RecordSecondCode.size();
    if (fixed) {
      return record.RecordLine.size() + 2 + std::max(first, kCodeWidth) +
             std::max(second, kCodeWidth);
    }
    return record.RecordLine.size() + 2 * settings.FieldDelimiter.size() + first + second +
           (literals ? 4 : 0);
  }

  void FormInto(char* out) const {
    out = Put(out, record.RecordLine);
    if (fixed) {
      *out++ = ' ';
      *out++ = ' ';
      out = PutFixedCode(out, record.RecordFirstCode);
      PutFixedCode(out, record.RecordSecondCode);
    } else {
      out = Put(out, settings.FieldDelimiter);
      out = PutDelimitedCode(out, record.RecordFirstCode, literals);
      out = Put(out, settings.FieldDelimiter);
      PutDelimitedCode(out, record.RecordSecondCode, literals);
    }
  }
};

bool HasLayout(const RunSettings& settings) {
  return IsFormat(settings, 'F') || IsFormat(settings, 'D');
}

// The length of the record to be formed; error 5 past a text value's limit.
size_t CheckedLength(const OutputRecord& out) {
  const size_t length = out.Length();
  if (length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
  return length;
}

}  // namespace

bool FormOutputRecord(const RunSettings& settings, const RecordState& record, std::string& out) {
  out.clear();
  if (!HasLayout(settings)) return false;
  const OutputRecord formed{settings, record};
  out.resize(CheckedLength(formed));
  formed.FormInto(out.data());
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
  if (!HasLayout(settings)) return;
  const OutputRecord formed{settings, record};
  const size_t length = CheckedLength(formed);
  formed.FormInto(BeginLine(kOutputChannel, length));
  EndLine(kOutputChannel);
}

void WriteRecordWithCodes(std::string_view record_line, std::string_view codes) {
  const size_t length = record_line.size() + codes.size();
  if (length > kMaxTextLength) RaiseRunError(kErrIllegalFunctionCall);
  WriteLineOf(kOutputChannel, record_line, codes);
}
