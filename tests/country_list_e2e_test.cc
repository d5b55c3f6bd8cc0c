// End-to-end tests of the shipped country list and its checker: QUELVAR run
// over country fields as people write them gives each its ISO 3166-1 codes,
// and quelvar-check-list passes the shipped list and reports a faulty one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Field {
  std::string text;  // code page 850, as the record holds it
  std::string numeric;
  std::string alpha;
};

// Fields of a mailing list, grouped by what the list's order must get right.
const std::vector<Field> kFields = {
    // As people write them.
    {"Paris, France", "250", "FRA"},
    {"FRANCE", "250", "FRA"},
    {"france", "250", "FRA"},
    {"U.S.A.", "840", "USA"},
    {"United Kingdom", "826", "GBR"},
    {"Deutschland", "276", "DEU"},
    {"C\x93te d'Ivoire", "384", "CIV"},
    {"Nigeria", "566", "NGA"},
    {"Niger", "562", "NER"},
    {"Oman", "512", "OMN"},
    {"Romania", "642", "ROU"},
    {"Dominica", "212", "DMA"},
    {"Dominican Republic", "214", "DOM"},
    {"Jerusalem Israel", "376", "ISR"},
    {"Guinea-Bissau", "624", "GNB"},
    // A name that holds another listed name.
    {"Somalia", "706", "SOM"},
    {"Mali", "466", "MLI"},
    {"Ukraine", "804", "UKR"},
    {"U.K.", "826", "GBR"},
    {"Equatorial Guinea", "226", "GNQ"},
    {"Papua New Guinea", "598", "PNG"},
    {"Guinea", "324", "GIN"},
    {"South Sudan", "728", "SSD"},
    {"Sudan", "729", "SDN"},
    {"American Samoa", "016", "ASM"},
    {"Samoa", "882", "WSM"},
    {"Democratic Republic of the Congo", "180", "COD"},
    {"Congo, The Democratic Republic of the", "180", "COD"},
    {"Republic of the Congo", "178", "COG"},
    {"North Korea", "408", "PRK"},
    {"Korea, Republic of", "410", "KOR"},
    {"British Virgin Islands", "092", "VGB"},
    {"Virgin Islands, U.S.", "850", "VIR"},
    // A place named beside its country, or holding another country's name.
    {"Hong Kong SAR China", "344", "HKG"},
    {"Macao SAR China", "446", "MAC"},
    {"Taiwan, Province of China", "158", "TWN"},
    {"Papeete, Tahiti, France", "258", "PYF"},
    {"San Juan, Puerto Rico, USA", "630", "PRI"},
    {"Belfast, Northern Ireland", "826", "GBR"},
    {"Sydney, New South Wales", "036", "AUS"},
    {"Albuquerque, New Mexico", "840", "USA"},
    {"Lusaka, Zambia", "894", "ZMB"},
    {"Pristina, Kosovo", "900", "XKX"},
    // Older and informal names lead to today's codes.
    {"Zaire", "180", "COD"},
    {"Burma", "104", "MMR"},
    {"Swaziland", "748", "SWZ"},
    {"Ivory Coast", "384", "CIV"},
    {"Czech Republic", "203", "CZE"},
    {"Macedonia", "807", "MKD"},
    {"Holland", "528", "NLD"},
    {"Great Britain", "826", "GBR"},
    {"Scotland", "826", "GBR"},
    {"Wales", "826", "GBR"},
    // Other languages, in code page 850.
    {"\x99sterreich", "040", "AUT"},
    {"Espa\xA4"
     "a",
     "724", "ESP"},
    {"Schweiz", "756", "CHE"},
    {"Suisse", "756", "CHE"},
    {"Svizzera", "756", "CHE"},
    {"Allemagne", "276", "DEU"},
    {"Alemania", "276", "DEU"},
    {"Germania", "276", "DEU"},
    {"Duitsland", "276", "DEU"},
    {"\x90tats-Unis", "840", "USA"},
    // The same in UTF-8, as exports hold them: compared in code page 850,
    // written as they came.
    {"\xc3\x96sterreich", "040", "AUT"},
    {"Espa\xc3\xb1"
     "a",
     "724", "ESP"},
    {"\xc3\x89tats-Unis", "840", "USA"},
    {"Rep\xc3\xba"
     "blica Dominicana",
     "214", "DOM"},
    // No listed country.
    {"Atlantis", "999", "XXX"},
};

class ShippedListE2E : public testing::TestWithParam<std::string> {};

TEST_P(ShippedListE2E, EveryFieldGetsItsCodes) {
  const std::string cwd = TempDir();
  std::string input;
  std::string expected;
  for (size_t i = 0; i < kFields.size(); ++i) {
    const std::string record = std::to_string(i + 1) + "|" + kFields[i].text;
    input += record + "\r\n";
    expected += record + "|" + kFields[i].numeric + "|" + kFields[i].alpha + "\r\n";
  }
  WriteFile(cwd + "/in.txt", input);
  // The binary in the build directory has the shipped list beside it.
  const RedirectedResult r = RunRedirected(GetParam(), "in.txt\nout.txt\nD\n|N\n2\n", cwd);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string out = ReadFile(cwd + "/out.txt");
  if (out == expected) return;
  // Name the fields that went wrong, not just two long texts.
  std::vector<std::string> out_lines;
  for (size_t start = 0, end; (end = out.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    out_lines.push_back(out.substr(start, end - start));
  }
  for (size_t i = 0; i < kFields.size(); ++i) {
    const std::string want = std::to_string(i + 1) + "|" + kFields[i].text + "|" +
                             kFields[i].numeric + "|" + kFields[i].alpha;
    EXPECT_EQ(i < out_lines.size() ? out_lines[i] : "(missing)", want);
  }
}

INSTANTIATE_TEST_SUITE_P(Binaries, ShippedListE2E, testing::ValuesIn(Binaries()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return BinaryLabel(param.param);
                         });

const std::string kChecker = std::string(E2E_BUILD_DIR) + "/quelvar-check-list";

RedirectedResult Check(std::vector<std::string> args) {
  return RunRedirected({.binary = kChecker, .args = std::move(args)});
}

TEST(CheckListE2E, ShippedListIsClean) {
  const std::string committed =
      (fs::path(__FILE__).parent_path().parent_path() / "countries" / "Country.Lst").string();
  // Without an argument the checker reads the list beside it: the build's copy.
  for (const auto& [args, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, (fs::canonical(E2E_BUILD_DIR) / "Country.Lst").string()},
           {{committed}, committed}}) {
    const RedirectedResult r = Check(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(shown + ": ") && r.out.ends_with(" entries, no faults\n") &&
                r.out.find('\n') == r.out.size() - 1)
        << "one summary line only: " << r.out;
  }
}

TEST(CheckListE2E, FaultyListGivesOneLinePerFaultAndStatus1) {
  const std::string path = TempDir() + "/My List.lst";
  WriteFile(path,
            "name|numeric|alpha\r\n"
            "NIGER|562|NER\r\n"
            "NIGERIA|566|NGA\r\n"
            "C\x93te d'Ivoire|384|CIV\r\n"
            "C\xE2TE D'IVOIRE|384|CIV\r\n"
            "\r\n"
            "ATLANTIS|999|XXX\r\n"
            "CHILE|152\r\n");
  const RedirectedResult r = Check({path});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string p = path + ":";
  EXPECT_EQ(
      r.out,
      p +
          "3: \"NIGERIA\" can never match: \"NIGER\" on line 2 stands in it (NIGER in "
          "NIGERIA)\n" +
          p +
          "5: \"CÔTE D'IVOIRE\" is the same name as \"Côte d'Ivoire\" on line 4 (both "
          "CÔTED'IVOIRE): it can never match\n" +
          p +
          "6: empty name: it matches every field that no earlier entry matches, and no "
          "entry after it can ever match\n" +
          p + "7: \"ATLANTIS\": the first code 999 is the code of fields that match no entry\n" +
          p + "7: \"ATLANTIS\": the second code XXX is the code of fields that match no entry\n" +
          p + "8: \"CHILE\": the second code is empty, so QUELVAR writes XXX in its place\n" +
          path + ": 6 faults in 7 entries\n");
  EXPECT_EQ(r.err, "");
}

TEST(CheckListE2E, UnreadableListIsStatus2WithAMessage) {
  const std::string dir = TempDir();
  WriteFile(dir + "/empty.lst", "");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{dir + "/missing.lst"},
       "quelvar-check-list: cannot read " + dir + "/missing.lst: File not found (error 53)\n"},
      {{dir + "/empty.lst"},
       "quelvar-check-list: cannot read " + dir +
           "/empty.lst: the file is empty (not even a header line)\n"},
      {{dir}, "quelvar-check-list: cannot read " + dir + ": Path/File access error (error 75)\n"},
      {{"a.lst", "b.lst"}, "usage: quelvar-check-list [FILE]\n"},
  };
  for (const Case& c : cases) {
    const RedirectedResult r = Check(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
  }
}

}  // namespace
}  // namespace e2e
