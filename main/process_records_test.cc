// The record loop over real files, with the keyboard at its end: what goes
// from the input to the output, and where the count stops.
#include "main/process_records.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "console/run_error.h"
#include "console/text_file.h"
#include "main/program_state.h"
#include "records/code_lookup.h"
#include "records/field_extraction.h"
#include "records/output_record.h"
#include "util/text_utils.h"

namespace {

using namespace std::string_literals;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ProcessRecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The poll after each record reads standard input: let it find no key.
    const int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    // Names of this process's own: tests of several programs run at once.
    const std::string stem = testing::TempDir() + "process_records." + std::to_string(getpid());
    input_ = stem + ".in.txt";
    output_ = stem + ".out.txt";
    gProgram = ProgramState{};
    gProgram.Table.EntryCount = 1;
    gProgram.Table.CountryName[1] = "FRANCE";
    gProgram.Table.FirstCode[1] = "250";
    gProgram.Table.SecondCode[1] = "FRA";
    gProgram.Settings.InputPath = input_;
    gProgram.Settings.OutputPath = output_;
  }
  void TearDown() override {
    CloseAllFiles();
    std::remove(input_.c_str());
    std::remove(output_.c_str());
  }
  void WriteInput(const std::string& bytes) { std::ofstream(input_, std::ios::binary) << bytes; }

  std::string input_, output_;
};

// Each record gets the codes of its own field: a matched record's codes and
// field are not carried into a following record whose field is empty, or
// whose field matches nothing. A line of blanks and NULs is counted and not
// written; one holding a TAB is a record.
TEST_F(ProcessRecordsTest, NothingCarriesFromOneRecordToTheNext) {
  struct Case {
    const char* format;
    std::string input, output;
  };
  const Case cases[] = {
      {"F", "Smith France\r\nJones\r\nBrown Peru\r\n \t\r\n",
       "Smith France  250FRA\r\nJones        \r\nBrown Peru  999XXX\r\n \t        \r\n"},
      {"D", "Smith,France\r\nJones,\"\"\r\nBrown,Peru\r\n\0 \0\r\n"s,
       "Smith,France,250,FRA\r\nJones,\"\",,\r\nBrown,Peru,999,XXX\r\n"},
  };
  for (const Case& c : cases) {
    gProgram.Settings.SourceFormat = c.format;
    gProgram.Settings.FieldStart = 7;
    gProgram.Settings.FieldLength = 10;
    gProgram.Settings.FieldDelimiter = ",";
    gProgram.Settings.FieldNumber = 2;
    gProgram.RecordCount = 0;
    WriteInput(c.input);
    ProcessRecords();
    CloseAllFiles();
    EXPECT_EQ(Slurp(output_), c.output) << c.format;
    EXPECT_EQ(gProgram.RecordCount, 4) << c.format;
  }
}

TEST_F(ProcessRecordsTest, CountPastItsRangeIsOverflowWithTheRecordsBeforeKept) {
  gProgram.Settings.SourceFormat = "F";
  gProgram.Settings.FieldStart = 7;
  gProgram.Settings.FieldLength = 10;
  gProgram.RecordCount = INT32_MAX - 1;
  WriteInput("Smith France\r\nJones France\r\n");
  try {
    ProcessRecords();
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, kErrOverflow);
  }
  EXPECT_EQ(gProgram.RecordCount, INT32_MAX);
  CloseAllFiles();
  EXPECT_EQ(Slurp(output_), "Smith France  250FRA\r\n");
}

// The output of the reference steps, one record at a time: ReadLine, the
// extraction, the first-match scan and WriteOutputRecord.
std::string ReferenceRun(const std::string& input_path, const std::string& output_path) {
  const RunSettings& settings = gProgram.Settings;
  OpenTextFile(input_path, 1, FileMode::kInput);
  OpenTextFile(output_path, kOutputChannel, FileMode::kOutput);
  RecordState record;
  while (!AtEndOfFile(1)) {
    ReadLine(1, record.RecordLine);
    if (IsBlankText(record.RecordLine)) continue;
    if (settings.SourceFormat == "F") {
      ExtractFixedField(record.RecordLine, settings, record.CountryField);
    } else {
      ExtractDelimitedField(record.RecordLine, settings, record.CountryField);
    }
    if (!record.CountryField.empty()) {
      const CountryTable& t = gProgram.Table;
      const int entry = FindCountryEntry(t, record.CountryField);
      record.RecordFirstCode =
          entry > 0 && !t.FirstCode[entry].empty() ? t.FirstCode[entry] : "999";
      record.RecordSecondCode =
          entry > 0 && !t.SecondCode[entry].empty() ? t.SecondCode[entry] : "XXX";
    }
    WriteOutputRecord(settings, record);
  }
  CloseAllFiles();
  return Slurp(output_path);
}

// Random lists whose bytes hold every byte that matters to the line rules,
// the field walk and the normalisation (CR, LF, NUL, blanks, quotes, the
// delimiter, punctuation), either often or each one alone among record
// text, over many buffers of the input and the output: the loop writes what
// the reference steps write and counts every line. Ctrl+Z ends one list early.
TEST_F(ProcessRecordsTest, RecordsAreWhatTheReferenceStepsWrite) {
  gProgram.Table.EntryCount = 3;
  gProgram.Table.CountryName[2] = "NIGER";
  gProgram.Table.FirstCode[2] = "562";
  gProgram.Table.SecondCode[2] = "";
  gProgram.Table.CountryName[3] = "\x99STERREICH";
  gProgram.Table.FirstCode[3] = "40";
  gProgram.Table.SecondCode[3] = "AUT";
  struct Layout {
    const char* format;
    const char* delimiter;
    int literals;
  };
  const Layout layouts[] = {{"F", "", 0}, {"D", ",", 0}, {"D", ";", 1}};
  std::mt19937 random(23);
  const std::string dense = "Fr anc,e;\"\"NIGER.-&\t\x99Sterreich"s + "\0\r\n"s;
  for (int round = 0; round < 8; ++round) {
    const bool sparse = round % 2 == 1 || round >= 6;
    // The last rounds' lines mostly have one length, as a fixed layout's
    // do, so that lines are taken by their length; one byte of the line
    // rules now and then stands alone among their text.
    const size_t one_length = round >= 6 ? 16 + random() % 120 : 0;
    std::string input;
    size_t lines = 0;
    while (input.size() < 700 * 1000) {
      std::string line(one_length != 0 && random() % 40 != 0 ? one_length : random() % 120, 'x');
      for (char& c : line) {
        c = sparse ? "abcdefghFRANCE niger,"[random() % 21] : dense[random() % dense.size()];
        if (sparse && random() % (one_length != 0 ? 4000 : 50) == 0) {
          c = "\r\n\0\"; \t"[random() % 7];
        }
      }
      input += line + (random() % 9 == 0 ? "\r" : "\r\n");
      ++lines;
    }
    if (round == 4 || round == 7)
      input +=
          "\x1A"
          "after the end\r\n";
    for (const Layout& l : layouts) {
      gProgram.Settings.SourceFormat = l.format;
      gProgram.Settings.FieldStart = static_cast<int16_t>(1 + random() % 30);
      gProgram.Settings.FieldLength = static_cast<int16_t>(1 + random() % 30);
      gProgram.Settings.FieldDelimiter = l.delimiter;
      gProgram.Settings.UseLiterals = l.literals;
      gProgram.Settings.FieldNumber = static_cast<int16_t>(1 + random() % 4);
      gProgram.RecordCount = 0;
      WriteInput(input);
      const std::string expected = ReferenceRun(input_, output_);
      ProcessRecords();
      CloseAllFiles();
      const std::string written = Slurp(output_);
      // Where they part, rather than a diff of two long texts.
      const size_t at = static_cast<size_t>(
          std::mismatch(written.begin(),
                        written.begin() + std::min(written.size(), expected.size()),
                        expected.begin())
              .first -
          written.begin());
      ASSERT_TRUE(written == expected)
          << "round " << round << ", layout " << l.format << l.delimiter << ": from byte " << at
          << " written " << testing::PrintToString(written.substr(at, 60)) << ", expected "
          << testing::PrintToString(expected.substr(at, 60));
      OpenTextFile(input_, 1, FileMode::kInput);
      int32_t count = 0;
      for (; !AtEndOfFile(1); ++count) ReadLine(1);
      CloseAllFiles();
      EXPECT_EQ(gProgram.RecordCount, count) << "round " << round;
    }
  }
}

// The disk fills during the run: the output holds whole records only, every
// one of them as the reference steps write it, and the run ends with "Disk full".
TEST_F(ProcessRecordsTest, FullDiskKeepsWholeRecords) {
  gProgram.Settings.SourceFormat = "F";
  gProgram.Settings.FieldStart = 7;
  gProgram.Settings.FieldLength = 10;
  std::string input, whole;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "Smith France " + std::to_string(i) + std::string(i % 50, '.');
    input += line + "\r\n";
    whole += line + "  250FRA\r\n";
  }
  WriteInput(input);
  const rlim_t limit = 300 * 1000 + 11;
  int error = 0;
  {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      ProcessRecords();
    } catch (const RunError& e) {
      error = e.number;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(error, kErrDiskFull);
  const std::string written = Slurp(output_);
  ASSERT_LE(written.size(), limit);
  EXPECT_GT(written.size(), limit - 200);
  EXPECT_EQ(whole.compare(0, written.size(), written), 0);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
}

// A record whose output would pass the text limit ends the run with error 5
// after the records before it are written.
// A fixed field that cannot be taken out (start below 1, length below 0)
// fails with error 5 at the first record, counted, with nothing written.
TEST_F(ProcessRecordsTest, FieldThatCannotBeTakenOutIsAnIllegalFunctionCall) {
  for (const auto& [start, length] : {std::pair<int16_t, int16_t>{0, 10}, {7, -1}}) {
    gProgram.Settings.SourceFormat = "F";
    gProgram.Settings.FieldStart = start;
    gProgram.Settings.FieldLength = length;
    gProgram.RecordCount = 0;
    WriteInput("Smith France\r\nJones France\r\n");
    int error = 0;
    try {
      ProcessRecords();
    } catch (const RunError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, kErrIllegalFunctionCall) << start << " " << length;
    EXPECT_EQ(gProgram.RecordCount, 1) << start << " " << length;
    CloseAllFiles();
    EXPECT_EQ(Slurp(output_), "") << start << " " << length;
  }
}

TEST_F(ProcessRecordsTest, TooLongAnOutputRecordIsAnIllegalFunctionCall) {
  gProgram.Settings.SourceFormat = "F";
  gProgram.Settings.FieldStart = 7;
  gProgram.Settings.FieldLength = 10;
  WriteInput("Smith France\r\n" + std::string(32767 - 7, 'x') + "\r\nJones France\r\n");
  int error = 0;
  try {
    ProcessRecords();
  } catch (const RunError& e) {
    error = e.number;
  }
  EXPECT_EQ(error, kErrIllegalFunctionCall);
  EXPECT_EQ(gProgram.RecordCount, 2);
  CloseAllFiles();
  EXPECT_EQ(Slurp(output_), "Smith France  250FRA\r\n");
}

}  // namespace
