// End-to-end tests of quelvar-check-list: its options, the audit of a
// mailing list's country fields (--names) against a small list of the
// test's own, and the faults of list files whose line ends or entries are
// wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs the built checker as a separate process and compares its exit status, standard output and
// standard error with expected text, for the most part byte for byte. Arguments go through Check
// to the harness, and the result comes back for the test to compare. The audit tests go through
// Audit, which first writes a mailing list and the small kList into a temporary directory and then
// names both on the command line. The fault tests instead derive damaged copies from the shipped
// list and pass each one as FILE. Expected line numbers and counts follow from those inputs, so a
// change to kList or to a record moves them.
const std::string kChecker = std::string(E2E_BUILD_DIR) + "/quelvar-check-list";

RedirectedResult Check(std::vector<std::string> args, const std::string& cwd = "") {
  return RunRedirected({.binary = kChecker, .cwd = cwd, .args = std::move(args)});
}

// Serves two purposes: --help must begin with it, and a misused known option must print it on
// standard error before its own message. An unknown option gets a one-line message without it.
const std::string kSynopsis =
    "usage: quelvar-check-list [FILE]\n"
    "       quelvar-check-list --names MAILING-LIST [--fixed START LENGTH |\n"
    "           --delimited CHAR FIELD] [--all] [FILE]\n"
    "       quelvar-check-list --help | --version\n";

TEST(CheckListOptionsE2E, HelpVersionAndMistakes) {
  // One command line with the results it must give. The args must not be empty, because the loop
  // looks at the last of them to recognise a --help case.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a prefix for --help, else all of it
    std::string err;
  };
  const std::string unknown = "; quelvar-check-list --help shows the options\n";
  // clang-format off
  const std::vector<Case> cases = {
      {{"--help"}, 0, kSynopsis, ""},
      {{"some.lst", "--help"}, 0, kSynopsis, ""},
      {{"--version"}, 0, "quelvar-check-list " QUELVAR_VERSION "\n", ""},
      {{"--bogus"}, 2, "", "quelvar-check-list: unknown option '--bogus'" + unknown},
      {{"-h"}, 2, "", "quelvar-check-list: unknown option '-h'" + unknown},
      {{"--names", "m.txt", "--tab"}, 2, "", "quelvar-check-list: unknown option '--tab'" + unknown},
      {{"a.lst", "b.lst"}, 2, "",
       kSynopsis + "quelvar-check-list: one FILE at most: 'b.lst' is another\n"},
      {{"--names"}, 2, "", kSynopsis + "quelvar-check-list: --names needs the MAILING-LIST to audit\n"},
      {{"--names", "m.txt", "--fixed", "41"}, 2, "",
       kSynopsis + "quelvar-check-list: --fixed needs START and LENGTH\n"},
      {{"--names", "m.txt", "--fixed", "0", "20"}, 2, "",
       kSynopsis + "quelvar-check-list: --fixed: START and LENGTH must be whole numbers from 1 "
                   "to 32767\n"},
      {{"--names", "m.txt", "--fixed", "41", "32768"}, 2, "",
       kSynopsis + "quelvar-check-list: --fixed: START and LENGTH must be whole numbers from 1 "
                   "to 32767\n"},
      {{"--names", "m.txt", "--delimited", ",", "x"}, 2, "",
       kSynopsis + "quelvar-check-list: --delimited: FIELD must be a whole number from 1 to "
                   "32767\n"},
      {{"--names", "m.txt", "--delimited", ",;", "3"}, 2, "",
       kSynopsis + "quelvar-check-list: --delimited: CHAR must be one character of code page "
                   "850, or tab\n"},
      {{"--names", "m.txt", "--delimited", " ", "3"}, 2, "",
       kSynopsis + "quelvar-check-list: --delimited: the blank cannot be the delimiter (QUELVAR "
                   "ends the run on it)\n"},
      {{"--names", "m.txt", "--fixed", "1", "2", "--delimited", ",", "3"}, 2, "",
       kSynopsis + "quelvar-check-list: --fixed and --delimited: one of them, once\n"},
      {{"--all"}, 2, "",
       kSynopsis + "quelvar-check-list: --fixed, --delimited and --all belong to --names\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string label = testing::PrintToString(c.args);
    // Each case gets its own directory, so a file found there at the end can only come from that
    // run.
    const std::string cwd = TempDir();
    const RedirectedResult r = Check(c.args, cwd);
    EXPECT_EQ(r.status, c.status) << label;
    // The help text goes on after the synopsis, so only its beginning is compared here. The last
    // argument decides, which covers both --help alone and --help after a FILE.
    if (c.args.back() == "--help") {
      EXPECT_TRUE(r.out.starts_with(c.out)) << label << r.out;
    } else {
      EXPECT_EQ(r.out, c.out) << label;
    }
    // Compared whole for the successful runs too: --help and --version must leave standard error
    // empty.
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_TRUE(fs::is_empty(cwd)) << label << ": no file is created";
  }
}

TEST(CheckListOptionsE2E, HelpSaysWhatTheCheckerReadsAndWhereTheManualIs) {
  const RedirectedResult r = Check({"--help"});
  // Each part is searched for as one unbroken string, so wrapping the help text differently inside
  // one of them fails the test even if the words stay the same. The column line carries its indent
  // and line end, so nothing may follow FIRST on it.
  for (const char* part :
       {"Country.Lst beside this program",
        "QUELVAR reads only the Country.Lst in the directory "
        "of its own executable",
        "--fixed START LENGTH", "--delimited CHAR FIELD", "--all",
        "  GROUP COUNT FIELD CODES LINE NAME FIRST\n", "Exit status: 0", "1 faults",
        "2 a file cannot "
        "be read"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  // The line end at the front makes this a line of its own, and ends_with makes it the last one.
  EXPECT_TRUE(r.out.ends_with("\nThe manual: man quelvar-check-list\n")) << r.out;
  // Finds the longest line in bytes, without its line end. For "ab\ncde\n" the ends are found at 2
  // and 6 and the starts are 0 and 3, so the lengths are 2 and 3 and the result is 3. Text after
  // the last line end would not be measured, but the check above expects the output to end with
  // one.
  const size_t widest = [&] {
    size_t most = 0, from = 0;
    for (size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1) {
      most = std::max(most, end - from);
    }
    return most;
  }();
  EXPECT_LE(widest, 79u) << "fits an 80-column terminal";
}

// A country list of the test's own, so that entry lines stay put: places
// first, longer names before the names that stand in them, abbreviations
// last.
const std::string kList =
    "name|numeric|alpha\r\n"
    "HONG KONG|344|HKG\r\n"
    "NIGERIA|566|NGA\r\n"
    "NIGER|562|NER\r\n"
    "FRANCE|250|FRA\r\n"
    "KOREA|410|KOR\r\n"
    "USA|840|USA\r\n";

// A record of the fixed mailing list: name in bytes 1 to 10, country in 11
// to 30, town after it.
std::string FixedRecord(std::string name, std::string country) {
  // resize pads with blanks but also cuts: a name over 10 bytes or a country over 20 loses its
  // tail, and the columns stay in place. "Kim" gets 7 blanks, so its country still starts at byte
  // 11.
  name.resize(10, ' ');
  country.resize(20, ' ');
  return name + country + "Town\r\n";
}

// A mailing list and kList on disk, ready to be audited. The directory is declared first because
// members are initialised in order of declaration and both paths are built from it.
struct Audit {
  std::string dir = TempDir();
  std::string list = dir + "/countries.lst";
  std::string mailing = dir + "/mailing.txt";

  explicit Audit(const std::string& mailing_bytes) {
    WriteFile(list, kList);
    WriteFile(mailing, mailing_bytes);
  }
  // Puts the layout options between the mailing list and the country list; an empty layout makes
  // the whole line the country field.
  RedirectedResult Run(std::vector<std::string> layout) const {
    std::vector<std::string> args = {"--names", mailing};
    args.insert(args.end(), layout.begin(), layout.end());
    // Naming the list as FILE makes the checker use kList, so the entry lines in the expected rows
    // do not depend on the shipped list.
    args.push_back(list);
    return Check(args);
  }
};

TEST(CheckListAuditE2E, FixedListGivesEachFieldThatNeedsALook) {
  const Audit audit(FixedRecord("Dubois", "France") + FixedRecord("Okafor", "Nigeria") +
                    FixedRecord("Kim",
                                "S\x81"
                                "dkorea") +
                    FixedRecord("Lee", "Nordkorea") + FixedRecord("Cohen", "Jerusalem") +
                    FixedRecord("Grey", "Ruritania") + FixedRecord("Amadou", "Niger") + "\r\n" +
                    FixedRecord("Blank", "") + FixedRecord("Grey", "  Ruritania") +
                    FixedRecord("Martin", "France"));
  // Start 11 and length 20 are the country columns that FixedRecord lays out.
  const RedirectedResult r = audit.Run({"--fixed", "11", "20"});
  EXPECT_EQ(r.status, 1) << r.err;
  // Südkorea matches KOREA inside a word, but it is a name of that
  // country: no cause to look.
  EXPECT_EQ(r.out,
            "unmatched\t2\tRuritania\t999 XXX\t-\t-\t6\n"
            "suspect\t1\tJerusalem\t840 USA\t7\tUSA\t5\n"
            "suspect\t1\tNordkorea\t410 KOR\t6\tKOREA\t4\n"
            "empty\t1\t\t-\t-\t-\t9\n"
            "total\t10 records\t8 fields\t2 unmatched\t2 suspect\t1 empty\n");
  EXPECT_EQ(r.err, "");
}

TEST(CheckListAuditE2E, DelimitedListWithEveryField) {
  const Audit audit(
      "\"Dubois\";\"Hong Kong SAR China\"\r\n\"Okafor\";\"Nigeria\"\r\n\"Kim\";\"\"\r\n"
      "\"Cohen\";\"Jerusalem\"\r\n\"Grey\";\"Atlantis\"\r\n\"Levi\";\"Jerusalem\"\r\n"
      "\"Stern\";\"Jerusalem\"\r\n");
  const RedirectedResult r = audit.Run({"--delimited", ";", "2", "--all"});
  EXPECT_EQ(r.status, 1) << r.err;
  // The totals count records, not rows: Jerusalem is one row but adds 3 to suspect. The counts of
  // the rows, 1 + 3 + 1 + 1 + 1, add up to the 7 records. Hong Kong SAR China is matched, not
  // suspect, since HONG KONG stands there as whole words. The quotes of the input do not appear in
  // the fields.
  EXPECT_EQ(r.out,
            "unmatched\t1\tAtlantis\t999 XXX\t-\t-\t5\n"
            "suspect\t3\tJerusalem\t840 USA\t7\tUSA\t4\n"
            "empty\t1\t\t-\t-\t-\t3\n"
            "matched\t1\tHong Kong SAR China\t344 HKG\t2\tHONG KONG\t1\n"
            "matched\t1\tNigeria\t566 NGA\t3\tNIGERIA\t2\n"
            "total\t7 records\t5 fields\t1 unmatched\t3 suspect\t1 empty\n");
}

TEST(CheckListAuditE2E, CleanFieldsAreStatus0) {
  // The country is the third field, and the layout below names the delimiter by the word tab.
  const std::string tab_list =
      "Dubois\tLyon\tFrance\r\nOkafor\tLagos\tNigeria\r\nKim\tSeoul\tKorea\r\n";
  struct Case {
    std::string mailing;
    std::vector<std::string> layout;
    std::string out;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {tab_list, {"--delimited", "tab", "3"},
       "total\t3 records\t3 fields\t0 unmatched\t0 suspect\t0 empty\n"},
      {"France\r\nNiger\r\n - \r\n", {},
       "empty\t1\t-\t-\t-\t-\t3\ntotal\t3 records\t3 fields\t0 unmatched\t0 suspect\t1 empty\n"},
      {"", {}, "total\t0 records\t0 fields\t0 unmatched\t0 suspect\t0 empty\n"},
      // The delimiter typed in UTF-8 is the code page 850 byte QUELVAR gets
      // for that key.
      {"Dubois\xF5" "France\xF5Lyon\r\n", {"--delimited", "\xC2\xA7", "2"},
       "total\t1 record\t1 field\t0 unmatched\t0 suspect\t0 empty\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Audit audit(c.mailing);
    const RedirectedResult r = audit.Run(c.layout);
    // Empty fields alone do not raise the status: the case with " - " prints an empty row, its
    // blanks trimmed, and still ends with 0.
    EXPECT_EQ(r.status, 0) << c.mailing << r.err;
    EXPECT_EQ(r.out, c.out) << c.mailing;
    // No warning may appear either, which holds the inputs to CR LF line ends and no UTF-8; the
    // lone byte F5 is not valid UTF-8.
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckListAuditE2E, WarnsOfUtf8AndOfLineEndsWithoutCr) {
  // The inputs here are audited in spite of the warning. Südkorea typed in UTF-8 still matches
  // KOREA, and the two lines with a bare LF come out as one field, with each LF shown as a visible
  // glyph.
  struct Case {
    std::string mailing;
    std::vector<std::string> layout;
    std::string out;
    std::string warning;  // after "quelvar-check-list: warning: MAILING"
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"\xC3\x96sterreich\r\nS\xC3\xBC" "dkorea\r\nFrance\r\n", {},
       "unmatched\t1\t\xC3\x96sterreich\t999 XXX\t-\t-\t1\n"
       "total\t3 records\t3 fields\t1 unmatched\t0 suspect\t0 empty\n",
       " looks like UTF-8 (2 records hold UTF-8 characters): QUELVAR compares such fields in "
       "their code page 850 form, where a character that code page lacks matches no name\n"},
      {"Dubois    S\xC3\xBC" "dkorea\r\n", {"--fixed", "11", "20"},
       "total\t1 record\t1 field\t0 unmatched\t0 suspect\t0 empty\n",
       " looks like UTF-8 (1 record holds UTF-8 characters): QUELVAR compares such fields in "
       "their code page 850 form, where a character that code page lacks matches no name, and "
       "counts START and LENGTH in bytes, of which such a character takes two or more\n"},
      {"Atlantis\nRuritania\n", {},
       "unmatched\t1\tAtlantis\xE2\x97\x99" "Ruritania\xE2\x97\x99\t999 XXX\t-\t-\t1\n"
       "total\t1 record\t1 field\t1 unmatched\t0 suspect\t0 empty\n",
       ": 1 record holds a line end that is a LF without CR: QUELVAR ends a record only at a "
       "CR, so it reads the lines up to it as one record; give every line CR LF (sed "
       "'s/\\r*$/\\r/' converts)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Audit audit(c.mailing);
    const RedirectedResult r = audit.Run(c.layout);
    EXPECT_EQ(r.out, c.out) << c.mailing;
    // The path differs on each run, so it is put in here and the cases hold only the text after
    // it.
    EXPECT_EQ(r.err, "quelvar-check-list: warning: " + audit.mailing + c.warning);
  }
}

TEST(CheckListAuditE2E, UnreadableFilesAreStatus2) {
  // A readable pair of files, so that each case below has just one bad argument and the message
  // can only be about that one.
  const Audit audit("France\r\n");
  const std::string missing = audit.dir + "/missing.txt";
  // 40000 bytes without any line end, which is over the limit of 32,767 for one line.
  WriteFile(audit.dir + "/long.txt", std::string(40000, 'a'));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"--names", missing, audit.list},
       "quelvar-check-list: cannot read " + missing + ": File not found (error 53)\n"},
      {{"--names", audit.mailing, missing},
       "quelvar-check-list: cannot read " + missing + ": File not found (error 53)\n"},
      {{"--names", audit.dir, audit.list},
       "quelvar-check-list: cannot read " + audit.dir + ": Path/File access error (error 75)\n"},
      {{"--names", audit.dir + "/long.txt", audit.list},
       "quelvar-check-list: cannot read " + audit.dir +
           "/long.txt: Illegal function call (error 5): a line is longer than 32,767 bytes; do "
           "its lines end with a LF alone?\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const RedirectedResult r = Check(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    // No rows and no total may be printed when one of the files cannot be read.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// The shipped list's bytes, for copies with faults put in.
std::string ShippedList() {
  // Goes up from this source file to its directory and then to the one above. The path comes from
  // __FILE__, so if the compiler was given a relative path, it is resolved against the directory
  // the test runs in.
  return ReadFile(
      (fs::path(__FILE__).parent_path().parent_path() / "countries" / "Country.Lst").string());
}

TEST(CheckListFaultsE2E, LineEndsMissingEntriesAndAMissingHeaderAreFaults) {
  const std::string shipped = ShippedList();
  // Counts the header line too, so an intact list has one entry fewer than this. The expected
  // entry counts below are worked out from it, which needs the last line to end with a LF.
  const int shipped_lines = static_cast<int>(std::count(shipped.begin(), shipped.end(), '\n'));
  std::string lf_only = shipped;
  std::erase(lf_only, '\r');
  // One line end lost its CR: the lines of an entry edited on a system
  // whose editor writes LF.
  std::string one_lf = shipped;
  size_t tenth = 0;
  for (int k = 0; k < 10; ++k) tenth = one_lf.find("\r\n", tenth) + 2;
  one_lf.erase(tenth - 2, 1);
  // Without the header the first entry takes its place and is skipped, so two fewer entries than
  // shipped_lines remain: one line removed and one read as the header.
  const std::string headless = shipped.substr(shipped.find("\r\n") + 2);
  const std::string mend =
      "; give every line CR LF (sed -i 's/\\r*$/\\r/' on the file does that)\n";
  struct Case {
    const char* label;
    std::string bytes;
    // The last element is the summary, which starts with a blank where the fault lines start with
    // their line number.
    std::vector<std::string> lines;  // each after "PATH:"
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"the shipped list with LF line ends", lf_only,
       {"1: the line is longer than 32,767 bytes, the most a line can hold: QUELVAR stops at "
        "its start with \"Illegal function call\"; the file's lines end with a bare LF (a LF "
        "without a CR before it), which QUELVAR keeps inside a line, so it reads them as one" +
            mend,
        " 1 fault in 0 entries\n"}},
      {"one bare LF", one_lf,
       {"10: the line ends with a bare LF (a LF without a CR before it): QUELVAR reads lines 10 "
        "and 11 as one entry, so the entry of line 11 is lost" + mend,
        " 1 fault in " + std::to_string(shipped_lines - 2) + " entries\n"}},
      {"a line added with echo >>", shipped + "ATLANTIS|900|ATL\n",
       {std::to_string(shipped_lines + 1) +
            ": the line ends with a bare LF (a LF without a CR before it): QUELVAR keeps the LF "
            "in the line, at the end of its last field" + mend,
        " 1 fault in " + std::to_string(shipped_lines) + " entries\n"}},
      {"header only", "Country name|ISO 3166-1 numeric|ISO 3166-1 alpha-3\r\n",
       {"1: the list has no entries, only its header line: QUELVAR gives every record 999 XXX; "
        "put the entries after the header, one a line (NAME|NUMBER|ALPHA-3), each line ending "
        "with CR LF\n",
        " 1 fault in 0 entries\n"}},
      {"the shipped list without its header", headless,
       {"1: the first line looks like an entry (\"" + headless.substr(0, headless.find('|')) +
            "\"), but it is the header, "
        "which QUELVAR skips: that entry never codes a record; put a header line above it\n",
        " 1 fault in " + std::to_string(shipped_lines - 2) + " entries\n"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string path = TempDir() + "/Country.Lst";
    WriteFile(path, c.bytes);
    const RedirectedResult r = Check({path});
    // Faults in a list that could be read give 1; status 2 is for wrong options and unreadable
    // files.
    EXPECT_EQ(r.status, 1) << c.label;
    std::string expected;
    // The report goes to standard output, and each of its lines begins with the path exactly as it
    // was given.
    for (const std::string& line : c.lines) expected += path + ":" + line;
    EXPECT_EQ(r.out, expected) << c.label;
    EXPECT_EQ(r.err, "") << c.label;
  }
}

}  // namespace
}  // namespace e2e
