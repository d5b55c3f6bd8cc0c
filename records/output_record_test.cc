// Output records: both layouts, the codes padded but never cut, the line
// written through the output channel, the codes emptied, and the length
// limit.
#include "records/output_record.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"

namespace {

// One row of the layout table. `line` stands last and has a default, so a row gives its own record
// line only when the end of that line matters, as with a trailing blank or delimiter.
struct OutputCase {
  const char* name;
  std::string format;
  int literals;
  std::string first, second;
  std::string written;  // ^ stands for a double quote
  std::string line = "SMITH";
};

// Applied to the expected text only, never to the codes or the line, so a row cannot expect a
// literal ^ in its output.
std::string Quotes(std::string text) {
  for (char& c : text) {
    if (c == '^') c = '"';
  }
  return text;
}

class FormOutputRecordTest : public testing::TestWithParam<OutputCase> {};

TEST_P(FormOutputRecordTest, AppendsTheCodes) {
  const OutputCase& c = GetParam();
  RunSettings settings;
  settings.SourceFormat = c.format;
  settings.FieldDelimiter = ",";
  settings.UseLiterals = c.literals;
  RecordState record;
  record.RecordLine = c.line;
  record.RecordFirstCode = c.first;
  record.RecordSecondCode = c.second;
  // Text already in `out` must be replaced, not appended to.
  std::string out = "left over";
  EXPECT_TRUE(FormOutputRecord(settings, record, out));
  EXPECT_EQ(out, Quotes(c.written));
}

// The fixed rows follow from the padding rule: with no codes, SMITH is followed by 2 + 3 + 3 = 8
// blanks, while the four characters of 1234 push the second code one place to the right.
INSTANTIATE_TEST_SUITE_P(
    Smith, FormOutputRecordTest,
    testing::Values(
        OutputCase{"FixedMatched", "F", 0, "250", "FRA", "SMITH  250FRA"},
        OutputCase{"FixedLiteralsIgnored", "F", 1, "250", "FRA", "SMITH  250FRA"},
        OutputCase{"FixedDefaults", "F", 0, "999", "XXX", "SMITH  999XXX"},
        OutputCase{"FixedShortCodesPadded", "F", 0, "1", "AB", "SMITH  1  AB "},
        OutputCase{"FixedLongCodeNotCut", "F", 0, "1234", "XXX", "SMITH  1234XXX"},
        OutputCase{"FixedNoCodes", "F", 0, "", "", "SMITH        "},
        OutputCase{"FixedTrailingBlanksKept", "F", 0, "250", "FRA", "SMITH   250FRA", "SMITH "},
        OutputCase{"Delimited", "D", 0, "250", "FRA", "SMITH,250,FRA"},
        OutputCase{"DelimitedLiterals", "D", 1, "250", "FRA", "SMITH,^250^,^FRA^"},
        OutputCase{"DelimitedNoCodes", "D", 0, "", "", "SMITH,,"},
        OutputCase{"DelimitedLiteralsNoCodes", "D", 1, "", "", "SMITH,^^,^^"},
        OutputCase{"DelimitedShortCodesNotPadded", "D", 0, "1", "AB", "SMITH,1,AB"},
        OutputCase{"TrailingDelimiterKept", "D", 0, "250", "FRA", "a,b,,250,FRA", "a,b,"}),
    [](const testing::TestParamInfo<OutputCase>& p) { return p.param.name; });

TEST(FormOutputRecordTest, NoLayoutFormsNothing) {
  RunSettings settings;
  RecordState record;
  record.RecordLine = "SMITH";
  record.RecordFirstCode = "250";
  std::string out = "left over";
  // The format must be exactly one capital letter: "f" fails on case and "FD" on length, although
  // each resembles a valid format.
  for (const char* format : {"", "X", "f", "FD"}) {
    settings.SourceFormat = format;
    EXPECT_FALSE(FormOutputRecord(settings, record, out)) << format;
    EXPECT_EQ(out, "") << format;
  }
}

// The limit is on the whole output record: the longest line that fits is
// written, one byte more is error 5.
TEST(FormOutputRecordTest, LongerThanTheTextLimitIsAnIllegalFunctionCall) {
  // `appended` is what the layout adds to the line with codes 250 and FRA: fixed 2 blanks + 3 + 3
  // = 8, delimited two one-byte delimiters + 6 = 8, and with literals four quotes more, 12. It
  // must change with the codes or the delimiter below.
  struct Case {
    std::string format;
    int literals;
    size_t appended;
  };
  for (const Case& c : {Case{"F", 0, 8}, Case{"D", 0, 8}, Case{"D", 1, 12}}) {
    RunSettings settings;
    settings.SourceFormat = c.format;
    settings.FieldDelimiter = ",";
    settings.UseLiterals = c.literals;
    RecordState record;
    record.RecordFirstCode = "250";
    record.RecordSecondCode = "FRA";
    std::string out;
    record.RecordLine.assign(kMaxTextLength - c.appended, 'x');
    EXPECT_TRUE(FormOutputRecord(settings, record, out));
    EXPECT_EQ(out.size(), kMaxTextLength);
    // The line is now one byte longer, which takes the whole record to kMaxTextLength + 1.
    record.RecordLine.push_back('x');
    try {
      FormOutputRecord(settings, record, out);
      ADD_FAILURE() << c.format << c.literals << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, kErrIllegalFunctionCall);
    }
  }
}

// Gives each test an output channel freshly opened on its own file, closed and removed again
// afterwards.
class WriteOutputRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    // A name of this process's own: tests of several programs run at once.
    path_ = testing::TempDir() + "output_record_test." + std::to_string(getpid()) + ".txt";
    OpenTextFile(path_, kOutputChannel, FileMode::kOutput);
  }
  void TearDown() override {
    // Closes the channel also for a test that stopped before calling Written(), so that the next
    // SetUp can open it again.
    CloseAllFiles();
    std::remove(path_.c_str());
  }
  // Closes the channel before reading the file back, so call it only after the test's last write.
  // Binary mode keeps the CR LF line ends visible to the comparison.
  std::string Written() {
    CloseAllFiles();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string path_;
};

// Records go out as CR LF lines; the codes of one record are gone before the
// next, also when that record has no layout to be written in.
TEST_F(WriteOutputRecordTest, WritesLinesAndEmptiesTheCodes) {
  RunSettings settings;
  settings.SourceFormat = "F";
  RecordState record;
  record.RecordLine = "SMITH";
  record.RecordFirstCode = "250";
  record.RecordSecondCode = "FRA";
  WriteOutputRecord(settings, record);
  EXPECT_EQ(record.RecordFirstCode, "");
  EXPECT_EQ(record.RecordSecondCode, "");
  // The codes are deliberately not set again: the eight blanks after JONES in the expected file
  // show that 250 and FRA did not carry over.
  record.RecordLine = "JONES";
  WriteOutputRecord(settings, record);

  // With no layout the call returns early and adds no line to the file, yet the codes must still
  // be emptied.
  settings.SourceFormat = "";
  record.RecordFirstCode = "276";
  record.RecordSecondCode = "DEU";
  WriteOutputRecord(settings, record);
  EXPECT_EQ(record.RecordFirstCode, "");
  EXPECT_EQ(record.RecordSecondCode, "");

  settings.SourceFormat = "D";
  settings.FieldDelimiter = ";";
  // A delimiter inside the line is copied as it stands; two more and two empty codes give a;b;;.
  record.RecordLine = "a;b";
  WriteOutputRecord(settings, record);
  EXPECT_EQ(Written(), "SMITH  250FRA\r\nJONES        \r\na;b;;\r\n");
}

TEST_F(WriteOutputRecordTest, TooLongARecordKeepsTheRecordsBefore) {
  RunSettings settings;
  settings.SourceFormat = "D";
  settings.FieldDelimiter = ",";
  RecordState record;
  record.RecordLine = "first";
  WriteOutputRecord(settings, record);
  // The line alone just fits; the two delimiters take the record past the limit. The length is
  // checked before a line is begun in the channel, so no part of this record may show up in the
  // file.
  record.RecordLine.assign(kMaxTextLength, 'x');
  try {
    WriteOutputRecord(settings, record);
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, kErrIllegalFunctionCall);
  }
  EXPECT_EQ(Written(), "first,,\r\n");
}

// The record written goes straight into the channel's buffer piece by
// piece; it must be the record FormOutputRecord forms, in every layout,
// with codes of every length, any delimiter, and an empty record line.
TEST_F(WriteOutputRecordTest, WrittenLineIsTheFormedRecord) {
  // Lengths 0 to 4 lie on both sides of the fixed width of 3; the last code holds quotes itself,
  // which are copied without escaping.
  const std::vector<std::string> codes = {"", "1", "25", "250", "1234", "\"q\""};
  std::string expected, formed;
  for (std::string format : {"F", "D"}) {
    for (int literals : {0, 1}) {
      for (std::string delimiter : {",", "", "ab", "\""}) {
        for (const std::string& first : codes) {
          for (const std::string& second : codes) {
            for (std::string line : {"SMITH", "", "a,b,"}) {
              RunSettings settings;
              settings.SourceFormat = format;
              settings.UseLiterals = literals;
              settings.FieldDelimiter = delimiter;
              RecordState record;
              record.RecordLine = line;
              record.RecordFirstCode = first;
              record.RecordSecondCode = second;
              // Forming has to come before writing, because WriteOutputRecord empties the codes
              // that both need.
              ASSERT_TRUE(FormOutputRecord(settings, record, formed));
              expected += formed + "\r\n";
              WriteOutputRecord(settings, record);
            }
          }
        }
      }
    }
  }
  // All 1,728 records (2 formats, 2 literals settings, 4 delimiters, 36 code pairs, 3 lines) are
  // compared at once, so a wrong length in one would also show as shifted bytes in those after it.
  EXPECT_EQ(Written(), expected);
}

}  // namespace
