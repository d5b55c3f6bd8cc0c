// The renderer's frames (only what changed, row 25 left alone, the view of
// a 24-row terminal, glyphs by character set) and the locale rule.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Frame(Renderer& r, const Screen& s, int beeps = 0) {
  std::string out;
  r.Frame(s, beeps, out);
  return out;
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Renderer, SendsOnlyWhatChanged) {
  Screen s;
  Renderer r;
  std::string first = Frame(r, s);
  // The first frame paints rows 1 to 24 whole, and not row 25.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_NE(first.find("\x1b[" + std::to_string(row) + ";1H" + std::string(80, ' ')),
              std::string::npos)
        << row;
  }
  EXPECT_EQ(first.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(Frame(r, s), "");

  s.MoveCursor(10, 40);
  s.PrintText("hello");
  std::string next = Frame(r, s);
  EXPECT_EQ(next, "\x1b[?25l\x1b[10;40Hhello\x1b[10;45H\x1b[?25h");

  // Cells changed back and forth between two frames send nothing.
  s.MoveCursor(10, 40);
  s.PrintText("jello");
  s.MoveCursor(10, 40);
  s.PrintText("hello");
  EXPECT_EQ(Frame(r, s), "");

  // Nearby changes go in one run; the cursor alone is one move.
  s.MoveCursor(3, 1);
  s.PrintText("a");
  s.MoveCursor(3, 4);
  s.PrintText("b");
  EXPECT_NE(Frame(r, s).find("\x1b[3;1Ha  b"), std::string::npos);
  s.MoveCursor(5, 5);
  EXPECT_EQ(Frame(r, s), "\x1b[5;5H");
}

TEST(Renderer, Row25OnceWritten) {
  Screen s;
  Renderer r;
  Frame(r, s);
  s.MoveCursor(25, 1);
  EXPECT_EQ(Frame(r, s), "\x1b[25;1H");
  s.PrintText("x");
  std::string out = Frame(r, s);
  EXPECT_NE(out.find("\x1b[25;1Hx" + std::string(79, ' ')), std::string::npos) << out;
}

TEST(Renderer, CursorShapeVisibilityAndBeeps) {
  Screen s;
  Renderer r;
  std::string first = Frame(r, s);
  EXPECT_EQ(Count(first, "\x1b[3 q"), 1u);
  s.set_cursor_shape(CursorShape::kBlock);
  EXPECT_EQ(Frame(r, s), "\x1b[1 q");
  EXPECT_EQ(Frame(r, s, 2), "\a\a");
  EXPECT_EQ(Frame(r, s, 50), "\a\a\a");  // a burst of beeps is not a minute of noise
  // The pending-wrap column shows the cursor on column 80.
  s.MoveCursor(2, 80);
  s.WriteByte('z');
  EXPECT_EQ(s.column(), 81);
  EXPECT_NE(Frame(r, s).find("\x1b[2;80H\x1b[?25h"), std::string::npos);
}

TEST(Renderer, TwentyFourRowsShiftWhileRow25Matters) {
  Screen s;
  Renderer r;
  r.SetSize({24, 80});
  s.PrintText("top");
  std::string out = Frame(r, s);
  EXPECT_NE(out.find("\x1b[1;1Htop"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);

  // The cursor on row 25: model rows 2 to 25 on terminal rows 1 to 24.
  s.MoveCursor(25, 1);
  s.PrintText("bottom");
  out = Frame(r, s);
  EXPECT_NE(out.find("\x1b[24;1Hbottom"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[24;7H"), std::string::npos);
  EXPECT_EQ(out.find("top"), std::string::npos);

  // Back up: the top rows again, and the cursor on row 1 is seen.
  s.MoveCursor(1, 1);
  out = Frame(r, s);
  EXPECT_NE(out.find("\x1b[1;1Htop"), std::string::npos) << out;
  EXPECT_EQ(out.find("bottom"), std::string::npos);

  // The function-key line shifts the view too; the cursor on model row 1 is
  // then outside it and hidden.
  s.ToggleFunctionKeys();
  out = Frame(r, s);
  EXPECT_NE(out.find("\x1b[24;1H1"), std::string::npos) << out;
  EXPECT_EQ(out.rfind("\x1b[?25l"), 0u);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

TEST(Renderer, GlyphsAsUtf8OrQuestionMarks) {
  Screen s;
  s.PrintText(
      "\x94\x01"
      "A");
  Renderer utf8(true), other(false);
  EXPECT_NE(Frame(utf8, s).find("\x1b[1;1H\xc3\xb6\xe2\x98\xba"
                                "A "),
            std::string::npos);
  EXPECT_NE(Frame(other, s).find("\x1b[1;1H??A "), std::string::npos);
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Screen s;
  Renderer r;
  s.PrintText("kept");
  Frame(r, s);
  r.Invalidate();
  std::string out = Frame(r, s);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Count(out, "\x1b[" + std::to_string(row) + ";1H"), 1u) << row;
  }
  EXPECT_NE(out.find("\x1b[1;1Hkept"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3 q"), std::string::npos);
}

// After the last frame: the clear from the cursor's place on the terminal
// down, the view of a 24-row terminal included; a cursor in the pending-wrap
// column keeps column 80's glyph and clears from the next row.
TEST(Renderer, HandBackClearsFromTheCursorDown) {
  struct Case {
    const char* name;
    int terminal_rows;
    int row;
    int column;  // 81: the pending wrap, reached by writing in column 80
    bool function_keys;
    std::string sent;
  };
  for (const Case& c : {
           Case{"row 23", 25, 23, 1, false, "\x1b[23;1H\x1b[J"},
           Case{"inside a row", 25, 12, 34, false, "\x1b[12;34H\x1b[J"},
           Case{"pending wrap", 25, 10, 81, false, "\x1b[11;1H\x1b[J"},
           Case{"pending wrap on the last row", 25, 25, 81, false, ""},
           Case{"pending wrap on a taller terminal", 30, 25, 81, false, "\x1b[26;1H\x1b[J"},
           Case{"24 rows showing 2 to 25", 24, 25, 1, false, "\x1b[24;1H\x1b[J"},
           Case{"24 rows, cursor above the view", 24, 1, 1, true, ""},
           Case{"made shorter than the cursor's row", 20, 23, 1, false, "\x1b[20;1H\x1b[J"},
           Case{"made shorter, pending wrap below", 20, 22, 81, false, "\x1b[20;1H\x1b[J"},
           Case{"made shorter, cursor on the last row", 20, 20, 5, false, "\x1b[20;5H\x1b[J"},
       }) {
    Screen s;
    Renderer r;
    r.SetSize({c.terminal_rows, 80});
    if (c.function_keys) s.ToggleFunctionKeys();
    if (c.column > 80) {
      s.MoveCursor(c.row, 80);
      s.WriteByte('x');
    } else {
      s.MoveCursor(c.row, c.column);
    }
    Frame(r, s);
    std::string out;
    r.HandBack(s, out);
    EXPECT_EQ(out, c.sent) << c.name;
  }
}

TEST(Locale, Utf8UnlessAnotherCharacterSetIsNamed) {
  struct Case {
    const char* locale;
    bool utf8;
  };
  for (const Case& c : {
           Case{"", true},
           Case{"C", true},
           Case{"POSIX", true},
           Case{"en_US", true},
           Case{"C.UTF-8", true},
           Case{"de_DE.utf8", true},
           Case{"sv_SE.UTF-8@euro", true},
           Case{"en_US.US-ASCII", true},
           Case{"en_US.ISO-8859-1", false},
           Case{"de_DE.ISO-8859-15@euro", false},
           Case{"ru_RU.KOI8-R", false},
       }) {
    EXPECT_EQ(LocaleTakesUtf8(c.locale), c.utf8) << c.locale;
  }
}

}  // namespace
