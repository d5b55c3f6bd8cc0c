// Writes a large country list for measuring the table and the matcher:
// every name of the name corpus compared as QUELVAR compares it (the table
// pass), each once, with its country's codes. When ENTRIES asks for more,
// the names of subdivisions (their part before ", Country") come first,
// as a list's guard entries would, taken in a fixed shuffled order, then,
// past the last of them, made-up names of five to fourteen letters (with a
// blank now and then) with the codes of a country taken in turn, up to
// ENTRIES. With ENTRIES 0 the corpus names alone. Code page 850, CR LF line
// ends, a header line first. The same arguments always give the same file.
// Prints the number of entries.
//
//   make-big-country-list CORPUS COUNTRIES SUBDIVISIONS ENTRIES OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "countries/normalize.h"

namespace {

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream in(line);
  std::string column;
  while (std::getline(in, column, '\t')) columns.push_back(column);
  return columns;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: make-big-country-list CORPUS COUNTRIES SUBDIVISIONS ENTRIES OUTPUT\n");
    return 2;
  }
  const long wanted = std::strtol(argv[4], nullptr, 10);
  // alpha-2 -> "NUMERIC|ALPHA-3"
  std::map<std::string, std::string> codes;
  std::ifstream countries(argv[2]);
  for (std::string line; std::getline(countries, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> c = Columns(line);
    if (c.size() >= 3) codes[c[0]] = c[2] + "|" + c[1];
  }
  std::vector<std::string> entries;
  std::unordered_set<std::string> seen;
  std::ifstream corpus(argv[1]);
  for (std::string line; std::getline(corpus, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> c = Columns(line);
    if (c.size() < 4 || codes.count(c[0]) == 0) continue;
    const std::string name = NormalizeCountryName(c[3], TableTranslation);
    if (name.empty() || !seen.insert(name).second) continue;
    entries.push_back(name + "|" + codes[c[0]]);
  }
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<std::string> guards;
  std::ifstream subdivisions(argv[3]);
  for (std::string line; std::getline(subdivisions, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> c = Columns(line);
    if (c.size() < 2 || codes.count(c[0]) == 0) continue;
    const std::string name =
        NormalizeCountryName(c[1].substr(0, c[1].rfind(", ")), TableTranslation);
    if (name.size() < 5 || !seen.insert(name).second) continue;
    guards.push_back(name + "|" + codes[c[0]]);
  }
  for (size_t i = guards.size(); i > 1; --i) std::swap(guards[i - 1], guards[next() % i]);
  const long room = wanted - static_cast<long>(entries.size());
  if (room > 0) {
    guards.resize(std::min(guards.size(), static_cast<size_t>(room)));
    entries.insert(entries.begin(), guards.begin(), guards.end());
  }
  std::vector<std::string> all_codes;
  for (const auto& [alpha2, code] : codes) all_codes.push_back(code);
  while (wanted > 0 && static_cast<long>(entries.size()) < wanted) {
    std::string name;
    const uint32_t length = 5 + next() % 10;
    for (uint32_t k = 0; k < length; ++k) {
      name +=
          k > 2 && k + 2 < length && next() % 8 == 0 ? ' ' : static_cast<char>('A' + next() % 26);
    }
    if (!seen.insert(name).second) continue;
    entries.push_back(name + "|" + all_codes[entries.size() % all_codes.size()]);
  }
  if (wanted > 0 && static_cast<long>(entries.size()) > wanted) {
    entries.resize(static_cast<size_t>(wanted));
  }
  std::ofstream out(argv[5], std::ios::binary);
  out << "Country name|ISO 3166-1 numeric|ISO 3166-1 alpha-3\r\n";
  for (const std::string& entry : entries) out << entry << "\r\n";
  std::printf("%zu\n", entries.size());
  return out ? 0 : 1;
}
