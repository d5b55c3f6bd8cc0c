// The audit's column check: what a field looks like, and when the share of
// wrong-looking fields warns.
#include "records/column_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `name` becomes the end of the test's name through the lambda below, so GoogleTest needs it
// unique within the list and made of letters, digits or underscores.
struct ShapeCase {
  const char* name;
  std::string field;
  FieldShape shape;
};

class FieldShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(FieldShapeTest, Shape) { EXPECT_EQ(ShapeOf(GetParam().field), GetParam().shape); }

// Several cases sit just beside a rule. "a.b@c" has its full stop before the @, so the search from
// after the @ finds none. "1234-" has a single byte that is no digit, but nothing follows it, and
// its 4 digits are too few for a telephone number.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldShapeTest,
    testing::Values(ShapeCase{"Country", "France", FieldShape::kOther},
                    ShapeCase{"CountryWithFullStops", "St. Kitts", FieldShape::kOther},
                    ShapeCase{"Blank", "   ", FieldShape::kEmpty},
                    ShapeCase{"Email", "susanne.meyer@example.de", FieldShape::kEmail},
                    ShapeCase{"AtWithoutAFullStopAfterIt", "a.b@c", FieldShape::kOther},
                    ShapeCase{"Telephone", "+49 (30) 123-4567", FieldShape::kTelephone},
                    ShapeCase{"TelephoneWithSlashAndStops", "030/12.34.56", FieldShape::kTelephone},
                    ShapeCase{"FiveDigitsAreNoTelephone", "+1 (234)", FieldShape::kOther},
                    ShapeCase{"Postcode", " 75001 ", FieldShape::kNumber},
                    ShapeCase{"PostcodeWithABlank", "123 45", FieldShape::kNumber},
                    ShapeCase{"PostcodeWithAHyphen", "12-345", FieldShape::kNumber},
                    ShapeCase{"LettersInAPostcode", "1234 AB", FieldShape::kOther},
                    ShapeCase{"OneLetterAmongDigits", "1234A", FieldShape::kOther},
                    ShapeCase{"GapAtTheEnd", "1234-", FieldShape::kOther}),
    [](const testing::TestParamInfo<ShapeCase>& p) { return p.param.name; });

// Warning reads only SourceFormat and FieldNumber of these for its text; the delimiter just
// completes the layout.
RunSettings Delimited(int16_t field) {
  RunSettings layout;
  layout.SourceFormat = "D";
  layout.FieldDelimiter = ",";
  layout.FieldNumber = field;
  return layout;
}

// 5% of the non-empty fields warns, a little less does not; empty fields
// are not counted.
TEST(ColumnShapeTest, WarnsFromFivePercentOfTheNonEmptyFields) {
  // Both rounds add 100 non-empty fields. With 4 wrong, 400 < 500 gives no warning; with 5, 500 <
  // 500 is false and it warns.
  for (const int wrong : {4, 5}) {
    ColumnShape shape;
    int64_t line = 0;
    for (int i = 0; i < 100 - wrong; ++i) shape.Add("Germany", ++line);
    // If these 300 were counted, 5 wrong of 400 would be 1.25% and the second round would not
    // warn.
    for (int i = 0; i < 300; ++i) shape.Add("", ++line);
    for (int i = 0; i < wrong; ++i) shape.Add("k.weber@example.de", ++line);
    EXPECT_EQ(shape.Warning(Delimited(6)).empty(), wrong == 4) << wrong;
  }
}

// Three of the five fields are wrong, hence 60%. The third, 75001, is counted but not quoted,
// since two examples are kept. The line numbers skip 4 to show that the text prints the line
// passed to Add, not a count of the calls.
TEST(ColumnShapeTest, WarningNamesTheFieldTheShareAndTwoExamples) {
  ColumnShape shape;
  shape.Add("France", 1);
  shape.Add("0612345678", 2);
  shape.Add("Spain", 3);
  shape.Add("susanne.meyer@example.de", 5);
  shape.Add("75001", 6);
  EXPECT_EQ(shape.Warning(Delimited(6)),
            "field 6 looks like another column: in 3 of 5 records with the field not empty "
            "(60%) it holds an e-mail address, a telephone number or a postcode, such as "
            "\"0612345678\" (line 2) and \"susanne.meyer@example.de\" (line 5); check the field "
            "number and the delimiter");
  // The same counts serve another layout: Warning changes nothing in `shape`, and only the wording
  // follows the settings.
  RunSettings fixed;
  fixed.SourceFormat = "F";
  fixed.FieldStart = 81;
  fixed.FieldLength = 20;
  const std::string warning = shape.Warning(fixed);
  EXPECT_EQ(warning.substr(0, 41), "the field of 20 bytes from byte 81 looks ");
  EXPECT_NE(warning.find("check the start byte and the length"), std::string::npos);
  // Default settings name neither layout, so the text is empty although 60% of the fields are
  // wrong.
  RunSettings whole_line;
  EXPECT_EQ(shape.Warning(whole_line), "");
}

}  // namespace
