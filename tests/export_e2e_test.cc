// End-to-end tests of the records exports write (empty fields, doubled
// quotes, a byte and the delimiter after a closing quote, a byte order
// mark): the program's output for small files of each, the shipped export
// example, and the audit's warning when the country column looks wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

const std::string kList = "Country name|numeric|alpha-3\r\nFRANCE|250|FRA\r\nSPAIN|724|ESP\r\n";
const std::string kMark = "\xEF\xBB\xBF";

struct ExportCase {
  const char* name;
  std::string input;
  std::string layout;  // the answers after the file names
  std::string output;
};

class ExportTest : public testing::TestWithParam<std::string> {};

TEST_P(ExportTest, RecordsGetTheirCountrysCodes) {
  const std::string program = InstalledWithList(GetParam(), kList);
  const std::vector<ExportCase> cases = {
      {"EmptyFieldsCount", "Smith,,France\r\nLee,,,Spain\r\n", "D\n,N\n3\n",
       "Smith,,France,250,FRA\r\nLee,,,Spain,,\r\n"},
      {"DoubledQuotesStayInTheField", "\"A \"\"Paris\"\"\",\"France\"\r\n", "D\n,Y\n2\n",
       "\"A \"\"Paris\"\"\",\"France\",\"250\",\"FRA\"\r\n"},
      {"ByteAndDelimiterAfterAClosingQuote", "\"Smith\" ,\"Paris\" ,\"France\"\r\n", "D\n,N\n3\n",
       "\"Smith\" ,\"Paris\" ,\"France\",250,FRA\r\n"},
      {"DelimiterAtTheEndOpensAnEmptyField", "Spain,France,\r\n", "D\n,N\n3\n",
       "Spain,France,,,\r\n"},
      {"MarkLeftOutOfAQuotedFirstField", kMark + "\"France\",x\r\n\"Spain\",y\r\n", "D\n,N\n1\n",
       kMark + "\"France\",x,250,FRA\r\n\"Spain\",y,724,ESP\r\n"},
      {"MarkLeftOutOfAFixedField", kMark + "France x\r\nSpain  y\r\n", "F\n1\n6\n",
       kMark + "France x  250FRA\r\nSpain  y  724ESP\r\n"},
      {"LineOfTheMarkAloneIsARecord", kMark + "\r\nFrance\r\n", "F\n1\n6\n",
       kMark + "        \r\nFrance  250FRA\r\n"},
      {"MarkElsewhereIsOrdinaryBytes", "France\r\n" + kMark + "Spain\r\n", "F\n1\n6\n",
       "France  250FRA\r\n" + kMark + "Spain  999XXX\r\n"},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = TempDir();
    WriteFile(dir + "/in.csv", c.input);
    const RedirectedResult r = RunRedirected(program, "in.csv\nout.csv\n" + c.layout, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir + "/out.csv"), c.output);
  }
}

// The export shipped as an example (a byte order mark, CR LF, ";", quotes
// only where needed, doubled quotes, empty fields) gives the labels shipped
// beside it, with the shipped country list.
TEST_P(ExportTest, ExampleExportGivesTheShippedLabels) {
  const std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
  const std::string dir = TempDir();
  std::filesystem::copy_file(examples / "export.csv", std::filesystem::path(dir) / "export.csv");
  const RedirectedResult r =
      RunRedirected(GetParam(), "export.csv\nexport-labels.csv\nD\n;N\n6\n", dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir + "/export-labels.csv"),
            ReadFile(examples / "expected" / "export-labels.csv"));
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportTest, testing::ValuesIn(Binaries()),
                         [](const auto& param_info) { return BinaryLabel(param_info.param); });

// The audit warns when the field taken is the e-mail column (and the
// totals stay as they are); the country column itself gives no warning.
TEST(ExportAuditE2E, WarnsWhenTheCountryColumnLooksWrong) {
  const std::string checker = std::string(E2E_BUILD_DIR) + "/quelvar-check-list";
  const std::filesystem::path example =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "export.csv";
  const RedirectedResult wrong = RunRedirected(
      {.binary = checker, .args = {"--names", example.string(), "--delimited", ";", "7"}});
  EXPECT_EQ(wrong.status, 1) << wrong.err;
  EXPECT_NE(wrong.err.find("quelvar-check-list: warning: " + example.string() +
                           ": field 7 looks like another column: in 7 of 8 records with the "
                           "field not empty (87%) it holds an e-mail address, a telephone "
                           "number or a postcode, such as \"susanne.meyer@example.de\" (line 2) "
                           "and \"philippe.r@example.fr\" (line 3); check the field number and "
                           "the delimiter\n"),
            std::string::npos)
      << wrong.err;
  EXPECT_NE(wrong.out.find("total\t12 records\t"), std::string::npos) << wrong.out;
  const RedirectedResult right = RunRedirected(
      {.binary = checker, .args = {"--names", example.string(), "--delimited", ";", "6"}});
  EXPECT_EQ(right.err.find("another column"), std::string::npos) << right.err;
  EXPECT_NE(right.out.find("total\t12 records\t"), std::string::npos) << right.out;
  // The header's first field is read without the byte order mark.
  const RedirectedResult first = RunRedirected(
      {.binary = checker, .args = {"--names", example.string(), "--delimited", ";", "1"}});
  EXPECT_NE(first.out.find("unmatched\t1\tName\t999 XXX"), std::string::npos) << first.out;
}

}  // namespace
}  // namespace e2e
