// Tests of the screen model: byte rules, line ends and scrolling, the fit
// rule, cursor bounds, the function-key line and the report's own output.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Blank() { return std::string(kScreenColumns, ' '); }

// `text` at the start of a row, blanks after it.
std::string Row(std::string_view text) {
  std::string row(text);
  row.resize(kScreenColumns, ' ');
  return row;
}

void FillRows(Screen& s) {
  for (int r = 1; r <= kScreenRows; ++r) {
    ASSERT_TRUE(s.MoveCursor(r, 1));
    for (int c = 1; c <= kScreenColumns; ++c) s.WriteByte('x');
  }
}

// Prints `text` from column 1 of `row`.
void PrintAt(Screen& s, int row, std::string_view text) {
  ASSERT_TRUE(s.MoveCursor(row, 1));
  s.PrintText(text);
}

void WriteAll(Screen& s, std::string_view bytes) {
  for (unsigned char b : bytes) s.WriteByte(b);
}

struct FitCase {
  const char* name;
  int column;
  int length;
  int first_row;  // where the text's first byte lands
  int first_column;
  int end_row;  // the cursor afterwards
  int end_column;
};

class FitRuleTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitRuleTest, PrintTextStartsWhereTheItemFits) {
  const FitCase& c = GetParam();
  Screen s;
  ASSERT_TRUE(s.MoveCursor(3, c.column));
  std::string text;
  for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
  s.PrintText(text);
  if (c.length > 0) {
    EXPECT_EQ(s.Cell(c.first_row, c.first_column), 'a');
  }
  EXPECT_EQ(s.row(), c.end_row);
  EXPECT_EQ(s.column(), c.end_column);
  if (c.first_row != 3) {
    EXPECT_EQ(s.RowText(3), Blank());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screen, FitRuleTest,
    testing::Values(FitCase{"TenAtColumn75MovesToNextRow", 75, 10, 4, 1, 4, 11},
                    FitCase{"TenAtColumn71EndsInColumn80", 71, 10, 3, 71, 3, 81},
                    FitCase{"ElevenAtColumn71MovesToNextRow", 71, 11, 4, 1, 4, 12},
                    FitCase{"LongTextAtColumn1WrapsInPlace", 1, 100, 3, 1, 4, 21},
                    FitCase{"LongTextInsideRowStartsOnNextRow", 40, 100, 4, 1, 5, 21},
                    FitCase{"EmptyTextAtColumn80StaysPut", 80, 0, 3, 80, 3, 80}),
    [](const testing::TestParamInfo<FitCase>& p) { return std::string(p.param.name); });

TEST(ScreenTest, FitRuleAtPendingWrapMakesOneLineEndOnly) {
  Screen s;
  s.PrintText(std::string(80, 'a'));
  ASSERT_EQ(s.column(), 81);
  s.PrintText("");
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 81);
  s.PrintText("b");
  EXPECT_EQ(s.Cell(2, 1), 'b');
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.column(), 2);
}

TEST(ScreenTest, EightyBytePrintLineLeavesNoEmptyRow) {
  Screen s;
  s.PrintLine(std::string(80, 'a'));
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.column(), 1);
  s.PrintLine("next");
  EXPECT_EQ(s.RowText(1), std::string(80, 'a'));
  EXPECT_EQ(s.RowText(2), Row("next"));
  EXPECT_EQ(s.row(), 3);
}

TEST(ScreenTest, LineEndOnRow24ScrollsRowsOneTo24AndKeepsRow25) {
  Screen s;
  PrintAt(s, 25, "bottom");
  PrintAt(s, 1, "first");
  PrintAt(s, 2, "second");
  ASSERT_TRUE(s.MoveCursor(24, 1));
  s.PrintLine("last");
  EXPECT_EQ(s.RowText(1), Row("second"));
  EXPECT_EQ(s.RowText(23), Row("last"));
  EXPECT_EQ(s.RowText(24), Blank());
  EXPECT_EQ(s.RowText(25), Row("bottom"));
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.column(), 1);
}

TEST(ScreenTest, LineEndOnRow25GoesToRow24WithAScroll) {
  Screen s;
  s.PrintText("top");
  PrintAt(s, 24, "above");
  ASSERT_TRUE(s.MoveCursor(25, 1));
  s.PrintLine("bottom");
  EXPECT_EQ(s.RowText(1), Blank());
  EXPECT_EQ(s.RowText(23), Row("above"));
  EXPECT_EQ(s.RowText(24), Blank());
  EXPECT_EQ(s.RowText(25), Row("bottom"));
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.column(), 1);
}

TEST(ScreenTest, WrapFromRow24ScrollsOnlyTheArea) {
  Screen s;
  PrintAt(s, 25, "bottom");
  ASSERT_TRUE(s.MoveCursor(24, 1));
  s.PrintText(std::string(80, 'a') + "bc");
  EXPECT_EQ(s.RowText(23), std::string(80, 'a'));
  EXPECT_EQ(s.RowText(24), Row("bc"));
  EXPECT_EQ(s.RowText(25), Row("bottom"));
}

TEST(ScreenTest, PrintNumberLineFormatsSignDigitsAndBlank) {
  struct Case {
    int32_t number;
    const char* shown;
  };
  const Case cases[] = {
      {0, " 0 "},
      {7, " 7 "},
      {-7, "-7 "},
      {32768, " 32768 "},
      {INT32_MAX, " 2147483647 "},
      {INT32_MIN, "-2147483648 "},
  };
  for (const Case& c : cases) {
    Screen s;
    ASSERT_TRUE(s.MoveCursor(7, 1));
    s.PrintNumberLine(c.number);
    EXPECT_EQ(s.RowText(7), Row(c.shown)) << c.number;
    EXPECT_EQ(s.row(), 8) << c.number;
    EXPECT_EQ(s.column(), 1) << c.number;
  }
}

// The digits are made two at a time: every count of digits, both signs,
// the ends of the range, and the powers of ten with their neighbours must
// read as the plain decimal text does.
TEST(ScreenTest, NumberLineTextIsSignDecimalDigitsAndBlank) {
  std::vector<int64_t> numbers = {0, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (int64_t ten = 1; ten <= 1000000000; ten *= 10) {
    for (int64_t n : {ten - 1, ten, ten + 1, 2 * ten + 3}) {
      numbers.push_back(n);
      numbers.push_back(-n);
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 10000; ++i) numbers.push_back(static_cast<int32_t>(random()));
  for (int64_t n : numbers) {
    char buffer[kNumberTextSize];
    const std::string plain = (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n) + " ";
    ASSERT_EQ(NumberLineText(static_cast<int32_t>(n), buffer), plain) << n;
  }
}

// The counter's text, counted up in place from number to number, is
// NumberLineText's: runs across every change in the number of digits, runs
// that start anywhere, jumps back and forth, negative numbers and the ends
// of the range.
TEST(ScreenTest, NumberLineCounterCountsUpAsNumberLineTextFormats) {
  NumberLineCounter counter;
  auto check = [&](int32_t n) {
    char buffer[kNumberTextSize];
    ASSERT_EQ(counter.Text(n), NumberLineText(n, buffer)) << n;
  };
  for (int32_t n = 0; n <= 1200; ++n) check(n);
  for (int32_t start : {9998, 99990, 999999990, INT32_MAX - 5, -12, 5}) {
    for (int32_t k = 0; k <= 5; ++k) check(start + k);
  }
  for (int32_t n : {7, 8, 3, 4, 100, 99, 100, INT32_MIN, INT32_MIN + 1, 0, 1}) check(n);
}

// A count counted up in its cells, by one or by several, leaves the screen
// as printing the label and that number's text there does, at places
// across the screen and across changes in the number of digits (where it
// declines, changing nothing); any change in between makes it decline too.
TEST(ScreenTest, CountUpInPlaceIsPrintingTheNextNumber) {
  const std::string label = "Processing Record:  ";
  for (int row : {1, 7, 23}) {
    for (int column : {1, 5, 49}) {
      Screen fast, plain;
      for (Screen* s : {&fast, &plain}) {
        s->MoveCursor(row + 1, 3);
        s->PrintText("below");
      }
      size_t text_size = 0;
      uint64_t version = 0;
      // Steps of one, then of up to 23 (several of which cross a power of ten).
      int32_t last = 0;
      for (int32_t n = 1; n <= 1100; last = n, n += n < 300 ? 1 : 1 + n % 23) {
        char buffer[kNumberTextSize];
        const std::string_view text = NumberLineText(n, buffer);
        if (!fast.CountUpInPlace(row, column, label.size(), text_size, version,
                                 static_cast<unsigned>(n - last))) {
          ASSERT_TRUE(fast.MoveCursor(row, column));
          fast.PrintText(label);
          fast.PrintLine(text);
          text_size = text.size();
        }
        version = fast.version();
        ASSERT_TRUE(plain.MoveCursor(row, column));
        plain.PrintText(label);
        plain.PrintLine(text);
        ASSERT_EQ(fast.RowText(row), plain.RowText(row)) << n << " at " << row << "," << column;
        ASSERT_EQ(fast.RowText(row + 1), plain.RowText(row + 1));
        ASSERT_EQ(fast.row(), plain.row());
        ASSERT_EQ(fast.column(), plain.column());
      }
      fast.PrintText("x");
      EXPECT_FALSE(fast.CountUpInPlace(row, column, label.size(), text_size, version));
    }
  }
  Screen s;
  s.MoveCursor(24, 1);
  s.PrintLine(" 1 ");
  EXPECT_FALSE(s.CountUpInPlace(24, 1, 0, 3, s.version())) << "row 24 scrolls";
}

// The count is written straight into the cells when it fits: from any place
// it must leave what printing its text as a line leaves.
TEST(ScreenTest, PrintNumberLineEqualsPrintLineOfItsText) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(1, kScreenRows), column(1, kScreenColumns + 1);
  for (int round = 0; round < 5000; ++round) {
    const int32_t number = static_cast<int32_t>(random()) >> (random() % 32);
    Screen direct, plain;
    const int r = row(random), c = column(random);
    for (Screen* s : {&direct, &plain}) {
      ASSERT_TRUE(s->MoveCursor(r, std::min(c, kScreenColumns)));
      if (c > kScreenColumns) s->WriteByte('w');  // the pending wrap
    }
    char buffer[kNumberTextSize];
    direct.PrintNumberLine(number);
    plain.PrintLine(NumberLineText(number, buffer));
    const std::string where =
        std::to_string(number) + " at " + std::to_string(r) + "," + std::to_string(c);
    ASSERT_EQ(direct.row(), plain.row()) << where;
    ASSERT_EQ(direct.column(), plain.column()) << where;
    ASSERT_EQ(direct.row25_touched(), plain.row25_touched()) << where;
    for (int n = 1; n <= kScreenRows; ++n) ASSERT_EQ(direct.RowText(n), plain.RowText(n)) << where;
  }
}

TEST(ScreenTest, PrintNumberLineKeepsTheFitRule) {
  Screen s;
  ASSERT_TRUE(s.MoveCursor(7, 78));
  s.PrintNumberLine(12);  // " 12 " needs 4 columns, 3 are left
  EXPECT_EQ(s.RowText(7), Blank());
  EXPECT_EQ(s.RowText(8), Row(" 12 "));
  EXPECT_EQ(s.row(), 9);
}

// The record loop's pattern: the count is rewritten in place, record after
// record, and nothing else on the screen moves.
TEST(ScreenTest, RepeatedCounterStaysOnItsRow) {
  Screen s;
  PrintAt(s, 5, "title");
  for (int32_t n = 1; n <= 1000; ++n) {
    ASSERT_TRUE(s.MoveCursor(7, 30));
    s.PrintText("Records read:");
    s.PrintNumberLine(n);
  }
  EXPECT_EQ(s.RowText(7),
            std::string(29, ' ') + "Records read: 1000 " + std::string(80 - 29 - 19, ' '));
  EXPECT_EQ(s.RowText(5), Row("title"));
  EXPECT_EQ(s.row(), 8);
}

TEST(ScreenTest, MoveCursorBounds) {
  struct Case {
    int row;
    int column;
    bool hidden_ok;
    bool shown_ok;
  };
  const Case cases[] = {
      {1, 1, true, true},    {24, 80, true, true},   {25, 1, true, false},  {25, 80, true, false},
      {0, 1, false, false},  {24, 81, false, false}, {26, 1, false, false}, {1, 0, false, false},
      {-1, 1, false, false}, {1, -80, false, false},
  };
  for (const Case& c : cases) {
    for (bool shown : {false, true}) {
      Screen s;
      if (shown) s.ToggleFunctionKeys();
      ASSERT_TRUE(s.MoveCursor(3, 4));
      bool ok = s.MoveCursor(c.row, c.column);
      EXPECT_EQ(ok, shown ? c.shown_ok : c.hidden_ok)
          << c.row << "," << c.column << (shown ? " shown" : " hidden");
      EXPECT_EQ(s.row(), ok ? c.row : 3);
      EXPECT_EQ(s.column(), ok ? c.column : 4);
    }
  }
}

struct ByteCase {
  const char* name;
  int row;
  int column;
  const char* bytes;
  int end_row;
  int end_column;
};

class ControlByteTest : public testing::TestWithParam<ByteCase> {};

// The cursor after the bytes, on a screen full of "x" so that anything the
// bytes write or clear by mistake shows up in the second check.
TEST_P(ControlByteTest, MovesTheCursor) {
  const ByteCase& c = GetParam();
  Screen s;
  FillRows(s);
  ASSERT_TRUE(s.MoveCursor(c.row, c.column));
  WriteAll(s, c.bytes);
  EXPECT_EQ(s.row(), c.end_row);
  EXPECT_EQ(s.column(), c.end_column);
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(s.RowText(r), std::string(80, 'x')) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screen, ControlByteTest,
    testing::Values(ByteCase{"BeepWritesNothing", 5, 5, "\a", 5, 5},
                    ByteCase{"HomeOfTheArea", 5, 9, "\v", 1, 1},
                    ByteCase{"HomeFromRow25", 25, 9, "\v", 1, 1},
                    ByteCase{"RightInsideRow", 5, 9, "\x1c", 5, 10},
                    ByteCase{"RightFromColumn80ToNextRow", 5, 80, "\x1c", 6, 1},
                    ByteCase{"RightAtAreaEndStays", 24, 80, "\x1c", 24, 80},
                    ByteCase{"LeftInsideRow", 5, 9, "\x1d", 5, 8},
                    ByteCase{"LeftFromColumn1ToPreviousRow", 5, 1, "\x1d", 4, 80},
                    ByteCase{"LeftAtAreaStartStays", 1, 1, "\x1d", 1, 1},
                    ByteCase{"UpStopsAtRow1", 2, 9, "\x1e\x1e\x1e", 1, 9},
                    ByteCase{"DownStopsAtRow24WithoutScroll", 23, 9, "\x1f\x1f\x1f", 24, 9},
                    ByteCase{"UpFromRow25IntoTheArea", 25, 9, "\x1e", 24, 9},
                    ByteCase{"DownOnRow25Stays", 25, 9, "\x1f", 25, 9},
                    ByteCase{"RightAtRow25EndStays", 25, 80, "\x1c", 25, 80},
                    ByteCase{"LeftAtRow25StartStays", 25, 1, "\x1d", 25, 1},
                    ByteCase{"LineEndsOnRows1To23", 5, 9, "\r\n", 7, 1}),
    [](const testing::TestParamInfo<ByteCase>& p) { return std::string(p.param.name); });

TEST(ScreenTest, CursorMovesFromPendingWrapCountFromColumn80) {
  struct Case {
    unsigned char byte;
    int end_row;
    int end_column;
  };
  const Case cases[] = {{28, 4, 1}, {29, 3, 79}, {30, 2, 80}, {31, 4, 80}};
  for (const Case& c : cases) {
    Screen s;
    ASSERT_TRUE(s.MoveCursor(3, 1));
    s.PrintText(std::string(80, 'a'));
    ASSERT_EQ(s.column(), 81);
    s.WriteByte(c.byte);
    EXPECT_EQ(s.row(), c.end_row) << int{c.byte};
    EXPECT_EQ(s.column(), c.end_column) << int{c.byte};
  }
}

TEST(ScreenTest, TabWritesBlanksToTheNextTabColumn) {
  struct Case {
    int column;
    int end_row;
    int end_column;
  };
  // Row 3; a Tab at column 80 blanks it and leaves the wrap pending, one at
  // 81 wraps first and blanks columns 1 to 8 of the next row.
  const Case cases[] = {{1, 3, 9}, {3, 3, 9}, {8, 3, 9}, {9, 3, 17}, {80, 3, 81}, {81, 4, 9}};
  for (const Case& c : cases) {
    Screen s;
    FillRows(s);
    ASSERT_TRUE(s.MoveCursor(3, c.column == 81 ? 80 : c.column));
    if (c.column == 81) s.WriteByte('y');
    s.WriteByte('\t');
    EXPECT_EQ(s.row(), c.end_row) << c.column;
    EXPECT_EQ(s.column(), c.end_column) << c.column;
    int from = c.column == 81 ? 1 : c.column;
    for (int col = 1; col <= 80; ++col) {
      bool blanked = col >= from && col < c.end_column;
      EXPECT_EQ(s.Cell(c.end_row, col), blanked ? ' ' : 'x')
          << "tab at " << c.column << ", column " << col;
    }
  }
}

TEST(ScreenTest, BytesWithoutAnActionAreGlyphs) {
  Screen s;
  const std::string bytes("\x00\x08\x1b\x01\x7f\xff\x14", 7);
  s.PrintText(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(s.Cell(1, static_cast<int>(i) + 1), static_cast<unsigned char>(bytes[i])) << i;
  }
  EXPECT_EQ(s.column(), 8);
  EXPECT_EQ(s.TakeBeeps(), 0);
}

TEST(ScreenTest, ControlBytesInsidePrintedText) {
  Screen s;
  s.PrintText("ab\tc\a\rd\ne");
  EXPECT_EQ(s.RowText(1), Row("ab      c"));
  EXPECT_EQ(s.RowText(2), Row("d"));
  EXPECT_EQ(s.RowText(3), Row("e"));
  EXPECT_EQ(s.TakeBeeps(), 1);
  EXPECT_EQ(s.TakeBeeps(), 0);
}

TEST(ScreenTest, LineEndInPendingWrapIsOneLineEnd) {
  for (unsigned char end : {'\r', '\n'}) {
    Screen s;
    s.PrintText(std::string(80, 'a'));
    s.WriteByte(end);
    s.WriteByte('b');
    EXPECT_EQ(s.RowText(2), Row("b")) << int{end};
  }
}

TEST(ScreenTest, FormFeedAndClearBlankOnlyTheArea) {
  for (bool form_feed : {true, false}) {
    Screen s;
    FillRows(s);
    if (form_feed) {
      s.WriteByte(12);
    } else {
      s.Clear();
    }
    for (int r = 1; r <= kScrollRows; ++r) EXPECT_EQ(s.RowText(r), Blank());
    EXPECT_EQ(s.RowText(25), std::string(80, 'x'));
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.column(), 1);
  }
}

TEST(ScreenTest, FunctionKeyLineShowsKeyNumbersAndHidesToBlank) {
  Screen s;
  PrintAt(s, 25, "left by the previous program");
  s.ToggleFunctionKeys();
  EXPECT_TRUE(s.function_keys_shown());
  std::string labels;
  for (int key = 1; key <= 10; ++key) {
    std::string slot = std::to_string(key);
    slot.resize(8, ' ');
    labels += slot;
  }
  EXPECT_EQ(s.RowText(25), labels);
  s.Clear();
  EXPECT_EQ(s.RowText(25), labels);
  s.ToggleFunctionKeys();
  EXPECT_FALSE(s.function_keys_shown());
  EXPECT_EQ(s.RowText(25), Blank());
  EXPECT_TRUE(s.MoveCursor(25, 1));

  // Text printed over the shown line from a cursor already on row 25 is
  // replaced by the labels on the next clear.
  s.ToggleFunctionKeys();
  s.PrintText("over");
  ASSERT_EQ(s.Cell(25, 1), 'o');
  s.Clear();
  EXPECT_EQ(s.RowText(25), labels);
  s.ToggleFunctionKeys();
  EXPECT_FALSE(s.function_keys_shown());
  EXPECT_EQ(s.RowText(25), Blank());
  EXPECT_TRUE(s.MoveCursor(25, 1));
}

TEST(ScreenTest, Row25TouchedOnlyByWhatReachesRow25) {
  Screen s;
  s.PrintLine("text");
  ASSERT_TRUE(s.MoveCursor(24, 1));
  s.PrintLine("scrolls the area only");
  s.Clear();
  ASSERT_TRUE(s.MoveCursor(25, 1));
  EXPECT_FALSE(s.row25_touched());
  s.PrintText("x");
  EXPECT_TRUE(s.row25_touched());

  Screen single;
  ASSERT_TRUE(single.MoveCursor(25, 1));
  single.WriteByte('x');
  EXPECT_TRUE(single.row25_touched());

  Screen toggled;
  toggled.ToggleFunctionKeys();
  EXPECT_TRUE(toggled.row25_touched());
}

TEST(ScreenTest, VersionGrowsWithEveryChange) {
  Screen s;
  uint64_t last = s.version();
  auto grew = [&](const char* what) {
    EXPECT_GT(s.version(), last) << what;
    last = s.version();
  };
  s.PrintText("a");
  grew("PrintText");
  s.PrintLine("");
  grew("PrintLine");
  s.PrintNumberLine(1);
  grew("PrintNumberLine");
  ASSERT_TRUE(s.MoveCursor(2, 2));
  grew("MoveCursor");
  s.WriteByte(30);
  grew("cursor byte");
  s.WriteByte(7);
  grew("beep");
  s.Clear();
  grew("Clear");
  s.ToggleFunctionKeys();
  grew("ToggleFunctionKeys");
  s.set_cursor_shape(CursorShape::kBlock);
  grew("cursor shape");
  s.WriteReportByte('r');
  grew("WriteReportByte");
}

// The report from a cursor on row 8: carriage return, line feed, the line,
// carriage return, line feed, then the key prompt after one more pair.
TEST(ScreenTest, ReportBytesFromRow8) {
  Screen s;
  ASSERT_TRUE(s.MoveCursor(7, 1));
  s.PrintNumberLine(12);
  for (unsigned char b :
       std::string_view("\r\nFile not found\r\n\r\nPress any key to return to system")) {
    s.WriteReportByte(b);
  }
  EXPECT_EQ(s.RowText(8), Blank());
  EXPECT_EQ(s.RowText(9), Row("File not found"));
  EXPECT_EQ(s.RowText(10), Blank());
  EXPECT_EQ(s.RowText(11), Row("Press any key to return to system"));
}

TEST(ScreenTest, ReportBytesScrollTheWholeDisplayAtTheBottom) {
  Screen s;
  s.PrintText("top");
  PrintAt(s, 2, "second");
  PrintAt(s, 25, "bottom");
  for (unsigned char b : std::string_view("\r\nReport")) s.WriteReportByte(b);
  EXPECT_EQ(s.RowText(1), Row("second"));
  EXPECT_EQ(s.RowText(24), Row("bottom"));
  EXPECT_EQ(s.RowText(25), Row("Report"));
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.column(), 7);

  // A glyph after column 80 of row 25 scrolls the display as well.
  ASSERT_TRUE(s.MoveCursor(25, 80));
  s.WriteReportByte('y');
  s.WriteReportByte('z');
  EXPECT_EQ(s.RowText(24), Row("Report").substr(0, 79) + "y");
  EXPECT_EQ(s.RowText(25), Row("z"));
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.column(), 2);
}

TEST(ScreenTest, ReportBytesKeepTheColumnOnLineFeedAndWrapAfter80) {
  Screen s;
  ASSERT_TRUE(s.MoveCursor(3, 5));
  s.WriteReportByte('\n');
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 5);
  s.WriteReportByte('\r');
  for (int i = 0; i < 81; ++i) s.WriteReportByte('a');
  EXPECT_EQ(s.RowText(4), std::string(80, 'a'));
  EXPECT_EQ(s.RowText(5), Row("a"));
  EXPECT_EQ(s.column(), 2);

  // Tab and the cursor bytes have no screen meaning in the report.
  Screen t;
  for (unsigned char b : std::string_view("\t\x1e\x0c")) t.WriteReportByte(b);
  EXPECT_EQ(t.Cell(1, 1), '\t');
  EXPECT_EQ(t.Cell(1, 2), 0x1e);
  EXPECT_EQ(t.Cell(1, 3), 0x0c);
}

// PrintText copies a text of glyphs that fits its row in one go; it must
// leave exactly what the fit rule and the byte rules give byte by byte, for
// texts of every length around the block sizes, from every kind of place
// (row 25, the pending wrap, the last columns), with and without control
// bytes among the glyphs.
TEST(ScreenTest, PrintTextEqualsTheFitRuleAndOneByteAtATime) {
  const std::string alphabet("abcXYZ \x7f\x80\xff\x01\x00\x08\x1f\x07\x09\x0a\x0d\x1c\x1e", 19);
  std::mt19937 random(25);
  std::uniform_int_distribution<int> row(1, kScreenRows), column(1, kScreenColumns + 1),
      length(0, 90), percent(0, 99);
  std::uniform_int_distribution<size_t> glyph(0, 8), any(0, alphabet.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    Screen fast, plain;
    const int r = row(random), c = column(random);
    for (Screen* s : {&fast, &plain}) {
      if (c <= kScreenColumns) {
        ASSERT_TRUE(s->MoveCursor(r, c));
      } else {
        ASSERT_TRUE(s->MoveCursor(r, kScreenColumns));
        s->WriteByte('w');  // the pending wrap
      }
    }
    const bool controls = percent(random) < 30;
    std::string text(static_cast<size_t>(length(random)), ' ');
    for (char& b : text) b = alphabet[controls ? any(random) : glyph(random)];

    fast.PrintText(text);
    const int room = kScreenColumns - (plain.column() - 1);
    if (static_cast<int>(text.size()) > room && plain.column() != 1) plain.LineEnd();
    WriteAll(plain, text);

    const std::string where = "text of " + std::to_string(text.size()) + " bytes at " +
                              std::to_string(r) + "," + std::to_string(c);
    ASSERT_EQ(fast.row(), plain.row()) << where;
    ASSERT_EQ(fast.column(), plain.column()) << where;
    ASSERT_EQ(fast.row25_touched(), plain.row25_touched()) << where;
    ASSERT_EQ(fast.TakeBeeps(), plain.TakeBeeps()) << where;
    for (int n = 1; n <= kScreenRows; ++n) ASSERT_EQ(fast.RowText(n), plain.RowText(n)) << where;
  }
}

}  // namespace
