// The audit of a mailing list's country fields: the field as written against
// the program's own extraction, where a matching name stands in it, and the
// report of small lists.
#include "tools/name_audit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "countries/normalize.h"
#include "records/field_extraction.h"
#include "util/scratch_dir_for_tests.h"

namespace {

RunSettings Fixed(int16_t start, int16_t length) {
  RunSettings layout;
  layout.SourceFormat = "F";
  layout.FieldStart = start;
  layout.FieldLength = length;
  return layout;
}

RunSettings Delimited(std::string delimiter, int16_t field) {
  RunSettings layout;
  layout.SourceFormat = "D";
  layout.FieldDelimiter = std::move(delimiter);
  layout.FieldNumber = field;
  return layout;
}

std::string Normalised(std::string_view record, const RunSettings& layout) {
  std::string field;
  if (layout.SourceFormat == "F") {
    ExtractFixedField(record, layout, field);
  } else {
    ExtractDelimitedField(record, layout, field);
  }
  return field;
}

// The field as written must be exactly what QUELVAR's extraction normalises:
// the walk's every rule on random records whose bytes are the ones the walk
// looks at (quotes, delimiters) among letters, blanks and punctuation.
TEST(CountryFieldAsWrittenTest, IsWhatTheExtractionNormalises) {
  struct Case {
    const char* record;
    RunSettings layout;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"\"Smith\",\"Paris\",\"France\"", Delimited(",", 3), "France"},
      {"\"Smith\",\"Paris\",\"France\"", Delimited(",", 5), "France"},
      {"\"Smith, John\",\"Paris\",\"France\"", Delimited(",", 2), "Paris"},
      {"Smith,,France", Delimited(",", 2), ""},
      {"Smith,,France", Delimited(",", 3), "France"},
      {"\"A\"\"B\",\"France\"", Delimited(",", 1), "A\"\"B"},
      {"\"A\"\"B\",\"France\"", Delimited(",", 2), "France"},
      {"\"Smith\";\"France\"", Delimited(",", 2), "France"},
      {"x,\"open to the end", Delimited(",", 2), "open to the end"},
      {"Smith\tParis\tFrance", Delimited("\t", 2), "Paris"},
      {"a<>b<>c", Delimited("<>", 3), "c"},
      {"", Delimited(",", 2), ""},
      {"Paris   France    x", Fixed(9, 10), "France    "},
      {"short", Fixed(9, 10), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountryFieldAsWritten(c.record, c.layout), c.written) << c.record;
  }

  std::mt19937 random(5);
  const std::string alphabet = "ab\",;- .\t\x82\xC3\xA9";
  const std::vector<std::string> delimiters = {",", ";", "\t", "-", ".", "\"", "ab"};
  for (int round = 0; round < 20000; ++round) {
    std::string record;
    const int length = static_cast<int>(random() % 14);
    for (int k = 0; k < length; ++k) record += alphabet[random() % alphabet.size()];
    const RunSettings layout = round % 5 == 0 ? Fixed(static_cast<int16_t>(1 + random() % 8),
                                                      static_cast<int16_t>(random() % 8))
                                              : Delimited(delimiters[random() % delimiters.size()],
                                                          static_cast<int16_t>(1 + random() % 5));
    const std::string_view written = CountryFieldAsWritten(record, layout);
    ASSERT_EQ(NormalizeCountryName(written, RecordTranslation), Normalised(record, layout))
        << "record \"" << record << "\" delimiter \"" << layout.FieldDelimiter << "\" field "
        << layout.FieldNumber;
  }
}

TEST(MatchesInsideWordTest, LooksAtTheWordsOfTheFieldAsWritten) {
  struct Case {
    const char* written;
    const char* name;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"USA", "USA", false},
      {"u.s.a.", "USA", false},
      {"Paris, France", "FRANCE", false},
      {"Costa Rica", "COSTARICA", false},
      {"Guinea-Bissau", "GUINEA", false},  // the hyphen ends a word
      {"Cote d'Ivoire", "IVOIRE", false},
      {"France2", "FRANCE", false},     // a digit is no letter
      {"Jerusalem", "USA", true},       // inside, at neither edge
      {"Romania", "OMAN", true},        // starts inside
      {"Nigeria", "NIGER", true},       // ends inside
      {"Congo Managua", "OMAN", true},  // across words, starting inside one
      {"Nordkorea", "KOREA", true},
      {"Germanyville, Germany", "GERMANY", false},  // the second place is a whole word
      {"\x8Fland", "LAND", true},                   // code page 850 Å is a letter
      {"\xC3\x85land", "LAND", true},               // and so is Å in UTF-8
      {"Gro\xC3\x9F"
       "britannien",
       "BRITANNIEN", true},
      {"\xC2\xBB"
       "France\xC2\xAB",
       "FRANCE", false},     // « » are no letters
      {"France", "", true},  // an empty name matches without a letter
  };
  for (const Case& c : cases) {
    const std::string field = NormalizeCountryName(c.written, RecordTranslation);
    EXPECT_EQ(MatchesInsideWord(c.written, field, c.name), c.inside)
        << c.written << " / " << c.name;
  }
}

// A small list, its lines as an editor shows them (the entries on lines 2
// on), and a corpus that knows a few names.
struct Fixture {
  CountryTable as_read;
  CountryTable table;
  ListLines lines;
  KnownNames known;

  Fixture()
      : Fixture(KnownNames("# alpha2 lang kind name source\n"
                           "KR\tde\tcldr\tS\xC3\xBC"
                           "dkorea\ttest\n"
                           "KP\tde\tcldr\tNordkorea\ttest\n"
                           "FR\ten\tcldr\tFrance\ttest\n",
                           "KR\tKOR\t410\tSouth Korea\nKP\tPRK\t408\tNorth Korea\n"
                           "FR\tFRA\t250\tFrance\n"),
                {{"FRANCE", "250", "FRA"},
                 {"KOREA", "410", "KOR"},
                 {"GERMANY", "276", "DEU"},
                 {"USA", "840", "USA"}}) {}

  // The list of `entries` (name, numeric, alpha-3), in this order.
  Fixture(KnownNames known_names, const std::vector<std::vector<std::string>>& entries)
      : known(std::move(known_names)) {
    std::vector<std::string> text = {"name|numeric|alpha"};
    for (const auto& entry : entries) {
      const int i = ++as_read.EntryCount;
      as_read.CountryName[i] = entry[0];
      as_read.FirstCode[i] = entry[1];
      as_read.SecondCode[i] = entry[2];
      text.push_back(entry[0] + "|" + entry[1] + "|" + entry[2]);
    }
    table = as_read;
    NormalizeTable(table);
    lines = PlaceLines(text);
  }
};

// A fixed record: the name in bytes 1 to 6, the country in 7 to 18, then
// one more field.
std::string Record(std::string name, std::string country) {
  name.resize(6, ' ');
  country.resize(12, ' ');
  return name + country + "x";
}

TEST(NameAuditTest, ReportsEachGroupOfASmallList) {
  struct Case {
    const char* label;
    RunSettings layout;
    std::vector<std::string> records;
    bool all;
    std::vector<std::string> report;
  };
  const std::vector<Case> cases = {
      {"fixed layout",
       Fixed(7, 12),
       {Record("Smith", "Ruritania"), Record("Jones", "France"), Record("Brown", "Jerusalem"),
        Record("Smith", ""), Record("Grey", "France"), "", "   ",
        Record("Black",
               "S\x81"
               "dkorea"),
        Record("White", " Ruritania"), Record("Green", " - .")},
       false,
       {"unmatched\t2\tRuritania\t999 XXX\t-\t-\t1", "suspect\t1\tJerusalem\t840 USA\t5\tUSA\t3",
        "empty\t1\t\t-\t-\t-\t4", "empty\t1\t- .\t-\t-\t-\t10",
        "total\t8 records\t6 fields\t2 unmatched\t1 suspect\t2 empty"}},
      {"delimited, matched fields listed too",
       Delimited(",", 3),
       {"\"A\",\"Lyon\",\"France\"", "\"B\",\"Seoul\",\"Nordkorea\"", "\"C\",\"x\",\"\"",
        "\"D\",\"Paris\",\"France\"", "\"E\",\"Bonn\",\"GERMANY\"",
        "\"F\",\"Busan\",\"S\xC3\xBC"
        "dkorea\"",
        "\"G\",\"Nice\",\"\xC2\xBB"
        "France\xC2\xAB\""},
       true,
       {"suspect\t1\tNordkorea\t410 KOR\t3\tKOREA\t2", "empty\t1\t\t-\t-\t-\t3",
        "matched\t2\tFrance\t250 FRA\t2\tFRANCE\t1", "matched\t1\tGERMANY\t276 DEU\t4\tGERMANY\t5",
        "matched\t1\tS\xC3\xBC"
        "dkorea\t410 KOR\t3\tKOREA\t6",
        "matched\t1\t\xC2\xBB"
        "France\xC2\xAB\t250 FRA\t2\tFRANCE\t7",
        "total\t7 records\t6 fields\t0 unmatched\t1 suspect\t1 empty"}},
      {"whole lines, control bytes shown as pictures",
       RunSettings(),
       {"Atlantis\tWest", "France"},
       false,
       {"unmatched\t1\tAtlantis\xE2\x97\x8BWest\t999 XXX\t-\t-\t1",
        "total\t2 records\t2 fields\t1 unmatched\t0 suspect\t0 empty"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    NameAudit audit(f.table, f.as_read, f.lines, f.known, c.layout);
    for (const std::string& record : c.records) audit.Add(record);
    EXPECT_EQ(audit.Report(c.all), c.report) << c.label;
    EXPECT_FALSE(audit.Clean()) << c.label;
  }
}

TEST(NameAuditTest, CleanWhenEveryFieldMatchesOrIsEmpty) {
  Fixture f;
  const RunSettings layout = Delimited(";", 2);
  NameAudit audit(f.table, f.as_read, f.lines, f.known, layout);
  for (const char* record : {"a;France", "b; ", "c;Germany;x", "d;Paris France"}) {
    audit.Add(record);
  }
  EXPECT_TRUE(audit.Clean());
  const std::vector<std::string> report = {
      "empty\t1\t\t-\t-\t-\t2", "total\t4 records\t4 fields\t0 unmatched\t0 suspect\t1 empty"};
  EXPECT_EQ(audit.Report(false), report);
}

// The line and name of an entry are those an editor shows in the list: a
// LF without CR before it moves the lines after it down by one.
TEST(NameAuditTest, EntryLinesAreTheEditorsLines) {
  Fixture f;
  f.lines = PlaceLines({"name|numeric|alpha\nsecond header line", "FRANCE|250|FRA"});
  NameAudit audit(f.table, f.as_read, f.lines, f.known, RunSettings());
  audit.Add("France");
  EXPECT_EQ(audit.Report(true)[0], "matched\t1\tFrance\t250 FRA\t3\tFRANCE\t1");
}

// A field's first line in the mailing list is the editor's too: blank lines
// count, a record holding a LF without CR spans two lines, and a field seen
// again keeps the line it first stood on.
TEST(NameAuditTest, FirstLinesAreTheEditorsLinesOfTheMailingList) {
  Fixture f;
  NameAudit audit(f.table, f.as_read, f.lines, f.known, Delimited(",", 2));
  for (const char* record :
       {"a,Ruritania\nb,x", "", "  ", "c,France", "d,Ruritania", "e,Atlantis", "f,France\rg"}) {
    audit.Add(record);
  }
  EXPECT_EQ(
      audit.Report(true),
      (std::vector<std::string>{"unmatched\t1\tAtlantis\t999 XXX\t-\t-\t7",
                                "unmatched\t1\tRuritania\t999 XXX\t-\t-\t6",
                                "unmatched\t1\tRuritania\xE2\x97\x99"
                                "b\t999 XXX\t-\t-\t1",
                                "matched\t1\tFrance\t250 FRA\t2\tFRANCE\t5",
                                "matched\t1\tFrance\xE2\x99\xAAg\t250 FRA\t2\tFRANCE\t8",
                                "total\t5 records\t5 fields\t3 unmatched\t0 suspect\t0 empty"}));
}

// The column check sees the file as QUELVAR reads it: the byte order mark is
// no part of the first field, blank lines are no records, lines counted as
// an editor counts them (a LF alone inside a record ends an editor's line).
TEST(NameAuditTest, ColumnWarningReadsTheFieldsAsTheRecordLoop) {
  ScratchDir dir;
  const std::string path = dir.Write("list.csv",
                                     "\xEF\xBB\xBF"
                                     "anna@example.org,France\r\n"
                                     "\r\n"
                                     "x\ny,+33 1 23 45 67 89\r\n"
                                     "Bo,,Spain\r\n");
  const Fixture f;
  const auto warning = [&](int16_t field) {
    NameAudit audit(f.table, f.as_read, f.lines, f.known, Delimited(",", field));
    audit.AddFile(path);
    return audit.ColumnWarning();
  };
  EXPECT_EQ(warning(2),
            "field 2 looks like another column: in 1 of 2 records with the field not empty "
            "(50%) it holds an e-mail address, a telephone number or a postcode, such as "
            "\"+33 1 23 45 67 89\" (line 3); check the field number and the delimiter");
  // Field 1 of the first record is the address without the mark.
  const std::string first = warning(1);
  EXPECT_NE(first.find("\"anna@example.org\" (line 1)"), std::string::npos) << first;
}

TEST(NameAuditTest, CountsWhatTheWarningsNeed) {
  Fixture f;
  NameAudit audit(f.table, f.as_read, f.lines, f.known, RunSettings());
  for (const char* record : {"S\xC3\xBC"
                             "dkorea",
                             "France\nGermany", "plain", "M\x81nchen"}) {
    audit.Add(record);
  }
  EXPECT_EQ(audit.Records(), 4);
  EXPECT_EQ(audit.Utf8Records(), 1);
  EXPECT_EQ(audit.OtherHighRecords(), 1);
  EXPECT_EQ(audit.BareLfRecords(), 1);
}

// Suspect or not by the field's words: another country's name or town in
// it, or a word of other countries' names that its own names and places
// lack, says the codes may be wrong; its own names, towns and subdivisions,
// and words no country's names hold, do not.
TEST(NameAuditTest, SuspectWhenTheWordsNameAnotherCountry) {
  const std::string corpus =
      "JE\ten\tcldr\tJersey\tt\n"
      "IE\ten\tcldr\tIreland\tt\n"
      "GB\ten\tcldr\tUnited Kingdom\tt\n"
      "GB\ten\tcldr\tNorthern Ireland\tt\n"
      "US\ten\tcldr\tUnited States\tt\n"
      "US\ten\tiso\tUnited States of America\tt\n"
      "DE\ten\tcldr\tGermany\tt\n"
      "IT\tit\tcldr\tItalia\tt\n"
      "LB\ten\tcldr\tLebanon\tt\n"
      "JP\ten\tcldr\tJapan\tt\n";
  const std::string countries =
      "JE\tJEY\t832\tJersey\nIE\tIRL\t372\tIreland\nGB\tGBR\t826\tUnited Kingdom\n"
      "US\tUSA\t840\tUnited States\nDE\tDEU\t276\tGermany\nIT\tITA\t380\tItaly\n"
      "LB\tLBN\t422\tLebanon\nJP\tJPN\t392\tJapan\n";
  KnownNames known(corpus, countries);
  known.AddPlaces(
      "US\tJersey City\tNew Jersey\t292449\nUS\tLebanon\tPennsylvania\t25000\n"
      "DE\tBerlin\t\t3426354\nUS\tBerlin\tConnecticut\t20000\n"
      "IT\tPalermo\t\t672175\nJP\tFukuoka\t\t1392289\n",
      "US\tPennsylvania, United States\tiso-codes 4.15.0 iso_3166-2 US-PA\n"
      "US\tNew Jersey, United States\tiso-codes 4.15.0 iso_3166-2 US-NJ\n");
  // Entries in the order that gives the fields below these codes.
  const Fixture f(std::move(known), {{"JERSEY", "832", "JEY"},
                                     {"UNITED STATES", "840", "USA"},
                                     {"IRELAND", "372", "IRL"},
                                     {"GERMANY", "276", "DEU"},
                                     {"ITALIA", "380", "ITA"},
                                     {"UK", "826", "GBR"}});
  struct Case {
    const char* field;
    const char* group;
  };
  const std::vector<Case> cases = {
      {"Jersey City, NJ, United States of America", "suspect"},  // coded JEY
      {"N. Ireland", "suspect"},                                 // N stands in other names
      {"Fukuoka", "suspect"},                                    // a town of Japan
      {"Berlin, Germany", "matched"},  // a town of Germany (and of the US)
      {"Palermo, Italia", "matched"},
      {"Lebanon, PA, United States", "matched"},  // a town and a state of the US
      {"Nowhere Germany", "matched"},             // a word no country's names hold
  };
  for (const Case& c : cases) {
    NameAudit audit(f.table, f.as_read, f.lines, f.known, RunSettings());
    audit.Add(c.field);
    const std::string line = audit.Report(true).front();
    EXPECT_EQ(line.substr(0, line.find('\t')), c.group) << c.field << ": " << line;
  }
}

}  // namespace
