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
constexpr std::string_view kFieldSeparator = "|";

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
    int position = 1;
    NextToken(position, line, kFieldSeparator, table.CountryName[i]);
    NextToken(position, line, kFieldSeparator, table.FirstCode[i]);
    NextToken(position, line, kFieldSeparator, table.SecondCode[i]);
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
