// Copying the few bytes of a code, a gap or a count without a call to
// memcpy: the record loop copies several such pieces for every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes moved as one.
struct Bytes16 {
  uint64_t low, high;
};

// The n bytes as two words that may overlap: 16 <= n <= 32 for 16-byte
// words, 8 <= n <= 16 for 8-byte ones, 4 <= n <= 8 for 4-byte ones.
template <typename Word>
inline void CopyBytesByTwoWords(char* dst, const char* src, size_t n) {
  Word a, b;
  std::memcpy(&a, src, sizeof a);
  std::memcpy(&b, src + n - sizeof b, sizeof b);
  std::memcpy(dst, &a, sizeof a);
  std::memcpy(dst + n - sizeof b, &b, sizeof b);
}

// memcpy(dst, src, n), inline up to 32 bytes. Touches only [src, src + n)
// and [dst, dst + n); the two must not overlap.
inline void CopyBytes(char* dst, const char* src, size_t n) {
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    CopyBytesByTwoWords<Bytes16>(dst, src, n);
  } else if (n >= 8) {
    CopyBytesByTwoWords<uint64_t>(dst, src, n);
  } else if (n >= 4) {
    CopyBytesByTwoWords<uint32_t>(dst, src, n);
  } else if (n > 0) {
    const char first = src[0], middle = src[n / 2], last = src[n - 1];
    dst[0] = first;
    dst[n / 2] = middle;
    dst[n - 1] = last;
  }
}
