// make-list-image LIST SOURCE: writes the C++ source SOURCE, which defines
// `std::string_view BuiltListImage()`: the country list LIST read and
// normalised as QUELVAR loads it, with its name matcher built, as the
// built-list bytes of countries/built_list.h. QUELVAR carries them, so that
// with the list it ships a run takes its table and matcher as they stand.
// Exit status 0 when the source is written, 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "countries/built_list.h"
#include "countries/country_list.h"
#include "countries/normalize.h"
#include "records/name_matcher.h"

namespace {

constexpr char kProgram[] = "make-list-image";
constexpr int kListChannel = 1;
constexpr int kSourceChannel = 2;
constexpr size_t kBytesPerLine = 2048;

// `bytes` as the lines of a string literal, each byte that is not plainly
// printable as a three-digit octal escape (which no digit after it can
// lengthen).
std::vector<std::string> LiteralLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    std::string line = "    \"";
    for (const char ch : bytes.substr(at, kBytesPerLine)) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
        line += ch;
      } else {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", c);
        line += escape;
      }
    }
    line += '"';
    lines.push_back(line);
  }
  if (lines.empty()) lines.push_back("    \"\"");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIST SOURCE\n", kProgram);
    return 1;
  }
  std::string list_path;
  std::string source_path;
  if (!Utf8ToCp850(argv[1], list_path) || !Utf8ToCp850(argv[2], source_path)) {
    std::fprintf(stderr, "%s: code page 850 cannot spell the file names\n", kProgram);
    return 1;
  }
  const char* stage = argv[1];
  try {
    std::vector<std::string> lines;
    OpenTextFile(list_path, kListChannel, FileMode::kInput);
    ReadLine(kListChannel);  // the header line
    while (!AtEndOfFile(kListChannel)) lines.push_back(ReadLine(kListChannel));
    CloseAllFiles();

    CountryTable table;
    std::string built;
    if (ReadCountryList(list_path, table) == 0) {
      NormalizeTable(table);
      built = MakeBuiltList(lines, table, NameMatcher(table).Image());
    }

    stage = argv[2];
    OpenTextFile(source_path, kSourceChannel, FileMode::kOutput);
    WriteLine(kSourceChannel,
              "// Made by make-list-image from the shipped country list; do not edit.");
    WriteLine(kSourceChannel, "#include <string_view>");
    WriteLine(kSourceChannel, "");
    WriteLine(kSourceChannel, "std::string_view BuiltListImage() {");
    WriteLine(kSourceChannel, "  alignas(64) static constexpr char kBytes[] =");
    for (const std::string& line : LiteralLines(built)) WriteLine(kSourceChannel, line);
    WriteLine(kSourceChannel, "  ;");
    WriteLine(kSourceChannel, "  return {kBytes, sizeof kBytes - 1};");
    WriteLine(kSourceChannel, "}");
    CloseAllFiles();
    std::printf("%s: %zu bytes for %d entries\n", argv[2], built.size(), table.EntryCount);
  } catch (const RunError& error) {
    const std::string message(ErrorMessage(error.number));
    std::fprintf(stderr, "%s: %s: %s (error %d)\n", kProgram, stage, message.c_str(), error.number);
    return 1;
  }
  return 0;
}
