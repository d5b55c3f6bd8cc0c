// A bounded memory of small answers by byte strings, for the record loop's
// lookups: a key seen before costs a hash, nearly always one probe and a
// compare of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/bytes.h"

// Maps byte strings to values 0 to 32767. Remembers the first `max_keys`
// distinct keys of at most `max_key_length` bytes (REQUIRES: at most
// 65535); later new keys and
// longer ones are not remembered, so the memory stays bounded whatever the
// input. Once full, a memo whose keys are nearly all new (15 in 16 of
// a stretch of lookups) is not looked into for a longer stretch, then tried
// again: its probes would only cost.
class ByteMemo {
 public:
  ByteMemo(size_t max_keys, size_t max_key_length);

  // The value remembered for `key`; otherwise `compute(key)`, remembered
  // when there is room. REQUIRES: compute returns 0 to 32767. Formed into
  // its caller: the probe is run once a record, and a call costs it more.
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, Compute&& compute);

  size_t keys() const { return used_; }
  // The bytes of the remembered keys too long to stand in their slots.
  size_t key_bytes() const { return keys_.size(); }

 private:
  // One remembered key in half a cache line, so that a probe touches one
  // line: the low bits of its hash, and a short key's bytes in the slot
  // itself; a longer key's bytes stand in keys_, from the offset kept in
  // the slot's first four bytes.
  static constexpr size_t kInlineBytes = 24;
  struct Slot {
    uint32_t hash = 0;
    uint16_t length = 0;
    int16_t value = -1;  // -1: the slot is free
    char bytes[kInlineBytes];
  };
  static_assert(sizeof(Slot) == 32);

  const char* KeyBytes(const Slot& slot) const {
    if (slot.length <= kInlineBytes) return slot.bytes;
    uint32_t offset;
    std::memcpy(&offset, slot.bytes, sizeof offset);
    return keys_.data() + offset;
  }

  static uint64_t Hash(std::string_view key);
  void Add(Slot& slot, uint64_t hash, std::string_view key, int value);
  void Grow();
  void MissedWhileFull();

  // The stretches of lookups of a full memo: looked into, and skipped.
  static constexpr uint64_t kTriedLookups = 4096;
  static constexpr uint32_t kSkippedLookups = 15 * 4096;

  size_t max_keys_;
  size_t max_key_length_;
  // Open addressing with linear probing, a power of two of slots, at most
  // half of them used.
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint64_t lookups_ = 0;        // looked into, ever
  uint64_t tried_from_ = 0;     // lookups_ when the stretch began
  uint64_t missed_ = 0;         // new keys in the stretch while full
  uint32_t skipped_ = 0;        // lookups still to skip
  std::string keys_;
};

inline uint64_t ByteMemo::Hash(std::string_view key) {
  // Words multiplied each by a constant of its own, so that the products
  // do not wait for one another: whole words, the last (possibly
  // overlapping) word, the length, and a final mix so that the low bits the
  // table uses depend on every byte.
  constexpr uint64_t kMul[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull};
  const char* p = key.data();
  const size_t n = key.size();
  auto load64 = [](const char* q) {
    uint64_t w;
    std::memcpy(&w, q, sizeof w);
    return w;
  };
  auto load32 = [](const char* q) {
    uint32_t w;
    std::memcpy(&w, q, sizeof w);
    return static_cast<uint64_t>(w);
  };
  uint64_t h = n * kMul[0];
  if (n > 24) {
    for (size_t i = 0; i + 8 <= n; i += 8) h = (h ^ load64(p + i)) * kMul[0];
    h ^= load64(p + n - 8) * kMul[1];
  } else if (n > 16) {
    h ^= load64(p) * kMul[1] ^ load64(p + 8) * kMul[2] ^ load64(p + n - 8) * kMul[3];
  } else if (n >= 8) {
    h ^= load64(p) * kMul[1] ^ load64(p + n - 8) * kMul[2];
  } else if (n >= 4) {
    h ^= (load32(p) | load32(p + n - 4) << 32) * kMul[1];
  } else if (n > 0) {
    const auto b = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    h ^= (b(0) | b(n / 2) << 8 | b(n - 1) << 16) * kMul[1];
  }
  h ^= h >> 29;
  h *= kMul[3];
  return h ^ (h >> 32);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, Compute&& compute) {
  if (key.size() > max_key_length_) return compute(key);
  if (skipped_ != 0) [[unlikely]] {
    --skipped_;
    return compute(key);
  }
  ++lookups_;
  const uint64_t hash = Hash(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.value < 0) {
      const int value = compute(key);
      Add(slot, hash, key, value);
      return value;
    }
    if (slot.hash == static_cast<uint32_t>(hash) && slot.length == key.size() &&
        SameBytes(KeyBytes(slot), key.data(), key.size())) {
      return slot.value;
    }
  }
}
