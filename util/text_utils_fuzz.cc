// Fuzz target for the text utilities: NextToken against a plain walk of its
// rules, over whole tokenising loops from any start position, with the
// position never moving backwards nor past length + 1; RemoveBlanks,
// TrimBlanks, IsBlankText and TranslateChars against references as plain.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "util/text_utils.h"

namespace {

bool LeadIn(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// The rules of NextToken, step by step, on 1-based positions.
std::string ReferenceToken(int& p, std::string_view t, std::string_view d) {
  int n = static_cast<int>(t.size());
  if (n == 0) return "";
  std::string_view set = d.size() > 10 ? d.substr(0, 10) : d;
  int s = p < 1 ? 1 : p;
  if (s > n) return "";
  int f = s;
  while (f <= n && LeadIn(t[f - 1])) ++f;
  if (f > n) {
    p = n + 1;
    return "";
  }
  for (int i = f; i <= n; ++i) {
    if (set.find(t[i - 1]) != std::string_view::npos) {
      p = i + 1;
      return std::string(t.substr(s - 1, i - s));
    }
  }
  p = n + 1;
  return std::string(t.substr(s - 1));
}

std::string ReferenceRemoveBlanks(std::string_view t) {
  std::string out;
  bool inside = false;
  for (char c : t) {
    if (c == '"') inside = !inside;
    if (c != ' ' || inside) out += c;
  }
  return out;
}

std::string ReferenceTrim(std::string_view t) {
  auto trimmed = [](char c) { return c == ' ' || c == '\0'; };
  while (!t.empty() && trimmed(t.front())) t.remove_prefix(1);
  while (!t.empty() && trimmed(t.back())) t.remove_suffix(1);
  return std::string(t);
}

// Pairs searched from the last towards the first; the first match wins.
std::string ReferenceTranslate(std::string t, std::string_view table) {
  for (char& c : t) {
    for (size_t end = table.size(); end >= 2; end -= 2) {
      if (table[end - 2] == c) {
        c = table[end - 1];
        break;
      }
    }
  }
  return t;
}

}  // namespace

// Input: one byte for the delimiter set's length (0 to 15), that many bytes
// of delimiters, two bytes of a signed 16-bit start position, the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t set_size = data[0] % 16;
  if (size < 3 + set_size) return 0;
  std::string delimiters(reinterpret_cast<const char*>(data + 1), set_size);
  int16_t start;
  std::memcpy(&start, data + 1 + set_size, sizeof start);
  std::string_view text(reinterpret_cast<const char*>(data + 3 + set_size), size - 3 - set_size);
  const int n = static_cast<int>(text.size());

  int p = start, q = start;
  // Each call moves a position inside the text on by at least one, so a
  // loop ends within n + 1 calls; two more show that a used-up text stays so.
  for (int call = 0; call < n + 3; ++call) {
    int before = p;
    std::string token = NextToken(p, text, delimiters);
    std::string expected = ReferenceToken(q, text, delimiters);
    FUZZ_CHECK(token == expected && p == q);
    FUZZ_CHECK(p >= before);  // never backwards
    FUZZ_CHECK(before > n || p <= n + 1);
    FUZZ_CHECK(before <= n || p == before);
    FUZZ_CHECK(before < 1 || before > n || p > before);
    FUZZ_CHECK(token.size() <= text.size());
  }
  FUZZ_CHECK(n == 0 || p == n + 1 || p == start);

  FUZZ_CHECK(RemoveBlanks(text) == ReferenceRemoveBlanks(text));
  std::string trimmed = TrimBlanks(text);
  FUZZ_CHECK(trimmed == ReferenceTrim(text));
  FUZZ_CHECK(IsBlankText(text) == trimmed.empty());
  FUZZ_CHECK(TextLength(text) == n);

  std::string translated(text);
  TranslateChars(translated, delimiters);
  FUZZ_CHECK(translated == ReferenceTranslate(std::string(text), delimiters));
  return 0;
}
