// Byte work of the record loop's hot path: copying the few bytes of a code,
// a gap or a count without a call to memcpy, and finding line ends in
// printed text 16 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first CR or LF in [p, end), or end.
inline const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\r' || *p == '\n') return p;
  }
  return end;
}
