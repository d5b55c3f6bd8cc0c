// The shown form of file bytes.
#include "console/shown_text.h"

#include <algorithm>

#include "console/cp850.h"

// Picks one reading for a whole text, never byte by byte: a single malformed sequence sends all of
// it down the code page 850 path. ShownInUtf8 asks HoldsUtf8Sequences first and falls back to
// Cp850Shown, which can also be called directly to skip the test.
bool HoldsUtf8Sequences(std::string_view text) {
  // Well-formed UTF-8 with a byte above 127 holds a multi-byte sequence.
  std::string converted;
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }) &&
         Utf8TextToCp850(text, converted);
}

std::string ShownInUtf8(std::string_view text) {
  if (HoldsUtf8Sequences(text)) {
    std::string out;
    out.reserve(text.size());
    const auto control = [](char32_t c) { return c < 0x20 || c == 0x7F; };
    char32_t c = 0;
    for (size_t pos = 0; pos < text.size();) {
      // A length of 0, the answer for a malformed sequence, would keep pos in place forever; the
      // check above rules it out.
      const size_t length = Utf8SequenceAt(text, pos, c);
      if (control(c)) {
        AppendUtf8(out, Cp850Glyph(static_cast<unsigned char>(c)));
      } else {
        out.append(text.substr(pos, length));
      }
      pos += length;
    }
    return out;
  }
  return Cp850Shown(text);
}

std::string Cp850Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) {
      AppendUtf8(out, Cp850Glyph(b));
    } else {
      out += Cp850ToUtf8(std::string_view(&ch, 1));
    }
  }
  return out;
}
