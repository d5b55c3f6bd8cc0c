// Writes a realistic mailing list for the benchmarks: N records, fixed
// layout or comma-delimited, in code page 850 with CR LF line ends. Country
// fields are names from the name corpus in their many spellings (CLDR and
// ISO names in seven languages, envelope forms), with mixed case and
// punctuation, some unknown countries and some blank lines; a few countries
// are frequent, as on real lists. With "distinct" no country field appears
// twice: names in many spellings joined with towns and misspellings. The
// same seed always gives the same file. Prints the number of records and of
// distinct country fields on standard output.
//
//   make-mailing-list N fixed|delimited|export common|distinct SEED CORPUS OUTPUT
//
// Fixed layout: name 1-30, street 31-60, city 61-80, country 81-100.
// Delimited layout: "last, first","street","city","country","postcode",
// every field between double quotes; the country is field 4.
// Export layout: as spreadsheets and databases export lists today, UTF-8
// with a byte order mark and a header line, ";" between the fields, quotes
// only where a field needs them ("" for a quote inside), empty fields left
// empty, now and then a blank after a closing quote:
// name;company;street;street 2;town;country;e-mail;phone, the country in
// field 6, and no blank lines. Beside OUTPUT, OUTPUT.truth holds each
// line's country field alone (the header's too; "-" for an empty one), for
// counting the codes each record should get.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/cp850.h"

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

const char* const kFirst[] = {"John",  "Mary", "Pierre", "Anna",   "Hans", "Maria", "Luca",
                              "Sofia", "Jan",  "Eva",    "Carlos", "Ines", "Ahmed", "Yuki",
                              "Olga",  "Liam", "Emma",   "Noah",   "Mia",  "Karl"};
const char* const kLast[] = {"Smith",   "Dupont",  "Muller", "Rossi",    "Garcia", "Jansen",
                             "Silva",   "Novak",   "Berg",   "Kowalski", "Martin", "Costa",
                             "Fischer", "Bianchi", "Lopez",  "Visser",   "Santos", "Horvat"};
const char* const kStreet[] = {"Main Street", "Rue de la Paix", "Hauptstrasse", "Via Roma",
                               "Calle Mayor", "Kerkstraat",     "Rua Augusta",  "High Road",
                               "Ringweg",     "Avenue Foch",    "Station Road", "Bahnhofplatz"};
const char* const kCity[] = {"Paris",  "Berlin", "Rome",   "Madrid", "Amsterdam", "Lisbon",
                             "London", "Vienna", "Zurich", "Oslo",   "Prague",    "Lyon",
                             "Munich", "Porto",  "Milan",  "Ghent",  "Bergen",    "Dakar",
                             "Osaka",  "Lima",   "Quito",  "Accra",  "Perth",     "Tunis"};
const char* const kUnknown[] = {"Atlantis", "Ruritania", "Freedonia", "Narnia Republic",
                                "Elbonia",  "Gondor",    "Lilliput",  "Utopia"};

// Lower-case partners of the accented capitals of code page 850, so that
// some fields need the full upper-case table.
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

unsigned char UpperAscii(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 32) : b;
}

// The name as people write it: as listed, upper case, lower case or title
// case, sometimes with its blanks as hyphens, sometimes indented.
std::string Vary(const std::string& name, Random& rnd) {
  std::string out = name;
  switch (rnd.Below(5)) {
    case 0:
      break;
    case 1:
      for (auto& c : out) c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
      break;
    case 2:
      for (auto& c : out) c = static_cast<char>(LowerCp850(static_cast<unsigned char>(c)));
      break;
    default: {
      bool start = true;
      for (auto& c : out) {
        unsigned char b = static_cast<unsigned char>(c);
        c = static_cast<char>(start ? UpperAscii(b) : LowerCp850(b));
        start = (b == ' ' || b == '-');
      }
    }
  }
  if (rnd.Chance(8)) {
    for (auto& c : out) {
      if (c == ' ') c = '-';
    }
  }
  if (rnd.Chance(4)) out = "  " + out;
  return out;
}

// A typing mistake: a letter dropped, doubled or swapped with the next.
std::string Misspell(std::string s, Random& rnd) {
  if (s.size() < 3) return s;
  const size_t at = 1 + rnd.Below(s.size() - 2);
  switch (rnd.Below(3)) {
    case 0:
      s.erase(at, 1);
      break;
    case 1:
      s.insert(at, 1, s[at]);
      break;
    default:
      std::swap(s[at], s[at + 1]);
  }
  return s;
}

std::string Pad(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A field as an export writes it: between quotes, its quotes doubled, when
// it holds the delimiter or a quote or starts with a blank; now and then a
// blank after the closing quote, as a hand-edited file has it.
std::string Exported(const std::string& s, Random& rnd) {
  if (s.find_first_of(";\"") == std::string::npos && (s.empty() || s[0] != ' ')) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + (rnd.Chance(5) ? "\" " : "\"");
}

const char* const kCompany[] = {"Atelier \"Le Bon Coin\"",
                                "Smith & Sons; Ltd.",
                                "Novak s.r.o.",
                                "Garage \"Am Ring\"",
                                "Costa Lda",
                                "\"Nordlicht\" GmbH",
                                "Berg AS",
                                "Rossi; Bianchi & C."};
const char* const kDomain[] = {"de", "fr", "co.uk", "com", "it", "es", "nl", "ph", "om", "jo"};

// The corpus's names by country, converted to code page 850; names with a
// character the code page lacks, or with a double quote, are left out.
std::vector<std::vector<std::string>> LoadCorpus(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::map<std::string, std::vector<std::string>> by_country;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1),
           t4 = line.find('\t', t3 + 1);
    if (t4 == std::string::npos) continue;
    std::string name;
    if (!Utf8ToCp850(line.substr(t3 + 1, t4 - t3 - 1), name)) continue;
    if (name.find('"') != std::string::npos || name.empty()) continue;
    std::vector<std::string>& names = by_country[line.substr(0, t1)];
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
  std::vector<std::vector<std::string>> countries;
  for (auto& [code, names] : by_country) countries.push_back(std::move(names));
  return countries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s N fixed|delimited|export common|distinct SEED CORPUS OUTPUT\n",
                 argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  const bool fixed = std::strcmp(argv[2], "fixed") == 0;
  const bool exported = std::strcmp(argv[2], "export") == 0;
  const bool distinct = std::strcmp(argv[3], "distinct") == 0;
  Random rnd{std::strtoull(argv[4], nullptr, 10)};
  const std::vector<std::vector<std::string>> countries = LoadCorpus(argv[5]);
  if (countries.empty()) {
    std::fprintf(stderr, "no country names in %s\n", argv[5]);
    return 2;
  }

  std::FILE* out = std::fopen(argv[6], "wb");
  if (!out) {
    std::perror(argv[6]);
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  std::FILE* truth = nullptr;
  if (exported) {
    const std::string truth_path = std::string(argv[6]) + ".truth";
    truth = std::fopen(truth_path.c_str(), "wb");
    if (!truth) {
      std::perror(truth_path.c_str());
      return 2;
    }
    const char header[] = "\xEF\xBB\xBFName;Company;Street;Street 2;Town;Country;E-mail;Phone\r\n";
    std::fputs(header, out);
    std::fputs("Country\r\n", truth);
  }

  // The frequent countries of this list, by the seed.
  std::vector<size_t> frequent;
  for (int i = 0; i < 12; ++i) frequent.push_back(rnd.Below(countries.size()));

  std::unordered_set<std::string> fields;
  std::string record;
  for (long long i = 0; i < count; ++i) {
    record.clear();
    if (!exported && rnd.Chance(2)) {
      record.assign(rnd.Below(3) * 10, ' ');  // a blank line
    } else {
      std::string country;
      for (int attempt = 0;; ++attempt) {
        if (rnd.Chance(3)) {
          country = kUnknown[rnd.Below(std::size(kUnknown))];
        } else {
          const size_t c =
              rnd.Chance(70) ? frequent[rnd.Below(frequent.size())] : rnd.Below(countries.size());
          const std::vector<std::string>& names = countries[c];
          // The first names of a country (its own CLDR names) are the
          // usual spellings.
          country = names[rnd.Chance(60) ? rnd.Below(std::min<size_t>(3, names.size()))
                                         : rnd.Below(names.size())];
        }
        country = Vary(country, rnd);
        if (!distinct) break;
        if (rnd.Chance(50)) country = Misspell(country, rnd);
        if (attempt > 0 || rnd.Chance(70)) {
          const std::string town = kCity[rnd.Below(std::size(kCity))];
          country = rnd.Chance(50) ? town + " " + country : country + ", " + town;
        }
        if (attempt > 3) country = std::to_string(rnd.Below(100000)) + " " + country;
        const std::string field = fixed ? Pad(country, 20) : country;
        if (fields.insert(field).second) break;
      }
      if (!distinct) fields.insert(fixed ? Pad(country, 20) : country);
      const std::string first = kFirst[rnd.Below(std::size(kFirst))];
      const std::string last = kLast[rnd.Below(std::size(kLast))];
      const std::string street =
          std::to_string(1 + rnd.Below(200)) + " " + kStreet[rnd.Below(std::size(kStreet))];
      const std::string city = kCity[rnd.Below(std::size(kCity))];
      if (exported) {
        // Some records without a country, most without a second street
        // line, many without a company, an e-mail address or a telephone.
        if (rnd.Chance(3)) country.clear();
        std::string lower = first + "." + last;
        for (char& c : lower) c = static_cast<char>(LowerCp850(static_cast<unsigned char>(c)));
        const std::string columns[] = {
            rnd.Chance(10) ? last + "; " + first : first + " " + last,
            rnd.Chance(55) ? "" : kCompany[rnd.Below(std::size(kCompany))],
            street,
            rnd.Chance(80) ? "" : "Building " + std::to_string(1 + rnd.Below(9)),
            city,
            country,
            rnd.Chance(25) ? "" : lower + "@example." + kDomain[rnd.Below(std::size(kDomain))],
            rnd.Chance(35) ? ""
                           : "+" + std::to_string(1 + rnd.Below(98)) + " " +
                                 std::to_string(10 + rnd.Below(90)) + " " +
                                 std::to_string(100000 + rnd.Below(900000))};
        for (const std::string& field : columns) {
          if (&field != columns) record += ';';
          record += Exported(field, rnd);
        }
        record = Cp850ToUtf8(record);
        // A blank line would be no record: "-" normalises to nothing too.
        const std::string line = (country.empty() ? "-" : Cp850ToUtf8(country)) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), truth);
      } else if (fixed) {
        record = Pad(first + " " + last, 30) + Pad(street, 30) + Pad(city, 20) + Pad(country, 20);
      } else {
        record = Quoted(last + ", " + first) + "," + Quoted(street) + "," + Quoted(city) + "," +
                 Quoted(country) + "," + Quoted(std::to_string(10000 + rnd.Below(90000)));
      }
    }
    record += "\r\n";
    std::fwrite(record.data(), 1, record.size(), out);
  }
  if (truth != nullptr && std::fclose(truth) != 0) {
    std::perror(argv[6]);
    return 2;
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[6]);
    return 2;
  }
  std::printf("%lld %zu\n", count, fields.size());
  return 0;
}
