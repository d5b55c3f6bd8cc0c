// Finding the faults of a country list: every entry compared with every
// earlier one, after the table pass, as the first-match search meets them.
#include "tools/list_check.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "console/cp850.h"
#include "countries/normalize.h"
#include "util/text_utils.h"

namespace {

constexpr std::string_view kNoMatchFirstCode = "999";
constexpr std::string_view kNoMatchSecondCode = "XXX";

// The bounds are inclusive and the length must be exactly three, so "27", "2760" and the empty
// code all fail.
bool ThreeOf(std::string_view code, char low, char high) {
  if (code.size() != 3) return false;
  for (char c : code) {
    if (c < low || c > high) return false;
  }
  return true;
}

// Quoted as written; a name in UTF-8 in its code page 850 form, so that the
// description stays in one code page.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  // `text` may come to point into this string, so it has to live until the text is copied into
  // `out`.
  std::string converted;
  if (CountryNameInCp850(text, converted)) text = converted;
  out += text;
  out += '"';
  return out;
}

// Non-ASCII bytes that are not UTF-8: a name an editor wrote in code page
// 850.
bool HoldsCp850Letters(std::string_view text) {
  std::string converted;
  // The test for a high byte comes first, so a plain ASCII name is never counted, whatever the
  // conversion says of it.
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }) &&
         !CountryNameInCp850(text, converted);
}

bool InUtf8(std::string_view text) {
  std::string converted;
  return CountryNameInCp850(text, converted);
}

// The names of the entries before the one being checked, by their text,
// each with the first entry that has it. A name is looked for by its own
// text and by each of its windows as long as a shorter earlier name, so a
// list of 32,767 entries costs a few lookups per name and length, not a
// compare with every earlier name.
class EarlierNames {
 public:
  // `same`: the first earlier entry with this very name; `within`: the
  // first whose (non-empty, other) name stands in it; 0 for none.
  void Find(std::string_view name, int& same, int& within) const {
    const auto found = first_.find(name);
    same = found == first_.end() ? 0 : found->second;
    within = 0;
    // The lengths come in ascending order, so the loop can stop at the first that is not shorter
    // than the name. An earlier name of equal length can only be the same name, which the lookup
    // above has answered.
    for (const size_t length : lengths_) {
      if (length >= name.size()) break;
      // A name of 7 bytes has 5 windows of length 3, at offsets 0 to 4.
      for (size_t at = 0; at + length <= name.size(); ++at) {
        const auto window = first_.find(name.substr(at, length));
        // The windows are not met in entry order, so the lowest entry is kept: if names of entries
        // 5 and 2 both stand in this one, `within` ends as 2, the one the first-match search meets
        // first.
        if (window != first_.end() && (within == 0 || window->second < within)) {
          within = window->second;
        }
      }
    }
  }
  void Add(std::string_view name, int entry) {
    // emplace leaves an existing name alone, so a duplicate does not replace the first entry that
    // has it, and its length is already in the set.
    if (first_.emplace(name, entry).second) lengths_.insert(name.size());
  }

 private:
  // The keys are views, not copies: the strings given to Add must stay alive and unchanged as long
  // as this object is used. CheckCountryList gives it names of its own table, normalised
  // beforehand.
  std::unordered_map<std::string_view, int> first_;
  std::set<size_t> lengths_;
};

// The sed pattern takes any run of CRs at the end of a line, also none, and puts one CR there, so
// lines that already end with CR LF stay as they are.
const char kLineEndMend[] = "; give every line CR LF (sed -i 's/\\r*$/\\r/' on the file does that)";

}  // namespace

std::vector<ListFinding> CheckCountryList(const CountryTable& as_read, int left_out) {
  // Two tables are needed: the normalised copy for what QUELVAR compares, and `as_read` for how
  // the file writes a name.
  CountryTable table = as_read;
  NormalizeTable(table);
  std::vector<ListFinding> findings;
  // Counted over the whole list before the main loop, since a UTF-8 name may stand ahead of the
  // first name in code page 850.
  int cp850_names = 0;
  for (int i = 1; i <= as_read.EntryCount; ++i) {
    if (HoldsCp850Letters(as_read.CountryName[i])) ++cp850_names;
  }
  EarlierNames earlier;
  for (int i = 1; i <= table.EntryCount; ++i) {
    const int line = i + 1;
    const std::string& name = table.CountryName[i];
    // The name is tested after normalising, so one that only becomes empty then is caught too. It
    // is not given to `earlier`, whose windows would otherwise include one of length 0 that stands
    // in every name.
    if (name.empty()) {
      findings.push_back({ListFault::kEmptyName, line});
      continue;
    }
    int same = 0;
    int within = 0;
    // Find has to come before Add, or each name would find itself as its own duplicate.
    earlier.Find(name, same, within);
    earlier.Add(name, i);
    if (same != 0) {
      findings.push_back({ListFault::kDuplicateName, line, same + 1});
    } else if (within != 0) {
      findings.push_back({ListFault::kNeverMatches, line, within + 1});
    } else if (name.find('"') != std::string::npos) {
      findings.push_back({ListFault::kQuoteInName, line});
    }
    // This test stands apart from the chain above, so a duplicate name, say, can also be reported
    // as UTF-8.
    if (cp850_names > 0 && InUtf8(as_read.CountryName[i])) {
      findings.push_back({ListFault::kUtf8Name, line});
    }

    const std::string& first = table.FirstCode[i];
    // An empty code is asked for first because ThreeOf would also refuse it, and it has a fault of
    // its own. 999 has the right form, so it needs the third test.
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
  const bool has_entry = i >= 1 && i <= as_read.EntryCount;
  const std::string name = has_entry ? Quoted(as_read.CountryName[i]) : std::string();
  const std::string code1 =
      has_entry ? Quoted(NormalizeCountryCode(as_read.FirstCode[i])) : std::string();
  const std::string code2 =
      has_entry ? Quoted(NormalizeCountryCode(as_read.SecondCode[i])) : std::string();
  std::string other;
  std::string other_compared;
  if (finding.other_line >= 2 && entry(finding.other_line) <= as_read.EntryCount) {
    const std::string& written = as_read.CountryName[entry(finding.other_line)];
    other = Quoted(written) + " on line " + std::to_string(other_line_shown);
    other_compared = compared(written);
  }

  switch (finding.fault) {
    case ListFault::kEmptyName:
      // A name empty in the file has nothing to quote; one that only normalising empties is shown
      // as written.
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
    case ListFault::kUtf8Name: {
      std::string cp850;
      // Only the result is used, not the converted text: it decides whether the note on characters
      // that code page 850 lacks is added.
      const bool whole = Utf8ToCp850(as_read.CountryName[i], cp850);
      return name +
             " is written in UTF-8, the list's other names in code page 850: QUELVAR "
             "compares it as " +
             compared(as_read.CountryName[i]) +
             (whole ? std::string()
                    : std::string(" (a character code page 850 lacks stays as its UTF-8 "
                                  "bytes, so only a field in UTF-8 can match it)")) +
             ", but an editor shows either this name or the others wrongly and may spoil them "
             "when it saves; write it in code page 850 like the rest";
    }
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
        text +=
            ", with the " + std::to_string(more) + (more == 1 ? " line" : " lines") + " after it";
      }
      return text + ": QUELVAR reads at most " + std::to_string(kMaxCountryEntries) +
             " entries (lines 2 to " + std::to_string(kMaxCountryEntries + 1) + ")";
    }
    case ListFault::kNoEntries:
      return "the list has no entries, only its header line: QUELVAR gives every record 999 "
             "XXX; put the entries after the header, one a line (NAME|NUMBER|ALPHA-3), each "
             "line ending with CR LF";
    case ListFault::kBareLf:
    case ListFault::kHeaderIsEntry:
    case ListFault::kLineTooLong:
      break;  // described with the file's lines
  }
  return {};
}

std::string DescribeFinding(const ListFinding& finding, const CountryTable& as_read) {
  return DescribeFinding(finding, as_read, finding.other_line);
}

namespace {

// Whether `line` reads as an entry: two "|" at least, and codes of the right
// form once compared; its name as written into `name`.
bool LooksLikeEntry(std::string_view line, std::string& name) {
  if (std::count(line.begin(), line.end(), '|') < 2) return false;
  // `position` carries the place in the line from one NextToken call to the next, so the three
  // calls must stay separate statements in the order name, first code, second code.
  int position = 1;
  name = NextToken(position, line, "|");
  // The codes are judged in normalised form, as CheckCountryList judges them in its table, while
  // the name stays as written for the message. `name` may be filled even when the answer is false.
  const std::string first = NormalizeCountryName(NextToken(position, line, "|"), TableTranslation);
  const std::string second = NormalizeCountryName(NextToken(position, line, "|"), TableTranslation);
  return ThreeOf(first, '0', '9') && ThreeOf(second, 'A', 'Z');
}

// The bare LFs of the line `line` as QUELVAR counts lines.
std::vector<ListLines::BareLf> BareLfsOf(const ListLines& lines, int line) {
  std::vector<ListLines::BareLf> found;
  for (const ListLines::BareLf& lf : lines.bare_lfs) {
    if (lf.line == line) found.push_back(lf);
  }
  return found;
}

}  // namespace

std::vector<ListFinding> CheckListFile(const CountryTable& as_read, int left_out,
                                       const ListLines& lines) {
  std::vector<ListFinding> findings;
  // QUELVAR stops at such a line before it has a table: nothing else matters.
  if (lines.too_long != 0) return {{ListFault::kLineTooLong, lines.too_long}};
  std::vector<int> broken;  // lines holding bare LFs, ascending
  for (const ListLines::BareLf& lf : lines.bare_lfs) {
    // Comparing with the last line alone removes duplicates only because the bare LFs are taken to
    // come in line order. The binary search and the look at front() below need that order too.
    if (broken.empty() || broken.back() != lf.line) broken.push_back(lf.line);
  }
  // When bare LFs turn the whole file into one line, they are the reason for the missing entries,
  // so kBareLf is reported and kNoEntries is not.
  const bool header_swallows_all = lines.lines.size() == 1 && !broken.empty();
  if (as_read.EntryCount == 0 && left_out == 0 && !header_swallows_all) {
    findings.push_back({ListFault::kNoEntries, 1});
  }
  for (const int line : broken) findings.push_back({ListFault::kBareLf, line});
  std::string name;
  // A first line with a bare LF holds text of the next one as well, so its fields say nothing
  // certain about the header.
  if (!lines.lines.empty() && (broken.empty() || broken.front() != 1) &&
      LooksLikeEntry(lines.lines.front(), name)) {
    findings.push_back({ListFault::kHeaderIsEntry, 1});
  }
  for (const ListFinding& finding : CheckCountryList(as_read, left_out)) {
    if (!std::binary_search(broken.begin(), broken.end(), finding.line)) {
      findings.push_back(finding);
    }
  }
  // The sort has to be stable because it compares lines only: several faults of one entry keep the
  // order in which CheckCountryList found them.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const ListFinding& a, const ListFinding& b) { return a.line < b.line; });
  return findings;
}

int EditorLineOf(const ListFinding& finding, const ListLines& lines) {
  return lines.EditorLine(finding.line);
}

std::string DescribeFileFinding(const ListFinding& finding, const CountryTable& as_read,
                                const ListLines& lines) {
  if (finding.fault == ListFault::kLineTooLong) {
    std::string text =
        "the line is longer than 32,767 bytes, the most a line can hold: QUELVAR stops at its "
        "start with \"Illegal function call\"";
    if (!lines.too_long_has_bare_lf) return text;
    return text +
           "; the file's lines end with a bare LF (a LF without a CR before it), which "
           "QUELVAR keeps inside a line, so it reads them as one" +
           kLineEndMend;
  }
  if (finding.fault == ListFault::kHeaderIsEntry) {
    std::string name;
    // The finding carries only a line number, so the name is taken from the first line again.
    // Lines that do not fit the finding give an empty text.
    if (lines.lines.empty() || !LooksLikeEntry(lines.lines.front(), name)) return {};
    return "the first line looks like an entry (" + Quoted(name) +
           "), but it is the header, which QUELVAR skips: that entry never codes a record; put "
           "a header line above it";
  }
  // The entries a message names are looked up by the list's own line numbers, but the other line
  // is shown as an editor counts it; the two differ once a bare LF has joined lines.
  if (finding.fault != ListFault::kBareLf) {
    return DescribeFinding(finding, as_read, lines.EditorLine(finding.other_line));
  }
  const std::vector<ListLines::BareLf> lfs = BareLfsOf(lines, finding.line);
  if (lfs.empty()) return {};
  const ListLines::BareLf& first = lfs.front();
  const ListLines::BareLf& last = lfs.back();
  const std::string what = " (a LF without a CR before it)";
  // With one line in all, that line is the header, so there is no table of entries to speak of and
  // the message covers the whole file.
  if (lines.lines.size() == 1) {
    return "every line ends with a bare LF" + what +
           ": QUELVAR reads the whole file as one line, its header, so the list has no entries "
           "and every record gets 999 XXX" +
           kLineEndMend;
  }
  std::string text = lfs.size() == 1 ? "the line ends with a bare LF"
                                     : "lines " + std::to_string(first.editor_line) + " to " +
                                           std::to_string(last.editor_line) + " end with a bare LF";
  text += what;
  // A single LF with no text behind it joins nothing to the line, so no entry is lost and only the
  // last field is affected.
  if (lfs.size() == 1 && last.last) {
    return text + ": QUELVAR keeps the LF in the line, at the end of its last field" + kLineEndMend;
  }
  // The editor line of the last text QUELVAR joins to this line.
  const int end = last.last ? last.editor_line : last.editor_line + 1;
  const int lost_from = first.editor_line + 1;
  const std::string lost = lost_from == end ? "the entry of line " + std::to_string(end) + " is"
                                            : "the entries of lines " + std::to_string(lost_from) +
                                                  " to " + std::to_string(end) + " are";
  text += ": QUELVAR reads lines " + std::to_string(first.editor_line) +
          (end == first.editor_line + 1 ? " and " : " to ") + std::to_string(end) +
          (finding.line == 1 ? " as its header line" : " as one entry") + ", so " + lost + " lost";
  return text + kLineEndMend;
}
