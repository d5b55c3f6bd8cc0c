// The text routines of the utility library.
#include "util/text_utils.h"

#include <array>

namespace {

constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr char kNul = '\0';
constexpr char kQuote = '"';
constexpr size_t kMaxDelimiters = 10;

bool IsLeadIn(char c) { return c == kBlank || c == kTab || c == kNul; }
bool IsTrimmed(char c) { return c == kBlank || c == kNul; }

}  // namespace

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  for (char c : text) {
    if (c == kQuote) {
      inside = !inside;
    } else if (c == kBlank && !inside) {
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string NextToken(int& position, std::string_view text, std::string_view delimiters) {
  std::string token;
  NextToken(position, text, delimiters, token);
  return token;
}

void NextToken(int& position, std::string_view text, std::string_view delimiters,
               std::string& token) {
  token.clear();
  const int n = static_cast<int>(text.size());
  if (n == 0) return;
  const std::string_view set = delimiters.substr(0, kMaxDelimiters);
  const int s = position < 1 ? 1 : position;
  if (s > n) return;
  int f = s;
  while (f <= n && IsLeadIn(text[f - 1])) ++f;
  if (f > n) {
    position = n + 1;
    return;
  }
  // d is the delimiter's position, or n + 1 when none ends the token: in
  // both cases the token ends before d and the position moves past it.
  const size_t at = static_cast<size_t>(f - 1);
  const size_t found = set.size() == 1 ? text.find(set[0], at)  // one search (memchr)
                       : set.empty()   ? std::string_view::npos
                                       : text.find_first_of(set, at);
  const int d = found == std::string_view::npos ? n + 1 : static_cast<int>(found) + 1;
  token.assign(text.substr(s - 1, d - s));
  position = d > n ? n + 1 : d + 1;
}

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

std::string TrimBlanks(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsTrimmed(text[first])) ++first;
  while (last > first && IsTrimmed(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (!IsTrimmed(c)) return false;
  }
  return true;
}

void TranslateChars(std::string& text, std::string_view table) {
  if (text.empty() || table.size() < 2) return;
  // Later pairs overwrite earlier ones, so the pair nearest the end wins;
  // one lookup per character means no replacement is translated again.
  std::array<unsigned char, 256> map;
  for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
  for (size_t i = table.size() % 2; i + 1 < table.size(); i += 2) {
    map[static_cast<unsigned char>(table[i])] = static_cast<unsigned char>(table[i + 1]);
  }
  for (char& c : text) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
}
