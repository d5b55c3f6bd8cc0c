// Country field extraction: fixed positions and the delimited walk.
#include "records/field_extraction.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "records/field_walk_testing.h"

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
        DelimitedCase{"EmptyUnquotedFieldCounts", "Smith,,France", 2, ""},
        DelimitedCase{"FieldAfterAnEmptyOne", "Smith,,France", 3, "FRANCE"},
        DelimitedCase{"EmptyFirstField", ",Paris,France", 2, "PARIS"},
        DelimitedCase{"DoubledQuoteStaysInside", "^A^^B^,^France^", 2, "FRANCE"},
        DelimitedCase{"DoubledQuoteComparesAsBlank", "^A^^B^,^France^", 1, "AB"},
        DelimitedCase{"DoubledQuotesAtTheFieldsEnds", "^^^Le Bon^^^,Lyon", 2, "LYON"},
        DelimitedCase{"FieldOfOneDoubledQuote", "^^^^,Lyon", 2, "LYON"},
        DelimitedCase{"ByteThenDelimiterAfterTheClose", "^Smith^ ,^Paris^ ,^France^", 3, "FRANCE"},
        DelimitedCase{"ByteThenNoDelimiterAfterTheClose", "^Smith^ x^Paris^", 2, "XPARIS"},
        DelimitedCase{"DelimiterEndsTheRecord", "a,b,", 3, ""},
        DelimitedCase{"DelimiterEndsTheRecordPastIt", "a,b,", 7, ""},
        DelimitedCase{"DelimiterAfterAClosingQuoteEndsTheRecord", "^a^,^b^,", 3, ""},
        DelimitedCase{"ByteAfterTheLastCloseIsNoField", "^Smith^,^France^ ", 5, "FRANCE"},
        DelimitedCase{"TwoEmptyFieldsAtTheEnd", "a,,", 3, ""},
        DelimitedCase{"QuotedWithFullStop", "Smith,^St. Kitts^", 2, "STKITTS"},
        DelimitedCase{"OneUnquotedFieldFirst", "France", 1, "FRANCE"},
        DelimitedCase{"OneUnquotedFieldAnyNumber", "New Zealand", 7, "NEWZEALAND"},
        DelimitedCase{"LeadingBlankMakesItUnquoted", " ^Peru^,Chile", 1, "PERU"},
        DelimitedCase{"LeadingBlankThenSecond", " ^Peru^,Chile", 2, "CHILE"},
        DelimitedCase{"FieldBeforeADelimiterAtTheEnd", "a,b,", 2, "B"},
        DelimitedCase{"FieldsAfterTheNumberUnseen", "a,Peru,^unclosed", 2, "PERU"},
        DelimitedCase{"TabDelimiter", "Smith\tParis\tFrance", 3, "FRANCE", "\t"},
        DelimitedCase{"TwoByteDelimiterSteppedWhole", std::string("a\0;Peru\0;b", 10), 2, "PERU",
                      std::string("\0;", 2)},
        DelimitedCase{"TwoByteDelimiterEmptyField", std::string("a\0;\0;b", 6), 3, "B",
                      std::string("\0;", 2)},
        DelimitedCase{"QuoteAsTheDelimiter", "a^b", 2, "B", "\""}),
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

// The walk over the record's bytes as its rules read, one byte at a time,
// for the tests below.
std::string_view ReferenceDelimitedWalk(std::string_view record, std::string_view delimiter,
                                        int field_number) {
  const size_t n = record.size();
  auto delimiter_at = [&](size_t at) {
    return !delimiter.empty() && at + delimiter.size() <= n &&
           record.substr(at, delimiter.size()) == delimiter;
  };
  size_t pos = 0;
  for (int counter = 1;; ++counter) {
    size_t from = pos, to, next;
    bool opens_another = false;  // a delimiter at `next` - 1 ... at the end opens a field
    if (pos < n && record[pos] == '"') {
      from = pos + 1;
      to = from;
      while (to < n && !(record[to] == '"' && (to + 1 == n || record[to + 1] != '"'))) {
        to += record[to] == '"' ? 2 : 1;
      }
      if (to >= n) return record.substr(from);  // not closed
      next = to + 2;
      if (to + 1 < n && delimiter.size() == 1 && record[to + 1] == delimiter[0]) {
        opens_another = true;
      } else if (to + 1 < n && delimiter_at(to + 2)) {
        next = to + 2 + delimiter.size();
        opens_another = true;
      }
    } else if (delimiter.empty()) {
      to = next = std::min(pos + 1, n);
    } else {
      to = pos;
      while (to < n && !delimiter_at(to)) ++to;
      next = to + delimiter.size();
      opens_another = to < n;
    }
    const std::string_view field = record.substr(from, to - from);
    if (counter == field_number) return field;
    if (next >= n) return opens_another ? record.substr(n) : field;
    pos = next;
  }
}

// The walk's block searches against the reference walk: the same bytes of the
// record, for delimiters of none, one and two bytes, on records in which a
// quote or a delimiter stands alone at every place of a 16- and a 32-byte
// block, then on random records of quotes, delimiters, blanks and text.
TEST(DelimitedFieldTest, BlockSearchesWalkAsTheReference) {
  RunSettings settings;
  auto check = [&](const std::string& record, const std::string& what) {
    for (int number = 0; number <= 5; ++number) {
      settings.FieldNumber = static_cast<int16_t>(number);
      const std::string_view got = DelimitedFieldBytes(record, settings);
      const std::string_view want = ReferenceDelimitedWalk(record, settings.FieldDelimiter, number);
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
          check(record.substr(0, start.size() + at + alone.size()),
                "alone last at " + std::to_string(at));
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

// The walk against the reference walk on records in a buffer of exactly their
// own bytes (a read past the end is a fault the sanitizer build reports),
// for every field number from below 1 to beyond the last field.
class WalkEquivalence {
 public:
  explicit WalkEquivalence(std::string delimiter) {
    settings_.FieldDelimiter = std::move(delimiter);
  }

  void Check(const std::string& record, const std::string& what) {
    const size_t n = record.size();
    std::unique_ptr<char[]> own(new char[n]);
    std::copy(record.begin(), record.end(), own.get());
    const std::string_view line(own.get(), n);
    const std::string_view delimiter = settings_.FieldDelimiter;
    // For numbers from the last field on the walk gives the last field.
    int last = 1;
    while (!Same(ReferenceDelimitedWalk(line, delimiter, last),
                 ReferenceDelimitedWalk(line, delimiter, last + 1))) {
      ++last;
    }
    for (int number = -1; number <= last + 2; ++number) {
      settings_.FieldNumber = static_cast<int16_t>(number);
      const std::string_view got = DelimitedFieldBytes(line, settings_);
      const std::string_view want = ReferenceDelimitedWalk(line, delimiter, number);
      ASSERT_TRUE(Same(got, want))
          << what << ", field " << number << " of " << last << ", delimiter of " << delimiter.size()
          << " bytes, record of " << n << ": got [" << got.data() - line.data() << ", +"
          << got.size() << "), want [" << want.data() - line.data() << ", +" << want.size() << ")";
    }
  }

 private:
  static bool Same(std::string_view a, std::string_view b) {
    return a.data() == b.data() && a.size() == b.size();
  }

  RunSettings settings_;
};

// Delimiters of no byte, of one (a comma, a blank, a quote and NUL among
// them) and of two bytes, one of which is the other's first.
const std::vector<std::string> kDelimiters = {
    "", ",", " ", "\"", std::string(1, '\0'), "\t", std::string("\0;", 2), ";;"};

// The bytes the walk and the line rules look at, and plain text.
const std::string kSpecial = std::string("\",; \t\r\n\x1a\x94", 10) + std::string(1, '\0');

// Each special byte alone among plain ones, at every place of records
// whose length is about a multiple of 16, so that it stands alone in a 16-,
// 32- or 64-byte block, at its edges and at the record's end; the records
// start with a quote or not.
TEST(DelimitedFieldTest, SpecialByteAloneInABlockWalksAsTheReference) {
  for (const std::string& delimiter : kDelimiters) {
    WalkEquivalence walk(delimiter);
    for (size_t length : {1,  2,  15, 16, 17, 31, 32, 33,  47,  48,  49,
                          63, 64, 65, 66, 95, 96, 97, 127, 128, 129, 130}) {
      for (char lead : {'x', '"'}) {
        for (char special : kSpecial) {
          for (size_t at = 0; at < length; ++at) {
            std::string record(length, 'x');
            record[0] = lead;
            record[at] = special;
            walk.Check(record, "byte " + std::to_string(static_cast<unsigned char>(special)) +
                                   " alone at " + std::to_string(at));
            if (testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// Records made of fields, quoted or not, of lengths that put their ends on
// both sides of the masks' 63- and 64-byte windows and past them (some longer
// than a window), with the byte after a closing quote anything, and bytes
// of every kind inside the fields.
TEST(DelimitedFieldTest, FieldsAcrossBlockEdgesWalkAsTheReference) {
  std::mt19937 random(1311);
  auto below = [&](size_t bound) { return static_cast<size_t>(random() % bound); };
  const std::string kText = kSpecial + "aZ0-. ";
  for (const std::string& delimiter : kDelimiters) {
    WalkEquivalence walk(delimiter);
    for (int round = 0; round < 3000; ++round) {
      std::string record;
      const size_t fields = 1 + below(8);
      const size_t longest = round % 3 == 0 ? 90 : 24;
      for (size_t f = 0; f < fields; ++f) {
        if (f > 0) record += below(8) == 0 ? std::string(1, kText[below(kText.size())]) : delimiter;
        const bool quoted = below(3) != 0;
        std::string text(below(longest), 'a');
        for (char& c : text) c = below(6) == 0 ? kText[below(kText.size())] : 'a';
        if (quoted) {
          for (char& c : text)
            if (c == '"') c = 'q';
          if (below(4) == 0) text.insert(below(text.size() + 1), "\"\"");
          record += '"' + text + (below(10) == 0 ? "" : "\"");
        } else {
          record += text;
        }
      }
      if (below(4) == 0) record += delimiter;
      walk.Check(record, "round " + std::to_string(round) + " record [" + record + "]");
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// The shapes of exports at every place of the windows, each delimiter.
TEST(DelimitedFieldTest, ExportShapesAtEveryPlaceWalkAsTheReference) {
  for (const std::string& delimiter : kDelimiters) {
    if (delimiter.size() != 1) continue;
    WalkEquivalence walk(delimiter);
    for (const std::string& record : ShapesAtEveryPlace(delimiter[0])) {
      walk.Check(record, "record [" + record + "]");
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
