// The byte memo's growth: the table doubles while it holds more than half
// its slots, and stops taking keys once the bound is reached. The slots
// keep the low 32 bits of their hash, enough to place them in any table
// the bound allows.
#include "records/byte_memo.h"

namespace {

constexpr size_t kInitialSlots = 256;

}  // namespace

ByteMemo::ByteMemo(size_t max_keys, size_t max_key_length)
    : max_keys_(max_keys), max_key_length_(max_key_length), slots_(kInitialSlots) {}

void ByteMemo::Add(Slot& slot, uint64_t hash, std::string_view key, int value) {
  // Once full, the table stays as it is: an input of that many distinct
  // keys gains little from it, and a new key costs only its computing.
  if (used_ >= max_keys_) {
    MissedWhileFull();
    return;
  }
  slot.hash = static_cast<uint32_t>(hash);
  slot.length = static_cast<uint16_t>(key.size());
  slot.value = static_cast<int16_t>(value);
  if (key.size() <= kInlineBytes) {
    if (!key.empty()) std::memcpy(slot.bytes, key.data(), key.size());
  } else {
    const uint32_t offset = static_cast<uint32_t>(keys_.size());
    std::memcpy(slot.bytes, &offset, sizeof offset);
    keys_.append(key);
  }
  if (++used_ * 2 > slots_.size()) Grow();
}

void ByteMemo::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.value < 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].value >= 0) i = (i + 1) & mask;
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
