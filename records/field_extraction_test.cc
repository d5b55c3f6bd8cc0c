// Country field extraction: fixed positions and the delimited walk.
#include "records/field_extraction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "console/run_error.h"

namespace {

struct FixedCase {
  const char* name;
  std::string line;
  int16_t start;
  int16_t length;
  std::string field;
};

class FixedFieldTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedFieldTest, TakesTheFieldAndNormalisesIt) {
  const FixedCase& c = GetParam();
  RunSettings settings;
  settings.SourceFormat = "F";
  settings.FieldStart = c.start;
  settings.FieldLength = c.length;
  std::string field = "left over from the record before";
  ExtractFixedField(c.line, settings, field);
  EXPECT_EQ(field, c.field);
}

const std::string kThirty(30, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedFieldTest,
    testing::Values(
        FixedCase{"TrailingBlanksDropped", kThirty + "France    " + "Paris", 31, 10, "FRANCE"},
        FixedCase{"LineEndsInsideTheField", kThirty + "Italy", 31, 10, "ITALY"},
        FixedCase{"LineShorterThanStart", kThirty, 31, 10, ""},
        FixedCase{"StartJustPastTheEnd", "abc", 4, 10, ""},
        FixedCase{"LeadingBlanksCount", "  Peru", 3, 4, "PERU"},
        FixedCase{"LengthCutsTheField", "United States", 1, 6, "UNITED"},
        FixedCase{"PunctuationAndQuotesGo", "xx\"St. Kitts-Nevis\"", 3, 30, "STKITTSNEVIS"},
        FixedCase{"BlankFieldIsEmpty", "Smith          Paris", 6, 5, ""}),
    [](const testing::TestParamInfo<FixedCase>& p) { return p.param.name; });

TEST(FixedFieldTest, StartBelowOneIsAnIllegalFunctionCall) {
  RunSettings settings;
  settings.FieldStart = 0;
  settings.FieldLength = 5;
  std::string field;
  try {
    ExtractFixedField("France", settings, field);
    FAIL() << "no error raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, kErrIllegalFunctionCall);
  }
}

struct DelimitedCase {
  const char* name;
  std::string record;  // ^ stands for a double quote
  int16_t number;
  std::string field;
  std::string delimiter = ",";
};

std::string Quotes(std::string text) {
  for (char& c : text) {
    if (c == '^') c = '"';
  }
  return text;
}

class DelimitedFieldTest : public testing::TestWithParam<DelimitedCase> {};

TEST_P(DelimitedFieldTest, WalksToTheField) {
  const DelimitedCase& c = GetParam();
  RunSettings settings;
  settings.SourceFormat = "D";
  settings.FieldDelimiter = c.delimiter;
  settings.FieldNumber = c.number;
  std::string field = "left over from the record before";
  ExtractDelimitedField(Quotes(c.record), settings, field);
  EXPECT_EQ(field, c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, DelimitedFieldTest,
    testing::Values(
        DelimitedCase{"QuotedThird", "^Smith^,^Paris^,^France^", 3, "FRANCE"},
        DelimitedCase{"PastTheLastGivesTheLast", "^Smith^,^Paris^,^France^", 5, "FRANCE"},
        DelimitedCase{"DelimiterInsideQuotes", "^Smith, John^,^Paris^,^France^", 2, "PARIS"},
        DelimitedCase{"UnquotedLastRunsToTheEnd", "Smith,Paris,France", 3, "FRANCE"},
        DelimitedCase{"UnquotedMiddle", "Smith,Paris,France", 2, "PARIS"},
        DelimitedCase{"UnquotedFirst", "Smith,Paris,France", 1, "SMITH"},
        DelimitedCase{"EmptyQuotedField", "^^,^France^", 2, "FRANCE"},
        DelimitedCase{"CharAfterCloseQuoteSkipped", "^Smith^;^France^", 2, "FRANCE"},
        DelimitedCase{"EmptyUnquotedFieldNotSeen", "Smith,,France", 2, ",FRANCE"},
        DelimitedCase{"WalkEndsWhenRestIsEmpty", "Smith,,France", 3, ",FRANCE"},
        DelimitedCase{"DoubledQuoteClosesTheField", "^A^^B^,^France^", 2, "B"},
        DelimitedCase{"QuotedWithFullStop", "Smith,^St. Kitts^", 2, "STKITTS"},
        DelimitedCase{"OneUnquotedFieldFirst", "France", 1, "FRANCE"},
        DelimitedCase{"OneUnquotedFieldAnyNumber", "New Zealand", 7, "NEWZEALAND"},
        DelimitedCase{"LeadingBlankMakesItUnquoted", " ^Peru^,Chile", 1, "PERU"},
        DelimitedCase{"LeadingBlankThenSecond", " ^Peru^,Chile", 2, "CHILE"},
        DelimitedCase{"DelimiterAtTheEnd", "a,b,", 2, "B"},
        DelimitedCase{"FieldsAfterTheNumberUnseen", "a,Peru,^unclosed", 2, "PERU"},
        DelimitedCase{"TabDelimiter", "Smith\tParis\tFrance", 3, "FRANCE", "\t"},
        DelimitedCase{"TwoByteDelimiterSteppedWhole", std::string("a\0;Peru\0;b", 10), 2, "PERU",
                      std::string("\0;", 2)}),
    [](const testing::TestParamInfo<DelimitedCase>& p) { return p.param.name; });

// A quoted field that is never closed runs to the end of the record, and
// the walk stops there whatever field was asked for.
INSTANTIATE_TEST_SUITE_P(
    UnclosedQuote, DelimitedFieldTest,
    testing::Values(DelimitedCase{"RunsToTheEnd", "^Smith,Paris,France", 1, "SMITH,PARIS,FRANCE"},
                    DelimitedCase{"EndsTheWalk", "Smith,^Paris,France", 5, "PARIS,FRANCE"},
                    DelimitedCase{"LoneQuoteAtTheEnd", "Smith,^", 2, ""},
                    DelimitedCase{"LoneQuoteAsked", "Smith,^", 9, ""}),
    [](const testing::TestParamInfo<DelimitedCase>& p) { return p.param.name; });

// The walk over the record's bytes as its rules read, one search at a time,
// for the test below.
std::string_view PlainDelimitedWalk(std::string_view rest, std::string_view delimiter,
                                    int field_number) {
  std::string_view field;
  for (int counter = 1;; ++counter) {
    if (!rest.empty() && rest.front() == '"') {
      const size_t close = rest.find('"', 1);
      field = rest.substr(1, close == rest.npos ? rest.npos : close - 1);
      rest = close != rest.npos && close + 2 < rest.size() ? rest.substr(close + 2) : "";
    } else {
      size_t found = delimiter.empty() ? (rest.size() > 1 ? 1 : rest.npos) : rest.find(delimiter, 1);
      field = rest.substr(0, found);
      rest = found != rest.npos && found + delimiter.size() < rest.size()
                 ? rest.substr(found + delimiter.size())
                 : "";
    }
    if (counter == field_number || rest.empty()) return field;
  }
}

// The walk's block searches against the plain walk: the same bytes of the
// record, for delimiters of none, one and two bytes, on records in which a
// quote or a delimiter stands alone at every place of a 16- and a 32-byte
// block, then on random records of quotes, delimiters, blanks and text.
TEST(DelimitedFieldTest, BlockSearchesWalkAsThePlainSearches) {
  RunSettings settings;
  auto check = [&](const std::string& record, const std::string& what) {
    for (int number = 0; number <= 5; ++number) {
      settings.FieldNumber = static_cast<int16_t>(number);
      const std::string_view got = DelimitedFieldBytes(record, settings);
      const std::string_view want = PlainDelimitedWalk(record, settings.FieldDelimiter, number);
      ASSERT_TRUE(got.data() == want.data() && got.size() == want.size())
          << what << ", field " << number << ", delimiter of " << settings.FieldDelimiter.size()
          << ": got " << got << ", want " << want;
    }
  };
  for (const std::string& delimiter : {std::string(), std::string(","), std::string("\0;", 2)}) {
    settings.FieldDelimiter = delimiter;
    for (const std::string& alone : {std::string("\""), delimiter}) {
      if (alone.empty()) continue;
      for (size_t at = 0; at < 40; ++at) {
        for (const std::string& start : {std::string(), std::string("\"")}) {
          std::string record = start + std::string(40, 'x');
          record.replace(start.size() + at, alone.size(), alone);
          check(record, "alone at " + std::to_string(at));
          check(record.substr(0, start.size() + at + alone.size()), "alone last at " + std::to_string(at));
        }
      }
    }
    std::mt19937 random(41);
    std::uniform_int_distribution<int> length(0, 80), pick(0, 7);
    const char kAlphabet[] = {'"', ',', ';', '\0', ' ', 'a', 'B', '\x94'};
    for (int round = 0; round < 5000; ++round) {
      std::string record(static_cast<size_t>(length(random)), ' ');
      for (char& c : record) c = kAlphabet[pick(random)];
      check(record, "round " + std::to_string(round));
    }
  }
}

}  // namespace
