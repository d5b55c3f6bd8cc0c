// Country field extraction over views of the record: the walk copies
// nothing, so a record costs time linear in the part of it walked.
#include "records/field_extraction.h"

#include <algorithm>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#else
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
// Bit i set where byte i of the 16 at p is the byte of v.
inline uint64_t Match16(const char* p, __m128i v) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)));
}

// Bit i set where byte i of the n at p is c, reading only those n bytes
// (n < 64). Blocks that overlap near the end give the same bits twice.
inline uint64_t MatchMaskShort(const char* p, size_t n, char c) {
#if defined(__AVX2__)
  if (n >= 32) {
    const __m256i v = _mm256_set1_epi8(c);
    return Match32(p, v) | Match32(p + n - 32, v) << (n - 32);
  }
#endif
  if (n >= 16) {
    const __m128i v = _mm_set1_epi8(c);
    uint64_t mask = Match16(p, v) | Match16(p + n - 16, v) << (n - 16);
#if !defined(__AVX2__)
    if (n > 32) mask |= Match16(p + 16, v) << 16;
    if (n > 48) mask |= Match16(p + 32, v) << 32;
#endif
    return mask;
  }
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
// window. It is the walk's rules as they read, one search at a time.
std::string_view SearchWalk(std::string_view record_line, const RunSettings& settings, size_t pos,
                            int left) {
  const std::string_view delimiter = settings.FieldDelimiter;
  const size_t n = record_line.size();
  auto delimiter_at = [&](size_t at) {
    return !delimiter.empty() && record_line.compare(at, delimiter.size(), delimiter) == 0;
  };
  while (true) {
    size_t from, to, next;
    bool after_delimiter = false;  // `next` follows an actual delimiter
    if (pos < n && record_line[pos] == '"') {
      // Two quotes in a row stand inside the field; the first quote not
      // followed by another closes it.
      from = pos + 1;
      size_t close = record_line.find('"', from);
      while (close != std::string_view::npos && close + 1 < n && record_line[close + 1] == '"') {
        close = record_line.find('"', close + 2);
      }
      if (close == std::string_view::npos) return record_line.substr(from);
      to = close;
      // The byte after the closing quote is stepped over; when it is not the
      // delimiter and the delimiter stands next, that is stepped over too.
      next = close + 2;
      if (close + 1 >= n) {
        next = n;
      } else if (delimiter.size() == 1 && record_line[close + 1] == delimiter[0]) {
        after_delimiter = true;
      } else if (next < n && delimiter_at(next)) {
        next += delimiter.size();
        after_delimiter = true;
      }
    } else if (delimiter.empty()) {
      // An empty delimiter is found at once while the record goes on.
      from = pos;
      to = next = std::min(pos + 1, n);
    } else {
      from = pos;
      to = std::min(record_line.find(delimiter, pos), n);
      next = to + delimiter.size();
      after_delimiter = to < n;
    }
    if (--left == 0) return record_line.substr(from, to - from);
    // A delimiter that ends the record opens an empty last field.
    if (next >= n)
      return after_delimiter ? record_line.substr(n) : record_line.substr(from, to - from);
    pos = next;
  }
}

// Walks the fields of the record [begin, begin + n) from the one at `base`
// on masks of the quotes and of the one-byte delimiter in the window of w
// bytes from `base`, with `left` fields to go: SearchWalk's steps, each
// search a count of trailing zeros. Gives true and the field's offsets in
// [from, to) where the walk ends in the window; otherwise false, and `base`
// where it goes on: at the start of the first field the window does not
// decide (one whose end, or the bytes after its closing quote, lie past the
// window), `base` unchanged when that is the window's first field.
[[gnu::always_inline]] inline bool WalkWindow(const char* begin, size_t n, char delimiter,
                                              size_t& base, int& left, size_t& from, size_t& to) {
  const char* const p = begin + base;
  const size_t w = n - base < 64 ? n - base : 63;
  // The window reaches the record's end: nothing lies past it.
  const bool at_end = base + w == n;
  // Bit w stands for "none in the window"; the bits above it are left out.
  const uint64_t none = uint64_t{1} << w;
  const uint64_t quotes = WindowMask(begin, n, base, '"') & (none - 1);
  const uint64_t quote_stops = quotes | none;
  // Quotes followed by a quote (in a doubled quote or an empty quoted field).
  const uint64_t pairs = quotes & (quotes >> 1);
  auto take = [&](size_t f, size_t t) {
    from = base + f;
    to = base + t;
    return true;
  };
  // The field from `start` is not decided in this window.
  auto leave = [&](size_t start) {
    base += start;
    return false;
  };
  // The quoted field whose opening quote is at `pos`: its end `t` and where
  // the next field starts, or false when the window does not show them.
  // (Bit t + 1 is tested as (quotes >> t) & 2, defined for t up to 63.)
  auto quoted = [&](size_t pos, size_t& t, size_t& next) {
    t = pos + 1 + static_cast<unsigned>(__builtin_ctzll(quote_stops >> (pos + 1)));
    // Two quotes in a row stand inside the field.
    while ((pairs >> t) & 1)
      t += 2 + static_cast<unsigned>(__builtin_ctzll(quote_stops >> (t + 2)));
    if (t + 2 >= w) return false;
    // One byte stepped over, and the delimiter after it when that byte is
    // not the delimiter.
    next = t + 2 + (p[t + 1] != delimiter && p[t + 2] == delimiter);
    return true;
  };
  // The window reaches the record's end within the quoted field's closing
  // quote and the byte after it: the field is the last one but for an empty
  // one after a delimiter there.
  auto quoted_at_end = [&](size_t pos, size_t t) {
    if (t + 1 >= w) return take(pos + 1, std::min(t, w));  // runs to the end
    if (p[t + 1] == delimiter && --left != 0) return take(w, w);
    return take(pos + 1, t);
  };
  size_t pos = 0, t, next;
  // Quoted fields, as long as they follow each other (as they mostly do):
  // first, in a window without two quotes in a row, those whose closing
  // quote the delimiter follows, two bytes from the next field.
  if (pairs == 0) {
    int k = left;
    while ((quotes >> pos) & 1) {
      t = pos + 1 + static_cast<unsigned>(__builtin_ctzll(quote_stops >> (pos + 1)));
      if (t + 2 >= w || p[t + 1] != delimiter) break;  // left to the steps below
      if (--k == 0) return take(pos + 1, t);
      pos = t + 2;
    }
    left = k;
  }
  while ((quotes >> pos) & 1) {
    if (!quoted(pos, t, next)) return at_end ? quoted_at_end(pos, t) : leave(pos);
    if (--left == 0) return take(pos + 1, t);
    if (next >= w) {
      if (at_end) return take(w, w);  // after a delimiter at the record's end
      base += next;
      return false;
    }
    pos = next;
  }
  // From the first unquoted field on, fields of both kinds.
  const uint64_t delimiter_stops = (WindowMask(begin, n, base, delimiter) & (none - 1)) | none;
  while (true) {
    size_t f;
    if ((quotes >> pos) & 1) {
      if (!quoted(pos, t, next)) return at_end ? quoted_at_end(pos, t) : leave(pos);
      f = pos + 1;
    } else {
      f = pos;
      t = pos + static_cast<unsigned>(__builtin_ctzll(delimiter_stops >> pos));
      if (t == w) return at_end ? take(f, t) : leave(pos);
      next = t + 1;
    }
    if (--left == 0) return take(f, t);
    if (next >= w) {
      // A field that starts at the window's end follows a delimiter: at the
      // record's end that opens an empty last field.
      if (at_end) return take(w, w);
      base += next;
      return false;
    }
    pos = next;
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
