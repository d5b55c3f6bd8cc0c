// Country name normalisation, with a one-pass form for the record loop.
#include "countries/normalize.h"

#include <array>

#include "console/text.h"
#include "util/text_utils.h"

const std::string_view TableTranslation = "& - . ";
const std::string_view RecordTranslation = "& - . \" ";

namespace {

using ByteMap = std::array<unsigned char, 256>;

// Each byte's upper-cased and then translated value. Built from UpperCase
// and TranslateChars themselves, so the one-pass form cannot drift from the
// three steps.
ByteMap BuildMap(std::string_view translation) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  std::string mapped = UpperCase(all);
  TranslateChars(mapped, translation);
  ByteMap map;
  for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(mapped[i]);
  return map;
}

const ByteMap& MapFor(std::string_view translation, ByteMap& scratch) {
  static const ByteMap table_map = BuildMap(TableTranslation);
  static const ByteMap record_map = BuildMap(RecordTranslation);
  if (translation == RecordTranslation) return record_map;
  if (translation == TableTranslation) return table_map;
  scratch = BuildMap(translation);
  return scratch;
}

}  // namespace

void NormalizeCountryName(std::string_view text, std::string_view translation, std::string& out) {
  ByteMap scratch;
  const ByteMap& map = MapFor(translation, scratch);
  out.resize(text.size());
  char* dest = out.data();
  size_t kept = 0;
  bool inside = false;
  for (char c : text) {
    const char m = static_cast<char>(map[static_cast<unsigned char>(c)]);
    if (m == '"') {
      inside = !inside;
    } else if (m == ' ' && !inside) {
      continue;
    }
    dest[kept++] = m;
  }
  out.resize(kept);
}

std::string NormalizeCountryName(std::string_view text, std::string_view translation) {
  std::string out;
  NormalizeCountryName(text, translation, out);
  return out;
}

void NormalizeTable(CountryTable& table) {
  for (int i = 1; i <= table.EntryCount; ++i) {
    for (std::string* field : {&table.CountryName[i], &table.FirstCode[i], &table.SecondCode[i]}) {
      *field = NormalizeCountryName(*field, TableTranslation);
    }
  }
}
