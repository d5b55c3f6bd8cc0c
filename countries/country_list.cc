// Loading the country list file into the country table.
#include "countries/country_list.h"

#include "console/console.h"
#include "console/text.h"
#include "console/text_file.h"
#include "countries/built_list.h"
#include "countries/normalize.h"
#include "util/file_exists.h"
#include "util/file_spec.h"
#include "util/text_utils.h"

namespace {

// Finds the country list in the program's own directory and loads it into the table's parallel
// arrays, where one index, counted from 1, ties a name to its two codes. LoadCountryTable drives
// the sequence: screen message, title, path, reading, then normalizing, which needs the filled
// table. The list is read through a single fixed channel.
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
  // Concat puts nothing between its parts, so directory has to end with its own separator.
  return Concat(Concat(drive, directory), kListName);
}

std::string CountryListPath() { return CountryListPathFor(ProgramPath()); }

int ReadCountryList(std::string_view path, CountryTable& table, std::string_view built) {
  OpenTextFile(path, kListChannel, FileMode::kInput);
  ReadLine(kListChannel);  // the header line, whatever it holds
  table.EntryCount = 0;
  for (EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
    column->Clear();
  }
  table.BuiltMatcher = {};
  int left_out = 0;
  const auto add = [&](std::string_view line) {
    if (table.EntryCount == kMaxCountryEntries) {
      // The table is full: further lines are read to the end (so a read
      // failure still shows) but stored nowhere.
      ++left_out;
      return;
    }
    const int i = ++table.EntryCount;
    int position = 1;
    NextToken(position, line, kFieldSeparator, table.CountryName[i]);
    NextToken(position, line, kFieldSeparator, table.FirstCode[i]);
    NextToken(position, line, kFieldSeparator, table.SecondCode[i]);
  };
  // While the lines are the built list's they are only compared; from the
  // first that is not, those before it are taken from the built list.
  BuiltListMatch match(built);
  bool same = true;
  while (!AtEndOfFile(kListChannel)) {
    const std::string_view line = ReadLineView(kListChannel);
    if (same && match.Same(line)) continue;
    if (same) {
      same = false;
      match.ForEachSameLine(add);
    }
    add(line);
  }
  CloseAllFiles();
  if (same) {
    if (match.Take(table)) return 0;
    match.ForEachSameLine(add);  // fewer lines than the built list has
  }
  // The columns grew by doubling: what no entry uses is given back.
  for (EntryColumn* column : {&table.CountryName, &table.FirstCode, &table.SecondCode}) {
    column->Fit();
  }
  return left_out;
}

void LoadCountryTable(CountryTable& table, std::string& title_line, std::string_view built) {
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
  ReadCountryList(path, table, built);
  if (table.BuiltMatcher.empty()) NormalizeTable(table);
}
