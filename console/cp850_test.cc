// Tests of the code page 850 glyphs, of the file-name conversions and of
// the conversion of text from UTF-8.
#include "console/cp850.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The cases include both ends of the control range, of the ASCII range and of the upper half,
// where the lookup changes table or takes the special blank.
TEST(Cp850Test, Glyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x08, U'◘'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'},
      {0x94, U'ö'}, {0x99, U'Ö'}, {0x9B, U'ø'}, {0xA5, U'Ñ'}, {0xC9, U'╔'}, {0xD5, U'ı'},
      {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const Case& c : cases) {
    // The cast to int makes a failure print the byte as a number, not as a raw character.
    EXPECT_EQ(Cp850Glyph(c.byte), c.glyph) << int{c.byte};
  }
}

// Converting bytes one at a time names the byte that fails. The joined string then checks that
// neighbouring sequences are split at the right places and that ASCII around them is kept.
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
  // A name keeps byte 255 as the no-break space U+00A0, unlike Cp850Glyph, which shows a plain
  // space.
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
  // Some literals are split because a hexadecimal escape takes every hex digit after it: the "5"
  // or "A" would otherwise join the escape before it.
  const Case cases[] = {
      {"Accent", "K\xC3\xB6ln", true, "K\x94ln"},
      {"Ascii", "list.txt", true, "list.txt"},
      {"EuroSignLacking",
       "\xE2\x82\xAC"
       "5",
       false, "?5"},
      {"CjkLacking", "\xE4\xB8\xAD", false, "?"},
      {"TruncatedSequence", "a\xC3", false, "a?"},
      {"BrokenSequenceKeepsNextByte",
       "\xC3"
       "A",
       false, "?A"},
      {"Overlong", "\xC0\xAF", false, "?"},
      {"Surrogate", "\xED\xA0\x80", false, "?"},
  };
  for (const Case& c : cases) {
    // The old content proves that the conversion clears `out` before it appends.
    std::string out = "stale";
    EXPECT_EQ(Utf8ToCp850(c.utf8, out), c.whole) << c.name;
    EXPECT_EQ(out, c.cp850) << c.name;
  }
  unsigned char b = 0;
  EXPECT_TRUE(UnicodeToCp850(U'ö', b));
  EXPECT_EQ(b, 0x94);
  EXPECT_FALSE(UnicodeToCp850(U'€', b));
}

// The conversion of text a sequence at a time, each character looked up in
// the whole code page.
bool ReferenceUtf8TextToCp850(std::string_view text, std::string& out) {
  // Kept simple on purpose of comparison: it shares Utf8SequenceAt with the tested code but uses
  // neither the Latin-1 table nor the ASCII shortcut, so an error in either shows up as a
  // difference.
  out.clear();
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    unsigned char b;
    const size_t length = Utf8SequenceAt(text, i, c);
    if (length == 0) return false;
    if (UnicodeToCp850(c, b)) {
      out += static_cast<char>(b);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return true;
}

TEST(Cp850Test, TextFromUtf8) {
  struct Case {
    const char* what;
    std::string utf8;
    bool valid;
    std::string cp850;
  };
  // Lacking characters keep their bytes here, where Utf8ToCp850 would put "?". U+0085 tests a zero
  // entry of the Latin-1 table, and U+0131 the search used beyond it. The lone 0x93 is a
  // continuation byte without a lead, so text already in code page 850 is refused.
  const Case cases[] = {
      {"ascii", "Peru", true, "Peru"},
      {"empty", "", true, ""},
      {"two-byte letters", "S\xC3\xA3o Tom\xC3\xA9", true, "S\xC6o Tom\x82"},
      {"no-break space, last of the code page", "\xC2\xA0", true, "\xFF"},
      {"dotless i, beyond Latin-1", "\xC4\xB1", true, "\xD5"},
      {"box drawing", "\xE2\x95\x94", true, "\xC9"},
      {"C1 control lacking keeps its bytes", "a\xC2\x85", true, "a\xC2\x85"},
      {"euro sign lacking keeps its bytes",
       "\xE2\x82\xAC"
       "5",
       true,
       "\xE2\x82\xAC"
       "5"},
      {"four bytes lacking", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"code page 850 byte", "C\x93te", false, ""},
      {"cut at the end", "a\xC3", false, ""},
      {"overlong", "\xC0\xAF", false, ""},
      {"surrogate", "\xED\xA0\x80", false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(Utf8TextToCp850(c.utf8, out), c.valid) << c.what;
    // On invalid text the content of `out` is unspecified, so only the return value is checked.
    if (c.valid) {
      EXPECT_EQ(out, c.cp850) << c.what;
    }
  }
}

// Both forms of the conversion give the reference conversion's answer on random text
// of ASCII, every character U+0080 to U+00FF, longer sequences and broken
// ones (stray continuation bytes, leads cut short, bytes never in UTF-8).
TEST(Cp850Test, TextFromUtf8EqualsTheReferenceConversion) {
  // clang-format off
  std::vector<std::string> pieces = {"a", "Z", " ", std::string(1, '\0'), "\xE2\x80\x99",
                                     "\xE2\x95\x94", "\xF0\x9F\x98\x80", "\x80", "\xBF",
                                     "\xC3", "\xE2\x80", "\xF0\x9F", "\xC0\xAF", "\xF5",
                                     "\xFF", "\xED\xA0\x80"};
  // clang-format on
  for (int c = 0x80; c < 0x100; ++c) {
    // The shift binds tighter than the bitwise or. For 0x80 to 0xFF the lead comes out as C2 or
    // C3; 0xE9 gives C3 A9.
    pieces.push_back({static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))});
  }
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(850);
  std::string out, reference;
  std::vector<char> buffer;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Mostly valid text, so that the conversion runs to its end.
    const bool broken = random() % 4 == 0;
    // Draws 0 to 11 pieces, so empty text occurs too. A piece skipped below still counts, which
    // makes some texts shorter than drawn.
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      const std::string& piece = pieces[random() % pieces.size()];
      const bool piece_broken = piece.size() == 1 && static_cast<unsigned char>(piece[0]) >= 0x80;
      if (!broken && (piece_broken || piece == "\xE2\x80" || piece == "\xF0\x9F" ||
                      piece == "\xC0\xAF" || piece == "\xED\xA0\x80")) {
        continue;
      }
      text += piece;
    }
    // Validity comes from the reference and not from `broken`: such a round may draw no bad piece,
    // and C3 followed by 80 joins into a valid character.
    const bool valid = ReferenceUtf8TextToCp850(text, reference);
    out = "stale";
    ASSERT_EQ(Utf8TextToCp850(text, out), valid) << text;
    // Exactly text.size() bytes, the least room the buffer form asks for.
    buffer.assign(text.size(), '?');
    size_t length = 0;
    ASSERT_EQ(Utf8TextToCp850(text, buffer.data(), length), valid) << text;
    if (valid) {
      ASSERT_EQ(out, reference) << text;
      ASSERT_EQ(std::string(buffer.data(), length), reference) << text;
    }
  }
}

}  // namespace
