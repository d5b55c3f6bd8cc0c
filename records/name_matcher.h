// The first table entry whose name occurs in a country field, found in one
// pass over the field whatever the number of entries.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "countries/country_table.h"
#include "records/byte_memo.h"

// The first-match scan, the reference the matcher answers as: the index
// (1 to EntryCount) of the first entry whose CountryName occurs in
// `country_field` byte for byte, or 0 when none does. An empty name occurs
// in every non-empty field; nothing occurs in an empty field.
int FindCountryEntry(const CountryTable& table, std::string_view country_field);

// An Aho-Corasick automaton over the (normalised) table's names, made
// deterministic and built once (or taken from an image of one, see
// Image()); answers exactly as the first-match scan: the smallest index 1
// to EntryCount whose CountryName occurs byte for byte in the field, 0 when
// none does. An empty name occurs in every non-empty field; nothing occurs
// in an empty field. The work per field is linear in its length. A table
// whose names hold more than kMaxNameBytes bytes, or whose automaton would
// take more than kMaxCells cells, falls back to the scan. REQUIRES: `table`
// outlives the matcher and does not change while it is used.
class NameMatcher {
 public:
  static constexpr size_t kMaxCells = 8u << 20;
  static constexpr size_t kMaxNameBytes = 1u << 20;

  explicit NameMatcher(const CountryTable& table);
  NameMatcher(const NameMatcher&) = delete;
  NameMatcher& operator=(const NameMatcher&) = delete;

  int FirstEntryIn(std::string_view field) const;

  // How the automaton's table is kept (see the members), and its bytes (0
  // for a matcher that scans).
  enum class Cells { kScan, kNarrow, kNumbered, kChained };
  Cells CellsKept() const {
    return scan_       ? Cells::kScan
           : numbered_ ? Cells::kNumbered
           : narrow_   ? Cells::kNarrow
                       : Cells::kChained;
  }
  size_t TableBytes() const { return table_bytes_; }

  // The automaton as bytes that a matcher of the same table takes instead
  // of building it (CountryTable::BuiltMatcher): the program carries the
  // shipped list's. Empty for a matcher that scans.
  std::string Image() const;

  // FirstEntryIn of the record pass of a raw country field
  // (NormalizeCountryName with RecordTranslation), or -1 when that pass is
  // empty; for a field whose pass is bytewise (nearly every one), walked
  // over the raw bytes without forming the pass.
  int FirstEntryInRecordPass(std::string_view raw_field);
  // FirstEntryInRecordPass of each of n raw fields, into entries[i]. Four
  // fields are walked at once, each step of one beside a step of each
  // other: a walk's steps wait on one another (on a large table, on the
  // caches), the walks do not. A large table's matcher walks a field whose
  // bytes' classes it met before no more (see walks_).
  void FirstEntriesInRecordPass(const std::string_view* raw_fields, size_t n, int* entries);

 private:
  // The field without its end blanks, and whether it is walked over its
  // raw bytes; otherwise its pass is formed.
  [[gnu::always_inline]] inline bool WalkedRaw(std::string_view& raw_field) const;
  // The answer of a walk of the raw field that ended with `best`.
  [[gnu::always_inline]] inline int EntryOfWalk(std::string_view raw_field, uint32_t best) const;
  int Scan(std::string_view field) const;
  // One step of a walk over a byte of a field, in each way the cells are
  // kept (defined with the walks).
  template <typename Cell, bool kNumbered>
  struct Stepper;
  template <typename Cell, bool kNumbered>
  Stepper<Cell, kNumbered> StepperOf(const std::array<uint16_t, 256>& classes) const;
  struct ChainStepper;
  // The names' trie and what the build learns of its states (defined with
  // the build).
  struct Trie;
  // The automaton, taken from the table's image or built.
  void Build();
  // The build's phases, in order. Each byte's class, from how often it
  // stands in the names; the names' bytes.
  size_t NumberClasses();
  // The trie of the names, each state's smallest entry among the names
  // that end in it.
  void AddNames(Trie& trie) const;
  // Breadth first, each state's failure state, and its best entry taken
  // over from it.
  static void LinkFailures(Trie& trie);
  // Each state's place among the rows; the first place of a state in
  // which a name ends.
  static uint32_t PlaceStates(Trie& trie);
  // The rows in the narrowest cells that number them; false when even the
  // chained table would take more than kMaxCells cells.
  bool KeepRows(const Trie& trie, uint32_t first_matched);
  // The chained table of a trie too large for the narrow ones (the
  // members say how it is kept); false when it would take more than
  // kMaxCells cells.
  bool BuildChains(const Trie& trie, size_t width);
  // The classes of the raw bytes' record pass.
  void NumberRecordClasses();
  // Takes the automaton from `image` (Image() of a matcher of the same
  // table); false, with nothing changed, when it is not one.
  bool AdoptImage(std::string_view image);
  static constexpr uint32_t kWholeRowDepth = 2;
  static constexpr size_t kMaxRecordMoves = 4;
  // f(the stepper of the table's cells over `classes`).
  template <typename F>
  auto WithStepper(const std::array<uint16_t, 256>& classes, F&& f) const;
  // The smallest entry of the states passed from the start over `field`,
  // its bytes in the stepper's classes.
  template <typename Step>
  [[gnu::always_inline]] inline uint32_t Walk(const Step& step, std::string_view field) const;
  uint32_t Walk(const std::array<uint16_t, 256>& classes, std::string_view field) const;
  template <typename Step>
  void EntriesInRecordPass(const Step& step, const std::string_view* raw_fields, size_t n,
                           int* entries);
  int FormedRecordPass(std::string_view raw_field);
  // Whether the walk of a raw field (WalkedRaw) is known by the classes of
  // its bytes: then `entry` is its answer. Otherwise `place`, when not
  // nullptr, is where its answer is to be kept once walked (KeepWalk).
  // REQUIRES: walks_, walk_skips_ is 0 and `place` is nullptr.
  bool KnownWalk(std::string_view raw_field, int& entry, int16_t*& place);
  static void KeepWalk(int16_t* place, int entry) {
    if (place != nullptr) *place = static_cast<int16_t>(entry - 1);
  }

  const CountryTable& table_;
  bool scan_ = false;
  // Bytes that stand in no name share class 0; those that do have classes
  // from 2 on, the most frequent in the names first.
  std::array<uint16_t, 256> byte_class_{};
  // The class of each raw byte's record pass; a byte the pass leaves out
  // has a class of its own (kLeftOut), whose move from each state is to
  // the state itself.
  static constexpr uint16_t kLeftOut = 1;
  std::array<uint16_t, 256> record_class_{};
  int classes_ = 2;  // with class 0 and kLeftOut
  // The automaton, a row of cells per state, the start state first and
  // those in which a name ends last: the smallest entry index among the
  // names that end in the state, directly or as a suffix (when no name
  // does, kNone, or 0xFFFF in the narrow table), then per class the move to
  // the next state (for kLeftOut the state's own move). Rows have an even
  // number of cells (1 + classes_, and one more when that is odd), so that
  // halved offsets still tell rows apart. One walk step is a load of a move
  // and a compare with matched_move_. A table is kept in one of three ways:
  //  1. Narrow (narrow_), in 16-bit cells, when its halved offsets fit them:
  //     a new field's walk then finds more of its states in the caches.
  //  2. Numbered (numbered_), in 16-bit cells too, when it has at most
  //     65,535 states: its moves are the states' numbers, and a step
  //     multiplies by width_, cheaper than the misses of 32-bit cells.
  //  3. Chained (chain_), in 32-bit cells, for larger ones (a list of
  //     32,767 entries): only the states of depth kWholeRowDepth or less,
  //     and those with more than kMaxRecordMoves moves of their own, have a
  //     whole row, placed first; each other state (most: one name's path
  //     each) has a record from chain_start_ on, depth first: its best
  //     entry, the place of its fallback (the first state with a whole row
  //     on its failure chain), and its moves that differ from the
  //     fallback's, as (class, place); a byte of the left-out class is passed over.
  //     Every move is a place in chain_.
  // A table's cells: on huge pages when it fills one or more (a walk over a
  // large table then misses the TLB far less), else from the heap, or
  // those of an image, which outlives the matcher and is never written.
  template <typename Cell>
  struct CellsFree {
    static constexpr size_t kImage = SIZE_MAX;
    size_t mapped;  // the bytes mapped, 0 for the heap, kImage
    void operator()(Cell* cells) const;
  };
  template <typename Cell>
  using CellArray = std::unique_ptr<Cell[], CellsFree<Cell>>;
  template <typename Cell>
  static CellArray<Cell> NewCells(size_t count);
  CellArray<uint16_t> narrow_;
  CellArray<uint32_t> chain_;
  uint32_t chain_start_ = 0;
  bool numbered_ = false;
  uint32_t width_ = 0;
  size_t table_bytes_ = 0;
  std::string pass_;  // the record pass of a field that is not bytewise
  // New fields' answers by the classes of their bytes, the left-out ones
  // left out, as entry - 1 (kWalkPending until walked): fields that differ
  // only in case, accents, blanks or punctuation are walked once. Kept for
  // a table too large for the narrow cells, whose walks wait on memory; a
  // narrow table's walk costs less than the look.
  static constexpr size_t kMaxWalkKeys = 6144;
  static constexpr size_t kMaxWalkKey = 64;
  static constexpr int kWalkPending = 32767;
  static_assert(kMaxCountryEntries - 1 < kWalkPending);
  std::optional<ByteMemo> walks_;
  // Each byte's record class in a byte, and whether the pass keeps it.
  std::array<char, 256> walk_class_{};
  std::array<uint8_t, 256> walk_kept_{};
  // Fields whose classes are seldom met again (each one another town or
  // misspelling) would cost a look each and save few walks: after a
  // stretch of kWalkLooks looks of which fewer than one in four found its
  // walk, the next kWalkSkips fields are walked without one.
  static constexpr uint32_t kWalkLooks = 4096;
  static constexpr uint32_t kWalkSkips = 31 * 4096;
  uint32_t walk_looks_ = 0, walk_finds_ = 0;  // in the current stretch
  uint32_t walk_skips_ = 0;
  // The start state's best entry, the walk's starting one.
  uint32_t start_best_ = 0;
  // The moves into the states in which a name ends start here.
  uint32_t matched_move_ = 0;
};
