// The byte memo's growth: the table doubles while it holds more than half
// its slots, and stops taking keys once the bound is reached. The slots
// keep the high 32 bits of their hash, enough to place them in any table
// the bound allows.
#include "records/byte_memo.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kInitialSlots = 256;

}  // namespace

ByteMemo::ByteMemo(size_t max_keys, size_t max_key_length)
    : max_keys_(max_keys),
      max_key_length_(max_key_length),
      short_limit_(std::min(max_key_length, kWordBytes)),
      slots_(kInitialSlots),
      mask_(kInitialSlots - 1),
      shift_(64 - std::countr_zero(kInitialSlots)) {}

uint64_t ByteMemo::LongHash(std::string_view key) {
  // Whole words, then the last (possibly overlapping) word and the length.
  const char* p = key.data();
  const size_t n = key.size();
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  }
  uint64_t last;
  std::memcpy(&last, p + n - 8, sizeof last);
  return Hash(Words{h, last, 0}, n);
}

void ByteMemo::Add(Slot& slot, uint64_t hash, const Words& words, std::string_view key,
                   int value) {
  // Once full, the table stays as it is: an input of that many distinct
  // keys gains little from it, and a new key costs only its computing.
  if (used_ >= max_keys_) {
    MissedWhileFull();
    return;
  }
  slot.words = words;
  slot.length = static_cast<uint16_t>(key.size());
  slot.value = static_cast<int16_t>(value);
  slot.hash = static_cast<uint32_t>(hash >> 32);
  if (key.size() > kWordBytes) {
    slot.words.b = keys_.size();
    keys_.append(key);
  }
  if (++used_ * 2 > slots_.size()) Grow();
}

void ByteMemo::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  shift_ = 64 - std::countr_zero(slots_.size());
  const size_t mask = mask_;
  for (const Slot& slot : old) {
    if (slot.length == kFree) continue;
    size_t i = static_cast<size_t>((uint64_t{slot.hash} << 32) >> shift_);
    while (slots_[i].length != kFree) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void ByteMemo::MissedWhileFull() {
  ++missed_;
  const uint64_t tried = lookups_ - tried_from_;
  if (tried < kTriedLookups) return;
  if (missed_ * 16 >= tried * 15) skipped_ = kSkippedLookups;
  tried_from_ = lookups_;
  missed_ = 0;
}
