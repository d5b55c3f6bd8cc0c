// The record loop over real files, with the keyboard at its end: what goes
// from the input to the output, and where the count stops.
#include "main/process_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/run_error.h"
#include "console/text_file.h"
#include "main/program_state.h"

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

}  // namespace
