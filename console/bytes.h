// Byte work of the record loop's hot path: copying and comparing the few
// bytes of a code, a field or a count without a call, and finding line ends
// in printed text 16 bytes at a time.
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

// memcpy(dst, src, n), inline up to 128 bytes (a record's length). Touches
// only [src, src + n) and [dst, dst + n); the two must not overlap.
inline void CopyBytes(char* dst, const char* src, size_t n) {
  if (n > 128) {
    std::memcpy(dst, src, n);
  } else if (n > 32) {
    // Whole 16-byte words, then the last 16 bytes, overlapping.
    for (size_t i = 0; i + 16 < n; i += 16) {
      Bytes16 w;
      std::memcpy(&w, src + i, sizeof w);
      std::memcpy(dst + i, &w, sizeof w);
    }
    Bytes16 last;
    std::memcpy(&last, src + n - 16, sizeof last);
    std::memcpy(dst + n - 16, &last, sizeof last);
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

// memcmp(a, b, n) == 0, inline up to 32 bytes.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  // Two words that may overlap cover 8 to 16 bytes, two pairs 16 to 32.
  auto differ = [](const char* x, const char* y, size_t m) {
    uint64_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 8);
    std::memcpy(&y0, y, 8);
    std::memcpy(&x1, x + m - 8, 8);
    std::memcpy(&y1, y + m - 8, 8);
    return (x0 ^ y0) | (x1 ^ y1);
  };
  if (n >= 8 && n <= 16) return differ(a, b, n) == 0;
  if (n > 16 && n <= 32) return (differ(a, b, 16) | differ(a + n - 16, b + n - 16, 16)) == 0;
  return n == 0 || std::memcmp(a, b, n) == 0;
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
