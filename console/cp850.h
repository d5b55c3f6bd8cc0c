// Code page 850: the glyph of each byte on the screen, and the conversion of
// file names between code page 850 and UTF-8, the file-name convention of
// this system. The contents of files are never converted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The glyph shown for byte b: the classic pictures for 1 to 31 and 127
// (☺ ☻ ♥ ... ⌂), a blank for 0 and 255, and the code page's characters.
char32_t Cp850Glyph(unsigned char b);

// The byte of code page 850 for a typed character; false when the code page
// lacks it. ASCII characters stand for themselves.
bool UnicodeToCp850(char32_t c, unsigned char& b);

// The length of the well-formed UTF-8 sequence at `pos` of `text` (1 to 4)
// with its character in `c`; 0 when the bytes there are not one (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate,
// or beyond U+10FFFF). REQUIRES: pos < text.size().
size_t Utf8SequenceAt(std::string_view text, size_t pos, char32_t& c);

// Appends character c encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// A file name in code page 850 as the system's UTF-8 name: bytes below 128
// stay as they are, the others become their character in UTF-8.
std::string Cp850ToUtf8(std::string_view name);

// Text that is valid UTF-8 as code page 850, each character the code page
// lacks kept as its UTF-8 bytes; into `out`, whose capacity is reused.
// Returns false, leaving `out` unspecified, when `text` is not valid UTF-8.
bool Utf8TextToCp850(std::string_view text, std::string& out);
// The same into `out`, which must have room for text.size() bytes (the code
// page 850 form is never longer), its length into `length`; no allocation.
bool Utf8TextToCp850(std::string_view text, char* out, size_t& length);

// A system name in UTF-8 as code page 850. Returns false when the name is not
// valid UTF-8 or holds a character the code page lacks; `out` then holds "?"
// in their place.
bool Utf8ToCp850(std::string_view name, std::string& out);
