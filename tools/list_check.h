// The faults of a country list as QUELVAR would load it: entries that can
// never match, empty and duplicate names, names in UTF-8 among code page
// 850 ones, codes of the wrong form, lines beyond the table's last entry,
// and of the file: no entries at all, line ends that are a bare LF, a first
// line written as an entry, a line too long for QUELVAR to read.
#pragma once

#include <string>
#include <vector>

#include "countries/country_table.h"
#include "tools/list_lines.h"

enum class ListFault {
  kEmptyName,      // matches every field no earlier entry matches
  kDuplicateName,  // other_line holds the same name
  kNeverMatches,   // other_line's name stands in this one and comes first
  kQuoteInName,    // a list name keeps double quotes, a record field never
  kUtf8Name,       // UTF-8 while other names are code page 850
  kFirstCodeEmpty,
  kFirstCodeForm,     // not three digits
  kFirstCodeNoMatch,  // 999, the code of fields that match no entry
  kSecondCodeEmpty,
  kSecondCodeForm,     // not three letters A to Z
  kSecondCodeNoMatch,  // XXX
  kLeftOut,            // lines `line` to `other_line` are beyond the table's last entry
  kNoEntries,          // line 1, the header, is all the list holds
  kBareLf,             // line `line` holds LFs without a CR before them
  kHeaderIsEntry,      // line 1, which QUELVAR skips, is written as an entry
  kLineTooLong,        // line `line` is longer than a text value: QUELVAR cannot start
};

// One fault, at a line of the list file: the entry at table index i stands
// on line i + 1, the first line being the header.
struct ListFinding {
  ListFault fault;
  int line;
  int other_line = 0;

  bool operator==(const ListFinding&) const = default;
};

// The faults of `as_read`, a table filled by ReadCountryList and not yet
// normalised, of which `left_out` further entry lines did not fit. The
// entries are compared as QUELVAR compares them, after the table pass. An
// entry is reported for its name first: an empty name, or else a duplicate,
// or else an earlier name that stands in it, or else a double quote; then
// a name in UTF-8 when another name holds code page 850 letters; an entry
// with an empty name gets no other faults, an empty name's own fault says
// that nothing after it can match. Findings come in line order, the faults
// of one line in the order of ListFault.
std::vector<ListFinding> CheckCountryList(const CountryTable& as_read, int left_out);

// The faults of the list file whose lines are `lines` and whose table, as
// ReadCountryList filled it from them, is `as_read`: CheckCountryList's, a
// list without entries, and for each line that holds bare LFs one kBareLf
// in place of the faults they cause on that line (the text behind a bare LF
// is part of the line, so its entry's fields are not what the editor
// shows). A file read as one line holding bare LFs has no entries because
// of them and gets only its kBareLf. A first line that holds two "|" and
// codes of the right form once compared (three digits, three letters A to
// Z), and no bare LF, gets kHeaderIsEntry. In line order.
std::vector<ListFinding> CheckListFile(const CountryTable& as_read, int left_out,
                                       const ListLines& lines);

// The finding as one line of code page 850 text without its own line number,
// naming the entries as written in `as_read` and, where it helps, as QUELVAR
// compares them. The other entry of a duplicate or a name that stands in
// another is called by `other_line_shown`: its line in the list, or where
// the caller knows it from (a generator's source line). kBareLf and
// kHeaderIsEntry are described with the file's lines only
// (DescribeFileFinding).
std::string DescribeFinding(const ListFinding& finding, const CountryTable& as_read,
                            int other_line_shown);
std::string DescribeFinding(const ListFinding& finding, const CountryTable& as_read);

// The line a user finds `finding` on in an editor: for kBareLf the line the
// first bare LF ends, for the others the finding's line counted as an
// editor counts them.
int EditorLineOf(const ListFinding& finding, const ListLines& lines);

// A finding of CheckListFile as one line of code page 850 text, the other
// lines it names counted as an editor counts them.
std::string DescribeFileFinding(const ListFinding& finding, const CountryTable& as_read,
                                const ListLines& lines);
