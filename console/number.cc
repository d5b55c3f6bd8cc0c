// Number conversion of typed answers: the numeric value at the start of a
// text, and rounding to a 16-bit integer.
#include "console/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "console/run_error.h"

namespace {

// Only this much of a text, after its leading blanks, is looked at.
constexpr size_t kWindow = 128;
// Exponents beyond this make every mantissa of the window overflow or vanish,
// so the digits of a longer exponent need not be kept.
constexpr int kExponentCap = 100000;

bool IgnoredInside(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int DigitValue(int c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  return d < base ? d : -1;
}

// A type suffix takes part in the number: % asks for a 16-bit integer and &
// for a 32-bit one, so a fraction, an exponent or a value they cannot hold
// is a type mismatch. ! and # ask for floating values and change nothing.
// Any other byte, the commercial-at sign included, is not a suffix here: it
// only ends the number, so '12@' is 12 and '1.5@' is 1.5.
void CheckSuffix(int c, double value, bool written_as_real) {
  if (c == '%') {
    if (written_as_real || value < -32768.0 || value > 32767.0) {
      RaiseRunError(kErrTypeMismatch);
    }
  } else if (c == '&') {
    if (written_as_real || value < -2147483648.0 || value > 2147483647.0) {
      RaiseRunError(kErrTypeMismatch);
    }
  }
}

// &H hexadecimal, &O or & octal: the digits follow without blanks, and the
// value is the plain whole number they write.
double ParseBased(std::string_view s) {
  size_t i = 1;
  int base = 8;
  if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
    ++i;
  }
  double value = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    int d = DigitValue(static_cast<unsigned char>(s[i]), base);
    if (d < 0) break;
    value = value * base + d;
    any = true;
  }
  if (!any) return 0;
  if (i < s.size()) CheckSuffix(static_cast<unsigned char>(s[i]), value, false);
  return value;
}

// Reads through the window, stepping over the blanks, tabs and line ends
// that may stand anywhere inside a decimal number.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  int Peek() {
    while (i_ < s_.size() && IgnoredInside(s_[i_])) ++i_;
    return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
  }
  void Next() { ++i_; }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

double ParseDecimal(std::string_view s) {
  Cursor in(s);
  bool negative = false;
  int c = in.Peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.Next();
  }
  // At most the window's bytes, so a fixed buffer holds the digits.
  char digits[kWindow + 16];
  size_t n = 0;
  bool any = false, point = false;
  for (c = in.Peek();; c = in.Peek()) {
    if (IsDigit(c)) {
      any = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    digits[n++] = static_cast<char>(c);
    in.Next();
  }
  if (!any) return 0;

  bool exponent = false;
  int exp = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    exponent = true;
    in.Next();
    bool exp_negative = false;
    c = in.Peek();
    if (c == '+' || c == '-') {
      exp_negative = c == '-';
      in.Next();
    }
    for (c = in.Peek(); IsDigit(c); c = in.Peek()) {
      if (exp < kExponentCap) exp = exp * 10 + (c - '0');
      in.Next();
    }
    if (exp_negative) exp = -exp;
  }

  // "<digits>e<exponent>" converted in one step keeps the value exact.
  char number[kWindow + 32];
  std::copy(digits, digits + n, number);
  char* p = number + n;
  *p++ = 'e';
  p = std::to_chars(p, number + sizeof number, exp).ptr;
  double value = 0;
  auto result = std::from_chars(number, p, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign of the exponent tells
    // which, since the window's digits alone can do neither.
    if (exp > 0) RaiseRunError(kErrOverflow);
    value = 0;
  }
  if (std::isinf(value)) RaiseRunError(kErrOverflow);
  // '-0' is plain 0.
  if (negative && value != 0) value = -value;
  CheckSuffix(in.Peek(), value, point || exponent);
  return value;
}

}  // namespace

double ParseNumber(std::string_view text) {
  size_t first = 0;
  while (first < text.size() &&
         (text[first] == ' ' || text[first] == '\t' || text[first] == '\n')) {
    ++first;
  }
  std::string_view window = text.substr(first, kWindow);
  if (!window.empty() && window[0] == '&') return ParseBased(window);
  return ParseDecimal(window);
}

int16_t RoundToInteger(double value) {
  if (std::isnan(value)) RaiseRunError(kErrOverflow);
  double whole = std::floor(value);
  double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  if (whole < -32768.0 || whole > 32767.0) RaiseRunError(kErrOverflow);
  return static_cast<int16_t>(whole);
}
