// Country name normalisation, with a one-pass, table-driven form for the
// record loop and, for the record pass, 16 ASCII bytes at a time; UTF-8
// text is compared in its code page 850 form.
#include "countries/normalize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/bytes.h"
#include "console/cp850.h"
#include "console/text.h"
#include "countries/field_bytes.h"
#include "util/text_utils.h"

const std::string_view TableTranslation = "& - . ";
const std::string_view RecordTranslation = "& - . \" ";

namespace {

// Each byte upper-cased, then translated. Left uninitialised until BuildMap
// fills it: the record loop's calls use a prebuilt map and must not pay for
// clearing a scratch one.
struct ByteMap {
  std::array<unsigned char, 256> to;
};

// Built from UpperCase and TranslateChars themselves, so the one-pass form
// cannot drift from the three steps.
ByteMap BuildMap(std::string_view translation) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  std::string mapped = UpperCase(all);
  TranslateChars(mapped, translation);
  ByteMap map;
  for (int i = 0; i < 256; ++i) map.to[i] = static_cast<unsigned char>(mapped[i]);
  return map;
}

const ByteMap& TableMap() {
  static const ByteMap map = BuildMap(TableTranslation);
  return map;
}

const ByteMap& RecordMap() {
  static const ByteMap map = BuildMap(RecordTranslation);
  return map;
}

const ByteMap& MapFor(std::string_view translation, ByteMap& scratch) {
  if (translation.data() == RecordTranslation.data() || translation == RecordTranslation) {
    return RecordMap();
  }
  if (translation.data() == TableTranslation.data() || translation == TableTranslation) {
    return TableMap();
  }
  scratch = BuildMap(translation);
  return scratch;
}

// Stores the mapped bytes of [p, end) from dest on, leaving out those that
// map to a blank, and returns how many it stored. REQUIRES: no byte maps to
// a double quote.
size_t MapWithoutBlanks(const ByteMap& map, const unsigned char* p, const unsigned char* end,
                        char* dest) {
  size_t kept = 0;
  for (; p < end; ++p) {
    const unsigned char m = map.to[*p];
    dest[kept] = static_cast<char>(m);
    kept += m != ' ';
  }
  return kept;
}

#if defined(__SSE2__)

// The record pass works a block at a time only while its map does to ASCII
// exactly this: a to z upper-cased, blank, &, -, . and " to blanks, every
// other byte kept. Checked against the map itself once.
bool RecordMapFitsBlocks() {
  const ByteMap& map = RecordMap();
  for (int c = 0; c < 128; ++c) {
    int want = c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c == ' ' || c == '&' || c == '-' || c == '.' || c == '"') want = ' ';
    if (map.to[c] != want) return false;
  }
  return true;
}

#if defined(__SSSE3__)
// For each set of kept lanes of 8, the kept lanes in order (the rest
// zero) and how many they are.
struct PackTable {
  uint8_t lanes[256][8];
  uint8_t count[256];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (int keep = 0; keep < 256; ++keep) {
    int n = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (keep >> lane & 1) t.lanes[keep][n++] = static_cast<uint8_t>(lane);
    }
    t.count[keep] = static_cast<uint8_t>(n);
  }
  return t;
}

alignas(16) constexpr PackTable kPack = MakePackTable();
#endif

// The record pass of a block of 16 ASCII bytes, of which the lanes set in
// `skip` are left out as well: stores the kept bytes from dest on, in
// order, and returns their count. May write up to 16 bytes past the last
// byte it keeps.
size_t RecordBlock(__m128i x, unsigned skip, char* dest) {
  const __m128i is_lower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), x));
  const __m128i upper = _mm_sub_epi8(x, _mm_and_si128(is_lower, _mm_set1_epi8(32)));
  const __m128i blank = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('&'))),
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')),
                                _mm_cmpeq_epi8(x, _mm_set1_epi8('.'))),
                   _mm_cmpeq_epi8(x, _mm_set1_epi8('"'))));
  unsigned keep = ~(static_cast<unsigned>(_mm_movemask_epi8(blank)) | skip) & 0xFFFF;
  if (keep == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), upper);
    return 16;
  }
#if defined(__SSSE3__)
  // Each half of the block packed by a shuffle that gathers its kept lanes.
  const unsigned low = keep & 0xFF, high = keep >> 8;
  const __m128i low_lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.lanes[low]));
  const __m128i high_lanes = _mm_add_epi8(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.lanes[high])), _mm_set1_epi8(8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(upper, low_lanes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + kPack.count[low]),
                   _mm_shuffle_epi8(upper, high_lanes));
  return kPack.count[low] + kPack.count[high];
#else
  // Each run of kept lanes is moved with one 16-byte store of the block
  // shifted down to the run's start; names hold few blanks. The shift is
  // done in two 64-bit halves, as loading the lanes back from memory just
  // stored would wait for the store.
  const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(upper));
  const uint64_t hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(upper, upper)));
  char* d = dest;
  while (keep != 0) {
    const unsigned start = static_cast<unsigned>(__builtin_ctz(keep));
    const unsigned run = static_cast<unsigned>(__builtin_ctz(~(keep >> start)));
    uint64_t first, second;
    if (start == 0) {
      first = lo;
      second = hi;
    } else if (start < 8) {
      first = lo >> (8 * start) | hi << (64 - 8 * start);
      second = hi >> (8 * start);
    } else {
      first = hi >> (8 * (start - 8));
      second = 0;
    }
    std::memcpy(d, &first, 8);
    std::memcpy(d + 8, &second, 8);
    d += run;
    keep &= ~0u << (start + run);
  }
  return static_cast<size_t>(d - dest);
#endif
}

// The record pass of a text of 16 to kBlockTextMax bytes into `out`;
// returns whether the text holds a byte above 127.
constexpr size_t kBlockTextMax = 240;

bool NormalizeRecordByBlocks(std::string_view text, std::string& out) {
  const ByteMap& map = RecordMap();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  char dest[kBlockTextMax + 16];
  size_t kept = 0;
  bool high = false;
  // Whole blocks, then the last 16 bytes with the lanes done before skipped.
  for (size_t i = 0; i < n; i += 16) {
    const size_t at = i + 16 <= n ? i : n - 16;
    const unsigned skip = (1u << (i - at)) - 1;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    if (_mm_movemask_epi8(x) == 0) {
      kept += RecordBlock(x, skip, dest + kept);
    } else {
      high = true;
      kept += MapWithoutBlanks(map, p + i, p + at + 16, dest + kept);
    }
  }
  out.assign(dest, kept);
  return high;
}

#endif

// The normalisation of the bytes as they are; returns whether `text` holds
// a byte above 127, which the caller must then look at as UTF-8.
bool NormalizeBytes(std::string_view text, std::string_view translation, std::string& out) {
  ByteMap scratch;
  const ByteMap& map = MapFor(translation, scratch);
#if defined(__SSE2__)
  static const bool blocks = RecordMapFitsBlocks();
  if (&map == &RecordMap() && blocks && text.size() >= 16 && text.size() <= kBlockTextMax) {
    return NormalizeRecordByBlocks(text, out);
  }
#endif
  out.resize(text.size());
  char* dest = out.data();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  size_t kept = 0;
  unsigned char seen = 0;
  // Until the first double quote every blank goes: each byte is stored, and
  // kept unless it is a blank, without a branch on the byte.
  for (; p < end; ++p) {
    seen |= *p;
    const unsigned char m = map.to[*p];
    if (m == '"') break;
    dest[kept] = static_cast<char>(m);
    kept += m != ' ';
  }
  // After it, blanks between an opening and a closing double quote stay.
  bool inside = false;
  for (; p < end; ++p) {
    seen |= *p;
    const unsigned char m = map.to[*p];
    if (m == '"') {
      inside = !inside;
    } else if (m == ' ' && !inside) {
      continue;
    }
    dest[kept++] = static_cast<char>(m);
  }
  out.resize(kept);
  return (seen & 0x80) != 0;
}

// The record pass of a text of at most kShortText bytes, the length of
// nearly every country field: one branch-free pass into a stack buffer
// (the record map makes no double quote, so every blank goes), and a
// second one only for text that is valid UTF-8.
constexpr size_t kShortText = 64;

// The record map with each byte's keeping in bit 8: 1 unless it maps to a
// blank, so that a byte costs a load, a store, a shift and an add.
struct KeptMap {
  uint32_t of[256];
};

const KeptMap& RecordKeptMap() {
  static const KeptMap kept = [] {
    const ByteMap& map = RecordMap();
    KeptMap k;
    for (int b = 0; b < 256; ++b) {
      k.of[b] = map.to[b] | static_cast<uint32_t>(map.to[b] != ' ') << 8;
    }
    return k;
  }();
  return kept;
}

size_t MapRecordBytes(const KeptMap& map, const unsigned char* p, size_t n, char* dest) {
  size_t kept = 0;
  const auto step = [&](unsigned char b) {
    const uint32_t e = map.of[b];
    dest[kept] = static_cast<char>(e);
    kept += e >> 8;
  };
  ForEachByte(p, n, step);
  return kept;
}

// Whether `text`, which holds a byte above 127, is not valid UTF-8. Code
// page 850 text nearly always fails at its first byte above 127.
bool HighBytesAreNotUtf8(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (p[i] < 0x80) ++i;
  while (i < text.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const size_t length = Utf8SequenceAt(text, i, c);
    if (length == 0) return true;
    i += length;
  }
  return false;
}

void NormalizeShortRecordText(std::string_view text, std::string& out) {
  const KeptMap& map = RecordKeptMap();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  // Fixed fields are padded with blanks, which go anyway.
  const size_t n = LengthWithoutEndBlanks(text.data(), text.size());
  char dest[kShortText];
  size_t kept = MapRecordBytes(map, p, n, dest);
  if (HoldsByteAbove127(text.data(), n)) {
    // Code page 850 text nearly always fails at its first byte above 127,
    // so that is looked at before the whole text is.
    size_t first = 0;
    while (p[first] < 0x80) ++first;
    const std::string_view used = text.substr(0, n);
    char32_t c;
    char cp850[kShortText];
    size_t length;
    if (Utf8SequenceAt(used, first, c) != 0 && Utf8TextToCp850(used, cp850, length)) {
      kept = MapRecordBytes(map, reinterpret_cast<const unsigned char*>(cp850), length, dest);
    }
  }
  if (kept > kShortText) __builtin_unreachable();
  out.resize(kept);
  CopyBytes(out.data(), dest, kept);
}

}  // namespace

bool CountryNameInCp850(std::string_view text, std::string& out) {
  // Valid UTF-8 holding a byte above 127 holds a multi-byte sequence.
  const bool high = std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return high && Utf8TextToCp850(text, out);
}

void NormalizeCountryName(std::string_view text, std::string_view translation, std::string& out) {
  if (text.size() <= kShortText && ((translation.data() == RecordTranslation.data() &&
                                     translation.size() == RecordTranslation.size()) ||
                                    translation == RecordTranslation)) {
    NormalizeShortRecordText(text, out);
    return;
  }
  if (!NormalizeBytes(text, translation, out)) return;
  // Rare: a field with bytes above 127. Code page 850 text is hardly ever
  // valid UTF-8, so a text that is compares in its code page 850 form.
  std::string cp850;
  if (Utf8TextToCp850(text, cp850)) NormalizeBytes(cp850, translation, out);
}

unsigned char RecordPassOfByte(unsigned char b) { return RecordMap().to[b]; }

bool RecordPassIsBytewise(std::string_view text) {
  return !HoldsByteAbove127(text.data(), text.size()) || HighBytesAreNotUtf8(text);
}

std::string NormalizeCountryName(std::string_view text, std::string_view translation) {
  std::string out;
  NormalizeCountryName(text, translation, out);
  return out;
}

std::string NormalizeCountryCode(std::string_view text) {
  std::string out;
  NormalizeCountryCode(text, out);
  return out;
}

void NormalizeCountryCode(std::string_view text, std::string& out) {
  NormalizeBytes(text, TableTranslation, out);
}

void NormalizeTable(CountryTable& table) {
  // Each text's normal form is never longer than the text, so it is copied
  // back into the text's own room: a list of thousands of entries is
  // normalised without an allocation per text.
  std::string normal;
  for (int i = 1; i <= table.EntryCount; ++i) {
    std::string& name = table.CountryName[i];
    NormalizeCountryName(name, TableTranslation, normal);
    name.assign(normal);
    for (std::string* code : {&table.FirstCode[i], &table.SecondCode[i]}) {
      NormalizeCountryCode(*code, normal);
      code->assign(normal);
    }
  }
}
