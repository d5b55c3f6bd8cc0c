// Tests of the answer editor's keys and of the parsing of a finished answer.
#include "console/answer_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Effect = AnswerEditor::Effect;

// The byte 0 is built by count because a literal starting with "\0" would convert to an empty
// string. Ext(71) yields the two bytes 0 and 71, the form that Key passes on to Extended.
std::string Ext(unsigned char scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// These hold the whole two-byte key, unlike the constants of the same names in the editor's
// source, which hold the scan code alone.
const std::string kHome = Ext(71);
const std::string kLeft = Ext(75);
const std::string kRight = Ext(77);
const std::string kEnd = Ext(79);
const std::string kIns = Ext(82);
const std::string kDel = Ext(83);
const std::string kCtrlLeft = Ext(115);
const std::string kCtrlRight = Ext(116);
const std::string kCtrlEnd = Ext(117);

// Works for the characters from '@' to '_' only: 'R' is 82, less 64 gives 18. A lowercase 'r'
// would give 50, the digit '2', and be typed as text.
std::string Ctrl(char letter) { return std::string(1, letter - '@'); }

// Feeds keys: a whole key per element; a plain text element types each of
// its bytes as a key.
std::vector<Effect> Feed(AnswerEditor& e, const std::vector<std::string>& keys) {
  std::vector<Effect> effects;
  for (const std::string& k : keys) {
    // Only two bytes starting with byte 0 count as one key, so the results of Ext stay whole while
    // "ab" is split into two keys.
    if (k.size() == 2 && k[0] == '\0') {
      effects.push_back(e.Key(k));
    } else {
      // The view points at the loop variable and is good for this one call only.
      for (char c : k) effects.push_back(e.Key(std::string_view(&c, 1)));
    }
  }
  return effects;
}

// One row of the table below: the keys go to a fresh editor, so each row starts with an empty
// answer in overwrite mode.
struct EditCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits only.
  const char* name;
  std::vector<std::string> keys;
  std::string answer;
  size_t cursor;
};

class EditTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditTest, KeysLeaveAnswerAndCursor) {
  const EditCase& c = GetParam();
  AnswerEditor e;
  Feed(e, c.keys);
  EXPECT_EQ(e.answer(), c.answer);
  EXPECT_EQ(e.cursor(), c.cursor);
}

// Rows that type after a move depend on overwrite mode. In HomeAndCtrlK, X replaces a, Y is
// appended at the end and Z replaces X, giving "ZbcY" with the cursor at 1. In TabCountsFromCursor
// the cursor is at 3, so five blanks overwrite d to h and stop at column 8.
INSTANTIATE_TEST_SUITE_P(
    AnswerEditor, EditTest,
    testing::Values(
        EditCase{"Typing", {"abc"}, "abc", 3},
        EditCase{"OverwriteReplaces", {"abcd", kHome, "XY"}, "XYcd", 2},
        EditCase{"OverwritePastEndAppends", {"ab", kLeft, "XYZ"}, "aXYZ", 4},
        EditCase{"InsertWithIns", {"abcd", kHome, kIns, "XY"}, "XYabcd", 2},
        EditCase{"InsertWithCtrlR", {"abcd", kLeft, Ctrl('R'), "X"}, "abcXd", 4},
        EditCase{"InsTwiceIsOverwrite", {"abcd", kHome, kIns, kIns, "X"}, "Xbcd", 1},
        EditCase{"BackspaceAtEnd", {"abc", "\b"}, "ab", 2},
        EditCase{"BackspaceInside", {"abc", kLeft, "\b"}, "ac", 1},
        EditCase{"BackspaceAtFirstDeletesUnderCursor", {"abc", kHome, "\b"}, "bc", 0},
        EditCase{"BackspaceOnEmpty", {"\b"}, "", 0},
        EditCase{"DelUnderCursor", {"abc", kHome, kRight, kDel}, "ac", 1},
        EditCase{"DelAtEnd", {"abc", kDel}, "abc", 3},
        EditCase{"EscErasesAll", {"abc", kLeft, "\x1b"}, "", 0},
        EditCase{"CtrlUErasesAll", {"abc", Ctrl('U')}, "", 0},
        EditCase{"EscThenTyping", {"abc", "\x1b", "d"}, "d", 1},
        EditCase{"LeftStopsAtFirst", {"ab", kLeft, kLeft, kLeft}, "ab", 0},
        EditCase{"CtrlBracketIsLeft", {"ab", "\x1d"}, "ab", 1},
        EditCase{"RightInside", {"ab", kHome, kRight}, "ab", 1},
        EditCase{"RightAtEndEntersBlank", {"ab", kRight}, "ab ", 3},
        EditCase{"CtrlBackslashAtEndEntersBlank", {"ab", "\x1c", "c"}, "ab c", 4},
        EditCase{"HomeAndCtrlK", {"abc", Ctrl('K'), "X", kEnd, "Y", kHome, "Z"}, "ZbcY", 1},
        EditCase{"CtrlNIsEnd", {"abc", kHome, Ctrl('N'), "d"}, "abcd", 4},
        EditCase{"CtrlEndDeletesToEnd", {"abcdef", kHome, kRight, kRight, kCtrlEnd}, "ab", 2},
        EditCase{"CtrlEDeletesToEnd", {"abcdef", kHome, Ctrl('E')}, "", 0},
        EditCase{"TabFromEmpty", {"\t"}, "        ", 8},
        EditCase{"TabFromThree", {"abc\t"}, "abc     ", 8},
        EditCase{"TabFromEightIsAWholeStop", {"abcdefgh\t"}, "abcdefgh        ", 16},
        EditCase{"TabOverwritesInside", {"abcdefghij", kHome, "\t"}, "        ij", 8},
        EditCase{"TabInsertsInside", {"ab", kHome, kIns, "\t"}, "        ab", 8},
        EditCase{"TabCountsFromCursor",
                 {"abcdefghij", kHome, kRight, kRight, kRight, "\t"},
                 "abc     ij",
                 8},
        EditCase{"CtrlJIgnored", {"a\nb"}, "ab", 2},
        EditCase{"UnnamedControlBytesEntered",
                 {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
                 "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
                 11},
        EditCase{"HighBytesEntered", {"\x7f\x81\xff"}, "\x7f\x81\xff", 3}),
    [](const testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

// The text is 20 bytes long and its words start at 0, 4, 10, 15 and 18. Its literal is split after
// \x82 because a hex escape takes in every hex digit that follows, and c and d are such digits.
TEST(AnswerEditorTest, WordMoves) {
  // Words are runs of digits and ASCII letters: the accented byte 0x82 and
  // the punctuation separate words.
  const std::string text =
      "one two3 ,four ab\x82"
      "cd";
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    size_t cursor;
  };
  // Each row starts with the cursor at 20, behind the text. In the last one Ctrl+Left goes to 18;
  // Ctrl+Right then runs over "cd" to the end without meeting another word, so the cursor stays at
  // 18.
  const std::vector<Case> cases = {
      {"LeftToStartOfLastWord", {kCtrlLeft}, 18},
      {"LeftAcrossAccent", {kCtrlLeft, kCtrlLeft}, 15},
      {"LeftAcrossPunctuation", {kCtrlLeft, kCtrlLeft, kCtrlLeft}, 10},
      {"LeftFromInsideWord", {kHome, kRight, kRight, Ctrl('B')}, 0},
      {"LeftWithNoWordBeforeStays", {kHome, kCtrlLeft}, 0},
      {"RightToNextWord", {kHome, kCtrlRight}, 4},
      {"RightTwice", {kHome, Ctrl('F'), Ctrl('F')}, 10},
      {"RightFromInsideWord", {kHome, kRight, kCtrlRight}, 4},
      {"RightWithNoWordAfterStays", {kCtrlLeft, kCtrlRight}, 18},
  };
  for (const Case& c : cases) {
    AnswerEditor e;
    Feed(e, {text});
    Feed(e, c.keys);
    EXPECT_EQ(e.cursor(), c.cursor) << c.name;
    EXPECT_EQ(e.answer(), text) << c.name;
  }

  // Without a word on that side, the cursor stays where it is.
  AnswerEditor blanks;
  // Leaves the cursor at 1 of 6 bytes, away from both ends, so a word move that ran on to either
  // end would show.
  Feed(blanks, {"  ..  ", kHome, kRight});
  EXPECT_EQ(blanks.Key(kCtrlRight), Effect::kNone);
  EXPECT_EQ(blanks.Key(kCtrlLeft), Effect::kNone);
  EXPECT_EQ(blanks.cursor(), 1u);
}

TEST(AnswerEditorTest, LimitOf255BytesBeepsAndDrops) {
  AnswerEditor e;
  Feed(e, {std::string(255, 'a')});
  // Stops the test here on failure, since everything after it relies on a full answer.
  ASSERT_EQ(e.answer().size(), 255u);
  EXPECT_EQ(e.Key("b"), Effect::kBeep);
  // Right at the end of the answer enters a blank, so it meets the limit just as a typed byte
  // does.
  EXPECT_EQ(e.Key(kRight), Effect::kBeep);
  EXPECT_EQ(e.Key("\t"), Effect::kBeep);
  EXPECT_EQ(e.answer(), std::string(255, 'a'));
  EXPECT_EQ(e.cursor(), 255u);

  // Overwriting inside a full answer does not grow it; inserting would.
  Feed(e, {kHome});
  EXPECT_EQ(e.Key("b"), Effect::kChanged);
  Feed(e, {kIns});
  // The cursor is at 1, inside the answer, so the beep comes from insert mode: the same key would
  // have replaced a byte in overwrite mode.
  EXPECT_EQ(e.Key("c"), Effect::kBeep);
  EXPECT_EQ(e.answer(), "b" + std::string(254, 'a'));
  EXPECT_EQ(e.cursor(), 1u);
}

TEST(AnswerEditorTest, TabNearTheLimitEntersTheBlanksThatFit) {
  AnswerEditor e;
  Feed(e, {std::string(250, 'a')});
  // From 250 the next tab stop is 256, six blanks away. Five fit; the sixth is refused, which ends
  // the loop, yet the effect is still a change.
  EXPECT_EQ(e.Key("\t"), Effect::kChanged);
  EXPECT_EQ(e.answer(), std::string(250, 'a') + std::string(5, ' '));
  EXPECT_EQ(e.cursor(), 255u);
}

TEST(AnswerEditorTest, KeysThatOnlySignal) {
  struct Case {
    const char* name;
    std::string key;
    Effect effect;
  };
  // Byte 0 alone and doubled are different keys: the single one falls through to the beep, the
  // pair is an extended key with scan code 0, the break. Both are built by count, as a literal
  // would end at its first zero byte.
  const Case cases[] = {
      {"Enter", "\r", Effect::kEnter},
      {"CtrlC", Ctrl('C'), Effect::kBreak},
      {"CtrlBreak", std::string(2, '\0'), Effect::kBreak},
      {"CtrlT", Ctrl('T'), Effect::kToggleFunctionKeys},
      {"CtrlJ", "\n", Effect::kNone},
      {"F1", Ext(59), Effect::kNone},
      {"F10", Ext(68), Effect::kNone},
      {"F11", Ext(133), Effect::kNone},
      {"F12", Ext(134), Effect::kNone},
      {"Up", Ext(72), Effect::kBeep},
      {"Down", Ext(80), Effect::kBeep},
      {"PgUp", Ext(73), Effect::kBeep},
      {"CtrlPgDn", Ext(118), Effect::kBeep},
      {"CtrlHome", Ext(119), Effect::kBeep},
      {"Ctrl2", Ext(3), Effect::kBeep},
      {"CtrlG", Ctrl('G'), Effect::kBeep},
      {"CtrlL", Ctrl('L'), Effect::kBeep},
      {"UpTwin30", "\x1e", Effect::kBeep},
      {"DownTwin31", "\x1f", Effect::kBeep},
      {"LoneNul", std::string(1, '\0'), Effect::kBeep},
  };
  for (const Case& c : cases) {
    AnswerEditor e;
    // Puts the cursor between two bytes, so that a stray move, deletion or typed byte in either
    // direction would change what is checked below.
    Feed(e, {"ab", kLeft});
    EXPECT_EQ(e.Key(c.key), c.effect) << c.name;
    EXPECT_EQ(e.answer(), "ab") << c.name;
    EXPECT_EQ(e.cursor(), 1u) << c.name;
    EXPECT_FALSE(e.insert_mode()) << c.name;
  }
}

TEST(AnswerEditorTest, EffectsTellWhetherToRedraw) {
  AnswerEditor e;
  EXPECT_EQ(e.Key("a"), Effect::kChanged);
  // The mode counts as a change although the text and cursor stay the same.
  EXPECT_EQ(e.Key(kIns), Effect::kChanged);
  EXPECT_TRUE(e.insert_mode());
  // The cursor is already behind the only byte, so there is nowhere to move.
  EXPECT_EQ(e.Key(kEnd), Effect::kNone);
  EXPECT_EQ(e.Key(kHome), Effect::kChanged);
  EXPECT_EQ(e.Key(kLeft), Effect::kNone);
  // Home has put the cursor on the "a", so the first Del empties the answer and the second finds
  // nothing to delete.
  EXPECT_EQ(e.Key(kDel), Effect::kChanged);
  EXPECT_EQ(e.Key(kDel), Effect::kNone);
  EXPECT_EQ(e.Key("\x1b"), Effect::kNone);
}

TEST(ParseAnswerItemTest, Items) {
  struct Case {
    const char* name;
    std::string answer;
    // The expected return value: true when only blanks, tabs and line feeds follow the item.
    bool whole;
    std::string item;
  };
  // Trimming an unquoted item removes blanks only and stops at the first other byte, so "x \t"
  // keeps both its blank and its tab. A quoted item without a closing quote runs to the end,
  // keeping its comma and last blank.
  const Case cases[] = {
      {"Plain", "abc", true, "abc"},
      {"Empty", "", true, ""},
      {"ThreeBlanks", "   ", true, ""},
      {"NameWithBlanksAround", "  New Zealand  ", true, "New Zealand"},
      {"LeadingTabsAndLineFeedsSkipped", "\t\n x", true, "x"},
      {"TrailingTabStaysInItem", "x\t", true, "x\t"},
      {"TrailingTabAfterBlankStays", "x \t", true, "x \t"},
      {"Comma", "a,b", false, "a"},
      {"TrailingComma", "a,", false, "a"},
      {"LeadingComma", ",a", false, ""},
      {"Quoted", "\"a,b\"", true, "a,b"},
      {"QuotedKeepsBlanks", "  \" a b \"  ", true, " a b "},
      {"QuotedUnclosed", "\"a, b ", true, "a, b "},
      {"QuotedEmpty", "\"\"", true, ""},
      {"TextAfterClosingQuote", "\"ab\"c", false, "ab"},
      {"CommaAfterClosingQuote", "\"ab\",", false, "ab"},
      {"InnerQuoteInPlainItem", "ab\"c", true, "ab\"c"},
      {"CaseKept", "MiXeD", true, "MiXeD"},
  };
  for (const Case& c : cases) {
    // A leftover value makes the rows that expect an empty item fail unless the parser really
    // assigns one.
    std::string item = "stale";
    EXPECT_EQ(ParseAnswerItem(c.answer, item), c.whole) << c.name;
    // The item is compared only for accepted answers; after a rejected one the caller asks again.
    if (c.whole) {
      EXPECT_EQ(item, c.item) << c.name;
    }
  }
}

}  // namespace
