// quelvar-check-list [FILE]: loads a country list as QUELVAR loads it (by
// default the Country.Lst beside this program) and reports, one line each,
// every fault that would give records wrong codes. Exit status 0 when the
// list is clean, 1 when it has faults, 2 when it cannot be read.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/cp850.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "countries/country_list.h"
#include "countries/list_check.h"

namespace {

constexpr char kProgram[] = "quelvar-check-list";

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s [FILE]\n"
               "Checks a country list as QUELVAR reads it; FILE defaults to the\n"
               "Country.Lst beside this program. Exit status: 0 no faults, 1 faults\n"
               "found, 2 the list cannot be read.\n",
               kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;  // code page 850, as QUELVAR names files
  std::string shown;  // UTF-8, for the terminal
  if (argc > 2) {
    Usage(stderr);
    return 2;
  }
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      return 0;
    }
    shown = arg;
    if (!Utf8ToCp850(arg, path)) {
      std::fprintf(stderr, "%s: cannot read %s: code page 850 cannot spell that name\n", kProgram,
                   shown.c_str());
      return 2;
    }
  } else {
    path = CountryListPath();
    shown = Cp850ToUtf8(path);
  }

  CountryTable table;
  int left_out = 0;
  try {
    left_out = ReadCountryList(path, table);
  } catch (const RunError& error) {
    // The list was open for reading only: ending the process closes it.
    if (error.number == kErrInputPastEnd) {
      std::fprintf(stderr, "%s: cannot read %s: the file is empty (not even a header line)\n",
                   kProgram, shown.c_str());
    } else {
      const std::string message(ErrorMessage(error.number));
      std::fprintf(stderr, "%s: cannot read %s: %s (error %d)\n", kProgram, shown.c_str(),
                   message.c_str(), error.number);
    }
    return 2;
  }

  const std::vector<ListFinding> findings = CheckCountryList(table, left_out);
  for (const ListFinding& finding : findings) {
    const std::string text = Cp850ToUtf8(DescribeFinding(finding, table));
    std::printf("%s:%d: %s\n", shown.c_str(), finding.line, text.c_str());
  }
  const int entries = table.EntryCount + left_out;
  if (findings.empty()) {
    std::printf("%s: %d entries, no faults\n", shown.c_str(), entries);
  } else {
    std::printf("%s: %zu %s in %d entries\n", shown.c_str(), findings.size(),
                findings.size() == 1 ? "fault" : "faults", entries);
  }
  std::fflush(stdout);
  return findings.empty() ? 0 : 1;
}
