// quelvar-check-list: checks a country list as QUELVAR loads it (by default
// the Country.Lst beside this program), or audits the country fields of a
// mailing list against it (--names). The usage text below is the contract.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp850.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "console/shown_text.h"
#include "countries/country_list.h"
#include "countries/normalize.h"
#include "records/column_shape.h"
#include "records/run_settings.h"
#include "tools/carried_names.h"
#include "tools/known_names.h"
#include "tools/list_check.h"
#include "tools/list_lines.h"
#include "tools/name_audit.h"

namespace {

constexpr char kProgram[] = "quelvar-check-list";

// Kept apart from kHelp because a wrong use of known options prints this part alone, while --help
// prints both.
constexpr char kSynopsis[] =
    "usage: quelvar-check-list [FILE]\n"
    "       quelvar-check-list --names MAILING-LIST [--fixed START LENGTH |\n"
    "           --delimited CHAR FIELD] [--all] [FILE]\n"
    "       quelvar-check-list --help | --version\n";

// Begins with an empty line since it is printed straight after kSynopsis. The text holds a percent
// sign ("5% or more"), so it must stay an argument of "%s" and never become the format string
// itself.
constexpr char kHelp[] =
    "\n"
    "Checks a country list as QUELVAR reads it, or audits the country fields of\n"
    "a mailing list against it before the list is mailed.\n"
    "\n"
    "FILE is the country list, by default the Country.Lst beside this program.\n"
    "QUELVAR reads only the Country.Lst in the directory of its own executable,\n"
    "so the checker installed beside QUELVAR checks the list QUELVAR uses.\n"
    "\n"
    "Checking: one line for each fault that would give records wrong codes, as\n"
    "FILE:LINE: TEXT (lines counted as an editor counts them), then a summary\n"
    "line. The faults: names that can never match, empty and duplicate names,\n"
    "names in UTF-8 among code page 850 ones, codes of the wrong form, lines\n"
    "past the 32,767th entry, a list without entries, a first line written as\n"
    "an entry (QUELVAR skips it as the header), line ends that are a LF\n"
    "without CR.\n"
    "\n"
    "Auditing (--names): MAILING-LIST is read as QUELVAR reads its input (lines\n"
    "end with CR LF or CR, a Ctrl-Z ends the text, blank lines are no records);\n"
    "each record's country field is taken out and looked up in FILE as QUELVAR\n"
    "does it.\n"
    "  --fixed START LENGTH    the field is LENGTH bytes from byte START (from 1)\n"
    "  --delimited CHAR FIELD  the field is field number FIELD (from 1) of\n"
    "                          records delimited by CHAR: one character or tab\n"
    "                          (with neither, each whole line is one field)\n"
    "  --all                   list the fields that matched well too\n"
    "One line for each distinct field, seven columns separated by tabs:\n"
    "  GROUP COUNT FIELD CODES LINE NAME FIRST\n"
    "GROUP: unmatched (no entry matches: 999 XXX), suspect (the field is no\n"
    "name of the entry's country the checker knows, and another country's\n"
    "name or town stands in it, or a word of other countries' names that its\n"
    "country's names and towns lack, or the entry's name only inside a word),\n"
    "empty (blank codes), and with --all matched; groups in this order, in each\n"
    "the most records first, then by the field's bytes. COUNT: the records.\n"
    "FIELD: the field without blanks at its ends, in UTF-8: bytes that are\n"
    "UTF-8 as they are, others read as code page 850, control bytes as the\n"
    "screen's pictures. CODES: the two codes (250 FRA). LINE, NAME: the\n"
    "matching entry's line in FILE and its name.\n"
    "Unmatched fields have - as LINE and NAME, empty ones - as CODES, LINE and\n"
    "NAME. FIRST: the line of MAILING-LIST on which the field first stands.\n"
    "Lines are counted as an editor counts them. Last a line of totals:\n"
    "records, distinct fields, and the records unmatched, suspect and empty.\n"
    "Standard error warns when MAILING-LIST looks like UTF-8 or holds line ends\n"
    "that are a LF without CR, and when 5% or more of the fields not empty look\n"
    "like e-mail addresses, telephone numbers or postcodes (a wrong FIELD or\n"
    "START?), with two of them and their lines.\n"
    "\n"
    "Exit status: 0 no faults, or no field unmatched or suspect; 1 faults, or\n"
    "fields unmatched or suspect; 2 a file cannot be read or a wrong command\n"
    "line.\n"
    "\n"
    "The manual: man quelvar-check-list\n";

// The largest int16_t, so the cast in ParseNumber cannot change a value that passed the range
// check.
constexpr int kMaxNumber = 32767;

// What Parse gathers from the command line and main acts on. When help or version is set, parsing
// stopped there, so the other fields hold only what stood before that option.
struct Options {
  bool help = false;
  bool version = false;
  bool have_list = false;  // else the list beside the program
  std::string list;        // as given, UTF-8
  bool names = false;
  std::string mailing_list;
  // Stays as constructed when neither --fixed nor --delimited is given; Audit hands it on
  // unchanged either way.
  RunSettings layout;
  bool all = false;
};

// A mistake in the command line: the message, and whether it is an
// unknown option (one line) rather than a wrong use of known ones.
struct Mistake {
  // Holds neither program name nor line end: main adds both when it prints the message.
  std::string message;
  bool unknown_option = false;
};

// Reads a decimal number from 1 to 32767 and writes it to `number` only on success. Signs and
// blanks are refused. Leading zeros pass as long as the text has five characters at most: "00012"
// gives 12, "000012" is refused.
bool ParseNumber(std::string_view text, int16_t& number) {
  // Five digits give at most 99999, so the sum built below cannot overflow an int; the real upper
  // limit is tested after the loop.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // "0" and "40000" both get through the digit loop and are refused here, before the narrowing
  // cast.
  if (value < 1 || value > kMaxNumber) return false;
  number = static_cast<int16_t>(value);
  return true;
}

// The delimiter QUELVAR would get from the key typed: one byte, or one
// character that code page 850 has (typed UTF-8 becomes its byte), or the
// word "tab".
bool ParseDelimiter(std::string_view text, std::string& delimiter, std::string& problem) {
  // Tested before the length, since the three letters would otherwise be refused as more than one
  // character.
  if (text == "tab") {
    delimiter = "\t";
  } else if (text.size() == 1) {
    // A single byte is taken as it stands, without decoding, so a byte typed in code page 850
    // itself also works.
    delimiter = text;
  } else {
    // Several bytes must be exactly one UTF-8 sequence: "é" arrives as C3 A9 and becomes the one
    // byte 82, while ";;" fails because its first sequence does not span the whole text. The test
    // for an empty text comes first so that nothing is decoded at position 0 of it.
    char32_t c;
    unsigned char b;
    if (text.empty() || Utf8SequenceAt(text, 0, c) != text.size() || !UnicodeToCp850(c, b)) {
      problem = "--delimited: CHAR must be one character of code page 850, or tab";
      return false;
    }
    delimiter = std::string(1, static_cast<char>(b));
  }
  if (delimiter == " ") {
    problem = "--delimited: the blank cannot be the delimiter (QUELVAR ends the run on it)";
    return false;
  }
  return true;
}

// Walks the arguments once from left to right, and fills `mistake` whenever it returns false.
// --help and --version return at once: "--help --bogus" shows the help, but "--bogus --help" is an
// unknown option.
bool Parse(int argc, char** argv, Options& options, Mistake& mistake) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool operands_only = false;
  bool have_list = false;
  bool layout_given = false;
  // Records a wrong use and yields false, so each check below can report and leave in one return
  // statement. The unknown option at the end sets `mistake` itself because it needs the flag true.
  const auto wrong = [&](std::string message) {
    mistake = {std::move(message), false};
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Whether at least `count` arguments follow the current one. It reads `i`, so it must be
    // called before `i` moves on to the values. What follows is not examined: in "--names --all"
    // the word --all is taken as the name of the mailing list.
    const auto values = [&](size_t count) { return args.size() - i - 1 >= count; };
    // A lone "-" and an empty argument count as file names. After "--" everything does, which is
    // how a list whose name begins with a hyphen can be given.
    if (operands_only || arg == "-" || !arg.starts_with("-")) {
      if (have_list) return wrong("one FILE at most: '" + std::string(arg) + "' is another");
      options.list = arg;
      options.have_list = have_list = true;
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg == "--help") {
      options.help = true;
      return true;
    } else if (arg == "--version") {
      options.version = true;
      return true;
    } else if (arg == "--names") {
      if (options.names) return wrong("--names is given twice");
      if (!values(1)) return wrong("--names needs the MAILING-LIST to audit");
      options.names = true;
      options.mailing_list = args[++i];
    } else if (arg == "--fixed" || arg == "--delimited") {
      if (layout_given) return wrong("--fixed and --delimited: one of them, once");
      layout_given = true;
      const bool fixed = arg == "--fixed";
      if (!values(2)) {
        return wrong(fixed ? "--fixed needs START and LENGTH" : "--delimited needs CHAR and FIELD");
      }
      // Two statements, because the order matters: START or CHAR comes first, and `i` must end on
      // the second value so that the loop goes on after it.
      const std::string_view first = args[++i];
      const std::string_view second = args[++i];
      RunSettings& layout = options.layout;
      if (fixed) {
        layout.SourceFormat = "F";
        if (!ParseNumber(first, layout.FieldStart) || !ParseNumber(second, layout.FieldLength)) {
          return wrong("--fixed: START and LENGTH must be whole numbers from 1 to 32767");
        }
      } else {
        layout.SourceFormat = "D";
        std::string problem;
        if (!ParseDelimiter(first, layout.FieldDelimiter, problem)) return wrong(problem);
        if (!ParseNumber(second, layout.FieldNumber)) {
          return wrong("--delimited: FIELD must be a whole number from 1 to 32767");
        }
      }
    } else if (arg == "--all") {
      options.all = true;
    } else {
      mistake = {"unknown option '" + std::string(arg) + "'", true};
      return false;
    }
  }
  // Can be judged only after the loop, since the options may come in either order: "--all --names
  // FILE" is right although --all is met first.
  if (!options.names && (layout_given || options.all)) {
    return wrong("--fixed, --delimited and --all belong to --names");
  }
  return true;
}

// A file name given on the command line, in code page 850 as QUELVAR names
// files; false (and a message) when the code page cannot spell it.
bool FileName(const std::string& given, std::string& path) {
  // Only `path` gets the converted name; the message keeps the spelling given, which the terminal
  // can show.
  if (Utf8ToCp850(given, path)) return true;
  std::fprintf(stderr, "%s: cannot read %s: code page 850 cannot spell that name\n", kProgram,
               given.c_str());
  return false;
}

// The message for a file that cannot be read, with a hint where the error
// has a likely cause.
void CannotRead(const std::string& shown, const RunError& error, bool list) {
  std::string message;
  // Only for the country list, which must have a header line. The same error from a mailing list
  // gets the general text below.
  if (error.number == kErrInputPastEnd && list) {
    message = "the file is empty (not even a header line)";
  } else {
    message =
        std::string(ErrorMessage(error.number)) + " (error " + std::to_string(error.number) + ")";
    // Only a CR ends a record, so a file with LF alone is read as one line and soon passes the
    // limit; hence the hint.
    if (error.number == kErrIllegalFunctionCall) {
      message += ": a line is longer than 32,767 bytes; do its lines end with a LF alone?";
    }
  }
  std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, shown.c_str(), message.c_str());
}

// Reads the list twice, as raw lines and as the loaded table, and compares the two for faults.
// `path` opens the file and `shown` names it in the output. Returns the exit status: 0, 1 or 2.
int CheckList(const std::string& path, const std::string& shown) {
  CountryTable table;
  int left_out = 0;
  ListLines lines;
  try {
    // A line too long for QUELVAR is a finding of its own, not a file that
    // cannot be read; the table it cannot load stays empty.
    lines = ReadListLines(path);
    // Must follow ReadListLines, which fills in too_long. When the load is skipped, `left_out`
    // stays 0 and the table empty, and the check still runs on the lines.
    if (lines.too_long == 0) left_out = ReadCountryList(path, table);
  } catch (const RunError& error) {
    // The list was open for reading only: ending the process closes it.
    CannotRead(shown, error, true);
    return 2;
  }
  const std::vector<ListFinding> findings = CheckListFile(table, left_out, lines);
  for (const ListFinding& finding : findings) {
    const std::string text = Cp850Shown(DescribeFileFinding(finding, table, lines));
    std::printf("%s:%d: %s\n", shown.c_str(), EditorLineOf(finding, lines), text.c_str());
  }
  // Entries the table did not take count too: 32,767 loaded and 3 left out are reported as 32,770.
  // After a line that is too long both terms are 0.
  const int entries = table.EntryCount + left_out;
  if (findings.empty()) {
    std::printf("%s: %d entries, no faults\n", shown.c_str(), entries);
  } else {
    std::printf("%s: %zu %s in %d entries\n", shown.c_str(), findings.size(),
                findings.size() == 1 ? "fault" : "faults", entries);
  }
  std::fflush(stdout);
  return findings.empty() ? 0 : 1;
}

// "1 record holds", "2 records hold".
std::string Records(int64_t count, const char* one, const char* more) {
  return std::to_string(count) + (count == 1 ? " record " : " records ") +
         (count == 1 ? one : more);
}

// Loads the list, runs every record of the mailing list through a NameAudit, then prints warnings
// to standard error and the report to standard output, so the report can be piped on by itself.
// Each failure returns 2 before any of the report is printed.
int Audit(const Options& options, const std::string& list_path, const std::string& list_shown) {
  std::string path;
  if (!FileName(options.mailing_list, path)) return 2;
  const std::string& shown = options.mailing_list;
  CountryTable as_read;
  ListLines lines;
  try {
    // Unlike CheckList, this does not look at too_long first: without a loaded table there is
    // nothing to look fields up in, so an error here ends the audit.
    ReadCountryList(list_path, as_read);
    lines = ReadListLines(list_path);
  } catch (const RunError& error) {
    CannotRead(list_shown, error, true);
    return 2;
  }
  // The copy must be made before NormalizeTable, which rewrites the names in place for comparing;
  // `as_read` keeps them as the file spells them.
  CountryTable table = as_read;
  NormalizeTable(table);
  // The places are added before the audit is built on `known`. Being declared earlier, `known`,
  // `lines` and both tables are also destroyed only after `audit`.
  KnownNames known(CarriedNameCorpus(), CarriedCountryCodes());
  known.AddPlaces(CarriedTowns(), CarriedSubdivisions());
  NameAudit audit(table, as_read, lines, known, options.layout);
  // A separate try from the one above, so that the message names the mailing list and leaves out
  // the hint about a header line.
  try {
    audit.AddFile(path);
  } catch (const RunError& error) {
    CannotRead(shown, error, false);
    return 2;
  }
  // Both counts are needed: 40 records in UTF-8 and none with other high bytes bring the warning,
  // but a single record of the other kind withholds it, as the file is then not plainly UTF-8.
  if (audit.Utf8Records() > 0 && audit.OtherHighRecords() == 0) {
    std::fprintf(stderr,
                 "%s: warning: %s looks like UTF-8 (%s UTF-8 characters): QUELVAR compares such "
                 "fields in their code page 850 form, where a character that code page lacks "
                 "matches no name%s\n",
                 kProgram, shown.c_str(), Records(audit.Utf8Records(), "holds", "hold").c_str(),
                 options.layout.SourceFormat == "F"
                     ? ", and counts START and LENGTH in bytes, of which such a character takes "
                       "two or more"
                     : "");
  }
  if (audit.BareLfRecords() > 0) {
    std::fprintf(stderr,
                 "%s: warning: %s: %s a line end that is a LF without CR: QUELVAR ends a record "
                 "only at a CR, so it reads the lines up to it as one record; give every line CR "
                 "LF (sed 's/\\r*$/\\r/' converts)\n",
                 kProgram, shown.c_str(), Records(audit.BareLfRecords(), "holds", "hold").c_str());
  }
  // An empty text means there is nothing to warn of.
  const std::string column = audit.ColumnWarning();
  if (!column.empty()) {
    std::fprintf(stderr, "%s: warning: %s: %s\n", kProgram, shown.c_str(), column.c_str());
  }
  for (const std::string& line : audit.Report(options.all)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  // The warnings do not set the status themselves, and --all is passed only to the report.
  return audit.Clean() ? 0 : 1;
}

}  // namespace

// Order matters: mistakes first, then help and version, which need no file, and only then the
// list's path. Help goes to standard output with status 0, mistakes to standard error with status
// 2.
int main(int argc, char** argv) {
  Options options;
  Mistake mistake;
  if (!Parse(argc, argv, options, mistake)) {
    // An unknown option gets one line that points to --help; a wrong use of known options gets the
    // synopsis, where the right form can be seen.
    if (mistake.unknown_option) {
      std::fprintf(stderr, "%s: %s; %s --help shows the options\n", kProgram,
                   mistake.message.c_str(), kProgram);
    } else {
      std::fprintf(stderr, "%s%s: %s\n", kSynopsis, kProgram, mistake.message.c_str());
    }
    return 2;
  }
  if (options.help) {
    std::printf("%s%s", kSynopsis, kHelp);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgram, QUELVAR_VERSION);
    return 0;
  }

  std::string path;   // code page 850, as QUELVAR names files
  std::string shown;  // UTF-8, for the terminal
  // The two spellings are derived in opposite directions. A name from the command line is UTF-8
  // and may fail to convert, which ends the run with 2; the default path is already in code page
  // 850 and is converted only for display.
  if (options.have_list) {
    shown = options.list;
    if (!FileName(options.list, path)) return 2;
  } else {
    path = CountryListPath();
    shown = Cp850ToUtf8(path);
  }
  return options.names ? Audit(options, path, shown) : CheckList(path, shown);
}
