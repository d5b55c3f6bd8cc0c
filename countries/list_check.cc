// Finding the faults of a country list: every entry compared with every
// earlier one, after the table pass, as the first-match search meets them.
#include "countries/list_check.h"

#include <string_view>

#include "countries/normalize.h"

namespace {

// Entries are tested against these two after the table pass, so a code written "9-99" counts as
// 999 too.
constexpr std::string_view kNoMatchFirstCode = "999";
constexpr std::string_view kNoMatchSecondCode = "XXX";

// A byte above 127 falls outside both ranges used here whether char is signed or not, so accented
// letters fail.
bool ThreeOf(std::string_view code, char low, char high) {
  if (code.size() != 3) return false;
  for (char c : code) {
    if (c < low || c > high) return false;
  }
  return true;
}

// Quotes within the text are not escaped: a name written with its own double quotes shows them
// doubled at the ends.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

}  // namespace

// Works on a normalised copy, so the caller's table keeps the names as written, which
// DescribeFinding needs. Findings come out in line order, up to three for one entry: one for its
// name and one for each code.
std::vector<ListFinding> CheckCountryList(const CountryTable& as_read, int left_out) {
  CountryTable table = as_read;
  NormalizeTable(table);
  std::vector<ListFinding> findings;
  for (int i = 1; i <= table.EntryCount; ++i) {
    const int line = i + 1;
    const std::string& name = table.CountryName[i];
    if (name.empty()) {
      findings.push_back({ListFault::kEmptyName, line});
      // The codes of an entry without a name are not checked.
      continue;
    }
    int same = 0;
    int within = 0;
    for (int k = 1; k < i && same == 0; ++k) {
      const std::string& earlier = table.CountryName[k];
      if (earlier == name) {
        // An empty earlier name is passed over because find would report it at position 0 of every
        // name, blaming it for each later entry.
        same = k;
      } else if (within == 0 && !earlier.empty() && name.find(earlier) != std::string::npos) {
        within = k;
      }
    }
    if (same != 0) {
      findings.push_back({ListFault::kDuplicateName, line, same + 1});
    } else if (within != 0) {
      // The table pass keeps double quotes while the record pass drops them, so such a name cannot
      // occur in a normalised field.
      findings.push_back({ListFault::kNeverMatches, line, within + 1});
    } else if (name.find('"') != std::string::npos) {
      findings.push_back({ListFault::kQuoteInName, line});
    }

    const std::string& first = table.FirstCode[i];
    if (first.empty()) {
      findings.push_back({ListFault::kFirstCodeEmpty, line});
    } else if (!ThreeOf(first, '0', '9')) {
      findings.push_back({ListFault::kFirstCodeForm, line});
    } else if (first == kNoMatchFirstCode) {
      findings.push_back({ListFault::kFirstCodeNoMatch, line});
    }
    const std::string& second = table.SecondCode[i];
    if (second.empty()) {
      findings.push_back({ListFault::kSecondCodeEmpty, line});
    } else if (!ThreeOf(second, 'A', 'Z')) {
      findings.push_back({ListFault::kSecondCodeForm, line});
    } else if (second == kNoMatchSecondCode) {
      findings.push_back({ListFault::kSecondCodeNoMatch, line});
    }
  }
  if (left_out > 0) {
    const int first_left_out = table.EntryCount + 2;
    findings.push_back({ListFault::kLeftOut, first_left_out, first_left_out + left_out - 1});
  }
  return findings;
}

std::string DescribeFinding(const ListFinding& finding, const CountryTable& as_read,
                            int other_line_shown) {
  const auto entry = [&](int line) { return line - 1; };
  const auto compared = [](std::string_view text) {
    return NormalizeCountryName(text, TableTranslation);
  };
  const int i = entry(finding.line);
  // A kLeftOut finding points past the last entry, so nothing is looked up for it.
  const bool has_entry = i >= 1 && i <= as_read.EntryCount;
  const std::string name = has_entry ? Quoted(as_read.CountryName[i]) : std::string();
  const std::string code1 = has_entry ? Quoted(compared(as_read.FirstCode[i])) : std::string();
  const std::string code2 = has_entry ? Quoted(compared(as_read.SecondCode[i])) : std::string();
  std::string other;
  std::string other_compared;
  // For kLeftOut, other_line is the last line left out, which this bound keeps from being taken
  // for an entry.
  if (finding.other_line >= 2 && entry(finding.other_line) <= as_read.EntryCount) {
    const std::string& written = as_read.CountryName[entry(finding.other_line)];
    other = Quoted(written) + " on line " + std::to_string(other_line_shown);
    other_compared = compared(written);
  }

  switch (finding.fault) {
    case ListFault::kEmptyName:
      // A name such as "-." is not empty as written but normalises to nothing, so it is quoted to
      // show the cause.
      return (as_read.CountryName[i].empty() ? std::string("empty name")
                                             : name + " is empty as QUELVAR compares names") +
             ": it matches every field that no earlier entry matches, and no entry after it "
             "can ever match";
    case ListFault::kDuplicateName:
      return name + " is the same name as " + other + " (both " + other_compared +
             "): it can never match";
    case ListFault::kNeverMatches:
      return name + " can never match: " + other + " stands in it (" + other_compared + " in " +
             compared(as_read.CountryName[i]) + ")";
    case ListFault::kQuoteInName:
      return name + " can never match: it holds a double quote, and a record's field never does";
    case ListFault::kFirstCodeEmpty:
      return name + ": the first code is empty, so QUELVAR writes 999 in its place";
    case ListFault::kFirstCodeForm:
      return name + ": the first code " + code1 + " is not three digits";
    case ListFault::kFirstCodeNoMatch:
      return name + ": the first code 999 is the code of fields that match no entry";
    case ListFault::kSecondCodeEmpty:
      return name + ": the second code is empty, so QUELVAR writes XXX in its place";
    case ListFault::kSecondCodeForm:
      return name + ": the second code " + code2 + " is not three letters A to Z";
    case ListFault::kSecondCodeNoMatch:
      return name + ": the second code XXX is the code of fields that match no entry";
    case ListFault::kLeftOut: {
      const int more = finding.other_line - finding.line;
      std::string text = "left out";
      if (more > 0) {
        text += ", with the " + std::to_string(more) + (more == 1 ? " line" : " lines") +
                " after it";
      }
      return text + ": QUELVAR reads at most " + std::to_string(kMaxCountryEntries) +
             " entries (lines 2 to " + std::to_string(kMaxCountryEntries + 1) + ")";
    }
  }
  return {};
}

std::string DescribeFinding(const ListFinding& finding, const CountryTable& as_read) {
  return DescribeFinding(finding, as_read, finding.other_line);
}
