// The name matcher: a multi-pattern automaton over the table's names, each
// state knowing the earliest entry that any name ending there belongs to.
#include "records/name_matcher.h"

#include <algorithm>
#include <climits>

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

NameMatcher::NameMatcher(const CountryTable& table) : table_(table) {
  size_t name_bytes = 0;
  for (int i = 1; i <= table.EntryCount; ++i) {
    name_bytes += table.CountryName[i].size();
    for (unsigned char c : table.CountryName[i]) {
      if (byte_class_[c] == 0) byte_class_[c] = static_cast<uint8_t>(classes_++);
    }
  }
  const size_t states_max = name_bytes + 1;
  if (states_max * static_cast<size_t>(classes_) > kMaxCells) {
    scan_ = true;
    return;
  }

  // The trie of the names; 0 in next_ means "no move yet" (the start state
  // is never the target of a trie edge).
  next_.assign(static_cast<size_t>(classes_), 0);
  best_.assign(1, kNone);
  for (int i = 1; i <= table.EntryCount; ++i) {
    uint32_t state = 0;
    for (unsigned char c : table.CountryName[i]) {
      uint32_t& move = next_[state * classes_ + byte_class_[c]];
      if (move == 0) {
        move = static_cast<uint32_t>(best_.size());
        next_.resize(next_.size() + static_cast<size_t>(classes_), 0);
        best_.push_back(kNone);
      }
      state = next_[state * classes_ + byte_class_[c]];
    }
    best_[state] = std::min(best_[state], i);
  }

  // Breadth first: each state's failure state is shallower, so its moves
  // and best entry are complete when the state is reached.
  const size_t states = best_.size();
  std::vector<uint32_t> fail(states, 0);
  std::vector<uint32_t> queue;
  queue.reserve(states);
  for (int k = 0; k < classes_; ++k) {
    if (next_[k] != 0) queue.push_back(next_[k]);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t state = queue[head];
    best_[state] = std::min(best_[state], best_[fail[state]]);
    for (int k = 0; k < classes_; ++k) {
      uint32_t& move = next_[state * classes_ + k];
      const uint32_t fallback = next_[fail[state] * classes_ + k];
      if (move != 0) {
        fail[move] = fallback;
        queue.push_back(move);
      } else {
        move = fallback;
      }
    }
  }
}

int NameMatcher::FirstEntryIn(std::string_view field) const {
  if (field.empty()) return 0;
  if (scan_) return Scan(field);
  int best = best_[0];  // an empty name occurs at the start
  uint32_t state = 0;
  const uint32_t* next = next_.data();
  const int* ends = best_.data();
  for (unsigned char c : field) {
    state = next[state * classes_ + byte_class_[c]];
    best = std::min(best, ends[state]);
  }
  return best == kNone ? 0 : best;
}

int NameMatcher::Scan(std::string_view field) const { return FindCountryEntry(table_, field); }
