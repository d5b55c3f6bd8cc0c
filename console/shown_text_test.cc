// UTF-8 decoding and how file bytes are shown: UTF-8 as it is, code page
// 850 converted, control bytes as the screen's pictures.
#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp850.h"

namespace {

TEST(Utf8SequenceAtTest, TakesWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    size_t length;
    char32_t c;
  };
  const std::vector<Case> cases = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'é'},
      {"\xE2\x82\xAC", 3, U'€'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\x82", 0, 0},  // code page 850 é: a stray continuation byte
      {"\xC3", 0, 0},  // cut short
      {"\xC3"
       "A",
       0, 0},                      // not continued
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xE0\x80\xAF", 0, 0},      // overlong slash
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    char32_t decoded = 0;
    const size_t length = Utf8SequenceAt(c.bytes, 0, decoded);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
    if (c.length > 0) {
      EXPECT_EQ(decoded, c.c) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(ShownInUtf8Test, UsesUtf8WhenTheBytesAreUtf8AndCodePage850Otherwise) {
  struct Case {
    const char* label;
    std::string bytes;
    bool utf8;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"ASCII", "France", false, "France"},
      {"UTF-8 stays", "\xC3\x96sterreich", true, "\xC3\x96sterreich"},
      {"code page 850 converted", "\x99sterreich", false, "\xC3\x96sterreich"},
      {"code page 850 that only looks like a UTF-8 lead", "C\x93te", false, "C\xC3\xB4te"},
      {"a TAB and a LF as pictures", "a\tb\nc", false,
       "a\xE2\x97\x8B"
       "b\xE2\x97\x99"
       "c"},
      {"the pictures in UTF-8 text too", "\xC3\xA9\t", true, "\xC3\xA9\xE2\x97\x8B"},
      {"CR and DEL", "\r\x7F", false, "\xE2\x99\xAA\xE2\x8C\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldsUtf8Sequences(c.bytes), c.utf8) << c.label;
    EXPECT_EQ(ShownInUtf8(c.bytes), c.shown) << c.label;
  }
  // A message of the checker is code page 850 whatever it quotes.
  EXPECT_EQ(Cp850Shown("\xC3\xA9"), "\xE2\x94\x9C\xC2\xAE");
}

}  // namespace
