// Tests of number conversion: the grammar of typed numbers and rounding.
#include "console/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/run_error.h"
#include "console/run_error_testing.h"

namespace {

struct ParseCase {
  const char* name;
  std::string text;
  double value;
};

TEST(ParseNumberTest, Values) {
  // The sign of the exponent settles range failures: 1E-400 becomes 0 instead of raising an error.
  // In -&H10 the window starts with a minus, so it is read as a decimal without digits and gives
  // 0, while blanks before &H10 are skipped first and it gives 16.
  const ParseCase cases[] = {
      {"plain", "42", 42},
      {"blank between digits", "1 2", 12},
      {"trailing junk", "12abc", 12},
      {"empty", "", 0},
      {"letters", "abc", 0},
      {"sign alone", "-", 0},
      {"point alone", ".", 0},
      {"blank after sign", "- 5", -5},
      {"plus sign", "+7", 7},
      {"leading blanks tabs line feeds", " \t\n 9", 9},
      {"tab CR LF inside", "1\t2\r3\n4", 1234},
      {"second point ends", "3.5.1", 3.5},
      {"fraction", "0.25", 0.25},
      {"leading point", ".5", 0.5},
      {"trailing point", "7.", 7},
      {"exponent E", "1.5E3", 1500},
      {"exponent d lower case", "2d2", 200},
      {"negative exponent", "25e-1", 2.5},
      {"exponent with blanks", "1 E + 2", 100},
      {"exponent letter without digits", "4E", 4},
      {"exponent without mantissa", "E5", 0},
      {"underflow is zero", "1E-400", 0},
      {"zero with huge exponent", "0E999999999999", 0},
      {"exact decimal", "0.1", 0.1},
      {"hex", "&HFF", 255},
      {"hex lower case", "&hff", 255},
      {"octal with O", "&O17", 15},
      {"octal bare", "&10", 8},
      {"octal stops at 8", "&18", 1},
      {"no blanks inside hex", "&H1 2", 1},
      {"blank after ampersand", "& 12", 0},
      {"hex without digits", "&H", 0},
      {"sign before ampersand", "-&H10", 0},
      {"leading blank before hex", "  &H10", 16},
      {"integer suffix", "12%", 12},
      {"integer suffix lowest", "-32768%", -32768},
      {"long suffix", "100000&", 100000},
      {"single suffix with fraction", "1.5!", 1.5},
      {"double suffix with exponent", "1E3#", 1000},
      {"hex with integer suffix", "&H7F%", 127},
      {"blank before suffix", "12 %", 12},
      // The commercial-at sign is no suffix: it ends the number like any
      // other byte that cannot continue it, and never fails.
      {"at sign after whole", "12@", 12},
      {"at sign after fraction", "1.5@", 1.5},
      {"at sign after large whole", "99999@", 99999},
  };
  for (const ParseCase& c : cases) {
    // ErrorOf catches the RunError, so an unexpected failure is reported under the case's name.
    // The value needs a second call because ErrorOf hands back only the error number.
    EXPECT_EQ(ErrorOf([&] { ParseNumber(c.text); }), 0) << c.name;
    EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << c.name;
  }
}

TEST(ParseNumberTest, OnlyTheWindowAfterLeadingBlanksCounts) {
  // 127 digits and a suffix that stands as the window's last byte count;
  // one digit more pushes the suffix out of sight.
  std::string inside = std::string(10, ' ') + std::string(127, '1') + "%";
  // The ten blanks are skipped before the window begins, so % is its 128th byte. The 127 ones are
  // far above 32767, so error 13 shows that the suffix was read.
  EXPECT_EQ(ErrorOf([&] { ParseNumber(inside); }), kErrTypeMismatch);
  std::string outside = std::string(128, '1') + "%";
  // Here the digits fill the window and the value is still a finite double, so no suffix is seen
  // and nothing is raised.
  EXPECT_EQ(ErrorOf([&] { ParseNumber(outside); }), 0);
  // Blanks inside the number use up the window too.
  std::string spread = "1" + std::string(126, ' ') + "2" + "3";
  // 1, 126 blanks and 2 make 128 bytes, so the 3 is cut off and the result is 12, not 123.
  EXPECT_DOUBLE_EQ(ParseNumber(spread), 12);
}

struct ErrorCase {
  const char* name;
  std::string text;
  int error;
};

TEST(ParseNumberTest, Failures) {
  // A point or an exponent alone rules out % and &, even for a whole value in range such as 2. or
  // 1E2. &H8000 is 32768, not a negative 16-bit value, so % refuses it. The huge exponent stops
  // growing at 999999, which still overflows.
  const ErrorCase cases[] = {
      {"integer suffix on fraction", "1.5%", kErrTypeMismatch},
      {"integer suffix on point", "2.%", kErrTypeMismatch},
      {"integer suffix on exponent", "1E2%", kErrTypeMismatch},
      {"integer suffix too large", "32768%", kErrTypeMismatch},
      {"integer suffix too small", "-32769%", kErrTypeMismatch},
      {"hex too large for integer suffix", "&H8000%", kErrTypeMismatch},
      {"long suffix on fraction", "0.5&", kErrTypeMismatch},
      {"long suffix too large", "2147483648&", kErrTypeMismatch},
      {"beyond double range", "1E309", kErrOverflow},
      {"beyond double range negative", "-2E308", kErrOverflow},
      {"huge exponent", "1E99999999999999", kErrOverflow},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ParseNumber(c.text); }), c.error) << c.name;
  }
  // The largest value & accepts, one below the failing entry in the table.
  EXPECT_EQ(ErrorOf([] { ParseNumber("2147483647&"); }), 0);
  EXPECT_EQ(ErrorOf([] { ParseNumber("1.7E308"); }), 0);
}

TEST(RoundToIntegerTest, HalvesGoToTheEvenNeighbour) {
  // Rounding starts from the floor: -2.5 has floor -3 and rest 0.5, and since -3 is odd it moves
  // up to -2. The range is checked after rounding, so -32768.5 goes from -32769 to -32768 and
  // still fits.
  const struct {
    double value;
    int16_t rounded;
  } cases[] = {
      {0.5, 0},           {1.5, 2},           {2.5, 2},  {-1.5, -2},  {-0.5, 0},
      {-2.5, -2},         {0.49999, 0},       {2.51, 3}, {-2.51, -3}, {32767.4, 32767},
      {-32768.5, -32768}, {-32768.0, -32768}, {7, 7},    {-0.2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInteger(c.value), c.rounded) << c.value;
  }
}

TEST(RoundToIntegerTest, OutsideSixteenBitsOverflows) {
  // 32767.5 has an odd floor and rounds up to 32768, just out of range. -32768.51 lies nearer to
  // -32769 and stays there.
  for (double v : {32767.5, 70000.0, -32768.51, -32769.0, 1e300}) {
    EXPECT_EQ(ErrorOf([&] { RoundToInteger(v); }), kErrOverflow) << v;
  }
}

}  // namespace
