// The block walk against DelimitedFieldBytes: the same view of the line
// wherever it decides, and decisions on the lines lists are made of.
#include "records/field_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/field_extraction.h"
#include "records/field_walk_testing.h"

namespace {

// A line at the start of a buffer of exactly the 64 bytes the walk may read
// (or the line's own bytes when longer), so that the sanitizer build
// reports a read past them; the bytes behind the line are `behind`
// repeated, quotes and delimiters that a walk looking past the line's end
// would take for fields.
class BlockLine {
 public:
  BlockLine(std::string_view record, std::string_view behind)
      : size_(std::max<size_t>(record.size(), 64)), bytes_(new char[size_]) {
    std::memcpy(bytes_.get(), record.data(), record.size());
    for (size_t i = record.size(); i < size_; ++i) {
      bytes_[i] = behind[(i - record.size()) % behind.size()];
    }
    line_ = std::string_view(bytes_.get(), record.size());
  }
  std::string_view line() const { return line_; }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
  std::string_view line_;
};

std::string Offsets(std::string_view field, std::string_view line) {
  if (field.data() == nullptr) return "undecided";
  return "[" + std::to_string(field.data() - line.data()) + ", +" + std::to_string(field.size()) +
         ")";
}

// Walks `record` for every field number from below 1 to past its last field
// and for the bytes behind it of several kinds; where the block walk
// decides, its view is DelimitedFieldBytes' view. Gives how many of the
// walks were decided.
int CheckAgainstTheWalk(const std::string& record, char delimiter, const std::string& what) {
  RunSettings settings;
  settings.FieldDelimiter = std::string(1, delimiter);
  const std::string behinds[] = {std::string(1, '"'), std::string(1, delimiter),
                                 std::string("\"") + delimiter + "\"",
                                 std::string(1, delimiter) + "\"x"};
  int decided = 0;
  for (const std::string& behind : behinds) {
    const BlockLine block(record, behind);
    const std::string_view line = block.line();
    // Past the last field the walk gives the last one again.
    int last = 1;
    while (true) {
      settings.FieldNumber = static_cast<int16_t>(last + 1);
      const std::string_view next = DelimitedFieldBytes(line, settings);
      settings.FieldNumber = static_cast<int16_t>(last);
      const std::string_view here = DelimitedFieldBytes(line, settings);
      if (next.data() == here.data() && next.size() == here.size()) break;
      ++last;
    }
    for (int number = -1; number <= last + 2; ++number) {
      settings.FieldNumber = static_cast<int16_t>(number);
      const std::string_view want = DelimitedFieldBytes(line, settings);
      const std::string_view got = WalkDelimitedInBlock(DelimitedWalk::Of(settings), line);
      if (got.data() == nullptr) continue;
      ++decided;
      if (got.data() != want.data() || got.size() != want.size()) {
        ADD_FAILURE() << what << ", delimiter " << static_cast<int>(delimiter) << ", field "
                      << number << " of " << last << ", record of " << record.size()
                      << " bytes, behind it [" << behind << "]: got " << Offsets(got, line)
                      << ", want " << Offsets(want, line);
        return decided;
      }
    }
  }
  return decided;
}

// One-byte delimiters: the common ones, a blank, the quote itself, NUL.
const char kDelimiters[] = {',', ';', '\t', ' ', '"', '\0'};

// The bytes the walk and the line rules look at.
const std::string kSpecial = std::string("\",; \t\r\n\x1a\x94", 10) + std::string(1, '\0');

// Records as lists hold them: fields all quoted, all unquoted or mixed,
// empty ones among them, texts with special bytes inside, now and then an
// odd byte after a closing quote or a closing quote missing.
std::string RandomRecord(std::mt19937& random, char delimiter, size_t longest_field) {
  auto below = [&](size_t bound) { return static_cast<size_t>(random() % bound); };
  const std::string text_bytes = kSpecial + std::string(1, delimiter) + "aZ0-. ";
  const int kind = static_cast<int>(below(3));  // 0 quoted, 1 unquoted, 2 mixed
  std::string record;
  const size_t fields = 1 + below(7);
  for (size_t f = 0; f < fields; ++f) {
    const bool quoted = kind == 0 || (kind == 2 && below(2) == 0);
    if (f > 0) {
      const size_t odd = below(12);
      const std::string any(1, text_bytes[below(text_bytes.size())]);
      record += odd == 0 ? any : odd == 1 ? any + delimiter : std::string(1, delimiter);
    }
    std::string text(below(longest_field + 1), 'a');
    for (char& c : text) {
      if (below(5) == 0) c = text_bytes[below(text_bytes.size())];
      if (c == '"' && below(4) != 0) c = 'q';
      if (!quoted && c == delimiter && below(3) != 0) c = 'd';
    }
    // Quotes doubled inside quoted fields, as exports write them.
    if (quoted && below(4) == 0) text.insert(below(text.size() + 1), "\"\"");
    record += quoted ? '"' + text + (below(12) == 0 ? "" : "\"") : text;
  }
  if (below(5) == 0) record += delimiter;
  return record;
}

TEST(FieldWalkTest, RandomRecordsWalkAsDelimitedFieldBytes) {
  std::mt19937 random(2027);
  for (char delimiter : kDelimiters) {
    int decided = 0;
    for (int round = 0; round < 4000; ++round) {
      const std::string record = RandomRecord(random, delimiter, round % 4 == 0 ? 40 : 12);
      decided += CheckAgainstTheWalk(record, delimiter, "round " + std::to_string(round));
      if (HasFailure()) return;
    }
    // The walks decided in the block must be many, or the test shows little
    // (a quote as the delimiter is left to DelimitedFieldBytes).
    if (delimiter != '"') {
      EXPECT_GT(decided, 4000) << "delimiter " << static_cast<int>(delimiter);
    }
  }
}

// Random bytes of the whole alphabet, every length from 0 to past two
// blocks.
TEST(FieldWalkTest, RandomBytesWalkAsDelimitedFieldBytes) {
  std::mt19937 random(77);
  for (char delimiter : kDelimiters) {
    const std::string alphabet = kSpecial + std::string(1, delimiter) + std::string(4, '"') +
                                 std::string(4, delimiter) + "abc";
    for (size_t length = 0; length <= 130; ++length) {
      for (int round = 0; round < 20; ++round) {
        std::string record(length, ' ');
        for (char& c : record) c = alphabet[random() % alphabet.size()];
        CheckAgainstTheWalk(record, delimiter, "random bytes");
        if (HasFailure()) return;
      }
    }
  }
}

// Each special byte alone at every place of a record of quoted fields, of
// one of unquoted fields and of plain text, cut at lengths about the 16-,
// 32- and 64-byte edges.
TEST(FieldWalkTest, SpecialByteAloneWalksAsDelimitedFieldBytes) {
  for (char delimiter : kDelimiters) {
    const std::string d(1, delimiter);
    std::string quoted, unquoted;
    for (int f = 0; f < 20; ++f) {
      quoted += (f ? d : "") + "\"field" + std::to_string(f) + "\"";
      unquoted += (f ? d : "") + "field" + std::to_string(f);
    }
    for (const std::string& base : {quoted, unquoted, std::string(140, 'x')}) {
      for (size_t length :
           {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 62, 63, 64, 65, 66, 127, 128, 129}) {
        for (char special : kSpecial + d) {
          for (size_t at = 0; at < length; ++at) {
            std::string record = base.substr(0, length);
            record[at] = special;
            CheckAgainstTheWalk(record, delimiter,
                                "byte " + std::to_string(static_cast<unsigned char>(special)) +
                                    " alone at " + std::to_string(at));
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// The shapes of exports at every place of the block.
TEST(FieldWalkTest, ExportShapesAtEveryPlaceWalkAsDelimitedFieldBytes) {
  for (char delimiter : kDelimiters) {
    int decided = 0;
    for (const std::string& record : ShapesAtEveryPlace(delimiter)) {
      decided += CheckAgainstTheWalk(record, delimiter, "record [" + record + "]");
      if (HasFailure()) return;
    }
    if (delimiter != '"') {
      EXPECT_GT(decided, 1000) << "delimiter " << static_cast<int>(delimiter);
    }
  }
}

// Which lines the block decides: those of the common kinds, the field
// starting within the window; the rest it leaves to DelimitedFieldBytes.
struct DecideCase {
  const char* name;
  std::string record;
  int16_t number;
  bool decided;
  std::string delimiter = ",";
};

class FieldWalkDecideTest : public testing::TestWithParam<DecideCase> {};

TEST_P(FieldWalkDecideTest, DecidesTheCommonLines) {
  const DecideCase& c = GetParam();
  RunSettings settings;
  settings.FieldDelimiter = c.delimiter;
  settings.FieldNumber = c.number;
  const BlockLine block(c.record, "\",");
  const std::string_view got = WalkDelimitedInBlock(DelimitedWalk::Of(settings), block.line());
  EXPECT_EQ(got.data() != nullptr, c.decided) << Offsets(got, block.line());
  if (got.data() != nullptr) {
    const std::string_view want = DelimitedFieldBytes(block.line(), settings);
    EXPECT_EQ(Offsets(got, block.line()), Offsets(want, block.line()));
  }
}

const std::string kQuoted = "\"Rossi, Mia\",\"48 Via Roma\",\"Madrid\",\"REP. GHANA\",\"37620\"";
const std::string kUnquoted = "Rossi Mia,48 Via Roma,Madrid,REP. GHANA,37620";
// Fourth fields that end past byte 62, in lines of about 90 bytes.
const std::string kLongQuoted =
    "\"Novak, Olga Maria\",\"188 Station Road\",\"Santiago de Chile\",\"REPUBLIQUE DU "
    "CAMEROUN\",\"90784\"";
const std::string kLongUnquoted =
    "Novak Olga Maria,188 Station Road,Santiago de Chile,REPUBLIQUE DU CAMEROUN,90784";

INSTANTIATE_TEST_SUITE_P(
    Lines, FieldWalkDecideTest,
    testing::Values(
        DecideCase{"QuotedFourth", kQuoted, 4, true}, DecideCase{"QuotedFirst", kQuoted, 1, true},
        DecideCase{"QuotedLast", kQuoted, 5, true},
        DecideCase{"UnquotedFourth", kUnquoted, 4, true},
        DecideCase{"UnquotedFirst", kUnquoted, 1, true},
        DecideCase{"UnquotedLastRunsToTheEnd", kUnquoted, 5, true},
        DecideCase{"EmptyQuotedFields", "\"\",\"\",\"\"", 3, true},
        DecideCase{"EmptyLine", "", 1, true},
        DecideCase{"UnclosedLastQuoteRunsToTheEnd", "\"a\",\"b", 2, true},
        DecideCase{"AnyByteAfterTheClosingQuote", "\"a\";\"b\"x\"c\"", 3, true},
        DecideCase{"BlankDelimiter", "Rossi Mia Madrid", 3, true, " "},
        DecideCase{"DelimiterAtByte62", std::string(62, 'x') + ",y", 1, true},
        DecideCase{"DelimiterAtByte63", std::string(63, 'x') + ",y", 1, true},
        DecideCase{"NoDelimiterPastTheWindow", std::string(100, 'x'), 1, true},
        DecideCase{"QuotedFourthPastTheWindow", kLongQuoted, 4, true},
        DecideCase{"UnquotedFourthPastTheWindow", kLongUnquoted, 4, true},
        DecideCase{"OpeningQuoteAtByte62",
                   "\"" + std::string(59, 'x') + "\",\"" + std::string(20, 'y') + "\"", 2, true},
        DecideCase{"ClosingQuotePastTheWindowRunsToTheEnd", "\"a\",\"" + std::string(80, 'y'), 2,
                   true},
        DecideCase{"FieldStartsAtByte63", std::string(62, 'x') + ",yz", 2, false},
        DecideCase{"FirstFieldPastTheWindow", "\"" + std::string(70, 'x') + "\",\"a\"", 2, false},
        DecideCase{"QuotedPastTheWindow", kQuoted + kQuoted, 9, false},
        DecideCase{"Mixed", "\"Rossi\",Madrid,\"GHANA\"", 3, false},
        DecideCase{"QuoteAfterTheClosingQuote", "\"a\"\"b\",\"c\"", 2, false},
        DecideCase{"EmptyUnquotedFields", "a,,b,,c", 3, true},
        DecideCase{"EmptyFirstField", ",b", 1, true},
        DecideCase{"DelimiterEndsTheLine", "a,b,", 3, true},
        DecideCase{"DelimiterEndsALineOf63", std::string(62, 'x') + ",", 2, true},
        DecideCase{"DelimiterEndsALineOf64", std::string(63, 'x') + ",", 2, false},
        DecideCase{"DoubledQuoteInTheFieldTaken", "\"a\",\"A\"\"B\",\"c\"", 2, false},
        DecideCase{"DoubledQuoteAtByte63", "\"" + std::string(61, 'x') + "\"\"y\"", 1, false},
        DecideCase{"DoubledQuotePastTheWindow", "\"a\",\"" + std::string(70, 'y') + "\"\"z\"", 2,
                   false},
        DecideCase{"ByteThenDelimiterAfterTheClose", "\"a\" ,\"b\"", 2, false},
        DecideCase{"DelimiterAfterTheLastClose", "\"a\",\"b\",", 3, false},
        DecideCase{"QuoteAsTheDelimiter", "a\"b", 2, false, "\""},
        DecideCase{"NumberPastTheLastField", kQuoted, 6, false},
        DecideCase{"NumberBelowOne", kQuoted, 0, false},
        DecideCase{"TwoByteDelimiter", "a;;b;;c", 2, false, ";;"}),
    [](const testing::TestParamInfo<DecideCase>& p) { return p.param.name; });

}  // namespace
