// Fuzz target for ParseNumber and RoundToInteger: every text gives a finite
// value or error 6 or 13; plain decimals agree with the C library; blanks
// inside a number change nothing; rounding is to the nearest, halves even,
// with error 6 exactly outside the 16-bit range.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/number.h"
#include "console/run_error.h"
#include "fuzz/fuzz_check.h"

namespace {

struct Outcome {
  bool failed = false;
  int number = 0;
  double value = 0;
};

Outcome Parse(std::string_view text) {
  Outcome o;
  try {
    o.value = ParseNumber(text);
  } catch (const RunError& e) {
    o.failed = true;
    o.number = e.number;
  }
  return o;
}

void CheckRounding(double value) {
  // The reference: the C library's round-to-nearest-even.
  double expected = std::nearbyint(value);
  bool in_range = !std::isnan(expected) && expected >= -32768.0 && expected <= 32767.0;
  try {
    int16_t r = RoundToInteger(value);
    FUZZ_CHECK(in_range && r == expected);
  } catch (const RunError& e) {
    FUZZ_CHECK(!in_range && e.number == kErrOverflow);
  }
}

// [sign] digits [. digits] [E|D [sign] digits], nothing else: what strtod
// reads the same way once D becomes E.
bool PlainDecimal(std::string_view s, std::string& for_strtod) {
  size_t i = 0, n = s.size();
  for_strtod.clear();
  if (i < n && (s[i] == '+' || s[i] == '-')) for_strtod += s[i++];
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') for_strtod += s[i++], ++digits;
  if (i < n && s[i] == '.') {
    for_strtod += s[i++];
    while (i < n && s[i] >= '0' && s[i] <= '9') for_strtod += s[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    for_strtod += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) for_strtod += s[i++];
    size_t exp_digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') for_strtod += s[i++], ++exp_digits;
    // "1E" is 1 here; strtod would agree, but keep the reference simple.
    if (exp_digits == 0 || exp_digits > 6) return false;
  }
  return i == n;
}

bool IgnoredInside(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= sizeof(double)) {
    // The first eight bytes as a raw value too: infinities, NaNs, halves.
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    CheckRounding(raw);
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);

  Outcome o = Parse(text);
  if (o.failed) {
    FUZZ_CHECK(o.number == kErrOverflow || o.number == kErrTypeMismatch);
  } else {
    FUZZ_CHECK(std::isfinite(o.value));
    CheckRounding(o.value);
  }

  std::string for_strtod;
  if (text.size() <= 128 && PlainDecimal(text, for_strtod)) {
    double expected = std::strtod(for_strtod.c_str(), nullptr);
    if (std::isinf(expected)) {
      FUZZ_CHECK(o.failed && o.number == kErrOverflow);
    } else {
      // Values below the normal range may come out as 0.
      FUZZ_CHECK(!o.failed);
      FUZZ_CHECK(o.value == expected || (std::fabs(expected) < DBL_MIN && o.value == 0));
    }
  }

  // Blanks, tabs and line ends anywhere inside a decimal number are ignored,
  // so removing them changes nothing (while the whole text fits the 128-byte
  // window; based numbers keep their blanks).
  if (text.size() <= 128 && text.find('&') == std::string_view::npos) {
    std::string squeezed;
    for (char c : text) {
      if (!IgnoredInside(c)) squeezed += c;
    }
    Outcome s = Parse(squeezed);
    FUZZ_CHECK(s.failed == o.failed && s.number == o.number);
    FUZZ_CHECK(o.failed || s.value == o.value);
  }
  return 0;
}
