// The country list file "Country.Lst" beside the executable: the start-up
// screen, locating and reading the list into the country table, and the
// table pass.
#pragma once

#include <string>
#include <string_view>

#include "countries/country_table.h"

// The title banner shown at the top of the dialogue screens.
std::string TitleBanner();

// The path of the list beside the program at `program_path`: its drive and
// directory followed by "Country.Lst"; the bare "Country.Lst" (the working
// directory) when `program_path` is empty.
std::string CountryListPathFor(std::string_view program_path);
// CountryListPathFor(ProgramPath()).
std::string CountryListPath();

// Reads the list at `path` on channel 1: the first line is skipped, each
// further line gives one entry (name, first code, second code, split at
// "|"; missing fields empty, a fourth and later ignored) at indices 1 up to
// kMaxCountryEntries, the table sized to the entries read, then every
// channel is closed. Returns how many entry lines beyond the last index were
// left out. The entries are not normalised, unless the file's entry lines
// are those of `built` (a list built into the program, see built_list.h),
// no more and no fewer: the table is then the built one, normalised and
// with its name matcher (CountryTable::BuiltMatcher, never empty then).
// Raises the run-time errors of opening and reading: 53 for a missing file,
// 62 for an empty one.
int ReadCountryList(std::string_view path, CountryTable& table, std::string_view built = {});

// The whole loading phase: the start-up screen ("Initializing . . . " at row
// 10, column 10), `title_line` set to the banner, the list located (a
// missing list is named on row 12, and the run goes on to the open, which
// fails), read, closed, and normalised with the table pass; or, when the
// file holds the entry lines of `built`, taken from there as
// ReadCountryList takes it.
void LoadCountryTable(CountryTable& table, std::string& title_line, std::string_view built = {});
