// The country table: names and two codes per entry, in the order of the list
// file, indices 1 to EntryCount (index 0 is never used).
#pragma once

#include <array>
#include <string>

constexpr int kMaxCountryEntries = 32767;

struct CountryTable {
  std::array<std::string, kMaxCountryEntries + 1> CountryName;
  std::array<std::string, kMaxCountryEntries + 1> FirstCode;
  std::array<std::string, kMaxCountryEntries + 1> SecondCode;
  int EntryCount = 0;
};
