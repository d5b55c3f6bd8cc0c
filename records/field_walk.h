// The delimited field walk for the record loop: inline, on the masks of one
// 64-byte block, with no branch whose outcome follows the record's bytes on
// the lines most lists hold (every field quoted, or none).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/run_settings.h"

// What the walk needs of the settings, formed once before the loop.
struct DelimitedWalk {
  char delimiter = ',';
  // 0 when the block walk cannot decide any record: a delimiter of other
  // than one byte or the quote itself, or a field number below 1 (the walk
  // then runs to the last field, wherever that is).
  int field_number = 0;
  // By rank among a line's quotes (bit r for the quote of rank r, from 0):
  // the opening quote of the field taken, and the closing quotes of the
  // fields before it; no bit when the opening quote's rank is past 63.
  uint64_t opening_rank = 0;
  uint64_t closing_ranks = 0;

  static DelimitedWalk Of(const RunSettings& settings);
};

// Bit i set where byte i of the 64 at p is c: the masks both walks work on.
[[gnu::always_inline]] inline uint64_t ByteMask64(const char* p, char c);

// The view DelimitedFieldBytes(line, settings) gives, for the settings
// `walk` was formed of, when the walk can be decided on the line's first 63
// bytes: every field it passes and the one it takes are quoted (each
// closing quote followed by one byte and the next opening quote, none by a
// second quote), or every one is unquoted (empty ones among them, and an
// empty last field after a delimiter that ends a line of fewer than 64
// bytes), and the field taken starts within those 63 bytes. Its end (its
// closing quote or delimiter, or the line's end) is then searched on past
// them when it does not lie within them. Otherwise a view whose data() is
// nullptr, and the caller calls DelimitedFieldBytes: for a record that
// mixes the two kinds, a doubled quote or a closing quote followed by a
// byte and the delimiter, a record that ends before the field number is
// reached, a field that starts past byte 62 or follows one that ends there,
// and every line when `walk` was formed of settings it cannot serve.
// REQUIRES: the 64 bytes from line.data() on are readable, even when the
// line is shorter. The bytes past the line's end do not change the result,
// whatever they hold.
[[gnu::always_inline]] inline std::string_view WalkDelimitedInBlock(const DelimitedWalk& walk,
                                                                    std::string_view line);

// ---- Implementation details ----

#if defined(__AVX2__) || defined(__BMI2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

// Every x86-64 processor has SSE2: the byte work here is written for it,
// with AVX2 and BMI2 where the build may use them.
#if !defined(__SSE2__)
#error "built for x86-64, which always has SSE2"
#endif

inline DelimitedWalk DelimitedWalk::Of(const RunSettings& settings) {
  DelimitedWalk walk;
  // A quote as the delimiter would make every quote both.
  if (settings.FieldDelimiter.size() == 1 && settings.FieldDelimiter[0] != '"' &&
      settings.FieldNumber >= 1) {
    walk.delimiter = settings.FieldDelimiter[0];
    walk.field_number = settings.FieldNumber;
    const int rank = 2 * (walk.field_number - 1);
    if (rank < 64) {
      walk.opening_rank = uint64_t{1} << rank;
      walk.closing_ranks = 0xAAAAAAAAAAAAAAAAull & (walk.opening_rank - 1);
    }
  }
  return walk;
}

inline uint64_t ByteMask64(const char* p, char c) {
#if defined(__AVX2__)
  const __m256i v = _mm256_set1_epi8(c);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, v))) |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, v)))} << 32;
#else
  const __m128i v = _mm_set1_epi8(c);
  auto m16 = [&](int at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)))} << at;
  };
  return m16(0) | m16(16) | m16(32) | m16(48);
#endif
}

inline std::string_view WalkDelimitedInBlock(const DelimitedWalk& walk, std::string_view line) {
  const char* const p = line.data();
  const size_t n = line.size();
  // The window: the line's bytes up to 63 of them; bit w stands for "none
  // in the window", the end of the line when it is shorter.
  const unsigned w = n < 63 ? static_cast<unsigned>(n) : 63;
  const uint64_t none = uint64_t{1} << w;
  const uint64_t inside = none - 1;
  // The quotes of the whole line's bytes among the 64 (byte 63 too), and
  // those in the window.
  const uint64_t line_quotes = ByteMask64(p, '"') & (n < 64 ? inside : ~uint64_t{0});
  const uint64_t quotes = line_quotes & inside;
  // Past the field's last byte: at most the line's end, before the
  // window's.
  const unsigned end = n < 64 ? w + 1 : 63;
  int left = walk.field_number;
  if (left < 1) return {};
  uint64_t bad;
  unsigned from, to;
  if (quotes & 1) {
    // Quoted fields: the first set bits of `quotes` pair up as opening and
    // closing quotes, each closing quote followed by one skipped byte and
    // the next field's opening quote. The closing quotes of the fields
    // passed are gathered, then checked in one against the openings.
#if defined(__BMI2__)
    // The quotes of those ranks deposited straight from the mask; `m` is
    // the quotes from the field's opening one on.
    const uint64_t m = quotes & -_pdep_u64(walk.opening_rank, quotes);
    const uint64_t closes = _pdep_u64(walk.closing_ranks, quotes);
#else
    uint64_t m = quotes;
    uint64_t closes = 0;
    while (--left) {
      const uint64_t open = m & (m - 1);  // the opening quote taken off
      m = open & (open - 1);              // and the closing one
      closes |= open ^ m;
    }
#endif
    // The quotes up to the field's opening one (the lowest left): the
    // first, the closing ones passed and the openings that follow them,
    // two bytes on.
    const uint64_t passed = quotes & (m ^ (m - 1));
    // (Bit 63 is never inside the window: it only keeps ctz defined when
    // the walk went wrong.)
    from = static_cast<unsigned>(__builtin_ctzll(m | uint64_t{1} << 63)) + 1;
    // Without its closing quote the field runs to the end of the line.
    to = static_cast<unsigned>(__builtin_ctzll((m & (m - 1)) | none));
    // No opening quote left (the line or the window ends, or a field is
    // not closed) is as wrong as one in the wrong place, and so is a
    // closing quote of the field's that is the first of two (bit to + 1,
    // tested as (line_quotes >> to) & 2, since `to` may be 63).
    bad = (passed ^ closes ^ 1 ^ (closes << 2)) | (m == 0) | ((line_quotes >> to) & 2);
  } else {
    // Unquoted fields: each runs from its first byte to the next
    // delimiter, empty when that stands right there.
    const uint64_t delimiters = ByteMask64(p, walk.delimiter) & inside;
    uint64_t m = delimiters;  // the delimiters from the field's start on
    uint64_t after = 1;       // the field's first byte
    while (--left) {
      after = (m & -m) << 1;
      if (after == 0) break;
      m &= m - 1;
    }
    // Each field after the first starts with other than a quote, inside the
    // window or, an empty last field, at the end of a line shorter than it.
    const uint64_t starts = (delimiters & (after - 1)) << 1;
    bad = (starts & (quotes | (n < 64 ? 0 : none))) | (after == 0);
    from = static_cast<unsigned>(__builtin_ctzll(after | uint64_t{1} << 63));
    to = static_cast<unsigned>(__builtin_ctzll(m | none));
  }
  // One test for all (branches of their own would each follow the
  // record's bytes).
  if (bad != 0) return {};
  if (to >= end) {
    // The field runs past the window (so the line is longer than it): to
    // the next quote or delimiter from the window's end, which the masks
    // left out, or to the line's end.
    const char ends_it = quotes & 1 ? '"' : walk.delimiter;
    const void* found = std::memchr(p + 63, ends_it, n - 63);
    to = found != nullptr ? static_cast<unsigned>(static_cast<const char*>(found) - p)
                          : static_cast<unsigned>(n);
    // A doubled quote there: the field goes on, which the walk searches.
    if (quotes & 1 && to + 1 < n && p[to + 1] == '"') return {};
  }
  return std::string_view(p + from, to - from);
}
