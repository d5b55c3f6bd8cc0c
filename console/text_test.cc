// Tests of the text operations: the upper-case table, trims, search, cuts
// and their failures.
#include "console/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_error.h"
#include "console/run_error_testing.h"

namespace {

// Builds a text from byte values, keeping zero bytes, at which a plain string literal would end
// when taken as a C string. Each value is narrowed to a char, so callers keep to 0 to 255.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Code page 850 has no capital ÿ, so 0x98 becomes 0x59, a plain Y.
TEST(UpperCaseTest, CodePage850Table) {
  // ç à ~ ÿ
  EXPECT_EQ(UpperCase(Bytes({0x87, 0x85, 0x7E, 0x98})), Bytes({0x80, 0xB7, 0x7E, 0x59}));
  // The characters next to the letter ranges must stay: ` and { stand just outside a to z, @ just
  // before A.
  EXPECT_EQ(UpperCase("azAZ09{}`@"), "AZAZ09{}`@");
  // ª and º become plain letters; capitals and other bytes stay.
  EXPECT_EQ(UpperCase(Bytes({0xA6, 0xA7, 0x9A, 0x90, 0xE1, 0xFF, 0x00})),
            Bytes({0x41, 0x4F, 0x9A, 0x90, 0xE1, 0xFF, 0x00}));
}

TEST(UpperCaseTest, EveryByteMapsAsTheTableSays) {
  // Paired by index with `upper`: 0x81 becomes 0x9A, 0x82 becomes 0x90. The loop below is bounded
  // by this array alone, so a byte added here needs its partner at the same place there.
  const int lower[] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B,
                       0x8C, 0x8D, 0x91, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x9B, 0xA0,
                       0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7, 0xC6, 0xE4, 0xE7, 0xEC};
  const int upper[] = {0x9A, 0x90, 0xB6, 0x8E, 0xB7, 0x8F, 0x80, 0xD2, 0xD3, 0xD4, 0xD8,
                       0xD7, 0xDE, 0x92, 0xE2, 0x99, 0xE3, 0xEA, 0xEB, 0x59, 0x9D, 0xB5,
                       0xD6, 0xE0, 0xE9, 0xA5, 0x41, 0x4F, 0xC7, 0xE5, 0xE8, 0xED};
  int expected[256];
  // Bytes outside a to z start as themselves, so a byte that UpperCase changes without an entry in
  // `lower` fails too.
  for (int b = 0; b < 256; ++b) expected[b] = b >= 'a' && b <= 'z' ? b - 32 : b;
  for (size_t i = 0; i < std::size(lower); ++i) expected[lower[i]] = upper[i];
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string up = UpperCase(all);
  // Ends the test on a wrong length, as the loop indexes `up` to 255.
  ASSERT_EQ(up.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    // Where char is signed, 0x9A would compare as -102 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(up[b]), expected[b]) << "byte " << b;
  }
  std::string in_place = all;
  UpperCaseInPlace(in_place);
  EXPECT_EQ(in_place, up);
}

TEST(TrimTest, OnlyBlanksGo) {
  // Tab and zero byte are not blanks: the left trim stops at the tab, and the right trim takes the
  // final space and stops at the zero.
  const std::string tab_nul = Bytes({'\t', 'x', 0, ' '});
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("    "), "");
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimLeft(""), "");
  EXPECT_EQ(TrimLeft(" " + tab_nul), tab_nul);
  EXPECT_EQ(TrimRight(tab_nul), Bytes({'\t', 'x', 0}));
}

// Positions count from 1, and 0 means not found. From 3 in ABCABC, the BC at 2 is passed over and
// the one at 5 found. An empty sought text gives the start itself while that lies within the text:
// 3 in ABC gives 3, 4 gives 0.
TEST(FindTextTest, Positions) {
  const struct {
    const char* name;
    int start;
    std::string searched, sought;
    int position;
  } cases[] = {
      {"empty searched, start 0", 0, "", "A", 0},
      {"empty searched, negative start", -5, "", "", 0},
      {"empty sought from 2", 2, "ABC", "", 2},
      {"empty sought from the last", 3, "ABC", "", 3},
      {"empty sought beyond the end", 4, "ABC", "", 0},
      {"start beyond the end", 9, "ABC", "C", 0},
      {"first occurrence", 1, "ABCABC", "BC", 2},
      {"occurrence at or after the start", 3, "ABCABC", "BC", 5},
      {"occurrence at the start", 2, "ABCABC", "BC", 2},
      {"case differs", 1, "abc", "B", 0},
      {"longer than the rest", 2, "ABC", "ABC", 0},
      {"at the very end", 1, "ABC", "C", 3},
      {"absent", 1, "ABC", "X", 0},
      {"bytes beyond 127", 1, Bytes({'a', 0x9A, 0}), Bytes({0x9A, 0}), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(c.start, c.searched, c.sought), c.position) << c.name;
  }
  EXPECT_EQ(FindText("XAX", "A"), 2);
  // A start below 1 fails only when the searched text is not empty; the table's first two rows
  // give 0 instead. An empty sought text does not excuse it.
  EXPECT_EQ(ErrorOf([] { FindText(0, "ABC", "A"); }), kErrIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { FindText(-1, "ABC", ""); }), kErrIllegalFunctionCall);
}

TEST(PartsTest, LeftAndMiddle) {
  EXPECT_EQ(LeftPart("ABC", 0), "");
  EXPECT_EQ(LeftPart("ABC", 2), "AB");
  EXPECT_EQ(LeftPart("ABC", 32767), "ABC");
  EXPECT_EQ(LeftPart("", 3), "");
  // A start beyond the end gives an empty text, not an error.
  EXPECT_EQ(MiddlePart("ABC", 4, 1), "");
  EXPECT_EQ(MiddlePart("ABC", 2, 32767), "BC");
  EXPECT_EQ(MiddlePart("ABC", 2, 1), "B");
  EXPECT_EQ(MiddlePart("ABC", 1, 0), "");
  EXPECT_EQ(MiddlePart("ABC", 3, 5), "C");
  EXPECT_EQ(MiddlePart("", 1, 5), "");
}

// The arguments are checked before any shortcut: a negative length fails even from start 9 in ABC.
// The longest text is 32767 bytes, so 32767 + 1 joined fails.
TEST(PartsTest, Failures) {
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"left negative", [] { LeftPart("ABC", -1); }},
      {"middle start 0", [] { MiddlePart("ABC", 0, 1); }},
      {"middle negative length", [] { MiddlePart("ABC", 2, -1); }},
      {"middle negative length beyond the end", [] { MiddlePart("ABC", 9, -1); }},
      {"blanks negative", [] { Blanks(-1); }},
      {"blanks beyond a text", [] { Blanks(32768); }},
      {"char below 0", [] { CharText(-1); }},
      {"char above 255", [] { CharText(256); }},
      {"concat too long", [] { Concat(std::string(32767, 'a'), "b"); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.call), kErrIllegalFunctionCall) << c.name;
  }
}

TEST(PartsTest, BlanksCharConcat) {
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(32767).size(), 32767u);
  // The length is given because the literal "\0" would compare as an empty text.
  EXPECT_EQ(CharText(0), std::string(1, '\0'));
  EXPECT_EQ(CharText(255), "\xFF");
  EXPECT_EQ(Concat("AB", "C"), "ABC");
  EXPECT_EQ(Concat("", ""), "");
  // 32766 + 1 is exactly the longest text allowed.
  EXPECT_EQ(Concat(std::string(32766, 'a'), "b").size(), 32767u);
}

}  // namespace
