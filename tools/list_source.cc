// Making the shipped country list from its hand-kept source: parsing the
// sections and entries, ordering them, and refusing a list with faults.
#include "tools/list_source.h"

#include <algorithm>

#include "console/cp850.h"
#include "countries/country_table.h"
#include "countries/normalize.h"
#include "tools/list_check.h"

namespace {

// Turns the hand-kept UTF-8 source into the lines of the country list. ParseCountrySource splits
// the text into header, entries and stop words and converts names to code page 850;
// MakeCountryList then orders the entries, and FinishCountryList runs the list checker on them
// before it builds the lines. Both stages write to the same `errors` vector and empty it when they
// start, so the second may run only after the first has succeeded, or its messages would be lost.
// The entries carry their source line throughout, so that faults found in the finished list can
// still name it.
constexpr std::string_view kHeaderTag = "header:";

// Returns a view into the caller's text, so it is valid only as long as that text. Text made of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The range includes both ends, and case counts: "040" passes for 0 to 9, while "40" and, for A to
// Z, "fra" fail.
bool ThreeOf(std::string_view code, char low, char high) {
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [&](char c) { return c >= low && c <= high; });
}

class Faults {
 public:
  // Empties the caller's vector, so Any() speaks only of faults added since then. The vector is
  // held by reference and must outlive this object.
  explicit Faults(std::vector<std::string>& errors) : errors_(errors) { errors_.clear(); }
  void Add(int line, std::string_view text) {
    errors_.push_back(std::to_string(line) + ": " + std::string(text));
  }
  bool Any() const { return !errors_.empty(); }

 private:
  std::vector<std::string>& errors_;
};

// One entry line "NAME | NUMERIC | ALPHA-3"; false after reporting its fault.
bool ParseEntry(std::string_view text, int line, Faults& faults, SourceEntry& entry) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    // npos as the length takes the rest of the text, the last field. A bar at the end adds an
    // empty field, so "A|250|FRA|" has four and is refused.
    fields.push_back(Trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (fields.size() != 3) {
    faults.Add(line, "an entry is NAME | NUMERIC | ALPHA-3, three fields");
    return false;
  }
  // The three fields are checked independently, so one run reports each fault of the line instead
  // of the first alone.
  bool good = true;
  if (fields[0].empty()) {
    faults.Add(line, "the name is empty");
    good = false;
  } else if (!Utf8ToCp850(fields[0], entry.name)) {
    faults.Add(line, "the name \"" + std::string(fields[0]) +
                         "\" holds a character that code page 850 lacks");
    good = false;
  }
  if (!ThreeOf(fields[1], '0', '9') || fields[1] == "999") {
    faults.Add(line, "the numeric code \"" + std::string(fields[1]) +
                         "\" is not three digits other than 999");
    good = false;
  }
  if (!ThreeOf(fields[2], 'A', 'Z') || fields[2] == "XXX") {
    faults.Add(line, "the alpha-3 code \"" + std::string(fields[2]) +
                         "\" is not three letters A to Z other than XXX");
    good = false;
  }
  // Filled in even after a fault; the caller keeps the entry only when true is returned.
  entry.numeric = fields[1];
  entry.alpha = fields[2];
  entry.line = line;
  return good;
}

}  // namespace

bool ParseCountrySource(std::string_view source, CountrySource& parsed,
                        std::vector<std::string>& errors) {
  Faults faults(errors);
  parsed = {};
  int header_line = 0;
  std::string section;
  int line = 0;
  // The <= lets a source ending in LF yield one last empty line, which is skipped as blank.
  // `start` then becomes size + 1 and ends the loop.
  for (size_t start = 0; start <= source.size();) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the number matches the source file.
    ++line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The cut comes at the first # wherever it stands, so neither a name nor the header can
    // contain one.
    text = Trim(text.substr(0, text.find('#')));
    if (text.empty()) continue;

    if (text.starts_with(kHeaderTag)) {
      if (header_line != 0) {
        faults.Add(line, "a second header line (the first is on line " +
                             std::to_string(header_line) + ")");
      } else if (!Utf8ToCp850(Trim(text.substr(kHeaderTag.size())), parsed.header)) {
        faults.Add(line, "the header holds a character that code page 850 lacks");
      }
      // Set even when the header could not be converted, so that the check after the loop does not
      // also call it missing.
      header_line = line;
    } else if (text.front() == '[') {
      if (text.back() != ']') faults.Add(line, "a section line is [name]");
      // The section opens even without its closing bracket, so the lines below are still read as
      // belonging to it. "[Europe]" takes 8 - 2 = 6 characters, "[Europe" 7 - 1 = 6.
      section = Trim(text.substr(1, text.size() - (text.back() == ']' ? 2 : 1)));
    } else if (section == kStopWordsSection) {
      StopWord word;
      word.line = line;
      if (text.find('|') != std::string_view::npos) {
        faults.Add(line, "a stop word has no codes");
      } else if (!Utf8ToCp850(text, word.text)) {
        faults.Add(line, "the stop word \"" + std::string(text) +
                             "\" holds a character that code page 850 lacks");
      } else {
        parsed.stop_words.push_back(std::move(word));
      }
    } else {
      SourceEntry entry;
      entry.section = section;
      if (ParseEntry(text, line, faults, entry)) parsed.entries.push_back(std::move(entry));
    }
  }
  if (header_line == 0) faults.Add(1, "no \"header:\" line gives the list's first line");
  return !faults.Any();
}

std::vector<std::string> FinishCountryList(const std::string& header,
                                           const std::vector<SourceEntry>& entries,
                                           std::vector<std::string>& errors) {
  Faults faults(errors);
  const int count = static_cast<int>(entries.size());
  // Has to come before the table is filled, because the loop below writes one slot per entry.
  // Counted from 0, entries[kMaxCountryEntries] is the first one too many.
  if (count > kMaxCountryEntries) {
    faults.Add(entries[kMaxCountryEntries].line,
               "this entry would be number " + std::to_string(kMaxCountryEntries + 1) +
                   " of the list, which holds at most " + std::to_string(kMaxCountryEntries) +
                   " (" + std::to_string(count) + " in all)");
    return {};
  }

  CountryTable table;
  table.EntryCount = count;
  for (int i = 1; i <= count; ++i) {
    table.CountryName[i] = entries[i - 1].name;
    table.FirstCode[i] = entries[i - 1].numeric;
    table.SecondCode[i] = entries[i - 1].alpha;
  }
  const auto source_line = [&](int list_line) { return entries[list_line - 2].line; };
  for (const ListFinding& finding : CheckCountryList(table, 0)) {
    // A finding that involves no second entry has no line to translate, and 0 is handed on for it.
    const int other = finding.other_line >= 2 ? source_line(finding.other_line) : 0;
    // The description quotes names from the table in code page 850, so it is converted back to
    // match the UTF-8 messages.
    faults.Add(source_line(finding.line), Cp850ToUtf8(DescribeFinding(finding, table, other)));
  }
  if (faults.Any()) return {};

  std::vector<std::string> lines;
  lines.reserve(entries.size() + 1);
  lines.push_back(header);
  for (const SourceEntry& entry : entries) {
    lines.push_back(entry.name + "|" + entry.numeric + "|" + entry.alpha);
  }
  return lines;
}

std::vector<std::string> MakeCountryList(std::string_view source,
                                         std::vector<std::string>& errors) {
  CountrySource parsed;
  if (!ParseCountrySource(source, parsed, errors)) return {};
  // Sections in the order they first appear, then the longer name first.
  std::vector<std::string> sections;
  // `entry` points into parsed.entries, which must not change until the ordered copies are made.
  struct Keyed {
    size_t section;
    size_t length;
    const SourceEntry* entry;
  };
  std::vector<Keyed> keyed;
  for (const SourceEntry& entry : parsed.entries) {
    // A section's rank is the place of its first appearance, so one opened again later rejoins its
    // earlier entries: A, B, A gives 0, 1, 0.
    auto at = std::find(sections.begin(), sections.end(), entry.section);
    if (at == sections.end()) at = sections.insert(sections.end(), entry.section);
    keyed.push_back({static_cast<size_t>(at - sections.begin()),
                     NormalizeCountryName(entry.name, TableTranslation).size(), &entry});
  }
  // A name can stand only in one at least as long, so putting NIGERIA (7) before NIGER (5) keeps
  // both reachable. This holds within a section; a short name in an earlier section can still
  // block a longer one later, which FinishCountryList reports. The sort must be stable to keep
  // equal lengths in source order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.section != b.section) return a.section < b.section;
    return a.length > b.length;
  });
  std::vector<SourceEntry> ordered;
  for (const Keyed& k : keyed) ordered.push_back(*k.entry);
  return FinishCountryList(parsed.header, ordered, errors);
}

std::string CountryListBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    // The last line gets its CR LF too, as QUELVAR's line rules need a CR before the LF.
    bytes += "\r\n";
  }
  return bytes;
}
