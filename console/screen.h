// The 25x80 text screen as the program sees it: cells of code page 850
// bytes, the cursor with its pending-wrap column 81, the scrolling area
// (rows 1 to 24) and the function-key line on row 25. Pure code: the
// terminal layer only shows it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 stands apart

enum class CursorShape { kUnderline, kBlock };

// Room for the text of any 32-bit number as PrintNumberLine prints it.
constexpr size_t kNumberTextSize = 16;
// What PrintNumberLine prints before its line end: the sign place (a blank,
// or "-" for a negative number), the decimal digits without leading zeros,
// one blank. The text is written into `buffer` and lies there.
std::string_view NumberLineText(int32_t number, char (&buffer)[kNumberTextSize]);
// The same text in two steps, for a caller that writes it in place: its
// length, then the text into exactly that many bytes at `out`.
size_t NumberLineLength(int32_t number);
void PutNumberLineText(int32_t number, char* out, size_t length);

// The text NumberLineText gives, kept for a number that mostly grows by
// one, as a running count does: the text of the number after the last one
// is counted up in place, any other number is formatted afresh.
class NumberLineCounter {
 public:
  std::string_view Text(int32_t number);

  // For the text of a number 0 or more at `text` (`size` bytes: the sign
  // place, the digits, the blank): whether the next number's text has as
  // many digits, and counting it up to that text in place.
  static bool FitsOneMore(const char* text, size_t size) {
    for (size_t i = size - 2; i > 0; --i) {
      if (text[i] != '9') return true;
    }
    return false;
  }
  static void CountUp(char* text, size_t size) {
    size_t i = size - 2;
    while (text[i] == '9') text[i--] = '0';
    ++text[i];
  }

 private:
  // The text is text_[begin_, kNumberTextSize).
  char text_[kNumberTextSize];
  size_t begin_ = kNumberTextSize;
  int32_t last_ = -1;
};

class Screen {
 public:
  // Blank cells, cursor at row 1, column 1, function-key line hidden.
  Screen();

  // Writes one byte by the screen's byte rules: glyphs, 7 (beep), 9, 10, 11,
  // 12, 13 and 28 to 31, with the pending wrap and the line-end scrolling.
  // The cursor bytes 28 to 31 treat the pending-wrap column as column 80;
  // on row 25 they do not leave the row sideways, and up goes to row 24.
  void WriteByte(unsigned char b);
  // A line end: column 1, next row, scrolling rows 1 to 24 on row 24; from
  // row 25 to row 24 with a scroll.
  void LineEnd();

  // The print operations, each with the fit rule.
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  // A sign place (blank or "-"), the digits, one blank, then a line end.
  void PrintNumberLine(int32_t number);

  // For a running count: when PrintText of a label of `label_size` bytes
  // and PrintLine of a number's text of `text_size` bytes, made at row
  // `row` (1 to 23), column `column`, are the last change (version() is
  // what it was right after them), counts the number up `steps` times in
  // its cells and leaves the cursor as printing that number's text there
  // would. Returns false, changing nothing, when that does not hold or that
  // number has more digits.
  bool CountUpInPlace(int row, int column, size_t label_size, size_t text_size, uint64_t version,
                      unsigned steps = 1);

  // Blanks rows 1 to 24 and puts the cursor at row 1, column 1. Row 25 keeps
  // what it holds (the function-key line is drawn again if shown).
  void Clear();
  // Places the cursor. Returns false, changing nothing, when the row is not
  // 1 to 24 (or 25 while the function-key line is hidden) or the column not
  // 1 to 80; the caller raises error 5.
  bool MoveCursor(int row, int column) {
    const int last_row = function_keys_shown_ ? kScrollRows : kScreenRows;
    if (row < 1 || row > last_row || column < 1 || column > kScreenColumns) return false;
    row_ = row;
    column_ = column;
    ++version_;
    return true;
  }

  // Writes one byte of the run-time error report as the system's own output
  // does, outside the screen rules: 13 to column 1, 10 to the next row, the
  // whole display (row 25 included) scrolling at the bottom, glyphs wrapping
  // after column 80. 10 keeps the column; 7 beeps; every other byte is a
  // glyph.
  void WriteReportByte(unsigned char b);

  // Ctrl+T: shows or hides the function-key line on row 25.
  void ToggleFunctionKeys();
  bool function_keys_shown() const { return function_keys_shown_; }

  int row() const { return row_; }
  int column() const { return column_; }  // 81 in the pending-wrap state
  // REQUIRES: 1 <= row <= 25, 1 <= column <= 80.
  unsigned char Cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The 80 bytes of a row.
  std::string RowText(int row) const;

  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(CursorShape shape);

  // Beeps requested since the last call; the count is reset.
  int TakeBeeps();
  // True once anything has been put on row 25; until then the terminal's
  // own row 25 is left as it was.
  bool row25_touched() const { return row25_touched_; }
  // Grows with every change of cells, cursor or shape, and with every beep,
  // so that a renderer can skip a frame in which nothing happened.
  uint64_t version() const { return version_; }

 private:
  void PutGlyph(unsigned char b);
  void WriteBytes(std::string_view text);
  void MoveByControl(unsigned char b);
  void ScrollArea();
  void ScrollWhole();
  void DrawFunctionKeys();
  void FitItem(size_t length);

  unsigned char cells_[kScreenRows][kScreenColumns];
  int row_ = 1;
  int column_ = 1;
  bool function_keys_shown_ = false;
  bool row25_touched_ = false;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  int beeps_ = 0;
  uint64_t version_ = 0;
};

// ---- Implementation details ----

// Inline: the record loop counts up its count line once a batch.
inline bool Screen::CountUpInPlace(int row, int column, size_t label_size, size_t text_size,
                                   uint64_t version, unsigned steps) {
  if (version != version_ || row < 1 || row >= kScrollRows || column < 1 ||
      static_cast<size_t>(column - 1) + label_size + text_size > kScreenColumns || text_size < 3) {
    return false;
  }
  char* text = reinterpret_cast<char*>(&cells_[row - 1][column - 1 + label_size]);
  // Counted up on a copy, so that a number that needs one more digit
  // leaves the cells as they were.
  char counted[kNumberTextSize];
  if (text_size > sizeof counted) return false;
  std::memcpy(counted, text, text_size);
  for (unsigned i = 0; i < steps; ++i) {
    if (!NumberLineCounter::FitsOneMore(counted, text_size)) return false;
    NumberLineCounter::CountUp(counted, text_size);
  }
  std::memcpy(text, counted, text_size);
  row_ = row + 1;
  column_ = 1;
  ++version_;
  return true;
}
