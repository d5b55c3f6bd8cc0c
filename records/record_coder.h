// The codes part of each output record, remembered by the raw bytes of the
// record's country field: a list holds few distinct fields, and a field
// seen before then costs a hash of its bytes, one probe and one compare,
// with no normalisation and no lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/slack.h"
#include "countries/country_table.h"
#include "records/byte_memo.h"
#include "records/code_lookup.h"
#include "records/field_walk.h"
#include "records/run_settings.h"

class RecordCoder {
 public:
  // A table of 2 MiB: long lists hold tens of thousands of distinct fields
  // (46,000 in the benchmark's 20 million records), and a field not
  // remembered costs its whole lookup each time.
  static constexpr size_t kMaxRememberedFields = 49152;
  static constexpr size_t kMaxRememberedLength = 64;

  // REQUIRES: SourceFormat is "F" or "D"; `settings` and `table` outlive
  // the coder and do not change while it is used.
  RecordCoder(const RunSettings& settings, const CountryTable& table);
  // The tails' views point into the coder itself.
  RecordCoder(const RecordCoder&) = delete;
  RecordCoder& operator=(const RecordCoder&) = delete;

  // What the output record of the non-blank `record_line` holds after the
  // line itself (without CR LF), as FormOutputRecord forms it once the
  // field has been taken out (ExtractFixedField or ExtractDelimitedField)
  // and, when it is not empty, looked up. A field not remembered goes
  // through those steps. Error 5 as ExtractFixedField. The text stays valid
  // while the coder lives.
  std::string_view CodesFor(std::string_view record_line);

  // False for a blank `line` (not written); otherwise `tail` is
  // CodesFor(line).
  bool TailOf(std::string_view line, std::string_view& tail);
  // TailOf of each line, tails[i] for lines[i], a tail with no data for a
  // blank one; returns how many lines it gave tails to, in order: up to
  // kMaxLines, none when the layout's field cannot be taken out (TailOf
  // then raises the error). The tails stay valid while the coder lives and
  // is not otherwise used. REQUIRES: kLineSlack readable bytes behind each
  // line (console/slack.h), which may be loaded as whole blocks.
  static constexpr size_t kMaxLines = 256;
  size_t TailsOf(const std::string_view* lines, size_t n, std::string_view* tails);

  size_t RememberedFields() const { return memo_.keys(); }

 private:
  // The number of a raw field's tail less kTailBias, as the memo keeps it:
  // its values run from -32768, and a list of kMaxCountryEntries entries
  // may have kMaxCountryEntries + 2 distinct tails. A remembered field then
  // costs no load of its entry's tail number.
  static constexpr int kTailBias = 32768;
  static_assert(kMaxCountryEntries + 2 <= 65536);
  // The value a new field is remembered with until its lookup, made with
  // the batch's other new fields, is done: no tail's.
  static constexpr int kPendingValue = 32767;
  static_assert(kMaxCountryEntries + 2 <= kPendingValue + kTailBias);
  int Compute(std::string_view raw_field);
  static size_t TailOfValue(int value);
  // The number of the tail of the entry a lookup gave (-1: an empty
  // field), formed when first asked for.
  size_t TailOfEntry(int entry);
  size_t FormTail(int entry);
  // The raw field of a line: the fixed field at `start`, of at most
  // `length` bytes, or the delimited one.
  template <bool kFixed>
  [[gnu::always_inline]] inline std::string_view FieldOf(std::string_view line, size_t start,
                                                         size_t length) const;
  // FieldOf of a line with the slack of TailsOf's lines behind it; `walk`
  // is walk_ in a local.
  template <bool kFixed>
  [[gnu::always_inline]] inline std::string_view PaddedFieldOf(std::string_view line, size_t start,
                                                               size_t length,
                                                               const DelimitedWalk& walk) const;
  template <bool kFixed>
  void CodeLines(const std::string_view* lines, size_t n, std::string_view* tails);

  const RunSettings& settings_;
  bool fixed_;
  // False when ExtractFixedField would fail whatever the line.
  bool extractable_;
  size_t field_start_, field_length_;  // of a fixed field, from 0
  DelimitedWalk walk_;                 // of a delimited one
  CodeLookup lookup_;
  // The distinct tails formed, each a text of its own (a deque never
  // moves them), and a view of each, room kept for every tail a table can
  // have so that views taken stay where they are; by entry + 1, the
  // number of its tail, kNoTail until it is first asked for: first that of
  // a record whose field is empty (no lookup), then of each entry, 0 for
  // no match (TailOfEntry). tail_of_codes_ finds the tail of a pair of
  // codes formed before.
  static constexpr uint16_t kNoTail = 0xFFFF;
  std::deque<std::string> tail_texts_;
  std::vector<std::string_view> tail_views_;
  std::vector<uint16_t> tail_of_;
  ByteMemo memo_;
  ByteMemo tail_of_codes_;
};
