// Byte tests of short country fields, a word of eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace field_bytes_internal {

inline uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace field_bytes_internal

// step(b) for each of the n bytes at p, in order, as unsigned char. Four
// steps a turn of the loop: a walk's steps wait on one another, and fewer
// loop tests let the loads of the next bytes go ahead.
template <typename Step>
inline void ForEachByte(const unsigned char* p, size_t n, Step&& step) {
  const unsigned char* const end = p + n;
  for (const unsigned char* const fours = p + (n & ~size_t{3}); p != fours; p += 4) {
    step(p[0]);
    step(p[1]);
    step(p[2]);
    step(p[3]);
  }
  for (; p != end; ++p) step(*p);
}

// The length of the n bytes at p without the blanks at their end.
inline size_t LengthWithoutEndBlanks(const char* p, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020;
  while (n >= 8) {
    const uint64_t w = field_bytes_internal::Word(p + n - 8) ^ kBlanks;
    // The last byte is the word's most significant.
    if (w != 0) return n - static_cast<size_t>(__builtin_clzll(w) >> 3);
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// Whether one of the n bytes at p is above 127.
inline bool HoldsByteAbove127(const char* p, size_t n) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  if (n >= 8) {
    uint64_t any = field_bytes_internal::Word(p + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) any |= field_bytes_internal::Word(p + i);
    return (any & kHighBits) != 0;
  }
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return (any & 0x80) != 0;
}
