// The audit of a mailing list's country fields against a country list:
// every distinct field with the codes QUELVAR would give it, grouped by
// what needs a look (no match, a match whose field names another country
// or holds words that its country's names and places lack, an empty field).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "countries/country_table.h"
#include "records/code_lookup.h"
#include "records/column_shape.h"
#include "records/run_settings.h"
#include "tools/known_names.h"
#include "tools/list_lines.h"

// The country field of `record_line` as written, before normalisation: for
// SourceFormat "F" and "D" the bytes ExtractFixedField and
// ExtractDelimitedField take out (they normalise exactly these), for any
// other the whole line.
std::string_view CountryFieldAsWritten(std::string_view record_line, const RunSettings& layout);

// True when no place where `name` (normalised, as the table holds it)
// stands in `field` (the normalised form of `written`) both starts and ends
// at the edge of a word of `written`, a word being a run of letters (A to Z,
// a to z, and the accented and other letters of Latin, Greek and Cyrillic
// script, in code page 850 or, for a field that is UTF-8, in UTF-8). An
// empty name, which stands in every field without any letter of it, counts
// as inside a word; so does a field whose normalised bytes cannot be traced
// back to `written`.
bool MatchesInsideWord(std::string_view written, std::string_view field, std::string_view name);

enum class AuditGroup { kUnmatched, kSuspect, kEmpty, kMatched };

class NameAudit {
 public:
  // `table` normalised as QUELVAR holds it, `as_read` the same list before
  // the table pass (for the names as written), `lines` its lines (for the
  // line numbers an editor shows), `known` the names that are trusted,
  // `layout` how a record holds its country field (SourceFormat "F" with
  // FieldStart and FieldLength, "D" with FieldDelimiter and FieldNumber,
  // empty for the whole line), which is copied. REQUIRES: the others
  // outlive the audit.
  NameAudit(const CountryTable& table, const CountryTable& as_read, const ListLines& lines,
            const KnownNames& known, const RunSettings& layout);

  // The next line of the mailing list as ReadLine gives it. A blank line is
  // no record (QUELVAR writes none for it) and is only counted as a line.
  // The file's first line (`first_line`) is read without the byte order mark
  // in front of it, as QUELVAR reads it; a line of the mark alone is a record.
  void Add(std::string_view record_line, bool first_line = false);

  // Reads every line of the file `path` on channel 1 as QUELVAR reads its
  // input, adds each, and closes every channel. Raises the run-time errors
  // of opening and reading.
  void AddFile(std::string_view path);

  // The report, UTF-8, one line each without its line end: a line of seven
  // tab-separated columns for each distinct field of the groups unmatched,
  // suspect and empty, and with `all` matched too, in that order of groups,
  // within each the most records first and then by the field's bytes:
  //   GROUP COUNT FIELD CODES LINE NAME FIRST
  // FIELD is the field as written with the blanks at both ends left out,
  // shown as ShownInUtf8 shows it; CODES the two codes QUELVAR appends,
  // joined by a blank; LINE and NAME the matching entry's line in the list
  // (as an editor counts lines) and its name as written there. An unmatched
  // field has CODES "999 XXX" (the default codes) and LINE and NAME "-"; an
  // empty field, which QUELVAR gives blank codes, has "-" in all three.
  // FIRST is the line of the mailing list on which the field first stands,
  // counting every line given to Add (blank ones too) as an editor counts
  // lines (EditorLinesOf).
  // Last, the totals: "total", then "N records", "N fields" (distinct;
  // "1 record", "1 field" for one), "N unmatched", "N suspect", "N empty",
  // each group counted in records.
  std::vector<std::string> Report(bool all) const;

  // Nothing unmatched and nothing suspect.
  bool Clean() const { return records_in_[0] == 0 && records_in_[1] == 0; }

  // ColumnShape's warning over the country fields of every record added:
  // the empty text, or the sign of a wrong field number or start byte.
  std::string ColumnWarning() const { return column_.Warning(layout_); }

  int64_t Records() const { return records_; }
  // Records whose bytes are UTF-8 with a multi-byte sequence, and records
  // with bytes above 127 that are not UTF-8.
  int64_t Utf8Records() const { return utf8_records_; }
  int64_t OtherHighRecords() const { return other_high_records_; }
  // Records that hold a LF: a line end without CR, which QUELVAR reads on.
  int64_t BareLfRecords() const { return bare_lf_records_; }

 private:
  struct Field {
    std::string written;  // blanks at both ends left out
    int64_t count = 0;
    int64_t first_line = 0;  // of the mailing list, as an editor counts
    AuditGroup group = AuditGroup::kEmpty;
    int entry = 0;
    std::string first_code;
    std::string second_code;
  };

  void Judge(std::string_view record_line, std::string_view written, Field& field);
  // Whether a field that `entry` matched (normalised_ its normalised form)
  // needs a look.
  bool Suspect(std::string_view written, int entry) const;

  const CountryTable& table_;
  const CountryTable& as_read_;
  const ListLines& lines_;
  const KnownNames& known_;
  const RunSettings layout_;
  CodeLookup lookup_;
  // Looked up by a view of the record, so a field seen before costs no copy.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, size_t, ViewHash, std::equal_to<>> index_;  // by written
  std::vector<Field> fields_;
  std::string normalised_;  // reused
  int64_t records_ = 0;
  int64_t next_line_ = 1;  // where the next line given to Add starts
  int64_t records_in_[4] = {};
  ColumnShape column_;
  int64_t utf8_records_ = 0;
  int64_t other_high_records_ = 0;
  int64_t bare_lf_records_ = 0;
};
