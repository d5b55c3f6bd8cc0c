// Country field extraction over views of the record: the walk copies
// nothing, so a record costs time linear in the part of it walked.
#include "records/field_extraction.h"

#include <algorithm>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/run_error.h"
#include "countries/normalize.h"
#include "records/field_walk.h"

namespace {

#if defined(__AVX2__)
// Bit i set where byte i of the 32 at p is the byte of v.
inline uint64_t Match32(const char* p, __m256i v) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, v)));
}
#endif
#if defined(__SSE2__)
// Bit i set where byte i of the 16 at p is the byte of v.
inline uint64_t Match16(const char* p, __m128i v) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)));
}
#endif

// Bit i set where byte i of the n at p is c, reading only those n bytes
// (n < 64). Blocks that overlap near the end give the same bits twice.
inline uint64_t MatchMaskShort(const char* p, size_t n, char c) {
#if defined(__AVX2__)
  if (n >= 32) {
    const __m256i v = _mm256_set1_epi8(c);
    return Match32(p, v) | Match32(p + n - 32, v) << (n - 32);
  }
#endif
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i v = _mm_set1_epi8(c);
    uint64_t mask = Match16(p, v) | Match16(p + n - 16, v) << (n - 16);
#if !defined(__AVX2__)
    if (n > 32) mask |= Match16(p + 16, v) << 16;
    if (n > 48) mask |= Match16(p + 32, v) << 32;
#endif
    return mask;
  }
#endif
  uint64_t mask = 0;
  for (size_t i = 0; i < n; ++i) mask |= static_cast<uint64_t>(p[i] == c) << i;
  return mask;
}

// Bit i set where byte base + i of the record [begin, begin + n) is c, for
// the bytes of [base, base + 64) that the record holds (base < n).
inline uint64_t WindowMask(const char* begin, size_t n, size_t base, char c) {
  if (n - base >= 64) return ByteMask64(begin + base, c);
  if (n >= 64) return ByteMask64(begin + n - 64, c) >> (base - (n - 64));
  return MatchMaskShort(begin, n, c) >> base;
}

// The walk by searches, from the field at `pos` with `left` fields to go:
// for delimiters of other than one byte and for fields longer than a mask's
// window.
std::string_view SearchWalk(std::string_view record_line, const RunSettings& settings, size_t pos,
                            int left) {
  const std::string_view delimiter = settings.FieldDelimiter;
  const size_t n = record_line.size();
  size_t from, to;
  while (true) {
    if (pos < n && record_line[pos] == '"') {
      const size_t close = std::min(record_line.find('"', pos + 1), n);
      from = pos + 1;
      to = close;
      pos = close + 2 < n ? close + 2 : n;
    } else {
      // An empty delimiter is found at once while the record goes on.
      const size_t found =
          std::min(delimiter.empty() ? pos + 1 : record_line.find(delimiter, pos + 1), n);
      from = pos;
      to = found;
      pos = found + delimiter.size() < n ? found + delimiter.size() : n;
    }
    if (--left == 0 || pos == n) return record_line.substr(from, to - from);
  }
}

// Walks the fields of the record [begin, begin + n) from the one at `base`
// on masks of the quotes and of the one-byte delimiter in the window of w
// bytes from `base`, in which bit w stands for "none in the window", with
// `left` fields to go. Gives true and the field's offsets in [from, to)
// where the walk ends in the window; otherwise false, and `base` where it
// goes on: after the window's last whole field, or at the start of a field
// that does not end in the window (`base` unchanged when the field is
// longer than a window).
[[gnu::always_inline]] inline bool WalkWindow(const char* begin, size_t n, char delimiter,
                                              size_t& base, int& left, size_t& from, size_t& to) {
  const size_t w = n - base < 64 ? n - base : 63;
  const uint64_t none = uint64_t{1} << w;
  // A mask's bit 63, where bit w may be, is never tested on its own.
  const uint64_t quotes = WindowMask(begin, n, base, '"');
  const uint64_t closes = quotes | none;
  auto take = [&] {
    from += base;
    to += base;
    return true;
  };
  // The field from `start` ends at or past the window's end, the next one
  // would start at `pos`.
  auto leave = [&](size_t start, size_t pos) {
    if (to == w && base + w < n) {
      base += start;
      return false;
    }
    // Without a closing quote or a delimiter the field runs to the end of
    // the record, and the walk ends there.
    if (--left == 0 || base + pos >= n) return take();
    base += pos;
    return false;
  };
  size_t pos = 0;
  // Quoted fields, as long as they follow each other (as they mostly do).
  while ((quotes >> pos) & 1) {
    from = pos + 1;
    to = from + static_cast<unsigned>(__builtin_ctzll(closes >> from));
    // The one byte after the closing quote is skipped unseen.
    pos = to + 2;
    if (pos >= w) return leave(from - 1, pos);
    if (--left == 0) return take();
  }
  // From the first unquoted field on, fields of both kinds.
  const uint64_t delimiters = WindowMask(begin, n, base, delimiter) | none;
  while (true) {
    const size_t start = pos;
    if ((quotes >> pos) & 1) {
      from = pos + 1;
      to = from + static_cast<unsigned>(__builtin_ctzll(closes >> from));
      pos = to + 2;
    } else {
      from = pos;
      to = pos + 1 + static_cast<unsigned>(__builtin_ctzll(delimiters >> (pos + 1)));
      pos = to + 1;
    }
    if (pos >= w) return leave(start, pos);
    if (--left == 0) return take();
  }
}

// The walk on from the field at `base` with `left` fields to go, window by
// window.
std::string_view WalkOn(std::string_view record_line, const RunSettings& settings, size_t base,
                        int left) {
  const char delimiter = settings.FieldDelimiter[0];
  size_t from, to;
  while (true) {
    const size_t before = base;
    if (WalkWindow(record_line.data(), record_line.size(), delimiter, base, left, from, to)) {
      return record_line.substr(from, to - from);
    }
    if (base == before) return SearchWalk(record_line, settings, base, left);
  }
}

}  // namespace

void ExtractFixedField(std::string_view record_line, const RunSettings& settings,
                       std::string& country_field) {
  NormalizeCountryName(FixedFieldBytes(record_line, settings), RecordTranslation, country_field);
}

std::string_view DelimitedFieldBytes(std::string_view record_line, const RunSettings& settings) {
  // Fields to go; never 0 for a number below 1.
  int left = settings.FieldNumber;
  if (settings.FieldDelimiter.size() != 1 || record_line.empty()) {
    return SearchWalk(record_line, settings, 0, left);
  }
  // The first window on its own: most records end their field in it.
  size_t base = 0, from, to;
  if (WalkWindow(record_line.data(), record_line.size(), settings.FieldDelimiter[0], base, left,
                 from, to)) {
    return std::string_view(record_line.data() + from, to - from);
  }
  return base == 0 ? SearchWalk(record_line, settings, 0, left)
                   : WalkOn(record_line, settings, base, left);
}

void ExtractDelimitedField(std::string_view record_line, const RunSettings& settings,
                           std::string& country_field) {
  NormalizeCountryName(DelimitedFieldBytes(record_line, settings), RecordTranslation,
                       country_field);
}
