// Byte work of the record loop's hot path: copying and comparing the few
// bytes of a code, a field or a record without a call, finding line ends in
// printed text and the bytes of the line rules in files a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/slack.h"

#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

// Every x86-64 processor has SSE2: the byte work here is written for it,
// with AVX2 where the build may use it.
#if !defined(__SSE2__)
#error "built for x86-64, which always has SSE2"
#endif

// Ctrl+Z: the end of a text file's text.
constexpr char kCtrlZ = 26;

// Sixteen bytes moved as one.
struct Bytes16 {
  uint64_t low, high;
};

// kBytes bytes (a multiple of 16) from src to dst in vector registers, all
// loaded before any is stored: a copy through a struct of words would go by
// way of the stack.
template <size_t kBytes>
inline void MoveBlock(char* dst, const char* src) {
#if defined(__AVX2__)
  if constexpr (kBytes % 32 == 0) {
    __m256i x[kBytes / 32];
    for (size_t i = 0; i < kBytes / 32; ++i) {
      x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * i));
    }
    for (size_t i = 0; i < kBytes / 32; ++i) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * i), x[i]);
    }
    return;
  }
#endif
  __m128i x[kBytes / 16];
  for (size_t i = 0; i < kBytes / 16; ++i) {
    x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i));
  }
  for (size_t i = 0; i < kBytes / 16; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * i), x[i]);
  }
}

// The n bytes as two words that may overlap: sizeof(Word) <= n <=
// 2 * sizeof(Word).
template <typename Word>
inline void CopyBytesByTwoWords(char* dst, const char* src, size_t n) {
  Word a, b;
  std::memcpy(&a, src, sizeof a);
  std::memcpy(&b, src + n - sizeof b, sizeof b);
  std::memcpy(dst, &a, sizeof a);
  std::memcpy(dst + n - sizeof b, &b, sizeof b);
}

// The same with two blocks of kBytes (kBytes <= n <= 2 * kBytes). src and
// dst do not overlap, so the first block may be stored before the last is
// loaded.
template <size_t kBytes>
inline void CopyBytesByTwoBlocks(char* dst, const char* src, size_t n) {
  MoveBlock<kBytes>(dst, src);
  MoveBlock<kBytes>(dst + n - kBytes, src + n - kBytes);
}

// memcpy(dst, src, n), inline up to 128 bytes (a record's length). Touches
// only [src, src + n) and [dst, dst + n); the two must not overlap. Up to
// 128 bytes the first and the last bytes are moved as two words that may
// overlap: no loop, and no branch that depends on more than n's range.
inline void CopyBytes(char* dst, const char* src, size_t n) {
  if (n > 128) {
    std::memcpy(dst, src, n);
  } else if (n > 64) {
    CopyBytesByTwoBlocks<64>(dst, src, n);
  } else if (n > 32) {
    CopyBytesByTwoBlocks<32>(dst, src, n);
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

// memcpy(dst, src, n) for a record of nearly any length with one test:
// up to kWidestBlock (128) bytes, that many are moved whatever n is.
// REQUIRES: kWidestBlock bytes readable at src and writable at dst when
// n <= kWidestBlock (those past n are of no use to the caller, and dst's
// are overwritten); console/slack.h says who provides them.
inline void CopyBytesByBlocks(char* dst, const char* src, size_t n) {
  if (n > kWidestBlock) [[unlikely]] {
    std::memcpy(dst, src, n);
    return;
  }
  MoveBlock<kWidestBlock>(dst, src);
}

// CopyBytes for n that is nearly always 8 to 32 (a record's codes, a
// counter line): those lengths are tested for first.
inline void CopyShortBytes(char* dst, const char* src, size_t n) {
  if (n - 8 <= 8) {
    CopyBytesByTwoWords<uint64_t>(dst, src, n);
  } else if (n - 17 <= 15) {
    CopyBytesByTwoWords<Bytes16>(dst, src, n);
  } else {
    CopyBytes(dst, src, n);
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
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
  for (; p < end; ++p) {
    if (*p == '\r' || *p == '\n') return p;
  }
  return end;
}

// True when none of the n bytes at p is below 27: no CR, LF, NUL or Ctrl+Z
// stands among them (nor a TAB or another control byte, which the caller
// then looks at more closely). REQUIRES: n >= 16. The blocks are folded by
// their least byte and tested once, so a line costs two operations a block.
inline bool NoByteBelow27(const char* p, size_t n) {
#if defined(__AVX2__)
  if (n >= 32) {
    auto load = [p](size_t i) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    };
    __m256i least = load(n - 32);
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
      least = _mm256_min_epu8(least, _mm256_min_epu8(load(i), load(i + 32)));
    if (i + 32 < n) least = _mm256_min_epu8(least, load(i));
    const __m256i sub = _mm256_set1_epi8(kCtrlZ);
    const __m256i low = _mm256_cmpeq_epi8(_mm256_max_epu8(least, sub), sub);
    return _mm256_testz_si256(low, low) != 0;
  }
#endif
  auto load = [p](size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
  __m128i least = load(n - 16);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    least = _mm_min_epu8(least, _mm_min_epu8(_mm_min_epu8(load(i), load(i + 16)),
                                             _mm_min_epu8(load(i + 32), load(i + 48))));
  }
  for (; i + 16 < n; i += 16) least = _mm_min_epu8(least, load(i));
  const __m128i sub = _mm_set1_epi8(kCtrlZ);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, sub), sub)) == 0;
}

// CopyBytes of n >= 16 bytes, and NoByteBelow27 of them, in one pass: each
// block is loaded once, folded into the least byte and stored. Up to 128
// bytes the first and the last bytes are moved as words that may overlap.
inline bool CopyBytesNoneBelow27(char* dst, const char* src, size_t n) {
  auto load = [src](size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
  };
  auto store = [dst](size_t i, __m128i x) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
  };
  __m128i least;
  if (n <= 32) {
    const __m128i a = load(0), b = load(n - 16);
    store(0, a);
    store(n - 16, b);
    least = _mm_min_epu8(a, b);
  } else if (n <= 64) {
    const __m128i a = load(0), b = load(16), c = load(n - 32), d = load(n - 16);
    store(0, a);
    store(16, b);
    store(n - 32, c);
    store(n - 16, d);
    least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  } else if (n <= 128) {
    const __m128i a = load(0), b = load(16), c = load(32), d = load(48);
    const __m128i e = load(n - 64), f = load(n - 48), g = load(n - 32), h = load(n - 16);
    store(0, a);
    store(16, b);
    store(32, c);
    store(48, d);
    store(n - 64, e);
    store(n - 48, f);
    store(n - 32, g);
    store(n - 16, h);
    least = _mm_min_epu8(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)),
                         _mm_min_epu8(_mm_min_epu8(e, f), _mm_min_epu8(g, h)));
  } else {
    least = load(n - 16);
    store(n - 16, least);
    for (size_t i = 0; i + 16 < n; i += 16) {
      const __m128i x = load(i);
      store(i, x);
      least = _mm_min_epu8(least, x);
    }
  }
  const __m128i sub = _mm_set1_epi8(kCtrlZ);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, sub), sub)) == 0;
}

// A bit for each of the 64 bytes at p (bit i for p[i]) that is below 27.
inline uint64_t BytesBelow27(const char* p) {
#if defined(__AVX2__)
  const __m256i sub = _mm256_set1_epi8(kCtrlZ);
  auto low = [p, sub](size_t i) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(x, sub), sub))));
  };
  return low(0) | low(32) << 32;
#else
  const __m128i sub = _mm_set1_epi8(kCtrlZ);
  auto low = [p, sub](size_t i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    return static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, sub), sub)));
  };
  return low(0) | low(16) << 16 | low(32) << 32 | low(48) << 48;
#endif
}

// The first byte at or after p that the line rules of text files look at:
// CR, LF, NUL or Ctrl+Z. REQUIRES: one stands at or before some place, and
// 32 bytes behind that place are readable (a buffer's sentinel and slack,
// console/slack.h).
// Blocks are first tested for any byte up to 26, which record text rarely
// holds, and only then for the four.
inline const char* FindLineRuleByte(const char* p) {
#if defined(__AVX2__)
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i nul = _mm256_setzero_si256(), sub = _mm256_set1_epi8(kCtrlZ);
  for (;; p += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i low = _mm256_cmpeq_epi8(_mm256_max_epu8(x, sub), sub);
    if (_mm256_testz_si256(low, low)) continue;
    __m256i hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, cr), _mm256_cmpeq_epi8(x, lf)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(x, nul), _mm256_cmpeq_epi8(x, sub)));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#else
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128(), sub = _mm_set1_epi8(kCtrlZ);
  auto low = [sub](__m128i x) { return _mm_cmpeq_epi8(_mm_max_epu8(x, sub), sub); };
  for (;; p += 16) {
    // Two blocks tested together while neither holds a low byte.
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    if (_mm_movemask_epi8(_mm_or_si128(low(x), low(y))) == 0) {
      p += 16;
      continue;
    }
    if (_mm_movemask_epi8(low(x)) == 0) {
      p += 16;
      x = y;
    }
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
                               _mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, sub)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#endif
}
