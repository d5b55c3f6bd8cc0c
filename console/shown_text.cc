// UTF-8 decoding and the shown form of file bytes.
#include "console/shown_text.h"

#include <algorithm>

#include "console/cp850.h"

size_t Utf8SequenceAt(std::string_view text, size_t pos, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  size_t length;
  char32_t least;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, c = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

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
