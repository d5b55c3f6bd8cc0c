// The hand-kept source of the shipped country list and its making into the
// list's lines: UTF-8 text in sections, ordered so that the longer name
// comes first, turned into code page 850 and checked as QUELVAR would load it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Makes the list from `source` (the text of a source file, UTF-8):
//   "#" starts a comment, blank lines are ignored;
//   "header: TEXT" gives the list's first line;
//   "[name]" starts a section;
//   NAME | NUMERIC | ALPHA-3 is one entry, blanks around the fields dropped:
//   a name, three digits other than 999, three letters A to Z other than XXX.
// The entries come in section order; within a section the longer name as
// QUELVAR compares it (after the table pass) first, equal lengths in source
// order. Returns the list's lines in code page 850 without line ends, the
// header first; or, when anything is wrong, an empty vector and one UTF-8
// message per fault in `errors`, each "LINE: text" with the source line:
// faults of the source's form, and those of the list it would make (what
// CheckCountryList finds, and more entries than the table holds).
std::vector<std::string> MakeCountryList(std::string_view source, std::vector<std::string>& errors);

// One entry of a source: its name in code page 850, its codes, the name of
// its section ("" before the first) and its source line.
struct SourceEntry {
  std::string name;
  std::string numeric;
  std::string alpha;
  std::string section;
  int line = 0;
};

// A word of the section [stop words]: a line that is a word or a part of
// a place name, without codes, that no chosen stem may stand in.
inline constexpr std::string_view kStopWordsSection = "stop words";
struct StopWord {
  std::string text;  // code page 850
  int line = 0;
};

struct CountrySource {
  std::string header;                // code page 850
  std::vector<SourceEntry> entries;  // in source order
  std::vector<StopWord> stop_words;  // in source order
};

// Parses `source` as MakeCountryList reads it, without ordering or checking
// the list; the lines of the section named kStopWordsSection are stop words. Returns false with the
// faults of its form in `errors`.
bool ParseCountrySource(std::string_view source, CountrySource& parsed,
                        std::vector<std::string>& errors);

// The list of `header` and `entries` in the order given, checked as
// MakeCountryList checks it, the faults named by the entries' source lines.
std::vector<std::string> FinishCountryList(const std::string& header,
                                           const std::vector<SourceEntry>& entries,
                                           std::vector<std::string>& errors);

// The lines as the list file holds them: each followed by CR LF.
std::string CountryListBytes(const std::vector<std::string>& lines);
