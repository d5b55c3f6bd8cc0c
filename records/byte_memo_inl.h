// The inline parts of ByteMemo (records/byte_memo.h, which includes this
// file at its end and is the only file to include it): the probe's words
// and hash, and the lookups the record loop makes for every record.
#pragma once

#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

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
  if (key.size() > padded_limit_) [[unlikely]]
    return FindOrAddLong(key, compute);
  // A copy with the readable bytes a probe's key has behind it.
  char padded[kPaddedBytes] = {};
  std::memcpy(padded, key.data(), key.size());
  return FindOrAddPadded<false>(
      key, padded, PaddedProbeOf(std::string_view(padded, key.size()), shift_), compute);
}

template <typename Compute>
int ByteMemo::FindOrAdd(std::string_view key, const Probe& probe, Compute&& compute) {
  if (key.size() > padded_limit_) [[unlikely]]
    return FindOrAddLong(key, compute);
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
