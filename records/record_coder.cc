// The record coder: every possible codes part formed once by the output
// record's own forming, and chosen per record through the memo.
#include "records/record_coder.h"

#include <algorithm>

#include "records/field_extraction.h"
#include "records/output_record.h"
#include "util/text_utils.h"

namespace {

// A record nearly always starts with a byte that is neither blank nor NUL,
// and is then not blank.
inline bool BlankLine(std::string_view line) {
  return (line.empty() || line[0] == ' ' || line[0] == '\0') && IsBlankText(line);
}

}  // namespace

RecordCoder::RecordCoder(const RunSettings& settings, const CountryTable& table)
    : settings_(settings),
      fixed_(settings.SourceFormat == "F"),
      extractable_(!fixed_ || (settings.FieldStart >= 1 && settings.FieldLength >= 0)),
      field_start_(extractable_ && fixed_ ? static_cast<size_t>(settings.FieldStart) - 1 : 0),
      field_length_(extractable_ && fixed_ ? static_cast<size_t>(settings.FieldLength) : 0),
      walk_(DelimitedWalk::Of(settings)),
      lookup_(table),
      memo_(kMaxRememberedFields, kMaxRememberedLength, ByteMemo::Pages::kAtStart),
      tail_of_codes_(static_cast<size_t>(table.EntryCount) + 2, kMaxRememberedLength) {
  // A record of no bytes gets exactly the codes part as its output record.
  // Each is formed the first time a record asks for it: a list of
  // thousands of entries is mostly not met by one mailing list, and its
  // tails would take longer to form than most runs take to look up.
  tail_of_.assign(static_cast<size_t>(table.EntryCount) + 2, kNoTail);
  tail_views_.reserve(tail_of_.size());
}

size_t RecordCoder::TailOfEntry(int entry) {
  // An empty normalised field (-1) gets the codes part of no lookup, the
  // first.
  const size_t at = static_cast<size_t>(entry + 1);
  if (tail_of_[at] == kNoTail) [[unlikely]]
    tail_of_[at] = static_cast<uint16_t>(FormTail(entry));
  return tail_of_[at];
}

size_t RecordCoder::FormTail(int entry) {
  // First that of a field with no lookup, with blank codes, then that of
  // an entry. The tail of each pair of codes is formed once: a list of
  // thousands of entries holds a few hundred, whose tails then stay in the
  // nearest cache while the records are copied.
  RecordState state;
  if (entry >= 0) lookup_.CodesOfEntry(entry, state.RecordFirstCode, state.RecordSecondCode);
  // The two codes told apart by the first one's length (entries' codes are
  // never empty: the blank ones of no lookup are a pair of their own).
  std::string codes;
  const size_t first = state.RecordFirstCode.size();
  codes += static_cast<char>(first & 0xFF);
  codes += static_cast<char>(first >> 8);
  codes += state.RecordFirstCode;
  codes += state.RecordSecondCode;
  // Codes too long to be remembered get their tail formed once more.
  const int value = tail_of_codes_.FindOrAdd(codes, [&](std::string_view) {
    std::string tail;
    FormOutputRecord(settings_, state, tail);
    tail_texts_.push_back(std::move(tail));
    tail_views_.emplace_back(tail_texts_.back());
    return static_cast<int>(tail_views_.size() - 1) - kTailBias;
  });
  return TailOfValue(value);
}

int RecordCoder::Compute(std::string_view raw_field) {
  return static_cast<int>(TailOfEntry(lookup_.FindRecordFieldEntry(raw_field))) - kTailBias;
}

size_t RecordCoder::TailOfValue(int value) { return static_cast<size_t>(value + kTailBias); }

template <bool kFixed>
std::string_view RecordCoder::FieldOf(std::string_view line, size_t start, size_t length) const {
  if constexpr (kFixed) {
    if (start >= line.size()) return {};
    return {line.data() + start, std::min(length, line.size() - start)};
  } else {
    return DelimitedFieldBytes(line, settings_);
  }
}

template <bool kFixed>
std::string_view RecordCoder::PaddedFieldOf(std::string_view line, size_t start, size_t length,
                                            const DelimitedWalk& walk) const {
  if constexpr (kFixed) {
    return FieldOf<true>(line, start, length);
  } else {
    // The line's slack lies behind it: most fields are found in its first
    // block.
    static_assert(kLineSlack >= 64, "see console/slack.h");
    const std::string_view field = WalkDelimitedInBlock(walk, line);
    return field.data() != nullptr ? field : DelimitedFieldBytes(line, settings_);
  }
}

template <bool kFixed>
void RecordCoder::CodeLines(const std::string_view* lines, size_t n, std::string_view* tails) {
  // In locals: the memo's calls could change the members, for all the
  // compiler knows.
  const size_t start = field_start_, length = field_length_;
  const DelimitedWalk walk = walk_;
  const std::string_view* const views = tail_views_.data();
  // A memo that is not looked into (nearly every field new) is passed by.
  // Its fields are then looked up all at once.
  if (memo_.Skips(n)) {
    std::string_view fields[kMaxLines];
    size_t line_of[kMaxLines];
    size_t looked_up = 0;
    for (size_t i = 0; i < n; ++i) {
      if (BlankLine(lines[i])) {
        tails[i] = std::string_view();
        continue;
      }
      line_of[looked_up] = i;
      fields[looked_up++] = PaddedFieldOf<kFixed>(lines[i], start, length, walk);
    }
    int entries[kMaxLines];
    lookup_.FindRecordFieldEntries(fields, looked_up, entries);
    for (size_t k = 0; k < looked_up; ++k) tails[line_of[k]] = views[TailOfEntry(entries[k])];
    memo_.SkipLookups(looked_up);
    return;
  }
  // First every field's probe, so that the slots of all of them come from
  // memory at once; then the lookups. A blank line's field is not looked up.
  // The arrays are left unset (no initialisers) until each entry is used.
  struct Field {
    const char* data;  // nullptr: the line is blank
    size_t size;
  };
  Field fields[kMaxLines];
  ByteMemo::Probe probes[kMaxLines];
  const ByteMemo::Prober prober(memo_);
  for (size_t i = 0; i < n; ++i) {
    if (BlankLine(lines[i])) {
      fields[i].data = nullptr;
      continue;
    }
    const std::string_view field = PaddedFieldOf<kFixed>(lines[i], start, length, walk);
    // An empty field's view may have no data: it is not blank.
    fields[i] = {field.data() != nullptr ? field.data() : lines[i].data(), field.size()};
    // The field ends within its line, with the line's slack behind it.
    static_assert(kLineSlack >= ByteMemo::kPaddedBytes, "see console/slack.h");
    probes[i] = prober.Of(std::string_view(fields[i].data, fields[i].size));
  }
  // A new field is remembered with a value no tail has, and looked up with
  // the batch's other new fields at once: their walks wait on memory side
  // by side.
  std::string_view pending[kMaxLines];
  size_t line_of[kMaxLines];
  // The place of each new field's value, nullptr for one not remembered.
  int16_t* value_at[kMaxLines];
  size_t new_fields = 0;
  for (size_t i = 0; i < n; ++i) {
    if (fields[i].data == nullptr) {
      tails[i] = std::string_view();
      continue;
    }
    const std::string_view field(fields[i].data, fields[i].size);
    const size_t keys = memo_.keys();
    const int value =
        memo_.FindOrAdd(field, probes[i], [](std::string_view) { return kPendingValue; });
    if (value == kPendingValue) {
      value_at[new_fields] = memo_.keys() != keys ? memo_.LastValue() : nullptr;
      line_of[new_fields] = i;
      pending[new_fields++] = field;
      continue;
    }
    tails[i] = views[TailOfValue(value)];
  }
  if (new_fields == 0) return;
  int entries[kMaxLines];
  lookup_.FindRecordFieldEntries(pending, new_fields, entries);
  for (size_t k = 0; k < new_fields; ++k) {
    const size_t tail = TailOfEntry(entries[k]);
    tails[line_of[k]] = views[tail];
    if (value_at[k] != nullptr)
      *value_at[k] = static_cast<int16_t>(static_cast<int>(tail) - kTailBias);
  }
}

std::string_view RecordCoder::CodesFor(std::string_view record_line) {
  // FixedFieldBytes, with the start and length checked once.
  if (fixed_ && !extractable_) FixedFieldBytes(record_line, settings_);
  const std::string_view raw = fixed_ ? FieldOf<true>(record_line, field_start_, field_length_)
                                      : FieldOf<false>(record_line, 0, 0);
  int value = memo_.FindOrAdd(raw, [this](std::string_view r) { return Compute(r); });
  // Left pending only by a batch whose lookup did not end.
  if (value == kPendingValue) [[unlikely]] {
    value = Compute(raw);
    memo_.Replace(raw, value);
  }
  return tail_views_[TailOfValue(value)];
}

bool RecordCoder::TailOf(std::string_view line, std::string_view& tail) {
  if (BlankLine(line)) return false;
  tail = CodesFor(line);
  return true;
}

size_t RecordCoder::TailsOf(const std::string_view* lines, size_t n, std::string_view* tails) {
  if (!extractable_) return 0;
  n = std::min(n, kMaxLines);
  if (fixed_) {
    CodeLines<true>(lines, n, tails);
  } else {
    CodeLines<false>(lines, n, tails);
  }
  return n;
}
