// Text operations on code page 850 byte strings: upper case by a fixed
// table, trimming of blanks, searching, cutting, joining.
#include "console/text.h"

#include <array>
#include <new>

#include "console/run_error.h"

namespace {

// Capitals of code page 850 as this program knows them: a-z and the 32
// accented lower-case letters. The table is fixed whatever code page the
// system is set to; ÿ, ª and º have no capital of their own and become Y, A
// and O.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  // Each byte first maps to itself, so a byte that neither later step overwrites stays as it is;
  // this loop has to run before them.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  constexpr unsigned char kPairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
      {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
      {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
      {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
      {0xE7, 0xE8}, {0xEC, 0xED},
  };
  // The pair's first byte is the index and its second the result: t[0x81] becomes 0x9A.
  for (const auto& p : kPairs) t[p[0]] = p[1];
  return t;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

}  // namespace

void UpperCaseInPlace(std::string& text) {
  // The cast to unsigned char comes before the lookup: where char is signed, byte 0x81 would
  // otherwise index at -127.
  for (char& c : text) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  UpperCaseInPlace(out);
  return out;
}

std::string TrimLeft(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // Text that is empty or all blanks ends here; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  // `last` is an index and substr takes a count, hence the 1 more: "AB  " gives last 1 and keeps 2
  // bytes.
  return std::string(text.substr(0, last + 1));
}

int FindText(int start, std::string_view searched, std::string_view sought) {
  // This test stands before the one on `start`, so an empty `searched` gives 0 even with a start
  // of 0.
  if (searched.empty()) return 0;
  if (start < 1) RaiseRunError(kErrIllegalFunctionCall);
  if (static_cast<size_t>(start) > searched.size()) return 0;
  if (sought.empty()) return start;
  // find counts from 0, so 1 comes off going in and goes back on coming out: start 3, "BC" in
  // "ABCABC" searches from 2, finds 4 and returns 5.
  size_t at = searched.find(sought, static_cast<size_t>(start) - 1);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(at) + 1;
}

int FindText(std::string_view searched, std::string_view sought) {
  return FindText(1, searched, sought);
}

std::string LeftPart(std::string_view text, int count) {
  // A negative count turned into size_t would be huge, and substr would return the whole text.
  if (count < 0) RaiseRunError(kErrIllegalFunctionCall);
  return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string MiddlePart(std::string_view text, int start, int length) {
  if (start < 1 || length < 0) RaiseRunError(kErrIllegalFunctionCall);
  size_t from = static_cast<size_t>(start) - 1;
  // substr throws when `from` lies beyond the end, but cuts an overlong length itself: "ABCDE"
  // from 4 for 10 gives "DE".
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<size_t>(length)));
}

std::string Blanks(int count) {
  if (count < 0 || static_cast<size_t>(count) > kMaxTextLength) {
    RaiseRunError(kErrIllegalFunctionCall);
  }
  return std::string(static_cast<size_t>(count), ' ');
}

std::string CharText(int value) {
  if (value < 0 || value > 255) RaiseRunError(kErrIllegalFunctionCall);
  // Parentheses, not braces, which would make a two-byte text of 1 and the value. Value 0 gives
  // one NUL byte, not an empty text.
  return std::string(1, static_cast<char>(value));
}

std::string Concat(std::string_view first, std::string_view second) {
  if (first.size() + second.size() > kMaxTextLength) {
    RaiseRunError(kErrIllegalFunctionCall);
  }
  std::string out;
  try {
    // Room for both parts is taken at once, so the appends below need no further allocation and
    // can stand outside the try.
    out.reserve(first.size() + second.size());
  } catch (const std::bad_alloc&) {
    RaiseRunError(kErrOutOfStringSpace);
  }
  out.append(first);
  out.append(second);
  return out;
}
