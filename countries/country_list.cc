// Loading the country list file into the country table.
#include "countries/country_list.h"

#include "console/console.h"
#include "console/text.h"
#include "console/text_file.h"
#include "countries/normalize.h"
#include "util/file_exists.h"
#include "util/file_spec.h"
#include "util/text_utils.h"

namespace {

constexpr int kListChannel = 1;
constexpr std::string_view kListName = "Country.Lst";
constexpr char kFieldSeparator = '|';

bool IsLeadIn(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// The field of `line` that starts at `at`, as NextToken cuts it (up to the
// next bar, its lead-in kept; empty when only blanks, tabs and NULs are
// left), into `field`, and `at` moved past its bar. A list of thousands of
// lines is read at start-up: one search for the bar, no copy of the line.
void NextField(std::string_view line, size_t& at, std::string& field) {
  const size_t n = line.size();
  size_t f = at;
  while (f < n && IsLeadIn(line[f])) ++f;
  if (f >= n) {
    at = n;
    field.clear();
    return;
  }
  size_t bar = line.find(kFieldSeparator, f);
  if (bar == std::string_view::npos) bar = n;
  field.assign(line.data() + at, bar - at);
  at = bar == n ? n : bar + 1;
}

}  // namespace

std::string TitleBanner() {
  return "Tarvolin v2.1  08/12/93      Copyright (c) 1993, all rights reserved";
}

std::string CountryListPathFor(std::string_view program_path) {
  std::string drive, directory, name, extension;
  SplitFileSpec(program_path, drive, directory, name, extension);
  return Concat(Concat(drive, directory), kListName);
}

std::string CountryListPath() { return CountryListPathFor(ProgramPath()); }

int ReadCountryList(std::string_view path, CountryTable& table) {
  OpenTextFile(path, kListChannel, FileMode::kInput);
  ReadLine(kListChannel);  // the header line, whatever it holds
  table.EntryCount = 0;
  for (EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
    column->Clear();
  }
  int left_out = 0;
  while (!AtEndOfFile(kListChannel)) {
    const std::string_view line = ReadLineView(kListChannel);
    if (table.EntryCount == kMaxCountryEntries) {
      // The table is full: further lines are read to the end (so a read
      // failure still shows) but stored nowhere.
      ++left_out;
      continue;
    }
    const int i = ++table.EntryCount;
    size_t at = 0;
    NextField(line, at, table.CountryName[i]);
    NextField(line, at, table.FirstCode[i]);
    NextField(line, at, table.SecondCode[i]);
  }
  CloseAllFiles();
  // The columns grew by doubling: what no entry uses is given back.
  for (EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
    column->Fit();
  }
  return left_out;
}

void LoadCountryTable(CountryTable& table, std::string& title_line) {
  ClearScreen();
  MoveCursor(10, 10);
  PrintLine("Initializing . . . ");
  title_line = TitleBanner();
  const std::string path = CountryListPath();
  if (FileExists(path) == 0) {
    PrintLine("");
    PrintText(path);
    PrintLine(" can not be located.");
  }
  ReadCountryList(path, table);
  NormalizeTable(table);
}
