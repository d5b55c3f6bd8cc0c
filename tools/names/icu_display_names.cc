// icu-display-names < countries.tsv: for each alpha-2 code of the country
// table on standard input (alpha2<TAB>...; "#" lines skipped), the CLDR
// display name of the region in each corpus language, as ICU gives it:
// alpha2<TAB>lang<TAB>name, UTF-8. Run when the corpus is renewed, never by
// the tests; needs libicu-dev.
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uversion.h>

#include <iostream>
#include <string>

int main() {
  const char* const languages[] = {"en", "de", "fr", "es", "it", "nl", "pt"};
  std::cout << "# ICU " << U_ICU_VERSION << " getDisplayCountry\n";
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string alpha2 = line.substr(0, line.find('\t'));
    const icu::Locale region("", alpha2.c_str());
    for (const char* language : languages) {
      icu::UnicodeString name;
      region.getDisplayCountry(icu::Locale(language), name);
      std::string utf8;
      name.toUTF8String(utf8);
      // ICU falls back to the code itself when CLDR has no name.
      if (utf8.empty() || utf8 == alpha2) continue;
      std::cout << alpha2 << '\t' << language << '\t' << utf8 << '\n';
    }
  }
  return 0;
}
