// Code page 850 tables and the conversion of file names to and from UTF-8.
#include "console/cp850.h"

#include <cstdint>

namespace {

// The screen glyph of each byte below 128: the classic pictures for the
// control bytes and for 127.
constexpr char16_t kLowGlyph[128] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
};

// The character of each byte from 128 to 255, as a file name holds it.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Appends one to four bytes, with limits 0x80, 0x800 and 0x10000 where 7, 11 and 16 bits of
// payload run out. The character is not checked, so a surrogate or a value beyond U+10FFFF must be
// kept out by the caller. U+00F6 gives 0xC0 | 3 and 0x80 | 0x36, the bytes C3 B6.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Callers may use `c` only when the result is not 0: a sequence that fails part way leaves a
// half-built value there.
size_t Utf8SequenceAt(std::string_view text, size_t pos, char32_t& c) {
  // Plain char may be signed, and then bytes from 0x80 up would compare as negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  size_t length;
  char32_t least;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // `least` is the smallest character that needs this many bytes. C0 and C1 are no leads here,
    // since two bytes starting with them could only spell characters below 0x80.
    length = 2, least = 0x80, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, c = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check. The
  // subtraction cannot wrap because pos < text.size().
  if (text.size() - pos < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Catches what the lead byte alone does not rule out: E0 80 AF decodes to 0x2F, below 0x800; ED
  // A0 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

namespace {

// The bytes a broken sequence at `i` spans, for replacing it by one "?": its
// lead byte and as many continuation bytes as the lead announces and follow.
size_t BrokenSequenceLength(std::string_view s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  // Judges the lead by its bit pattern alone, more loosely than Utf8SequenceAt, so that an
  // overlong C0 AF counts as one broken unit of two bytes and becomes a single "?".
  const size_t extra = (lead & 0xE0) == 0xC0   ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : 0;
  // Starting at 1 guarantees progress for the loop in Utf8ToCp850, even on a stray continuation
  // byte. For C3 41 the count stays 1, so the "A" is read again as a character of its own.
  size_t length = 1;
  while (length <= extra && i + length < s.size() &&
         (static_cast<unsigned char>(s[i + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

char32_t Cp850Glyph(unsigned char b) {
  if (b < 0x80) return kLowGlyph[b];
  // The table has U+00A0 for 255, which file names need to convert back to the same byte, so the
  // plain space is chosen here and not in the table.
  return b == 0xFF ? U' ' : char32_t{kHigh[b - 128]};  // 255 is a blank on screen
}

bool UnicodeToCp850(char32_t c, unsigned char& b) {
  if (c < 0x80) {
    b = static_cast<unsigned char>(c);
    return true;
  }
  // Only the upper half is searched, so the pictures of control bytes are not accepted: U+263A
  // fails, while U+00B6, present in both tables, gives 244. `b` is untouched on failure.
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == c) {
      b = static_cast<unsigned char>(128 + i);
      return true;
    }
  }
  return false;
}

std::string Cp850ToUtf8(std::string_view name) {
  std::string out;
  // Only a lower bound: each byte from 128 up grows to two or three bytes.
  out.reserve(name.size());
  // The unsigned loop variable keeps the index b - 128 from going negative where char is signed.
  for (unsigned char b : name) {
    AppendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kHigh[b - 128]});
  }
  return out;
}

namespace {

// The code page 850 byte of each character U+0080 to U+00FF, 0 where the
// code page lacks it: most letters of names that are not ASCII, found
// without the search through the code page.
struct Latin1Bytes {
  // Indexed by the character minus 0x80. 0 is free to mean "lacking" because the bytes stored are
  // 128 or more.
  unsigned char of[128];
};

// Inverts kHigh at compile time, so the two tables cannot drift apart. Entry 20 of kHigh is
// U+00F6, hence of[0x76] becomes 148 (0x94).
constexpr Latin1Bytes MakeLatin1Bytes() {
  Latin1Bytes t{};
  for (int i = 0; i < 128; ++i) {
    // Skips characters beyond U+00FF, such as the box drawing and U+0131, which would index past
    // the array; they are left to UnicodeToCp850.
    if (kHigh[i] >= 0x80 && kHigh[i] < 0x100) {
      t.of[kHigh[i] - 0x80] = static_cast<unsigned char>(128 + i);
    }
  }
  return t;
}

constexpr Latin1Bytes kLatin1 = MakeLatin1Bytes();

}  // namespace

// Each step writes at most as many bytes as it reads, so n stays at or below i and text.size()
// bytes of room suffice. `length` is set only on success; on failure `out` may already be partly
// written.
bool Utf8TextToCp850(std::string_view text, char* out, size_t& length) {
  size_t n = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out[n++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    char32_t c;
    const size_t sequence = Utf8SequenceAt(text, i, c);
    if (sequence == 0) return false;
    unsigned char b = 0;
    // ASCII was handled above, so c - 0x80 lies within 0 to 127 for the table. The assignment
    // inside the condition stores the byte and tests it for "lacking" at once.
    if (c < 0x100 ? (b = kLatin1.of[c - 0x80]) != 0 : UnicodeToCp850(c, b)) {
      out[n++] = static_cast<char>(b);
    } else {
      for (size_t k = 0; k < sequence; ++k) out[n++] = text[i + k];
    }
    i += sequence;
  }
  length = n;
  return true;
}

bool Utf8TextToCp850(std::string_view text, std::string& out) {
  // Sized for the longest possible result, then cut to the real length; a failed conversion
  // returns before the cut.
  out.resize(text.size());
  size_t length;
  if (!Utf8TextToCp850(text, out.data(), length)) return false;
  out.resize(length);
  return true;
}

bool Utf8ToCp850(std::string_view name, std::string& out) {
  out.clear();
  bool whole = true;
  size_t i = 0;
  while (i < name.size()) {
    char32_t c;
    unsigned char b;
    const size_t length = Utf8SequenceAt(name, i, c);
    // The order matters: `c` holds a character only when length is not 0, and `b` is set only when
    // the lookup succeeds.
    if (length != 0 && UnicodeToCp850(c, b)) {
      out += static_cast<char>(b);
    } else {
      out += '?';
      whole = false;
    }
    // A well-formed character the code page lacks is skipped by its own length, a broken one by
    // the bytes it spans, so either yields one "?".
    i += length != 0 ? length : BrokenSequenceLength(name, i);
  }
  return whole;
}
