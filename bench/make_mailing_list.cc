// Writes a realistic mailing list for the benchmarks: N records of about 100
// bytes, fixed layout or comma-delimited, country fields taken from a country
// list in mixed case and punctuation, with some unknown countries and blank
// lines. The same seed always gives the same file.
//
//   make-mailing-list N fixed|delimited SEED COUNTRY_LIST OUTPUT
//
// Fixed layout: name 1-30, street 31-60, city 61-80, country 81-100.
// Delimited layout: name, street, city, country (field 4), some fields
// between double quotes. Lines end with CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
  bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
};

const char* const kFirst[] = {"John", "Mary", "Pierre", "Anna", "Hans", "Maria", "Luca",
                              "Sofia", "Jan", "Eva", "Carlos", "Ines", "Ahmed", "Yuki",
                              "Olga", "Liam", "Emma", "Noah", "Mia", "Karl"};
const char* const kLast[] = {"Smith", "Dupont", "Muller", "Rossi", "Garcia", "Jansen",
                             "Silva", "Novak", "Berg", "Kowalski", "Martin", "Costa",
                             "Fischer", "Bianchi", "Lopez", "Visser", "Santos", "Horvat"};
const char* const kStreet[] = {"Main Street", "Rue de la Paix", "Hauptstrasse", "Via Roma",
                               "Calle Mayor", "Kerkstraat", "Rua Augusta", "High Road",
                               "Ringweg", "Avenue Foch", "Station Road", "Bahnhofplatz"};
const char* const kCity[] = {"Paris", "Berlin", "Rome", "Madrid", "Amsterdam", "Lisbon",
                             "London", "Vienna", "Zurich", "Oslo", "Prague", "Lyon",
                             "Munich", "Porto", "Milan", "Ghent"};
const char* const kUnknown[] = {"Atlantis", "Ruritania", "Freedonia", "Narnia Republic",
                                "Elbonia", "Gondor", "Lilliput", "Utopia"};

// Lower-case partners of the accented capitals of code page 850 that the
// list's names use, so that some fields need the full upper-case table.
unsigned char LowerCp850(unsigned char b) {
  static const unsigned char kPairs[][2] = {
      {0x9A, 0x81}, {0x90, 0x82}, {0xB6, 0x83}, {0x8E, 0x84}, {0xB7, 0x85}, {0x8F, 0x86},
      {0x80, 0x87}, {0xD2, 0x88}, {0xD3, 0x89}, {0xD4, 0x8A}, {0xD8, 0x8B}, {0xD7, 0x8C},
      {0xDE, 0x8D}, {0x92, 0x91}, {0xE2, 0x93}, {0x99, 0x94}, {0xE3, 0x95}, {0xEA, 0x96},
      {0xEB, 0x97}, {0x9D, 0x9B}, {0xB5, 0xA0}, {0xD6, 0xA1}, {0xE0, 0xA2}, {0xE9, 0xA3},
      {0xA5, 0xA4}, {0xC7, 0xC6}, {0xE5, 0xE4}, {0xE8, 0xE7}, {0xED, 0xEC}};
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  for (const auto& p : kPairs) {
    if (p[0] == b) return p[1];
  }
  return b;
}

// The name as people write it: upper, lower or title case, sometimes with
// its blanks as hyphens or full stops after short words.
std::string Vary(const std::string& name, Random& rnd) {
  std::string out = name;
  switch (rnd.Below(4)) {
    case 0:
      break;  // as listed
    case 1:
      for (auto& c : out) c = static_cast<char>(LowerCp850(static_cast<unsigned char>(c)));
      break;
    default: {
      bool start = true;
      for (auto& c : out) {
        unsigned char b = static_cast<unsigned char>(c);
        if (!start) c = static_cast<char>(LowerCp850(b));
        start = (b == ' ' || b == '-');
      }
    }
  }
  if (rnd.Chance(10)) {
    for (auto& c : out) {
      if (c == ' ') c = '-';
    }
  }
  if (rnd.Chance(5)) out = "  " + out;
  return out;
}

std::string Pad(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

std::string Quoted(const std::string& s, bool quote) { return quote ? "\"" + s + "\"" : s; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s N fixed|delimited SEED COUNTRY_LIST OUTPUT\n", argv[0]);
    return 2;
  }
  long long count = std::atoll(argv[1]);
  bool fixed = std::strcmp(argv[2], "fixed") == 0;
  Random rnd{std::strtoull(argv[3], nullptr, 10)};

  std::ifstream list(argv[4], std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  bool header = true;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      continue;
    }
    std::string name = line.substr(0, line.find('|'));
    if (!name.empty() && name.size() <= 20) names.push_back(name);
  }
  if (names.empty()) {
    std::fprintf(stderr, "no country names in %s\n", argv[4]);
    return 2;
  }

  std::FILE* out = std::fopen(argv[5], "wb");
  if (!out) {
    std::perror(argv[5]);
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());

  std::string record;
  for (long long i = 0; i < count; ++i) {
    record.clear();
    if (rnd.Chance(2)) {
      record.assign(rnd.Below(3) * 10, ' ');  // a blank line
    } else {
      // Most records of a list share a few countries.
      std::string country;
      if (rnd.Chance(3)) {
        country = kUnknown[rnd.Below(std::size(kUnknown))];
      } else {
        size_t pick = rnd.Chance(60) ? rnd.Below(std::min<size_t>(8, names.size()) ) * 7 % names.size()
                                     : rnd.Below(names.size());
        country = Vary(names[pick], rnd);
      }
      std::string name = std::string(kFirst[rnd.Below(std::size(kFirst))]) + " " +
                         kLast[rnd.Below(std::size(kLast))];
      std::string street = std::to_string(1 + rnd.Below(200)) + " " +
                           kStreet[rnd.Below(std::size(kStreet))];
      std::string city = kCity[rnd.Below(std::size(kCity))];
      if (fixed) {
        record = Pad(name, 30) + Pad(street, 30) + Pad(city, 20) + Pad(country, 20);
      } else {
        record = Quoted(kLast[rnd.Below(std::size(kLast))] + std::string(", ") + name, true) + "," +
                 Quoted(street, rnd.Chance(50)) + "," + Quoted(city, rnd.Chance(50)) + "," +
                 Quoted(country, rnd.Chance(50)) + "," + std::to_string(rnd.Below(100000));
      }
    }
    record += "\r\n";
    std::fwrite(record.data(), 1, record.size(), out);
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[5]);
    return 2;
  }
  return 0;
}
