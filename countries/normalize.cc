// Country name normalisation, with a one-pass, table-driven form for the
// record loop.
#include "countries/normalize.h"

#include <array>

#include "console/text.h"
#include "util/text_utils.h"

const std::string_view TableTranslation = "& - . ";
const std::string_view RecordTranslation = "& - . \" ";

namespace {

// Each byte upper-cased, then translated. Left uninitialised until BuildMap
// fills it: the record loop's calls use a prebuilt map and must not pay for
// clearing a scratch one.
struct ByteMap {
  std::array<unsigned char, 256> to;
};

// Built from UpperCase and TranslateChars themselves, so the one-pass form
// cannot drift from the three steps.
ByteMap BuildMap(std::string_view translation) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  std::string mapped = UpperCase(all);
  TranslateChars(mapped, translation);
  ByteMap map;
  for (int i = 0; i < 256; ++i) map.to[i] = static_cast<unsigned char>(mapped[i]);
  return map;
}

const ByteMap& MapFor(std::string_view translation, ByteMap& scratch) {
  static const ByteMap table_map = BuildMap(TableTranslation);
  static const ByteMap record_map = BuildMap(RecordTranslation);
  if (translation.data() == RecordTranslation.data() || translation == RecordTranslation) {
    return record_map;
  }
  if (translation.data() == TableTranslation.data() || translation == TableTranslation) {
    return table_map;
  }
  scratch = BuildMap(translation);
  return scratch;
}

}  // namespace

void NormalizeCountryName(std::string_view text, std::string_view translation, std::string& out) {
  ByteMap scratch;
  const ByteMap& map = MapFor(translation, scratch);
  out.resize(text.size());
  char* dest = out.data();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  size_t kept = 0;
  // Until the first double quote every blank goes: each byte is stored, and
  // kept unless it is a blank, without a branch on the byte.
  for (; p < end; ++p) {
    const unsigned char m = map.to[*p];
    if (m == '"') break;
    dest[kept] = static_cast<char>(m);
    kept += m != ' ';
  }
  // After it, blanks between an opening and a closing double quote stay.
  bool inside = false;
  for (; p < end; ++p) {
    const unsigned char m = map.to[*p];
    if (m == '"') {
      inside = !inside;
    } else if (m == ' ' && !inside) {
      continue;
    }
    dest[kept++] = static_cast<char>(m);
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
