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

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// A huge page of the system's memory: 2 MiB.
constexpr size_t kHugePage = size_t{2} << 20;

// `bytes` (a multiple of kHugePage) of zeroed memory at a multiple of
// kHugePage, asked to be backed by huge pages and given at once: one fault
// and one TLB entry for each huge page instead of 512, where the system
// grants them (with 4 KiB pages otherwise); nullptr when it cannot be
// mapped. Given back with munmap of the same bytes.
void* NewHugePages(size_t bytes);

// Maps byte strings to values -32768 to 32767. Remembers the first `max_keys`
// distinct keys of at most `max_key_length` bytes (REQUIRES: below
// 65535, and `max_keys` times that below 2^32); later new keys and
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
  // when there is room. REQUIRES: compute returns -32768 to 32767. Formed into
  // its caller: the probe is run once a record, and a call costs it more.
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, Compute&& compute);

  // A key's first kWordBytes bytes as three words, which tell apart any
  // two keys of up to that length and of one length: its bytes as they
  // stand, the bytes past its end 0. A key of up to kPaddedBytes bytes is
  // looked up by its words, its length and the rest of its bytes, kept
  // beside the table; longer ones are hashed and compared as a whole.
  static constexpr size_t kWordBytes = 24;
  static constexpr size_t kPaddedBytes = 64;
  // No initialisers: a caller's arrays of probes are left unset until used.
  struct Words {
    uint64_t a, b, c;
  };
  // FindOrAdd in two steps, for a caller with many keys at once: a
  // Prober's Of(key) for each of them first, which asks for their slots
  // from memory, so that the slots of all of them are on their way before
  // any is looked at; then FindOrAdd of each key with its probe. Both
  // REQUIRE kPaddedBytes readable bytes from the key's start, whatever its
  // length: its words are then formed, and the rest of a longer key
  // compared, without a branch on the length. A Prober keeps the table's
  // place and size in registers, for the memo's life (the table never
  // moves). A probe holds the key's words and tag as a slot does, so that
  // the two are compared as one block.
  struct Probe {
    Words words;
    uint64_t tag;
    size_t home;  // the slot its hash points to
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
  // The bytes of the remembered keys that their slots do not hold.
  size_t key_bytes() const { return key_bytes_; }

 private:
  static Words WordsOf(std::string_view key);
  // The probe of a key with kPaddedBytes readable from its start, in a
  // table of 2^(64 - shift) slots.
  static Probe PaddedProbeOf(std::string_view key, int shift);

  // One remembered key in half a cache line, so that a probe touches one
  // line and compares three words and the length: a key's first words
  // and, when it is longer than kWordBytes, the offset in keys_ of the
  // rest of its bytes in `rest`; a key longer than kPaddedBytes has its
  // hash in `a` and the offset of all its bytes in `b`. `tag` is the key's
  // length + 1, and 0 in a free slot: zeroed memory is a table of free
  // slots.
  struct Slot {
    Words words;
    uint16_t tag;
    int16_t value;
    uint32_t rest;
  };
  static_assert(sizeof(Slot) == 32);
  static_assert(offsetof(Slot, tag) == offsetof(Probe, tag) && sizeof(Probe) >= sizeof(Slot));
  // Whether `slot` holds the words and tag of `probe`. A probe formed a
  // while before (kStored: the batches' probes) is compared as a block; one
  // just formed word by word, since a block load of words stored a moment
  // before waits for the stores to reach the cache.
  template <bool kStored>
  [[gnu::always_inline]] static bool Holds(const Slot& slot, const Probe& probe);
  static uint16_t TagOf(size_t length) { return static_cast<uint16_t>(length + 1); }
  struct FreeSlots {
    size_t bytes;
    void operator()(Slot* slots) const;
  };
  using Slots = std::unique_ptr<Slot[], FreeSlots>;
  // A table of `count` free slots.
  static Slots NewSlots(size_t count, Pages pages);

  // `last`: a key's last eight bytes when it is longer than kWordBytes,
  // otherwise 0; they spread keys that agree in their first bytes.
  static uint64_t Hash(const Words& words, size_t length, uint64_t last);
  static uint64_t LongHash(std::string_view key);
  const char* LongKeyBytes(const Slot& slot) const { return keys_.data() + slot.words.b; }
  // Whether the bytes of `padded` past kWordBytes, to `length`, are the
  // rest kept for `slot`; both sides are read as whole words.
  bool RestMatches(const Slot& slot, const char* padded, size_t length) const;
  // FindOrAdd of a key of up to padded_limit_ bytes, whose bytes stand at
  // `padded` with kPaddedBytes readable (REQUIRES); kStored as Holds.
  template <bool kStored, typename Compute>
  [[gnu::always_inline]] inline int FindOrAddPadded(std::string_view key, const char* padded,
                                                    const Probe& probe, Compute& compute);
  // FindOrAddPadded from the slot after `from`, whose words and length are
  // the key's but not the rest of its bytes.
  template <typename Compute>
  [[gnu::noinline]] int FindOrAddPaddedAfter(size_t from, std::string_view key,
                                             const char* padded, const Probe& probe,
                                             Compute& compute);
  template <typename Compute>
  int FindOrAddLong(std::string_view key, Compute& compute);
  void Add(Slot& slot, const Words& words, std::string_view key, int value);
  void MissedWhileFull();

  // The stretches of lookups of a full memo: looked into, and skipped.
  static constexpr uint64_t kTriedLookups = 4096;
  static constexpr uint32_t kSkippedLookups = 15 * 4096;

  size_t max_keys_;
  size_t max_key_length_;
  size_t padded_limit_;  // the longest key looked up by its words and rest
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
  // The bytes of keys their slots do not hold, followed by kPaddedBytes
  // zeros, so that a rest is read as whole words.
  std::string keys_;
  size_t key_bytes_ = 0;
};

class ByteMemo::Prober {
 public:
  explicit Prober(const ByteMemo& memo) : slots_(memo.slots_.get()), shift_(memo.shift_) {}
  [[gnu::always_inline]] inline Probe Of(std::string_view key) const {
    // A key longer than kPaddedBytes gets a probe too, never used.
    const Probe probe = PaddedProbeOf(key, shift_);
    __builtin_prefetch(slots_ + probe.home);
    return probe;
  }

 private:
  const Slot* slots_;
  int shift_;
};

inline ByteMemo::Words ByteMemo::WordsOf(std::string_view key) {
  // The words PaddedProbeOf forms, reading only the key's bytes: a word
  // the key does not fill is loaded as the key's last eight bytes and
  // shifted down to the bytes it holds; a key shorter than eight as two
  // words of four that may overlap, or byte by byte.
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

inline ByteMemo::Probe ByteMemo::PaddedProbeOf(std::string_view key, int shift) {
  // A word's first bytes are its low ones.
  static_assert(std::endian::native == std::endian::little);
  // By a key's length up to kPaddedBytes: the bits of its three words that
  // hold its bytes; where its last eight bytes stand, within the padded
  // bytes whatever the length, and the bits of them that count.
  struct Shape {
    Words mask;
    uint64_t last_mask;
    uint64_t last_at;
  };
  static constexpr auto kShapes = [] {
    std::array<Shape, kPaddedBytes + 1> shapes{};
    for (size_t n = 0; n <= kPaddedBytes; ++n) {
      uint64_t* words[3] = {&shapes[n].mask.a, &shapes[n].mask.b, &shapes[n].mask.c};
      for (size_t i = 0; i < std::min(n, kWordBytes); ++i) {
        *words[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
      }
      shapes[n].last_mask = n > kWordBytes ? ~uint64_t{0} : 0;
      shapes[n].last_at = std::max(n, kWordBytes) - 8;
    }
    return shapes;
  }();
  const Shape& shape = kShapes[std::min(key.size(), kPaddedBytes)];
  // Word by word: an array copied at once would go by way of the stack.
  uint64_t a, b, c, last;
  std::memcpy(&a, key.data(), sizeof a);
  std::memcpy(&b, key.data() + 8, sizeof b);
  std::memcpy(&c, key.data() + 16, sizeof c);
  std::memcpy(&last, key.data() + shape.last_at, sizeof last);
  Probe probe;
  probe.words = Words{a & shape.mask.a, b & shape.mask.b, c & shape.mask.c};
  probe.tag = TagOf(key.size());
  probe.home = Hash(probe.words, key.size(), last & shape.last_mask) >> shift;
  return probe;
}

inline uint64_t ByteMemo::Hash(const Words& w, size_t length, uint64_t last) {
  // Each word multiplied by a constant of its own, so that the products do
  // not wait for one another; their high bits, which the table uses,
  // depend on every bit of the words. `last` goes into the third word's
  // product: one product less, and keys alike in both are rare.
  return ((w.a ^ length) * 0x9E3779B97F4A7C15ull) ^ (w.b * 0xC2B2AE3D27D4EB4Full) ^
         ((w.c ^ last) * 0x165667B19E3779F9ull);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, Compute&& compute) {
  Probe probe;
  if (key.size() <= kWordBytes) {
    probe.words = WordsOf(key);
    probe.tag = TagOf(key.size());
    probe.home = Hash(probe.words, key.size(), 0) >> shift_;
    return FindOrAddPadded<false>(key, key.data(), probe, compute);
  }
  if (key.size() > padded_limit_) [[unlikely]] return FindOrAddLong(key, compute);
  // A copy with the readable bytes a probe's key has behind it.
  char padded[kPaddedBytes] = {};
  std::memcpy(padded, key.data(), key.size());
  return FindOrAddPadded<false>(key, padded,
                                PaddedProbeOf(std::string_view(padded, key.size()), shift_),
                                compute);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, const Probe& probe, Compute&& compute) {
  if (key.size() > padded_limit_) [[unlikely]] return FindOrAddLong(key, compute);
  return FindOrAddPadded<true>(key, key.data(), probe, compute);
}

inline bool ByteMemo::RestMatches(const Slot& slot, const char* padded, size_t length) const {
  constexpr size_t kRestWords = (kPaddedBytes - kWordBytes) / 8;
  // By the rest's length, the bits of its words that hold its bytes.
  static constexpr auto kMasks = [] {
    std::array<std::array<uint64_t, kRestWords>, kPaddedBytes - kWordBytes + 1> masks{};
    for (size_t n = 0; n < masks.size(); ++n) {
      for (size_t i = 0; i < n; ++i) masks[n][i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
    return masks;
  }();
  const auto& mask = kMasks[length - kWordBytes];
  const char* const kept = keys_.data() + slot.rest;
  auto differ = [&](size_t i) {
    uint64_t k, s;
    std::memcpy(&k, padded + kWordBytes + 8 * i, sizeof k);
    std::memcpy(&s, kept + 8 * i, sizeof s);
    return (k ^ s) & mask[i];
  };
  // Most rests fill at most two words.
  uint64_t differs = differ(0) | differ(1);
  if (length > kWordBytes + 16) [[unlikely]] {
    for (size_t i = 2; i < kRestWords; ++i) differs |= differ(i);
  }
  return differs == 0;
}

template <bool kStored>
inline bool ByteMemo::Holds(const Slot& slot, const Probe& probe) {
#if defined(__SSE2__)
  if constexpr (kStored) {
    // The bytes before the slot's value, its words and tag, are compared:
    // of its last word the tag's bits.
    static_assert(offsetof(Slot, value) - offsetof(Slot, tag) == sizeof(Slot::tag));
    constexpr int64_t kTagBits = (int64_t{1} << (8 * sizeof(Slot::tag))) - 1;
#if defined(__AVX2__)
    const __m256i differ =
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&slot)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&probe)));
    return _mm256_testz_si256(differ, _mm256_setr_epi64x(-1, -1, -1, kTagBits));
#else
    const char* s = reinterpret_cast<const char*>(&slot);
    const char* p = reinterpret_cast<const char*>(&probe);
    auto equal = [&](size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    };
    // The second half's bytes past the tag count as equal; then the halves
    // are equal where both are.
    const __m128i uncompared = _mm_set_epi64x(~kTagBits, 0);
    return _mm_movemask_epi8(_mm_and_si128(equal(0), _mm_or_si128(equal(16), uncompared))) ==
           0xFFFF;
#endif
  }
#endif
  return ((slot.words.a ^ probe.words.a) | (slot.words.b ^ probe.words.b) |
          (slot.words.c ^ probe.words.c) | (slot.tag ^ probe.tag)) == 0;
}

template <bool kStored, typename Compute>
int ByteMemo::FindOrAddPadded(std::string_view key, const char* padded, const Probe& probe,
                              Compute& compute) {
  if (skipped_ != 0) [[unlikely]] {
    --skipped_;
    return compute(key);
  }
  ++lookups_;
  const size_t mask = mask_;
  Slot* const slots = slots_.get();
  size_t i = probe.home;
  for (;; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (Holds<kStored>(slot, probe)) break;
    if (slot.tag == 0) {
      const int value = compute(key);
      Add(slots[i], probe.words, key, value);
      return value;
    }
  }
  // Past the loop, so that the rest's compare is not prepared for every
  // key; keys alike in all but their rest are rare.
  if (key.size() > kWordBytes && !RestMatches(slots[i], padded, key.size())) [[unlikely]] {
    return FindOrAddPaddedAfter(i, key, padded, probe, compute);
  }
  return slots[i].value;
}

template <typename Compute>
int ByteMemo::FindOrAddPaddedAfter(size_t from, std::string_view key, const char* padded,
                                   const Probe& probe, Compute& compute) {
  for (size_t i = (from + 1) & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (Holds<true>(slot, probe) && RestMatches(slot, padded, key.size())) return slot.value;
    if (slot.tag == 0) {
      const int value = compute(key);
      Add(slot, probe.words, key, value);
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
