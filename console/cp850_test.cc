// Tests of the code page 850 glyphs and of the file-name conversions.
#include "console/cp850.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp850Test, Glyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x08, U'◘'}, {0x0D, U'♪'}, {0x1B, U'←'},
      {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
      {0x81, U'ü'}, {0x82, U'é'}, {0x94, U'ö'}, {0x99, U'Ö'}, {0x9B, U'ø'},
      {0xA5, U'Ñ'}, {0xC9, U'╔'}, {0xD5, U'ı'}, {0xE1, U'ß'}, {0xFE, U'■'},
      {0xFF, U' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp850Glyph(c.byte), c.glyph) << int{c.byte};
  }
}

TEST(Cp850Test, EveryHighByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 128; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string back;
    EXPECT_TRUE(Utf8ToCp850(Cp850ToUtf8(one), back)) << b;
    EXPECT_EQ(back, one) << b;
    all += one;
  }
  std::string back;
  EXPECT_TRUE(Utf8ToCp850(Cp850ToUtf8("dir/" + all + ".txt"), back));
  EXPECT_EQ(back, "dir/" + all + ".txt");
}

TEST(Cp850Test, NamesToUtf8) {
  EXPECT_EQ(Cp850ToUtf8("K\x94ln/plain"), "K\xC3\xB6ln/plain");
  EXPECT_EQ(Cp850ToUtf8("\xFF"), "\xC2\xA0");
  EXPECT_EQ(Cp850ToUtf8("\xC9"), "\xE2\x95\x94");
}

TEST(Cp850Test, NamesFromUtf8) {
  struct Case {
    const char* name;
    std::string utf8;
    bool whole;
    std::string cp850;
  };
  const Case cases[] = {
      {"Accent", "K\xC3\xB6ln", true, "K\x94ln"},
      {"Ascii", "list.txt", true, "list.txt"},
      {"EuroSignLacking", "\xE2\x82\xAC" "5", false, "?5"},
      {"CjkLacking", "\xE4\xB8\xAD", false, "?"},
      {"TruncatedSequence", "a\xC3", false, "a?"},
      {"BrokenSequenceKeepsNextByte", "\xC3" "A", false, "?A"},
      {"Overlong", "\xC0\xAF", false, "?"},
      {"Surrogate", "\xED\xA0\x80", false, "?"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(Utf8ToCp850(c.utf8, out), c.whole) << c.name;
    EXPECT_EQ(out, c.cp850) << c.name;
  }
  unsigned char b = 0;
  EXPECT_TRUE(UnicodeToCp850(U'ö', b));
  EXPECT_EQ(b, 0x94);
  EXPECT_FALSE(UnicodeToCp850(U'€', b));
}

}  // namespace
