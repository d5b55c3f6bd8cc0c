// Tests of the text routines: blank removal, tokenising, trimming and
// character translation.
#include "util/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The texts are `std::string`, not `const char*`, because some cases hold NULs: written with the
// `s` suffix, a literal keeps its full length, while without it the text would stop at the first
// NUL.
struct TextCase {
  const char* label;
  std::string input;
  std::string expected;
};

// In `AB "C D" E` the blank after AB goes, the first quote switches to inside so the blank between
// C and D stays, and the second quote switches back, so the blank before E goes.
TEST(RemoveBlanksTest, KeepsBlanksBetweenQuotesOnly) {
  // A `\x` escape takes in every hex digit that follows it, so `\x93` works here only because the
  // next character, t, is not one. Split the literal when adding a case where it would be.
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"only blanks", "    ", ""},
      {"blanks around and inside", "  united   kingdom ", "unitedkingdom"},
      {"quoted blank stays", "AB \"C D\" E", "AB\"C D\"E"},
      {"unmatched quote keeps later blanks", "A B\"C D E", "AB\"C D E"},
      {"second pair of quotes", "\"a b\" c \"d e\"", "\"a b\"c\"d e\""},
      {"tab and nul stay", "A\t B\0 C"s, "A\tB\0C"s},
      {"high bytes stay", "C\x93te d'Ivoire", "C\x93ted'Ivoire"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(RemoveBlanks(c.input), c.expected) << c.label;
  }
}

TEST(TrimBlanksTest, DropsBlanksAndNulsAtBothEndsOnly) {
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"blanks and nuls only", " \0  \0"s, ""},
      {"inner blanks stay", "  A  B  ", "A  B"},
      {"nul at the ends", "\0A B\0"s, "A B"},
      {"tabs at the ends stay", "\t A \t", "\t A \t"},
      {"blank before a tab goes", " \tA", "\tA"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TrimBlanks(c.input), c.expected) << c.label;
    // Compared with the expected text and not with the result of `TrimBlanks`, so an error in one
    // routine can't hide an error in the other.
    EXPECT_EQ(IsBlankText(c.input), c.expected.empty()) << c.label;
  }
}

TEST(TextLengthTest, CountsBytes) {
  EXPECT_EQ(TextLength(""), 0);
  // Without the `s` suffix the view would end at the NUL and the length would be 1.
  EXPECT_EQ(TextLength("A\0B"s), 3);
  EXPECT_EQ(TextLength(std::string(32767, 'x')), 32767);
}

// One call of NextToken: the token it gives and the position afterwards.
struct Step {
  std::string token;
  int position;
};

struct TokenCase {
  const char* label;
  std::string line;
  std::string delimiters;
  int start;
  // One entry for each call made. The list may stop before the text is used up, or go on past its
  // end to show that the position then stays put.
  std::vector<Step> steps;
};

// In `AB| ` the second call starts at 4, finds only lead-in and gives an empty token with position
// 5, which is length + 1. In `AB|  |CD` a delimiter at 6 follows the blanks, so the same start
// gives both blanks as the token and position 7.
TEST(NextTokenTest, FieldsAndPositions) {
  const std::vector<TokenCase> cases = {
      {"three fields", "NAME|123|ABC", "|", 1, {{"NAME", 6}, {"123", 10}, {"ABC", 13}, {"", 13}}},
      {"one field", "NAME", "|", 1, {{"NAME", 5}, {"", 5}, {"", 5}}},
      {"field of blanks only before a delimiter",
       "AB|  |CD",
       "|",
       1,
       {{"AB", 4}, {"  ", 7}, {"CD", 9}, {"", 9}}},
      {"leading blank belongs to the field", "AB| CD", "|", 1, {{"AB", 4}, {" CD", 7}}},
      {"trailing blank only", "AB| ", "|", 1, {{"AB", 4}, {"", 5}, {"", 5}}},
      {"adjacent delimiters", "A||B", "|", 1, {{"A", 3}, {"", 4}, {"B", 5}}},
      {"delimiter first", "|A", "|", 1, {{"", 2}, {"A", 3}}},
      {"blanks before the delimiter stay", "A  |B", "|", 1, {{"A  ", 5}, {"B", 6}}},
      {"position 0 counts as 1", "AB|CD", "|", 0, {{"AB", 4}}},
      {"negative position counts as 1", "AB|CD", "|", -7, {{"AB", 4}}},
      {"empty text leaves the position", "", "|", 0, {{"", 0}, {"", 0}}},
      {"position past the end stays", "AB", "|", 9, {{"", 9}}},
      {"empty delimiter set runs to the end", "A|B C", "", 1, {{"A|B C", 6}}},
      {"tab and nul lead-in", "\t\0X|Y"s, "|", 1, {{"\t\0X"s, 5}, {"Y", 6}}},
      {"lead-in ignores a blank delimiter", "  A B", " ", 1, {{"  A", 5}, {"B", 6}}},
      {"lead-in ignores a tab delimiter", "\tA\tB", "\t", 1, {{"\tA", 4}, {"B", 5}}},
      {"several delimiters", "A,B;C", ",;", 1, {{"A", 3}, {"B", 5}, {"C", 6}}},
      // Only the first ten characters of the set end tokens: the eleventh,
      // "|", is an ordinary character.
      {"eleventh delimiter ignored", "A|B0C", "0123456789|", 1, {{"A|B", 5}, {"C", 6}}},
      {"tenth delimiter counts", "A9B", "0123456789|", 1, {{"A", 3}, {"B", 4}}},
  };
  for (const TokenCase& c : cases) {
    // Declared outside the call loop, since each call must start where the one before ended. After
    // a wrong position the later calls of the case may fail too, so read the first failure first.
    int position = c.start;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // This overload hands its work to the one that fills a given string, so both are exercised.
      const std::string token = NextToken(position, c.line, c.delimiters);
      EXPECT_EQ(token, c.steps[i].token) << c.label << ", call " << i + 1;
      EXPECT_EQ(position, c.steps[i].position) << c.label << ", call " << i + 1;
    }
  }
}

struct TranslateCase {
  const char* label;
  std::string text;
  std::string table;
  std::string expected;
};

// With the table `abbc`, a becomes b and b becomes c, so `ab` gives `bc`; looking replacements up
// again would give `cc`.
TEST(TranslateCharsTest, PairsFromTheEnd) {
  const std::vector<TranslateCase> cases = {
      {"punctuation to blanks", "St.Kitts&Nevis-X", "& - . ", "St Kitts Nevis X"},
      {"double quote with the record table", "\"A\"", "& - . \" ", " A "},
      {"later pair wins", "aaa", "axay", "yyy"},
      {"no second lookup", "ab", "abbc", "bc"},
      // "xaby": the pairs are (x, a) and (b, y) in an even table; with the
      // odd "zxaby" the first z is in no pair, the pairs are (x, a), (b, y).
      {"odd table: first character in no pair", "zxab", "zxaby", "zaay"},
      {"odd table: first character not a replacement", "x", "zxa", "a"},
      {"one-character table", "aaa", "a", "aaa"},
      {"empty table", "abc", "", "abc"},
      {"empty text", "", "ab", ""},
      {"high bytes", "\x93\x94", "\x93\xe2", "\xe2\x94"},
      {"nul as source", "a\0b"s, "\0-"s, "a-b"},
  };
  for (const TranslateCase& c : cases) {
    // The translation works in place and the case is const, so it needs a copy.
    std::string text = c.text;
    TranslateChars(text, c.table);
    EXPECT_EQ(text, c.expected) << c.label;
  }
}

}  // namespace
