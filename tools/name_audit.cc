// The audit of a mailing list's country fields. The codes come from the
// program's own extraction, normalisation and lookup; the audit adds only
// where in the field as written the matching name stands.
#include "tools/name_audit.h"

#include <algorithm>

#include "console/cp850.h"
#include "console/shown_text.h"
#include "console/text_file.h"
#include "countries/normalize.h"
#include "records/field_extraction.h"
#include "util/text_utils.h"

namespace {

constexpr int kInputChannel = 1;
constexpr const char* kGroupNames[] = {"unmatched", "suspect", "empty", "matched"};

bool IsLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return (c >= 0x370 && c <= 0x4FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

// One character of a field as written and the bytes its normalised form
// adds to the field's normalised form: out_begin to out_end, none for a
// blank or a character that becomes one.
struct Piece {
  size_t out_begin;
  size_t out_end;
  bool letter;
};

// Cuts `written` into characters (UTF-8 sequences or single code page 850
// bytes) and normalises each on its own, as the record pass would; true
// when they add up to `field`, the whole field's normalised form, so each
// byte of `field` is traced to its character.
bool TracePieces(std::string_view written, std::string_view field, bool utf8,
                 std::vector<Piece>& pieces) {
  pieces.clear();
  std::string out;
  size_t traced = 0;
  for (size_t pos = 0; pos < written.size();) {
    char32_t c = static_cast<unsigned char>(written[pos]);
    size_t length = 1;
    if (utf8) {
      length = Utf8SequenceAt(written, pos, c);
      if (length == 0) return false;
    } else {
      c = c < 0x80 ? c : Cp850Glyph(static_cast<unsigned char>(c));
    }
    NormalizeCountryName(written.substr(pos, length), RecordTranslation, out);
    if (field.substr(traced, out.size()) != out) return false;
    pieces.push_back({traced, traced + out.size(), IsLetter(c)});
    traced += out.size();
    pos += length;
  }
  return traced == field.size();
}

// The piece whose normalised bytes hold byte `at` of the field.
size_t PieceAt(const std::vector<Piece>& pieces, size_t at) {
  size_t k = 0;
  while (pieces[k].out_end <= at) ++k;
  return k;
}

std::string_view TrimBlankEnds(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string_view CountryFieldAsWritten(std::string_view record_line, const RunSettings& layout) {
  if (layout.SourceFormat == "F") return FixedFieldBytes(record_line, layout);
  if (layout.SourceFormat == "D") return DelimitedFieldBytes(record_line, layout);
  return record_line;
}

bool MatchesInsideWord(std::string_view written, std::string_view field, std::string_view name) {
  if (name.empty()) return true;
  std::vector<Piece> pieces;
  std::string converted;
  if (!(CountryNameInCp850(written, converted) && TracePieces(written, field, true, pieces)) &&
      !TracePieces(written, field, false, pieces)) {
    return true;
  }
  const auto letter = [&](size_t k) { return k < pieces.size() && pieces[k].letter; };
  for (size_t at = field.find(name); at != std::string_view::npos; at = field.find(name, at + 1)) {
    const size_t first = PieceAt(pieces, at);
    const size_t last = PieceAt(pieces, at + name.size() - 1);
    const bool starts_inside =
        pieces[first].out_begin != at || (letter(first) && first > 0 && letter(first - 1));
    const bool ends_inside =
        pieces[last].out_end != at + name.size() || (letter(last) && letter(last + 1));
    if (!starts_inside && !ends_inside) return false;
  }
  return true;
}

NameAudit::NameAudit(const CountryTable& table, const CountryTable& as_read, const ListLines& lines,
                     const KnownNames& known, const RunSettings& layout)
    : table_(table),
      as_read_(as_read),
      lines_(lines),
      known_(known),
      layout_(layout),
      lookup_(table) {}

bool NameAudit::Suspect(std::string_view written, int entry) const {
  const std::string& first = table_.FirstCode[entry];
  const std::string& second = table_.SecondCode[entry];
  if (known_.IsNameOf(first, second, normalised_)) return false;
  // Another country's name or town in the field, or a word of other
  // countries' names that is none of this one's, says the codes may be
  // wrong; words no country's names hold say nothing, unless the entry
  // matched inside one of them.
  switch (known_.JudgeWords(first, second, written)) {
    case KnownNames::Words::kOwnWords:
      return false;
    case KnownNames::Words::kUnknownWord:
      return MatchesInsideWord(written, normalised_, table_.CountryName[entry]);
    case KnownNames::Words::kForeignWord:
    case KnownNames::Words::kOtherPlace:
      return true;
  }
  return true;
}

void NameAudit::Judge(std::string_view record_line, std::string_view written, Field& field) {
  if (layout_.SourceFormat == "F") {
    ExtractFixedField(record_line, layout_, normalised_);
  } else if (layout_.SourceFormat == "D") {
    ExtractDelimitedField(record_line, layout_, normalised_);
  } else {
    NormalizeCountryName(record_line, RecordTranslation, normalised_);
  }
  if (normalised_.empty()) {
    field.group = AuditGroup::kEmpty;
    return;
  }
  field.entry = lookup_.FindEntry(normalised_);
  lookup_.LookUpCodes(normalised_, field.first_code, field.second_code);
  if (field.entry == 0) {
    field.group = AuditGroup::kUnmatched;
  } else if (Suspect(written, field.entry)) {
    field.group = AuditGroup::kSuspect;
  } else {
    field.group = AuditGroup::kMatched;
  }
}

void NameAudit::Add(std::string_view record_line, bool first_line) {
  const int64_t line = next_line_;
  next_line_ += EditorLinesOf(record_line);
  if (IsBlankText(record_line)) return;
  if (first_line) record_line = WithoutByteOrderMark(record_line);
  ++records_;
  if (record_line.find('\n') != std::string_view::npos) ++bare_lf_records_;
  if (HoldsUtf8Sequences(record_line)) {
    ++utf8_records_;
  } else if (std::any_of(record_line.begin(), record_line.end(),
                         [](char c) { return (c & 0x80) != 0; })) {
    ++other_high_records_;
  }
  const std::string_view raw = CountryFieldAsWritten(record_line, layout_);
  column_.Add(raw, line);
  const std::string_view written = TrimBlankEnds(raw);
  auto slot = index_.find(written);
  if (slot == index_.end()) {
    slot = index_.emplace(std::string(written), fields_.size()).first;
    fields_.emplace_back();
    fields_.back().written = written;
    fields_.back().first_line = line;
    Judge(record_line, raw, fields_.back());
  }
  Field& field = fields_[slot->second];
  ++field.count;
  ++records_in_[static_cast<int>(field.group)];
}

void NameAudit::AddFile(std::string_view path) {
  OpenTextFile(path, kInputChannel, FileMode::kInput);
  try {
    std::string line;
    for (bool first = true; !AtEndOfFile(kInputChannel); first = false) {
      ReadLine(kInputChannel, line);
      Add(line, first);
    }
  } catch (...) {
    CloseAllFiles();
    throw;
  }
  CloseAllFiles();
}

std::vector<std::string> NameAudit::Report(bool all) const {
  std::vector<const Field*> order;
  for (const Field& field : fields_) {
    if (all || field.group != AuditGroup::kMatched) order.push_back(&field);
  }
  std::sort(order.begin(), order.end(), [](const Field* a, const Field* b) {
    if (a->group != b->group) return a->group < b->group;
    if (a->count != b->count) return a->count > b->count;
    return a->written < b->written;
  });
  std::vector<std::string> lines;
  lines.reserve(order.size() + 1);
  for (const Field* field : order) {
    std::string line = kGroupNames[static_cast<int>(field->group)];
    line += '\t' + std::to_string(field->count) + '\t' + ShownInUtf8(field->written) + '\t';
    if (field->group == AuditGroup::kEmpty) {
      line += "-\t-\t-";
    } else {
      line += field->first_code + ' ' + field->second_code + '\t';
      if (field->entry == 0) {
        line += "-\t-";
      } else {
        line += std::to_string(lines_.EditorLine(field->entry + 1)) + '\t' +
                ShownInUtf8(as_read_.CountryName[field->entry]);
      }
    }
    line += '\t' + std::to_string(field->first_line);
    lines.push_back(std::move(line));
  }
  const auto counted = [](int64_t count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
  };
  lines.push_back("total\t" + counted(records_, "record") + '\t' +
                  counted(static_cast<int64_t>(fields_.size()), "field") + '\t' +
                  std::to_string(records_in_[0]) + " unmatched\t" + std::to_string(records_in_[1]) +
                  " suspect\t" + std::to_string(records_in_[2]) + " empty");
  return lines;
}
