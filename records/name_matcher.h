// The first table entry whose name occurs in a country field, found in one
// pass over the field whatever the number of entries.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "countries/country_table.h"

// The plain first-match scan: the index (1 to EntryCount) of the first entry
// whose CountryName occurs in `country_field` byte for byte, or 0 when none
// does. An empty name occurs in every non-empty field; nothing occurs in an
// empty field.
int FindCountryEntry(const CountryTable& table, std::string_view country_field);

// Built once from the (normalised) table; answers exactly as the plain
// first-match scan: the smallest index 1 to EntryCount whose CountryName
// occurs byte for byte in the field, 0 when none does. An empty name occurs
// in every non-empty field; nothing occurs in an empty field. The work per
// field is linear in its length. A table whose names are too long to build
// the automaton for within kMaxCells falls back to the scan. REQUIRES:
// `table` outlives the matcher and does not change while it is used.
class NameMatcher {
 public:
  static constexpr size_t kMaxCells = 8u << 20;

  explicit NameMatcher(const CountryTable& table);

  int FirstEntryIn(std::string_view field) const;

  // The bytes of the automaton's table, 0 for a matcher that scans.
  size_t TableBytes() const { return table_bytes_; }

  // FirstEntryIn of the record pass of a raw country field
  // (NormalizeCountryName with RecordTranslation), or -1 when that pass is
  // empty; for a field whose pass is bytewise (nearly every one), walked
  // over the raw bytes without forming the pass.
  int FirstEntryInRecordPass(std::string_view raw_field);
  // FirstEntryInRecordPass of each of n raw fields, into entries[i]. Two
  // fields are walked at once, each step of one beside a step of the
  // other: a walk's steps wait on one another, the two walks do not.
  void FirstEntriesInRecordPass(const std::string_view* raw_fields, size_t n, int* entries);

 private:
  // The field without its end blanks, and whether it is walked over its
  // raw bytes; otherwise its pass is formed.
  [[gnu::always_inline]] inline bool WalkedRaw(std::string_view& raw_field) const;
  // The answer of a walk of the raw field that ended with `best`.
  [[gnu::always_inline]] inline int EntryOfWalk(std::string_view raw_field, uint32_t best) const;
  int Scan(std::string_view field) const;
  // One step of a walk over a byte `c` of class classes[c], from `row`,
  // its best entry so far in `best`; the table's place in locals. A move
  // is the next state's row offset divided by kScale, so that the narrow
  // table's moves fit its 16-bit cells.
  template <typename Cell>
  struct Stepper {
    static constexpr uint32_t kScale = 4 / sizeof(Cell);
    const Cell* rows;
    const uint16_t* classes;
    uint32_t matched;  // the first move into a state in which a name ends
    [[gnu::always_inline]] void operator()(uint32_t& row, uint32_t& best, unsigned char c) const {
      row = rows[kScale * row + 1 + classes[c]];
      if (row >= matched) [[unlikely]] best = std::min<uint32_t>(best, rows[kScale * row]);
    }
  };
  template <typename Cell>
  Stepper<Cell> StepperOf(const std::array<uint16_t, 256>& classes) const;
  // The smallest entry of the states passed from the start over `field`,
  // its bytes in the stepper's classes.
  template <typename Cell>
  [[gnu::always_inline]] inline uint32_t Walk(const Stepper<Cell>& step,
                                              std::string_view field) const;
  uint32_t Walk(const std::array<uint16_t, 256>& classes, std::string_view field) const;
  template <typename Cell>
  void EntriesInRecordPass(const Stepper<Cell>& step, const std::string_view* raw_fields,
                           size_t n, int* entries);
  int FormedRecordPass(std::string_view raw_field);

  const CountryTable& table_;
  bool scan_ = false;
  // Bytes that stand in no name share class 0.
  std::array<uint16_t, 256> byte_class_{};
  // The class of each raw byte's record pass; a byte the pass leaves out
  // has a class of its own (classes_), whose move from each state is to
  // the state itself.
  std::array<uint16_t, 256> record_class_{};
  int classes_ = 1;
  // The automaton, a row of cells per state, the start state first and
  // those in which a name ends last: the smallest entry index among the
  // names that end in the state, directly or as a suffix (when no name
  // does, kNone, or 0xFFFF in the narrow table), then per byte class the
  // move to the next state, then the state's own move, taken by a byte the
  // record pass leaves out. Rows have an even number of cells (2 +
  // classes_, and one more when that is odd), so that halved offsets still
  // tell rows apart. A table whose halved offsets fit 16 bits is kept
  // narrow (narrow_, half the memory: a new field's walk then finds more of
  // its states in the caches), a larger one wide (wide_). One walk step is
  // a load of a move and a compare with matched_move_.
  std::unique_ptr<uint32_t[]> wide_;
  std::unique_ptr<uint16_t[]> narrow_;
  size_t table_bytes_ = 0;
  std::string pass_;  // the record pass of a field that is not bytewise
  // The start state's best entry, the walk's starting one.
  uint32_t start_best_ = 0;
  // The moves into the states in which a name ends start here.
  uint32_t matched_move_ = 0;
};
