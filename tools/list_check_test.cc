// Tests of the country list checker: small faulty lists and the report lines
// they give, and the shipped list, which must give none.
#include "tools/list_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/text_file.h"
#include "countries/country_list.h"
#include "tools/country_data_for_tests.h"
#include "util/scratch_dir_for_tests.h"

namespace {

// Tests the checker along two paths. Report loads the bytes into a table and checks that alone,
// while FileReport also passes the raw lines, so that faults of line ends, line length and header
// show, numbered as an editor numbers lines. Further tests compare the name search with a plain
// pairwise search on random tables, check the line placing without a file, and run the checker on
// the shipped list. Report texts are compared whole and in order, so a change of wording or of the
// order of findings in the checker needs a matching change here.
const std::filesystem::path kShippedList = CountriesDir() / "Country.Lst";

// A list file holding `bytes`, read as QUELVAR reads it.
struct ListFile {
  // Has to stay above `path`, whose initialiser calls dir.path(): members are initialised in the
  // order they are declared.
  ScratchDir dir;
  std::string path = dir.path() + "/Country.Lst";
  CountryTable table;
  // Stays 0, as the table stays unfilled, while the list has not been read.
  int left_out = 0;

  // The table is read unless `read_table` is false (a file QUELVAR cannot load).
  explicit ListFile(const std::string& bytes, bool read_table = true) {
    // Binary mode keeps CR and LF exactly as the case spells them. The stream is a temporary, so
    // it is flushed and closed at the end of this statement, before the next line reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
    if (read_table) left_out = ReadCountryList(path, table);
  }
};

// The list file holding `bytes`, checked; each finding as "LINE: text".
std::vector<std::string> Report(const std::string& bytes) {
  const ListFile file(bytes);
  std::vector<std::string> lines;
  for (const ListFinding& finding : CheckCountryList(file.table, file.left_out)) {
    lines.push_back(std::to_string(finding.line) + ": " + DescribeFinding(finding, file.table));
  }
  return lines;
}

// `count` entry lines whose names never stand in each other.
std::string ManyEntries(int count) {
  std::string bytes = "Header\r\n";
  for (int i = 1; i <= count; ++i) {
    const std::string digits = std::to_string(i);
    // Zero padding gives each name the same six characters, N00042 for 42, so one could stand in
    // another only if they were equal. It works up to 99999: with six digits the unsigned 5 -
    // digits.size() would wrap and the string constructor would throw. The largest count used here
    // is 32770.
    bytes += "N" + std::string(5 - digits.size(), '0') + digits + "|250|FRA\r\n";
  }
  return bytes;
}

// Starts with the colon because the words before it differ: "empty name" for a blank line, the
// quoted name for one made of blanks and punctuation.
const std::string kEmptyTail =
    ": it matches every field that no earlier entry matches, and no entry after it can ever "
    "match";

TEST(CheckCountryListTest, ReportsEachFaultOfASmallList) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"longer name first is clean", "H\r\nNIGERIA|566|NGA\r\nNIGER|562|NER\r\n", {}},
      {"codes as QUELVAR writes them are clean",
       "H\r\n AUSTRIA | 0-40 | aut \r\nFRANCE|250|FRA|EUROPE\r\n",
       {}},
      {"shorter name first",
       "H\r\nNIGER|562|NER\r\nNIGERIA|566|NGA\r\n",
       {"3: \"NIGERIA\" can never match: \"NIGER\" on line 2 stands in it (NIGER in NIGERIA)"}},
      {"contained once compared, across words",
       "H\r\nU.S.A.|840|USA\r\nJerusalem Israel|376|ISR\r\n",
       {"3: \"Jerusalem Israel\" can never match: \"U.S.A.\" on line 2 stands in it (USA in "
        "JERUSALEMISRAEL)"}},
      {"unreachable even with the same codes",
       "H\r\nKOREA|410|KOR\r\nSOUTH KOREA|410|KOR\r\n",
       {"3: \"SOUTH KOREA\" can never match: \"KOREA\" on line 2 stands in it (KOREA in "
        "SOUTHKOREA)"}},
      {"the first earlier name is named",
       "H\r\nGUINEA|324|GIN\r\nNEW GUINEA|598|PNG\r\nPAPUA NEW GUINEA|598|PNG\r\n",
       {"3: \"NEW GUINEA\" can never match: \"GUINEA\" on line 2 stands in it (GUINEA in "
        "NEWGUINEA)",
        "4: \"PAPUA NEW GUINEA\" can never match: \"GUINEA\" on line 2 stands in it (GUINEA in "
        "PAPUANEWGUINEA)"}},
      {"duplicate once upper-cased, code page 850",
       "H\r\nC\x93te d'Ivoire|384|CIV\r\nC\xE2TE D'IVOIRE|384|CIV\r\n",
       {"3: \"C\xE2TE D'IVOIRE\" is the same name as \"C\x93te d'Ivoire\" on line 2 (both "
        "C\xE2TED'IVOIRE): it can never match"}},
      {"duplicate wins over an earlier contained name",
       "H\r\nNIGER|562|NER\r\nNIGERIA|566|NGA\r\nNigeria|566|NGA\r\n",
       {"3: \"NIGERIA\" can never match: \"NIGER\" on line 2 stands in it (NIGER in NIGERIA)",
        "4: \"Nigeria\" is the same name as \"NIGERIA\" on line 3 (both NIGERIA): it can never "
        "match"}},
      {"blank line in the middle: one finding, the entries after it implied",
       "H\r\nFRANCE|250|FRA\r\n\r\nGERMANY|276|DEU\r\n",
       {"3: empty name" + kEmptyTail}},
      {"empty line at the very end", "H\r\nFRANCE|250|FRA\r\n\r\n", {"3: empty name" + kEmptyTail}},
      {"name of blanks and punctuation only",
       "H\r\n - . |250|FRA\r\n",
       {"2: \" - . \" is empty as QUELVAR compares names" + kEmptyTail}},
      {"double quote in a name",
       "H\r\n\"NEW YORK\"|840|USA\r\n",
       {"2: \"\"NEW YORK\"\" can never match: it holds a double quote, and a record's field "
        "never does"}},
      {"both codes missing",
       "H\r\nCHILE\r\n",
       {"2: \"CHILE\": the first code is empty, so QUELVAR writes 999 in its place",
        "2: \"CHILE\": the second code is empty, so QUELVAR writes XXX in its place"}},
      {"codes of the wrong form",
       "H\r\nFRANCE|25|FR\r\nSPAIN|7240|E1P\r\n",
       {"2: \"FRANCE\": the first code \"25\" is not three digits",
        "2: \"FRANCE\": the second code \"FR\" is not three letters A to Z",
        "3: \"SPAIN\": the first code \"7240\" is not three digits",
        "3: \"SPAIN\": the second code \"E1P\" is not three letters A to Z"}},
      {"the no-match codes",
       "H\r\nATLANTIS|999|XXX\r\n",
       {"2: \"ATLANTIS\": the first code 999 is the code of fields that match no entry",
        "2: \"ATLANTIS\": the second code XXX is the code of fields that match no entry"}},
      {"401 entries fit", ManyEntries(401), {}},
      {"as many entries as the table holds fit", ManyEntries(kMaxCountryEntries), {}},
      {"one line beyond the last entry",
       ManyEntries(kMaxCountryEntries + 1),
       {"32769: left out: QUELVAR reads at most 32767 entries (lines 2 to 32768)"}},
      {"several lines beyond the last entry",
       ManyEntries(kMaxCountryEntries + 3),
       {"32769: left out, with the 2 lines after it: QUELVAR reads at most 32767 entries (lines "
        "2 to 32768)"}},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the label tells
    // which case failed.
    EXPECT_EQ(Report(c.bytes), c.expected) << c.label;
  }
}

// The name faults as a compare of each entry with every earlier one finds
// them: the first earlier entry of the same name, else the first whose
// non-empty name stands in it.
std::vector<ListFinding> ReferenceNameFindings(const CountryTable& normalised) {
  std::vector<ListFinding> findings;
  for (int i = 1; i <= normalised.EntryCount; ++i) {
    // Names are compared as they stand, without normalising, so the table passed in must already
    // hold them in the compared form.
    const std::string& name = normalised.CountryName[i];
    // Without this skip a second empty name would count as a duplicate of the first. Empty names
    // are a fault of another kind, which the caller filters out of the checker's findings.
    if (name.empty()) continue;
    // 0 stands for "none found", which is free because entries are numbered from 1.
    int same = 0, within = 0;
    for (int k = 1; k < i && same == 0; ++k) {
      const std::string& earlier = normalised.CountryName[k];
      if (earlier == name) {
        same = k;
      } else if (within == 0 && !earlier.empty() && name.find(earlier) != std::string::npos) {
        // Set once only, so the earliest contained name is the one reported. The test for an empty
        // earlier name is needed because find of an empty string succeeds in any name.
        within = k;
      }
    }
    // Adding 1 turns an entry number into a list line, past the header. The two conditions exclude
    // each other, so a name gives at most one finding.
    if (same != 0) findings.push_back({ListFault::kDuplicateName, i + 1, same + 1});
    if (same == 0 && within != 0) findings.push_back({ListFault::kNeverMatches, i + 1, within + 1});
  }
  return findings;
}

TEST(CheckCountryListTest, FindsTheNamesThatStandInOthersAsACompareWithEachEarlierOne) {
  // Short names of few letters, so that many stand in others, some twice.
  uint32_t seed = 7;
  // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The upper 16 bits
  // are returned because the low bits of such a generator repeat after short periods. The fixed
  // seed gives the same tables in each run, so a failing round can be repeated; the first value is
  // 52332, which makes 52332 % 60 + 1 = 13 entries in round 0.
  const auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 50; ++round) {
    // New in each round, since the names are built by appending and must start out empty.
    CountryTable table;
    table.EntryCount = 1 + static_cast<int>(random() % 60);
    for (int i = 1; i <= table.EntryCount; ++i) {
      // Zero to five letters out of A, B and C: empty names and duplicates turn up as well as
      // names within names.
      const size_t length = random() % 6;
      for (size_t k = 0; k < length; ++k)
        table.CountryName[i] += static_cast<char>('A' + random() % 3);
      // Codes of the right form, so the tables carry faults in their names only.
      table.FirstCode[i] = "250";
      table.SecondCode[i] = "FRA";
    }
    std::vector<ListFinding> names;
    for (const ListFinding& f : CheckCountryList(table, 0)) {
      // The reference knows just these two faults, so the findings on empty names have to go
      // before the comparison. The order of the rest still counts: it must rise by line, as the
      // reference builds it.
      if (f.fault == ListFault::kDuplicateName || f.fault == ListFault::kNeverMatches) {
        names.push_back(f);
      }
    }
    EXPECT_EQ(names, ReferenceNameFindings(table)) << "round " << round;
  }
}

// The list file holding `bytes` checked as the checker checks a file: each
// finding as "LINE: text", the line as an editor counts lines.
std::vector<std::string> FileReport(const std::string& bytes) {
  // Not loaded yet, because a case may hold a line too long for a text value, which
  // ReadCountryList cannot read.
  ListFile file(bytes, false);
  const ListLines lines = ReadListLines(file.path);
  // ReadListLines has to run first, since it catches the overlong line and reports it in too_long.
  // In that case the table stays empty and the finding comes from `lines` alone.
  if (lines.too_long == 0) file.left_out = ReadCountryList(file.path, file.table);
  std::vector<std::string> report;
  for (const ListFinding& finding : CheckListFile(file.table, file.left_out, lines)) {
    // A bare LF shifts the two ways of counting apart, so both the number in front and the lines
    // named in the text are worked out from `lines`.
    report.push_back(std::to_string(EditorLineOf(finding, lines)) + ": " +
                     DescribeFileFinding(finding, file.table, lines));
  }
  return report;
}

std::string ShippedList() { return ReadBytes(kShippedList); }

// The pattern takes in the CRs a line already ends with, so a line with CR LF keeps a single CR
// and a line with a bare LF gains one.
const std::string kMend = "; give every line CR LF (sed -i 's/\\r*$/\\r/' on the file does that)";
const std::string kBareLf = " (a LF without a CR before it): ";
const std::string kHeaderIsEntry =
    ", but it is the header, which QUELVAR skips: that entry never codes a record; put a "
    "header line above it";

TEST(CheckListFileTest, ReportsTheFaultsOfTheFileItself) {
  // The shipped list is longer than a line can hold: with LF line ends it is
  // one line that QUELVAR cannot read. Its first 60 lines are not.
  std::string lf_only = ShippedList();
  std::erase(lf_only, '\r');
  size_t cut = 0;
  // Each step moves `cut` just past the next LF, so after 60 steps it is the length of the first
  // 60 lines. The list must have that many: a failed find gives npos, and npos + 1 is 0, which
  // would start again from the top.
  for (int k = 0; k < 60; ++k) cut = lf_only.find('\n', cut) + 1;
  const std::string short_lf_only = lf_only.substr(0, cut);
  std::string too_long_line = "name|numeric|alpha\r\nFRANCE|250|FRA\r\n";
  too_long_line += std::string(40000, 'A') + "|999|XXX\r\nSPAIN|724|ESP\r\n";
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the shipped list with LF line ends",
       lf_only,
       {"1: the line is longer than 32,767 bytes, the most a line can hold: QUELVAR stops at "
        "its start with \"Illegal function call\"; the file's lines end with a bare LF (a LF "
        "without a CR before it), which QUELVAR keeps inside a line, so it reads them as one" +
        kMend}},
      {"a line longer than a text value, with CR LF line ends",
       too_long_line,
       {"3: the line is longer than 32,767 bytes, the most a line can hold: QUELVAR stops at "
        "its start with \"Illegal function call\""}},
      {"a short list with LF line ends",
       short_lf_only,
       {"1: every line ends with a bare LF" + kBareLf +
        "QUELVAR reads the whole file as one line, its header, so the list has no entries and "
        "every record gets 999 XXX" +
        kMend}},
      {"header only",
       "name|numeric|alpha\r\n",
       {"1: the list has no entries, only its header line: QUELVAR gives every record 999 XXX; "
        "put the entries after the header, one a line (NAME|NUMBER|ALPHA-3), each line ending "
        "with CR LF"}},
      {"header without a line end",
       "name|numeric|alpha",
       {"1: the list has no entries, only its header line: QUELVAR gives every record 999 XXX; "
        "put the entries after the header, one a line (NAME|NUMBER|ALPHA-3), each line ending "
        "with CR LF"}},
      {"one bare LF: the faults after it on the lines an editor shows",
       "H\r\nFRANCE|250|FRA\r\nSPAIN|724|ESP\nGERMANY|276|DEU\r\nNIGER|562|NER\r\n"
       "NIGERIA|566|NGA\r\n",
       {"3: the line ends with a bare LF" + kBareLf +
            "QUELVAR reads lines 3 and 4 as one entry, so the entry of line 4 is lost" + kMend,
        "6: \"NIGERIA\" can never match: \"NIGER\" on line 5 stands in it (NIGER in NIGERIA)"}},
      {"a line added with echo >>",
       "H\r\nFRANCE|250|FRA\r\nITALY|380|ITA\n",
       {"3: the line ends with a bare LF" + kBareLf +
        "QUELVAR keeps the LF in the line, at the end of its last field" + kMend}},
      {"two lines added with echo >>",
       "H\r\nFRANCE|250|FRA\r\nITALY|380|ITA\nSPAIN|724|ESP\n",
       {"3: lines 3 to 4 end with a bare LF" + kBareLf +
        "QUELVAR reads lines 3 and 4 as one entry, so the entry of line 4 is lost" + kMend}},
      {"several lines in one",
       "H\r\nA|1|AAA\nB|2|BBB\nC|3|CCC\nD|4|DDD\r\n",
       {"2: lines 2 to 4 end with a bare LF" + kBareLf +
        "QUELVAR reads lines 2 to 5 as one entry, so the entries of lines 3 to 5 are lost" +
        kMend}},
      {"a bare LF in the header",
       "H\nFRANCE|250|FRA\r\nSPAIN|724|ESP\r\n",
       {"1: the line ends with a bare LF" + kBareLf +
        "QUELVAR reads lines 1 and 2 as its header line, so the entry of line 2 is lost" + kMend}},
      {"CR alone ends a line for both",
       "H\rFRANCE|250|FRA\rFRANCE|250|FRA\r",
       {"3: \"FRANCE\" is the same name as \"FRANCE\" on line 2 (both FRANCE): it can never "
        "match"}},
      {"a UTF-8 name among code page 850 ones",
       "H\r\nC\x93te d'Ivoire|384|CIV\r\n\xC3\x96sterreich|040|AUT\r\n",
       {"3: \"\x99sterreich\" is written in UTF-8, the list's other names in code page 850: "
        "QUELVAR compares it as \x99STERREICH, but an editor shows either this name or the "
        "others wrongly and may spoil them when it saves; write it in code page 850 like the "
        "rest"}},
      {"a UTF-8 name with a letter code page 850 lacks",
       "H\r\nC\x93te d'Ivoire|384|CIV\r\n\xC5\x81odz|616|POL\r\n",
       {"3: \"\xC5\x81odz\" is written in UTF-8, the list's other names in code page 850: "
        // Upper case works on the bytes the code page lacks as well: 81h is
        // the code page's u with diaeresis.
        "QUELVAR compares it as \xC5\x9A"
        "ODZ (a character code page 850 lacks stays as its UTF-8 "
        "bytes, so only a field in UTF-8 can match it), but an editor shows either this name or "
        "the others wrongly and may spoil them when it saves; write it in code page 850 like "
        "the rest"}},
      {"UTF-8 names in a list that is otherwise ASCII",
       "H\r\nFRANCE|250|FRA\r\n\xC3\x96sterreich|040|AUT\r\n",
       {}},
      {"no header: the first entry is skipped",
       "FRANCE|250|FRA\r\nSPAIN|724|ESP\r\n",
       {"1: the first line looks like an entry (\"FRANCE\")" + kHeaderIsEntry}},
      {"an entry's codes once compared, and a fourth field",
       "Germany | 276 | d.e.u |Europe\r\nSPAIN|724|ESP\r\n",
       {"1: the first line looks like an entry (\"Germany \")" + kHeaderIsEntry}},
      {"an entry alone",
       "FRANCE|250|FRA\r\n",
       {"1: the list has no entries, only its header line: QUELVAR gives every record 999 XXX; "
        "put the entries after the header, one a line (NAME|NUMBER|ALPHA-3), each line ending "
        "with CR LF",
        "1: the first line looks like an entry (\"FRANCE\")" + kHeaderIsEntry}},
      {"headers that are no entry", "Country|numeric|alpha-3\r\nFRANCE|250|FRA\r\n", {}},
      {"one bar only", "FRANCE|250 FRA\r\nSPAIN|724|ESP\r\n", {}},
      {"codes of another form", "FRANCE|25|FRA\r\nSPAIN|724|ESP\r\n", {}},
      {"the entry is a header holding a bare LF",
       "FRANCE|250|FRA\nSPAIN|724|ESP\r\nITALY|380|ITA\r\n",
       {"1: the line ends with a bare LF" + kBareLf +
        "QUELVAR reads lines 1 and 2 as its header line, so the entry of line 2 is lost" + kMend}},
  };
  for (const Case& c : cases) {
    // An empty expected list matters as much as a filled one: it shows that the case raises no
    // false finding.
    EXPECT_EQ(FileReport(c.bytes), c.expected) << c.label;
  }
}

TEST(PlaceLinesTest, CountsLinesAsAnEditorDoes) {
  // Lines as ReadLine gives them: a LF without CR before it and a CR right
  // behind such a LF stay in the line.
  const ListLines placed = PlaceLines({"H", "A\nB", "C\n\rD", "E\n\r\nF", "G\n"});
  EXPECT_EQ(placed.starts, (std::vector<int>{1, 2, 4, 7, 10}));
  std::vector<std::vector<int>> lfs;
  // BareLf has no operator==, so its members are copied into plain ints, with `last` as 0 or 1.
  for (const ListLines::BareLf& lf : placed.bare_lfs)
    lfs.push_back({lf.line, lf.editor_line, lf.last});
  EXPECT_EQ(
      lfs, (std::vector<std::vector<int>>{{2, 2, 0}, {3, 4, 0}, {4, 7, 0}, {4, 8, 0}, {5, 10, 1}}));
  EXPECT_EQ(placed.EditorLine(6), 11);  // past the last line, counted on
}

TEST(CheckCountryListTest, ShippedListHasNoFault) {
  const std::string path = kShippedList.string();
  CountryTable table;
  const int left_out = ReadCountryList(path, table);
  std::vector<std::string> report;
  for (const ListFinding& finding : CheckCountryList(table, left_out)) {
    report.push_back(std::to_string(finding.line) + ": " + DescribeFinding(finding, table));
  }
  // Comparing the texts instead of a count makes a failure print each faulty line of the list.
  EXPECT_EQ(report, std::vector<std::string>{});
  // Keeps the test from passing on a table with no entries to check.
  EXPECT_GT(table.EntryCount, 0);
}

}  // namespace
