// The name matcher: a multi-pattern automaton over the table's names, each
// state knowing the earliest entry that any name ending there belongs to.
#include "records/name_matcher.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "countries/field_bytes.h"
#include "countries/normalize.h"
#include "records/byte_memo.h"

namespace {

constexpr int kNone = INT_MAX;

}  // namespace

int FindCountryEntry(const CountryTable& table, std::string_view country_field) {
  if (country_field.empty()) return 0;
  for (int i = 1; i <= table.EntryCount; ++i) {
    if (country_field.find(table.CountryName[i]) != std::string_view::npos) return i;
  }
  return 0;
}

namespace {

// The build's working arrays, from one block: on huge pages when they fill
// one or more, for a fresh process would otherwise take a page fault for
// every 4 KiB of them (on the shipped list, more time than the build's own
// work), else from the heap. Arrays that outgrow the block take the heap.
class BuildArena {
 public:
  static constexpr size_t kMaxMapped = 4 * kHugePage;

  explicit BuildArena(size_t bytes) {
    if (bytes < kHugePage) return;
    mapped_ = std::min(kMaxMapped, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    block_ = static_cast<char*>(NewHugePages(mapped_));
  }
  ~BuildArena() {
    if (block_ != nullptr) ::munmap(block_, mapped_);
  }
  BuildArena(const BuildArena&) = delete;
  BuildArena& operator=(const BuildArena&) = delete;

  void* Allocate(size_t bytes) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    const size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
    if (block_ != nullptr && mapped_ - used_ >= rounded) {
      void* const p = block_ + used_;
      used_ += rounded;
      return p;
    }
    return ::operator new(bytes);
  }
  // The block's bytes are given back with it.
  void Free(void* p) {
    const char* const c = static_cast<const char*>(p);
    if (block_ == nullptr || c < block_ || c >= block_ + mapped_) ::operator delete(p);
  }

 private:
  char* block_ = nullptr;
  size_t mapped_ = 0;
  size_t used_ = 0;
};

template <typename T>
struct BuildAllocator {
  using value_type = T;
  BuildArena* arena;
  BuildAllocator(BuildArena* a) : arena(a) {}  // NOLINT: as the vectors take it
  template <typename U>
  BuildAllocator(const BuildAllocator<U>& other) : arena(other.arena) {}  // NOLINT
  T* allocate(size_t n) { return static_cast<T*>(arena->Allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t) { arena->Free(p); }
  bool operator==(const BuildAllocator& other) const { return arena == other.arena; }
};

template <typename T>
using BuildArray = std::vector<T, BuildAllocator<T>>;

constexpr uint32_t kNoEdge = UINT32_MAX;

}  // namespace

// The trie's edges are in a list per state (a state has few), the newest
// first; the arrays are made at their largest at once and filled as the
// states come: the edge into state s is edge s - 1. A state with more than
// kListedChildren children (the start state, the first letters of many
// names), which the build asks most, keeps them by class as well.
struct NameMatcher::Trie {
  static constexpr size_t kListedChildren = 4;
  static constexpr uint32_t kNotByClass = UINT32_MAX;

  Trie(size_t states_max, size_t class_count, BuildArena* arena)
      : classes(class_count),
        first_edge(states_max, kNoEdge, arena),
        edge_next(states_max, 0, arena),
        edge_child(states_max, 0, arena),
        edge_class(states_max, 0, arena),
        best(states_max, kNone, arena),
        children(states_max, 0, arena),
        by_class_at(states_max, kNotByClass, arena),
        by_class(class_count, 0, arena),
        fail(arena),
        order(arena),
        preorder(arena),
        place(arena) {
    by_class_at[0] = 0;
  }

  // The state a trie edge of class k leads to from `state`, or 0 for none
  // (the start state is never the target of a trie edge).
  uint32_t Child(uint32_t state, uint16_t k) const {
    if (by_class_at[state] != kNotByClass) return by_class[by_class_at[state] + k];
    for (uint32_t e = first_edge[state]; e != kNoEdge; e = edge_next[e]) {
      if (edge_class[e] == k) return edge_child[e];
    }
    return 0;
  }

  // A new state, reached from `state` over class k.
  uint32_t AddChild(uint32_t state, uint16_t k) {
    const uint32_t next = states++;
    const uint32_t edge = next - 1;
    edge_class[edge] = k;
    edge_child[edge] = next;
    edge_next[edge] = first_edge[state];
    first_edge[state] = edge;
    if (by_class_at[state] != kNotByClass) {
      by_class[by_class_at[state] + k] = next;
    } else if (++children[state] > kListedChildren) {
      by_class_at[state] = static_cast<uint32_t>(by_class.size());
      by_class.resize(by_class.size() + classes, 0);
      for (uint32_t e = first_edge[state]; e != kNoEdge; e = edge_next[e]) {
        by_class[by_class_at[state] + edge_class[e]] = edge_child[e];
      }
    }
    return next;
  }

  const size_t classes;
  uint32_t states = 1;  // the start state, 0
  BuildArray<uint32_t> first_edge, edge_next, edge_child;
  BuildArray<uint16_t> edge_class;
  // The smallest entry of the names that end in each state; after
  // LinkFailures, of those that end in it or in a suffix of it.
  BuildArray<int> best;
  BuildArray<uint8_t> children;
  BuildArray<uint32_t> by_class_at, by_class;
  // LinkFailures: each state's failure state, and every state once,
  // breadth first (order[0] is the start state).
  BuildArray<uint32_t> fail, order;
  // PlaceStates: every state once, depth first, and each state's place.
  BuildArray<uint32_t> preorder, place;
};

template <typename Cell>
void NameMatcher::CellsFree<Cell>::operator()(Cell* cells) const {
  if (mapped == kImage) return;
  if (mapped != 0) {
    ::munmap(cells, mapped);
  } else {
    delete[] cells;
  }
}

template struct NameMatcher::CellsFree<uint16_t>;
template struct NameMatcher::CellsFree<uint32_t>;

template <typename Cell>
NameMatcher::CellArray<Cell> NameMatcher::NewCells(size_t count) {
  const size_t bytes = count * sizeof(Cell);
  if (bytes >= kHugePage) {
    const size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* p = NewHugePages(mapped)) {
      return CellArray<Cell>(static_cast<Cell*>(p), CellsFree<Cell>{mapped});
    }
  }
  return CellArray<Cell>(new Cell[count], CellsFree<Cell>{0});
}

// An Aho-Corasick automaton made deterministic: the trie of the names, a
// failure link per state, and a whole row of moves per state.
NameMatcher::NameMatcher(const CountryTable& table) : table_(table) {
  Build();
  if ((numbered_ || chain_) && classes_ <= 256) {
    walks_.emplace(kMaxWalkKeys, kMaxWalkKey);
    for (int b = 0; b < 256; ++b) {
      walk_class_[b] = static_cast<char>(record_class_[b]);
      walk_kept_[b] = record_class_[b] != kLeftOut;
    }
  }
}

void NameMatcher::Build() {
  if (!table_.BuiltMatcher.empty() && AdoptImage(table_.BuiltMatcher)) return;
  const size_t name_bytes = NumberClasses();
  if (name_bytes > kMaxNameBytes) {
    scan_ = true;
    return;
  }
  const size_t states_max = name_bytes + 1;
  // Per state at most: the trie's 23 bytes (its edge included), then 20
  // for the passes after it. Declared first, so that it outlives the arrays.
  BuildArena arena(states_max * 43 + static_cast<size_t>(classes_) * 4 * 64);
  Trie trie(states_max, static_cast<size_t>(classes_), &arena);
  AddNames(trie);
  LinkFailures(trie);
  const uint32_t first_matched = PlaceStates(trie);
  if (!KeepRows(trie, first_matched)) {
    scan_ = true;
    return;
  }
  NumberRecordClasses();
}

size_t NameMatcher::NumberClasses() {
  // Classes by how often their byte stands in the names, most first: a
  // row's moves for the frequent bytes then lie in its first cache line.
  size_t name_bytes = 0;
  std::array<size_t, 256> count{};
  for (int i = 1; i <= table_.EntryCount; ++i) {
    name_bytes += table_.CountryName[i].size();
    for (unsigned char c : table_.CountryName[i]) ++count[c];
  }
  std::array<uint16_t, 256> bytes;
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<uint16_t>(b);
  std::stable_sort(bytes.begin(), bytes.end(),
                   [&](uint16_t a, uint16_t b) { return count[a] > count[b]; });
  for (const uint16_t b : bytes) {
    if (count[b] > 0) byte_class_[b] = static_cast<uint16_t>(classes_++);
  }
  return name_bytes;
}

void NameMatcher::AddNames(Trie& trie) const {
  for (int i = 1; i <= table_.EntryCount; ++i) {
    uint32_t state = 0;
    for (unsigned char c : table_.CountryName[i]) {
      const uint16_t k = byte_class_[c];
      const uint32_t next = trie.Child(state, k);
      state = next != 0 ? next : trie.AddChild(state, k);
    }
    trie.best[state] = std::min(trie.best[state], i);
  }
}

void NameMatcher::LinkFailures(Trie& trie) {
  // A state's failure state is the longest proper suffix of its name that
  // is a state, found from its parent's. A failure state is shallower, so
  // its best entry is complete when the state is reached.
  trie.fail.assign(trie.states, 0);
  trie.order.assign(trie.states, 0);
  size_t ordered = 1;
  for (size_t head = 0; head < ordered; ++head) {
    const uint32_t state = trie.order[head];
    for (uint32_t e = trie.first_edge[state]; e != kNoEdge; e = trie.edge_next[e]) {
      const uint32_t next = trie.edge_child[e];
      const uint16_t k = trie.edge_class[e];
      uint32_t f = 0;
      if (state != 0) {
        f = trie.fail[state];
        while (f != 0 && trie.Child(f, k) == 0) f = trie.fail[f];
        f = trie.Child(f, k);
      }
      trie.fail[next] = f;
      trie.best[next] = std::min(trie.best[next], trie.best[f]);
      trie.order[ordered++] = next;
    }
  }
}

uint32_t NameMatcher::PlaceStates(Trie& trie) {
  // The states in which a name ends come last: a walk step then compares
  // the move with matched_move_ and looks at the best entry only on the
  // rare steps into such a state. The start state stays first; its best
  // entry is the walk's starting one. Within each part the rows go depth
  // first, so that the states of a name's path lie together (in few pages
  // and cache lines) however long the list.
  trie.preorder.assign(trie.states, 0);
  BuildArray<uint32_t> stack(trie.states, 0, trie.preorder.get_allocator());
  size_t preordered = 0;
  for (size_t top = 1; top > 0;) {  // stack[0] is the start state
    const uint32_t state = stack[--top];
    trie.preorder[preordered++] = state;
    for (uint32_t e = trie.first_edge[state]; e != kNoEdge; e = trie.edge_next[e]) {
      stack[top++] = trie.edge_child[e];
    }
  }
  trie.place.assign(trie.states, 0);
  uint32_t placed = 1;
  for (const uint32_t state : trie.preorder) {
    if (state != 0 && trie.best[state] == kNone) trie.place[state] = placed++;
  }
  const uint32_t first_matched = placed;
  for (const uint32_t state : trie.preorder) {
    if (state != 0 && trie.best[state] != kNone) trie.place[state] = placed++;
  }
  return first_matched;
}

bool NameMatcher::KeepRows(const Trie& trie, uint32_t first_matched) {
  const size_t classes = static_cast<size_t>(classes_);
  const size_t width = (classes + 2) / 2 * 2;
  // Each state's moves are its failure state's, whose row is filled first,
  // but for its trie edges; the start state's other moves lead to itself.
  // Every cell is written once: the table is not zeroed first. A move is
  // written as move_of(the next state's place), a best entry as best_of.
  const auto fill = [&](auto* rows, auto move_of, auto best_of) {
    for (const uint32_t state : trie.order) {
      auto* row = &rows[trie.place[state] * width];
      row[0] = best_of(trie.best[state]);
      if (state != 0) {
        // The failure state's row ends with the same padding.
        std::copy_n(&rows[trie.place[trie.fail[state]] * width + 1], width - 1, row + 1);
      } else {
        std::fill_n(row + 1, width - 1, move_of(0));
      }
      for (uint32_t e = trie.first_edge[state]; e != kNoEdge; e = trie.edge_next[e]) {
        row[1 + trie.edge_class[e]] = move_of(trie.place[trie.edge_child[e]]);
      }
      row[1 + kLeftOut] = move_of(trie.place[state]);
    }
  };
  static_assert(kMaxCountryEntries < 0xFFFF);
  const auto narrow_best = [](int entry) {
    return entry == kNone ? uint16_t{0xFFFF} : static_cast<uint16_t>(entry);
  };
  start_best_ = static_cast<uint32_t>(trie.best[0]);
  const size_t states = trie.states;
  const size_t cells = states * width;
  if (cells / 2 <= 0xFFFF) {
    narrow_ = NewCells<uint16_t>(cells);
    fill(
        narrow_.get(), [&](uint32_t at) { return static_cast<uint16_t>(at * width / 2); },
        narrow_best);
    matched_move_ = static_cast<uint32_t>(first_matched * width / 2);
    table_bytes_ = cells * sizeof(uint16_t);
    return true;
  }
  if (states <= 0xFFFF && cells <= kMaxCells) {
    narrow_ = NewCells<uint16_t>(cells);
    fill(
        narrow_.get(), [](uint32_t at) { return static_cast<uint16_t>(at); }, narrow_best);
    numbered_ = true;
    width_ = static_cast<uint32_t>(width);
    matched_move_ = first_matched;
    table_bytes_ = cells * sizeof(uint16_t);
    return true;
  }
  return BuildChains(trie, width);
}

void NameMatcher::NumberRecordClasses() {
  for (int b = 0; b < 256; ++b) {
    const unsigned char pass = RecordPassOfByte(static_cast<unsigned char>(b));
    record_class_[b] = pass == ' ' ? kLeftOut : byte_class_[pass];
  }
}

// GCC 12 at -O3 takes the vectors' frees below for frees of an offset
// pointer (a known false alarm of -Wfree-nonheap-object).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
bool NameMatcher::BuildChains(const Trie& trie, size_t width) {
  const size_t states = trie.states;
  const BuildArray<uint32_t>& order = trie.order;
  const BuildArray<uint32_t>& preorder = trie.preorder;
  const BuildArray<uint32_t>& fail = trie.fail;
  const BuildArray<int>& best = trie.best;
  const BuildArray<uint32_t>& first_edge = trie.first_edge;
  const BuildArray<uint32_t>& edge_next = trie.edge_next;
  const BuildArray<uint32_t>& edge_child = trie.edge_child;
  const BuildArray<uint16_t>& edge_class = trie.edge_class;
  const size_t classes = static_cast<size_t>(classes_);
  // Breadth first: which states keep a whole row, and each other state's
  // moves that differ from those of the first whole row on its failure
  // chain (its fallback), as (class, state), the left-out class's not
  // among them.
  std::vector<uint32_t> depth(states, 0);
  std::vector<uint8_t> whole(states, 0);
  std::vector<uint32_t> fallback(states, 0);
  std::vector<std::vector<std::pair<uint16_t, uint32_t>>> own(states);
  size_t cells = 0;
  for (const uint32_t state : order) {
    for (uint32_t e = first_edge[state]; e != kNoEdge; e = edge_next[e]) {
      depth[edge_child[e]] = depth[state] + 1;
    }
    const uint32_t f = fail[state];
    if (state != 0) {
      fallback[state] = whole[f] ? f : fallback[f];
      if (!whole[f]) own[state] = own[f];
    }
    auto& moves = own[state];
    for (uint32_t e = first_edge[state]; e != kNoEdge; e = edge_next[e]) {
      const auto same = std::find_if(moves.begin(), moves.end(),
                                     [&](const auto& m) { return m.first == edge_class[e]; });
      if (same != moves.end()) {
        same->second = edge_child[e];
      } else {
        moves.emplace_back(edge_class[e], edge_child[e]);
      }
    }
    if (state == 0 || depth[state] <= kWholeRowDepth || moves.size() > kMaxRecordMoves) {
      whole[state] = 1;
      cells += width;
    } else {
      cells += 3 + 2 * moves.size();
    }
    if (cells > kMaxCells) return false;
  }
  // Places: the whole rows first, those of states in which no name ends
  // (the start state first) before the others, then the records depth
  // first, so that a name's path lies together.
  std::vector<uint32_t> place(states, 0);
  uint32_t at = 0;
  for (const bool matched : {false, true}) {
    if (matched) matched_move_ = at;
    for (const uint32_t state : order) {
      if (whole[state] && (best[state] != kNone) == matched) {
        place[state] = at;
        at += static_cast<uint32_t>(width);
      }
    }
  }
  chain_start_ = at;
  for (const uint32_t state : preorder) {
    if (whole[state]) continue;
    place[state] = at;
    at += static_cast<uint32_t>(3 + 2 * own[state].size());
  }
  chain_ = NewCells<uint32_t>(at);
  uint32_t* const rows = chain_.get();
  table_bytes_ = static_cast<size_t>(at) * sizeof(uint32_t);
  // Breadth first, so that the rows a whole row copies are filled: its
  // fallback's (or failure state's) moves, the failure state's own over
  // them, its trie edges over those, and the left-out class's move to
  // itself.
  for (const uint32_t state : order) {
    uint32_t* const cell = rows + place[state];
    cell[0] = static_cast<uint32_t>(best[state]);
    if (!whole[state]) {
      cell[1] = place[fallback[state]];
      cell[2] = static_cast<uint32_t>(own[state].size());
      uint32_t* pair = cell + 3;
      for (const auto& [k, next] : own[state]) {
        *pair++ = k;
        *pair++ = place[next];
      }
      continue;
    }
    if (state == 0) {
      std::fill_n(cell + 1, classes, 0u);
    } else {
      const uint32_t f = fail[state];
      std::copy_n(rows + place[whole[f] ? f : fallback[f]] + 1, classes, cell + 1);
      if (!whole[f]) {
        for (const auto& [k, next] : own[f]) cell[1 + k] = place[next];
      }
    }
    for (uint32_t e = first_edge[state]; e != kNoEdge; e = edge_next[e]) {
      cell[1 + edge_class[e]] = place[edge_child[e]];
    }
    cell[1 + kLeftOut] = place[state];
    std::fill(cell + 1 + classes, cell + width, 0u);
  }
  return true;
}
#pragma GCC diagnostic pop

namespace {

// An image: this head, the byte classes and the record pass's, then from
// kImageCellsAt on the cells as the matcher keeps them.
struct ImageHead {
  char magic[8];
  uint32_t entries;  // the table's
  uint32_t kind;     // a Cells value
  uint32_t classes;
  uint32_t width;
  uint32_t start_best;
  uint32_t matched_move;
  uint32_t chain_start;
  uint32_t reserved;
  uint64_t cells;
};
constexpr char kImageMagic[8] = {'Q', 'N', 'M', 'A', 'T', 'C', 'H', '1'};
constexpr size_t kImageCellsAt = (sizeof(ImageHead) + 2 * 256 * sizeof(uint16_t) + 63) / 64 * 64;

}  // namespace

std::string NameMatcher::Image() const {
  if (scan_) return {};
  ImageHead head{};
  std::copy_n(kImageMagic, sizeof kImageMagic, head.magic);
  head.entries = static_cast<uint32_t>(table_.EntryCount);
  head.kind = static_cast<uint32_t>(CellsKept());
  head.classes = static_cast<uint32_t>(classes_);
  head.width = width_;
  head.start_best = start_best_;
  head.matched_move = matched_move_;
  head.chain_start = chain_start_;
  const size_t cell_size = chain_ ? sizeof(uint32_t) : sizeof(uint16_t);
  head.cells = table_bytes_ / cell_size;
  std::string image(kImageCellsAt + table_bytes_, '\0');
  std::memcpy(image.data(), &head, sizeof head);
  std::memcpy(image.data() + sizeof head, byte_class_.data(), sizeof byte_class_);
  std::memcpy(image.data() + sizeof head + sizeof byte_class_, record_class_.data(),
              sizeof record_class_);
  const void* cells = chain_ ? static_cast<const void*>(chain_.get()) : narrow_.get();
  std::memcpy(image.data() + kImageCellsAt, cells, table_bytes_);
  return image;
}

bool NameMatcher::AdoptImage(std::string_view image) {
  ImageHead head;
  if (image.size() < kImageCellsAt) return false;
  std::memcpy(&head, image.data(), sizeof head);
  if (!std::equal(kImageMagic, kImageMagic + sizeof kImageMagic, head.magic) ||
      head.entries != static_cast<uint32_t>(table_.EntryCount)) {
    return false;
  }
  const Cells kind = static_cast<Cells>(head.kind);
  if (kind != Cells::kNarrow && kind != Cells::kNumbered && kind != Cells::kChained) return false;
  const size_t cell_size = kind == Cells::kChained ? sizeof(uint32_t) : sizeof(uint16_t);
  const char* const cells = image.data() + kImageCellsAt;
  if (head.cells == 0 || image.size() - kImageCellsAt != head.cells * cell_size ||
      reinterpret_cast<uintptr_t>(cells) % cell_size != 0) {
    return false;
  }
  std::memcpy(byte_class_.data(), image.data() + sizeof head, sizeof byte_class_);
  std::memcpy(record_class_.data(), image.data() + sizeof head + sizeof byte_class_,
              sizeof record_class_);
  classes_ = static_cast<int>(head.classes);
  width_ = head.width;
  start_best_ = head.start_best;
  matched_move_ = head.matched_move;
  chain_start_ = head.chain_start;
  numbered_ = kind == Cells::kNumbered;
  table_bytes_ = head.cells * cell_size;
  // The image's cells are read where they stand and never written.
  if (kind == Cells::kChained) {
    chain_ = CellArray<uint32_t>(reinterpret_cast<uint32_t*>(const_cast<char*>(cells)),
                                 CellsFree<uint32_t>{CellsFree<uint32_t>::kImage});
  } else {
    narrow_ = CellArray<uint16_t>(reinterpret_cast<uint16_t*>(const_cast<char*>(cells)),
                                  CellsFree<uint16_t>{CellsFree<uint16_t>::kImage});
  }
  return true;
}

// One step of a walk over a byte `c` of class classes[c], from `row`,
// its best entry so far in `best`; the table's place in locals. A move
// is the next state's row offset divided by kScale, so that the narrow
// table's moves fit its 16-bit cells, or (kNumbered) the next state's
// number, its row at number times `width`.
template <typename Cell, bool kNumbered>
struct NameMatcher::Stepper {
  static constexpr uint32_t kScale = 4 / sizeof(Cell);
  const Cell* rows;
  const uint16_t* classes;
  uint32_t matched;  // the first move into a state in which a name ends
  uint32_t width;
  [[gnu::always_inline]] uint32_t RowOf(uint32_t move) const {
    if constexpr (kNumbered) {
      return move * width;
    } else {
      return kScale * move;
    }
  }
  // `row` is the state's row, its first cell, which the start state's is
  // at 0; the next state's row is formed once, for its step, the look at
  // its best entry and the prefetch of the rows after it (along a name's
  // path, the next ones).
  [[gnu::always_inline]] void operator()(uint32_t& row, uint32_t& best, unsigned char c) const {
    const uint32_t move = rows[row + 1 + classes[c]];
    row = RowOf(move);
    if constexpr (kNumbered) {
      __builtin_prefetch(rows + row + width);
      __builtin_prefetch(rows + row + 2 * width);
    }
    if (move >= matched) [[unlikely]]
      best = std::min<uint32_t>(best, rows[row]);
  }
  // A walk's best entry as the wide table holds it: INT_MAX when no name
  // ended.
  [[gnu::always_inline]] static uint32_t Entry(uint32_t best) {
    if constexpr (sizeof(Cell) == 2) {
      return best == 0xFFFF ? uint32_t{INT_MAX} : best;
    } else {
      return best;
    }
  }
};
// A step over the chained table: a whole row's move is one load; a
// record's is its fallback row's move unless one of its own moves is of
// the byte's class. Every record counts as a state in which a name may
// end (its best entry is read with it).
struct NameMatcher::ChainStepper {
  const uint32_t* rows;
  const uint16_t* classes;
  uint32_t matched;  // the first move into a state in which a name ends
  uint32_t records;  // the first record
  [[gnu::always_inline]] void operator()(uint32_t& row, uint32_t& best, unsigned char c) const {
    const uint32_t k = classes[c];
    // A byte the pass leaves out moves to the state itself.
    if (k == kLeftOut) return;
    uint32_t next;
    if (row < records) {
      next = rows[row + 1 + k];
    } else {
      const uint32_t* record = rows + row;
      next = rows[record[1] + 1 + k];
      for (uint32_t i = 0, n = record[2]; i < n; ++i) {
        if (record[3 + 2 * i] == k) next = record[4 + 2 * i];
      }
    }
    row = next;
    if (row >= matched) best = std::min<uint32_t>(best, rows[row]);
  }
  [[gnu::always_inline]] static uint32_t Entry(uint32_t best) { return best; }
};
template <typename Cell, bool kNumbered>
NameMatcher::Stepper<Cell, kNumbered> NameMatcher::StepperOf(
    const std::array<uint16_t, 256>& classes) const {
  return {narrow_.get(), classes.data(), matched_move_, width_};
}

template <typename F>
auto NameMatcher::WithStepper(const std::array<uint16_t, 256>& classes, F&& f) const {
  if (numbered_) return f(StepperOf<uint16_t, true>(classes));
  if (narrow_) return f(StepperOf<uint16_t, false>(classes));
  return f(ChainStepper{chain_.get(), classes.data(), matched_move_, chain_start_});
}

template <typename Step>
uint32_t NameMatcher::Walk(const Step& step, std::string_view field) const {
  uint32_t best = step.rows[0];  // an empty name occurs at the start
  uint32_t row = 0;
  ForEachByte(reinterpret_cast<const unsigned char*>(field.data()), field.size(),
              [&](unsigned char c) { step(row, best, c); });
  return step.Entry(best);
}

uint32_t NameMatcher::Walk(const std::array<uint16_t, 256>& classes, std::string_view field) const {
  return WithStepper(classes, [&](const auto& step) { return Walk(step, field); });
}

int NameMatcher::FirstEntryIn(std::string_view field) const {
  if (field.empty()) return 0;
  if (scan_) return Scan(field);
  const uint32_t best = Walk(byte_class_, field);
  return best == static_cast<uint32_t>(kNone) ? 0 : static_cast<int>(best);
}

bool NameMatcher::WalkedRaw(std::string_view& raw_field) const {
  // Fixed fields are padded with blanks, which the pass leaves out.
  raw_field = raw_field.substr(0, LengthWithoutEndBlanks(raw_field.data(), raw_field.size()));
  return !scan_ && (!HoldsByteAbove127(raw_field.data(), raw_field.size()) ||
                    RecordPassIsBytewise(raw_field));
}

int NameMatcher::EntryOfWalk(std::string_view raw_field, uint32_t best) const {
  if (best == start_best_) {
    // Only the start state's own entry (an empty name), or none: that is
    // the answer unless the pass left every byte out.
    const uint16_t* const record_class = record_class_.data();
    const uint16_t left_out = kLeftOut;
    if (std::all_of(raw_field.begin(), raw_field.end(), [&](char c) {
          return record_class[static_cast<unsigned char>(c)] == left_out;
        })) {
      return -1;
    }
  }
  return best == static_cast<uint32_t>(kNone) ? 0 : static_cast<int>(best);
}

int NameMatcher::FirstEntryInRecordPass(std::string_view raw_field) {
  if (!WalkedRaw(raw_field)) return FormedRecordPass(raw_field);
  return EntryOfWalk(raw_field, Walk(record_class_, raw_field));
}

void NameMatcher::FirstEntriesInRecordPass(const std::string_view* raw_fields, size_t n,
                                           int* entries) {
  WithStepper(record_class_,
              [&](const auto& step) { EntriesInRecordPass(step, raw_fields, n, entries); });
}

template <typename Step>
void NameMatcher::EntriesInRecordPass(const Step& stepper, const std::string_view* raw_fields,
                                      size_t n, int* entries) {
  // In a local, so that the table's place stays in registers.
  const Step step = stepper;
  // kLanes fields walked at once, each step of one beside a step of each
  // other: a walk's steps wait on one another (on a large table, on the
  // caches), the walks do not. A lane with no field has no bytes.
  constexpr size_t kLanes = 4;
  size_t i = 0;
  while (i < n) {
    std::string_view field[kLanes];
    size_t index[kLanes];
    size_t lanes = 0;
    int16_t* place[kLanes];
    for (; i < n && lanes < kLanes; ++i) {
      std::string_view raw = raw_fields[i];
      if (!WalkedRaw(raw)) {
        entries[i] = FormedRecordPass(raw);
        continue;
      }
      place[lanes] = nullptr;
      if (walks_) {
        if (walk_skips_ > 0) {
          --walk_skips_;
        } else if (KnownWalk(raw, entries[i], place[lanes])) {
          continue;
        }
      }
      field[lanes] = raw;
      index[lanes++] = i;
    }
    if (lanes == 0) return;
    const unsigned char* p[kLanes];
    size_t size[kLanes];
    uint32_t row[kLanes], best[kLanes];
    size_t common = SIZE_MAX, longest = 0;
    for (size_t l = 0; l < kLanes; ++l) {
      p[l] = l < lanes ? reinterpret_cast<const unsigned char*>(field[l].data()) : nullptr;
      size[l] = l < lanes ? field[l].size() : 0;
      row[l] = 0;
      best[l] = step.rows[0];
      common = std::min(common, size[l]);
      longest = std::max(longest, size[l]);
    }
    size_t at = 0;
    for (; at < common; ++at) {
#pragma GCC unroll 4
      for (size_t l = 0; l < kLanes; ++l) step(row[l], best[l], p[l][at]);
    }
    // The longer ones' rest, each as long as it lasts.
    for (; at < longest; ++at) {
#pragma GCC unroll 4
      for (size_t l = 0; l < kLanes; ++l) {
        if (at < size[l]) step(row[l], best[l], p[l][at]);
      }
    }
    for (size_t l = 0; l < lanes; ++l) {
      entries[index[l]] = EntryOfWalk(field[l], step.Entry(best[l]));
      KeepWalk(place[l], entries[index[l]]);
    }
  }
}

bool NameMatcher::KnownWalk(std::string_view raw_field, int& entry, int16_t*& place) {
  if (raw_field.size() > kMaxWalkKey) return false;
  if (walk_looks_ == kWalkLooks) {
    if (walk_finds_ * 4 < walk_looks_) walk_skips_ = kWalkSkips;
    walk_looks_ = walk_finds_ = 0;
  }
  ++walk_looks_;
  // A left-out byte moves to the state itself: the walk is the same
  // without it. Each byte's class is stored, and the place moved on past
  // it unless it is left out: no branch, four bytes a round.
  char key[kMaxWalkKey];
  const unsigned char* const raw = reinterpret_cast<const unsigned char*>(raw_field.data());
  const size_t n = raw_field.size();
  const char* const walk_class = walk_class_.data();
  const uint8_t* const kept = walk_kept_.data();
  size_t size = 0, i = 0;
  for (; i + 4 <= n; i += 4) {
    const unsigned char b0 = raw[i], b1 = raw[i + 1], b2 = raw[i + 2], b3 = raw[i + 3];
    key[size] = walk_class[b0];
    size += kept[b0];
    key[size] = walk_class[b1];
    size += kept[b1];
    key[size] = walk_class[b2];
    size += kept[b2];
    key[size] = walk_class[b3];
    size += kept[b3];
  }
  for (; i < n; ++i) {
    key[size] = walk_class[raw[i]];
    size += kept[raw[i]];
  }
  const size_t keys = walks_->keys();
  const int value =
      walks_->FindOrAdd(std::string_view(key, size), [](std::string_view) { return kWalkPending; });
  if (value != kWalkPending) {
    entry = value + 1;
    ++walk_finds_;
    return true;
  }
  if (walks_->keys() != keys) place = walks_->LastValue();
  return false;
}

int NameMatcher::FormedRecordPass(std::string_view raw_field) {
  NormalizeCountryName(raw_field, RecordTranslation, pass_);
  return pass_.empty() ? -1 : FirstEntryIn(pass_);
}

int NameMatcher::Scan(std::string_view field) const { return FindCountryEntry(table_, field); }
