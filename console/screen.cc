// The screen model: the byte rules, line ends and scrolling, the fit rule
// of the print operations, and the function-key line.
#include "console/screen.h"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace {

// Control bytes below 32 that act instead of showing their glyph.
constexpr uint32_t kActingControls = (1u << 7) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) |
                                     (1u << 13) | (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);

constexpr bool IsGlyph(unsigned char b) { return b >= 32 || (kActingControls & (1u << b)) == 0; }

// True when some byte of the word is below 32.
constexpr bool HasControlByte(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((w - kOnes * 32) & ~w & (kOnes * 0x80)) != 0;
}

uint64_t Load64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// True when no byte of [p, p + n) is below 32, so every one is a glyph:
// whole 16-byte blocks and a last block that may overlap the one before.
bool AllPrintable(const unsigned char* p, size_t n) {
  if (n >= 16) {
    const __m128i limit = _mm_set1_epi8(31);
    auto low = [&](const unsigned char* q) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      // max(x, 31) == 31 exactly for the bytes 0 to 31.
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, limit), limit)) != 0;
    };
    for (size_t i = 0; i + 16 < n; i += 16) {
      if (low(p + i)) return false;
    }
    return !low(p + n - 16);
  }
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (HasControlByte(Load64(p + i))) return false;
    }
    return !HasControlByte(Load64(p + n - 8));
  }
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < 32) return false;
  }
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

size_t NumberLineLength(int32_t number) {
  uint32_t m = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  size_t digits = 1;
  for (uint32_t ten = 10; digits < 10 && m >= ten; ten *= 10) ++digits;
  return digits + 2;
}

// Two digits at a time from the right: the record loop prints a count for
// every record.
void PutNumberLineText(int32_t number, char* out, size_t length) {
  char* p = out + length;
  *--p = ' ';
  uint32_t m = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  while (m >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + (m % 100) * 2, 2);
    m /= 100;
  }
  if (m >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + m * 2, 2);
  } else {
    *--p = static_cast<char>('0' + m);
  }
  *--p = number < 0 ? '-' : ' ';
}

std::string_view NumberLineText(int32_t number, char (&buffer)[kNumberTextSize]) {
  const size_t length = NumberLineLength(number);
  PutNumberLineText(number, buffer, length);
  return std::string_view(buffer, length);
}

std::string_view NumberLineCounter::Text(int32_t number) {
  char* text = text_ + begin_;
  const size_t size = kNumberTextSize - begin_;
  if (last_ >= 0 && last_ < INT32_MAX && number == last_ + 1 && FitsOneMore(text, size)) {
    CountUp(text, size);
  } else {
    const size_t length = NumberLineLength(number);
    begin_ = kNumberTextSize - length;
    PutNumberLineText(number, text_ + begin_, length);
  }
  last_ = number < 0 ? -1 : number;
  return std::string_view(text_ + begin_, kNumberTextSize - begin_);
}

Screen::Screen() { std::memset(cells_, ' ', sizeof cells_); }

void Screen::WriteByte(unsigned char b) {
  if (IsGlyph(b)) {
    PutGlyph(b);
    return;
  }
  switch (b) {
    case 7:
      ++beeps_;
      break;
    case 9:
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      LineEnd();
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      break;
    case 12:
      std::memset(cells_, ' ', sizeof cells_[0] * kScrollRows);
      row_ = 1;
      column_ = 1;
      break;
    default:
      MoveByControl(b);
      break;
  }
  ++version_;
}

// 28 to 31 move the cursor without writing or scrolling. The pending-wrap
// column counts as column 80, where the cursor is seen. On row 25, which the
// moves do not leave sideways, up goes to row 24 of the scrolling area.
void Screen::MoveByControl(unsigned char b) {
  if (column_ > kScreenColumns) column_ = kScreenColumns;
  bool in_area = row_ <= kScrollRows;
  switch (b) {
    case 28:
      if (column_ < kScreenColumns) {
        ++column_;
      } else if (in_area && row_ < kScrollRows) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (in_area && row_ > 1) {
        --row_;
        column_ = kScreenColumns;
      }
      break;
    case 30:
      if (row_ > 1) --row_;
      break;
    case 31:
      if (row_ < kScrollRows) ++row_;
      break;
  }
}

void Screen::PutGlyph(unsigned char b) {
  if (column_ > kScreenColumns) LineEnd();
  cells_[row_ - 1][column_ - 1] = b;
  if (row_ == kScreenRows) row25_touched_ = true;
  ++column_;
  ++version_;
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    row_ = kScrollRows;
    ScrollArea();
  }
  ++version_;
}

void Screen::ScrollArea() {
  std::memmove(cells_[0], cells_[1], sizeof cells_[0] * (kScrollRows - 1));
  std::memset(cells_[kScrollRows - 1], ' ', sizeof cells_[0]);
}

void Screen::ScrollWhole() {
  std::memmove(cells_[0], cells_[1], sizeof cells_[0] * (kScreenRows - 1));
  std::memset(cells_[kScreenRows - 1], ' ', sizeof cells_[0]);
  row25_touched_ = true;
}

void Screen::FitItem(size_t length) {
  size_t room = static_cast<size_t>(kScreenColumns - (column_ - 1));
  if (column_ > kScreenColumns) room = 0;
  if (length > room && column_ != 1) LineEnd();
}

// Runs of glyph bytes are copied a row's worth at a time; the record loop
// prints every record's count through here.
void Screen::WriteBytes(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  // The usual case: a text of glyphs that fits on the cursor's row.
  if (column_ <= kScreenColumns &&
      text.size() <= static_cast<size_t>(kScreenColumns + 1 - column_) &&
      AllPrintable(p, text.size())) {
    if (!text.empty()) {
      std::memcpy(&cells_[row_ - 1][column_ - 1], p, text.size());
      if (row_ == kScreenRows) row25_touched_ = true;
      column_ += static_cast<int>(text.size());
    }
    ++version_;
    return;
  }
  while (p < end) {
    if (!IsGlyph(*p)) {
      WriteByte(*p++);
      continue;
    }
    if (column_ > kScreenColumns) LineEnd();
    size_t room = static_cast<size_t>(kScreenColumns + 1 - column_);
    const unsigned char* run = p;
    while (p < end && static_cast<size_t>(p - run) < room && IsGlyph(*p)) ++p;
    size_t n = static_cast<size_t>(p - run);
    std::memcpy(&cells_[row_ - 1][column_ - 1], run, n);
    if (row_ == kScreenRows) row25_touched_ = true;
    column_ += static_cast<int>(n);
  }
  ++version_;
}

void Screen::PrintText(std::string_view text) {
  FitItem(text.size());
  WriteBytes(text);
}

void Screen::PrintLine(std::string_view text) {
  PrintText(text);
  LineEnd();
}

// The count of the record loop is written straight into its cells when it
// fits on the row, as it nearly always does.
void Screen::PrintNumberLine(int32_t number) {
  const size_t length = NumberLineLength(number);
  FitItem(length);
  if (column_ <= kScreenColumns && length <= static_cast<size_t>(kScreenColumns + 1 - column_)) {
    PutNumberLineText(number, reinterpret_cast<char*>(&cells_[row_ - 1][column_ - 1]), length);
    if (row_ == kScreenRows) row25_touched_ = true;
    column_ += static_cast<int>(length);
    ++version_;
  } else {
    char buffer[kNumberTextSize];
    WriteBytes(NumberLineText(number, buffer));
  }
  LineEnd();
}

void Screen::Clear() {
  std::memset(cells_, ' ', sizeof cells_[0] * kScrollRows);
  if (function_keys_shown_) DrawFunctionKeys();
  row_ = 1;
  column_ = 1;
  ++version_;
}

void Screen::WriteReportByte(unsigned char b) {
  switch (b) {
    case 7:
      ++beeps_;
      break;
    case 13:
      column_ = 1;
      break;
    case 10:
      if (row_ < kScreenRows) {
        ++row_;
      } else {
        ScrollWhole();
      }
      break;
    default:
      if (column_ > kScreenColumns) {
        column_ = 1;
        WriteReportByte(10);
      }
      cells_[row_ - 1][column_ - 1] = b;
      if (row_ == kScreenRows) row25_touched_ = true;
      ++column_;
      break;
  }
  ++version_;
}

void Screen::ToggleFunctionKeys() {
  function_keys_shown_ = !function_keys_shown_;
  if (function_keys_shown_) {
    DrawFunctionKeys();
  } else {
    std::memset(cells_[kScreenRows - 1], ' ', sizeof cells_[0]);
  }
  row25_touched_ = true;
  ++version_;
}

// The program defines no function keys: each of the ten 8-column slots
// shows its key number and an empty caption.
void Screen::DrawFunctionKeys() {
  unsigned char* row = cells_[kScreenRows - 1];
  std::memset(row, ' ', kScreenColumns);
  for (int key = 1; key <= 10; ++key) {
    unsigned char* slot = row + (key - 1) * 8;
    if (key < 10) {
      slot[0] = static_cast<unsigned char>('0' + key);
    } else {
      slot[0] = '1';
      slot[1] = '0';
    }
  }
}

std::string Screen::RowText(int row) const {
  return std::string(reinterpret_cast<const char*>(cells_[row - 1]), kScreenColumns);
}

void Screen::set_cursor_shape(CursorShape shape) {
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  ++version_;
}

int Screen::TakeBeeps() {
  int n = beeps_;
  beeps_ = 0;
  return n;
}
