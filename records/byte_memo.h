// A bounded memory of small answers by byte strings, for the record loop's
// lookups: a key seen before costs a hash, nearly always one probe and a
// compare of its bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/bytes.h"

// Maps byte strings to values 0 to 32767. Remembers the first `max_keys`
// distinct keys of at most `max_key_length` bytes (REQUIRES: below
// 65535); later new keys and
// longer ones are not remembered, so the memory stays bounded whatever the
// input. Once full, a memo whose keys are nearly all new (15 in 16 of
// a stretch of lookups) is not looked into for a longer stretch, then tried
// again: its probes would only cost.
class ByteMemo {
 public:
  // A memo that is looked into from the start, as the record loop's is,
  // gets its table's pages at once (kAtStart): a probe reads a slot before
  // a key is written to it, so that a page given as it is used would fault
  // twice, as a page of zeros to read and then as one of its own. Others
  // get them as they are used, and one never looked into costs nothing.
  enum class Pages { kAsUsed, kAtStart };
  ByteMemo(size_t max_keys, size_t max_key_length, Pages pages = Pages::kAsUsed);

  // The value remembered for `key`; otherwise `compute(key)`, remembered
  // when there is room. REQUIRES: compute returns 0 to 32767. Formed into
  // its caller: the probe is run once a record, and a call costs it more.
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, Compute&& compute);

  // A key of up to kWordBytes bytes as three words, which tell apart any
  // two keys of one length: its bytes as they stand, the bytes past its
  // end 0. Longer keys are hashed as a whole.
  static constexpr size_t kWordBytes = 24;
  // No initialisers: a caller's arrays of probes are left unset until used.
  struct Words {
    uint64_t a, b, c;
  };
  // FindOrAdd in two steps, for a caller with many keys at once: a
  // Prober's Of(key) for each of them first, which asks for their slots
  // from memory, so that the slots of all of them are on their way before
  // any is looked at; then FindOrAdd of each key with its probe. Of
  // REQUIRES kWordBytes readable bytes from the key's start, whatever its
  // length: its words are then formed without a branch on the length. A
  // Prober keeps the table's place and size in registers, for the memo's
  // life (the table never moves).
  struct Probe {
    Words words;
    uint64_t hash;
  };
  class Prober;
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, const Probe& probe,
                                              Compute&& compute);

  // Whether the next `n` lookups are all skipped (see the class comment):
  // a caller may then compute those keys' values itself and SkipLookups.
  bool Skips(size_t n) const { return skipped_ >= n; }
  void SkipLookups(size_t n) { skipped_ -= static_cast<uint32_t>(n); }

  size_t keys() const { return used_; }
  // The bytes of the remembered keys too long to be told by their words.
  size_t key_bytes() const { return keys_.size(); }

 private:
  static Words WordsOf(std::string_view key);
  static Words PaddedWordsOf(std::string_view key);

  // One remembered key in half a cache line, so that a probe touches one
  // line and compares three words and the length: a short key's words; a
  // longer key's hash in `a` and the offset of its bytes in keys_ in `b`.
  // `tag` is the key's length + 1, and 0 in a free slot: zeroed memory is
  // a table of free slots.
  struct Slot {
    Words words;
    uint16_t tag;
    int16_t value;
    uint32_t unused;
  };
  static_assert(sizeof(Slot) == 32);
  static uint16_t TagOf(size_t length) { return static_cast<uint16_t>(length + 1); }
  struct FreeSlots {
    size_t bytes;
    void operator()(Slot* slots) const;
  };
  using Slots = std::unique_ptr<Slot[], FreeSlots>;
  // A table of `count` free slots.
  static Slots NewSlots(size_t count, Pages pages);

  static uint64_t Hash(const Words& words, size_t length);
  static uint64_t LongHash(std::string_view key);
  const char* LongKeyBytes(const Slot& slot) const { return keys_.data() + slot.words.b; }
  template <typename Compute>
  int FindOrAddLong(std::string_view key, Compute& compute);
  void Add(Slot& slot, const Words& words, std::string_view key, int value);
  void MissedWhileFull();

  // The stretches of lookups of a full memo: looked into, and skipped.
  static constexpr uint64_t kTriedLookups = 4096;
  static constexpr uint32_t kSkippedLookups = 15 * 4096;

  size_t max_keys_;
  size_t max_key_length_;
  size_t short_limit_;  // the longest key looked up by its words
  // Open addressing with linear probing, a power of two of slots, room for
  // a third more than the most keys from the start, so that it never
  // grows. More keys in the same memory save more lookups than the longer
  // probes of a fuller table cost.
  Slots slots_;
  size_t mask_;   // the number of slots - 1
  int shift_;     // 64 - log2(the number of slots): a hash's slot is hash >> shift_
  size_t used_ = 0;
  uint64_t lookups_ = 0;        // looked into, ever
  uint64_t tried_from_ = 0;     // lookups_ when the stretch began
  uint64_t missed_ = 0;         // new keys in the stretch while full
  uint32_t skipped_ = 0;        // lookups still to skip
  std::string keys_;
};

class ByteMemo::Prober {
 public:
  explicit Prober(const ByteMemo& memo) : slots_(memo.slots_.get()), shift_(memo.shift_) {}
  [[gnu::always_inline]] inline Probe Of(std::string_view key) const {
    // A longer key's probe is formed too and never used.
    Probe probe;
    probe.words = PaddedWordsOf(key);
    probe.hash = Hash(probe.words, key.size());
    __builtin_prefetch(slots_ + (probe.hash >> shift_));
    return probe;
  }

 private:
  const Slot* slots_;
  int shift_;
};

inline ByteMemo::Words ByteMemo::WordsOf(std::string_view key) {
  // What PaddedWordsOf gives, reading only the key's bytes: a word the key
  // does not fill is loaded as the key's last eight bytes and shifted down
  // to the bytes it holds; a key shorter than eight as two words of four
  // that may overlap, or byte by byte.
  const char* p = key.data();
  const size_t n = std::min(key.size(), kWordBytes);
  auto load64 = [](const char* q) {
    uint64_t w;
    std::memcpy(&w, q, sizeof w);
    return w;
  };
  auto load32 = [](const char* q) {
    uint32_t w;
    std::memcpy(&w, q, sizeof w);
    return uint64_t{w};
  };
  // The bytes of the word from `at` up to the key's end (1 to 7 of them).
  auto tail = [&](size_t at) { return load64(p + n - 8) >> (8 * (at + 8 - n)); };
  Words w{0, 0, 0};
  if (n >= 16) {
    w.a = load64(p);
    w.b = load64(p + 8);
    if (n > 16) w.c = n == 24 ? load64(p + 16) : tail(16);
  } else if (n >= 8) {
    w.a = load64(p);
    if (n > 8) w.b = tail(8);
  } else if (n >= 4) {
    w.a = load32(p) | load32(p + n - 4) << (8 * (n - 4));
  } else if (n > 0) {
    const auto b = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    w.a = b(0) | b(n / 2) << (8 * (n / 2)) | b(n - 1) << (8 * (n - 1));
  }
  return w;
}

inline ByteMemo::Words ByteMemo::PaddedWordsOf(std::string_view key) {
  // A word's first bytes are its low ones.
  static_assert(std::endian::native == std::endian::little);
  // By a key's length, the bits of its three words that hold its bytes.
  static constexpr auto kMasks = [] {
    std::array<Words, kWordBytes + 1> masks{};
    for (size_t n = 0; n <= kWordBytes; ++n) {
      uint64_t* words[3] = {&masks[n].a, &masks[n].b, &masks[n].c};
      for (size_t i = 0; i < n; ++i) *words[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
    return masks;
  }();
  const Words& mask = kMasks[std::min(key.size(), kWordBytes)];
  // Word by word: an array copied at once would go by way of the stack.
  uint64_t a, b, c;
  std::memcpy(&a, key.data(), sizeof a);
  std::memcpy(&b, key.data() + 8, sizeof b);
  std::memcpy(&c, key.data() + 16, sizeof c);
  return Words{a & mask.a, b & mask.b, c & mask.c};
}

inline uint64_t ByteMemo::Hash(const Words& w, size_t length) {
  // Each word multiplied by a constant of its own, so that the products do
  // not wait for one another; their high bits, which the table uses,
  // depend on every bit of the words.
  return ((w.a ^ length) * 0x9E3779B97F4A7C15ull) ^ (w.b * 0xC2B2AE3D27D4EB4Full) ^
         (w.c * 0x165667B19E3779F9ull);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, Compute&& compute) {
  if (key.size() > short_limit_) [[unlikely]] return FindOrAddLong(key, compute);
  Probe probe;
  probe.words = WordsOf(key);
  probe.hash = Hash(probe.words, key.size());
  return FindOrAdd(key, probe, compute);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, const Probe& probe, Compute&& compute) {
  if (key.size() > short_limit_) [[unlikely]] return FindOrAddLong(key, compute);
  if (skipped_ != 0) [[unlikely]] {
    --skipped_;
    return compute(key);
  }
  ++lookups_;
  const Words& words = probe.words;
  const uint64_t hash = probe.hash;
  const size_t mask = mask_;
  Slot* const slots = slots_.get();
  const uint16_t tag = TagOf(key.size());
  for (size_t i = hash >> shift_;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (((slot.words.a ^ words.a) | (slot.words.b ^ words.b) | (slot.words.c ^ words.c) |
         (slot.tag ^ tag)) == 0) {
      return slot.value;
    }
    if (slot.tag == 0) {
      const int value = compute(key);
      Add(slot, words, key, value);
      return value;
    }
  }
}

template <typename Compute>
int ByteMemo::FindOrAddLong(std::string_view key, Compute& compute) {
  if (key.size() > max_key_length_) return compute(key);
  if (skipped_ != 0) {
    --skipped_;
    return compute(key);
  }
  ++lookups_;
  const uint64_t hash = LongHash(key);
  const size_t mask = mask_;
  const uint16_t tag = TagOf(key.size());
  for (size_t i = hash >> shift_;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.tag == tag && slot.words.a == hash &&
        std::memcmp(LongKeyBytes(slot), key.data(), key.size()) == 0) {
      return slot.value;
    }
    if (slot.tag == 0) {
      const int value = compute(key);
      Add(slot, Words{hash, 0, 0}, key, value);
      return value;
    }
  }
}
