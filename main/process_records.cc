// The record loop over the program's state: processing screen, counter,
// records and quit prompt. The loop reuses the record's buffers, so a
// record costs its reading, its extraction and its writing and nothing per
// record is allocated once the buffers have grown.
#include "main/process_records.h"

#include <cstdint>

#include "console/console.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"
#include "main/finish_run.h"
#include "main/program_state.h"
#include "records/code_lookup.h"
#include "records/field_extraction.h"
#include "records/output_record.h"
#include "util/text_utils.h"

namespace {

constexpr int kInputChannel = 1;

// Asks whether to quit; a "Y" anywhere in the answer ends the run, any
// other answer is wiped and the loop goes on.
void AskQuit() {
  ProgramState& p = gProgram;
  MoveCursor(23, 1);
  p.OperatorAnswer = AskLine("Quit? (Y/N):  ");
  if (FindText(UpperCase(p.OperatorAnswer), "Y") > 0) FinishRun();
  MoveCursor(23, 1);
  PrintLine(Blanks(30));
}

}  // namespace

void ProcessRecords() {
  ProgramState& p = gProgram;
  const RunSettings& settings = p.Settings;
  RecordState& record = p.Record;
  MoveCursor(1, 5);
  PrintLine(p.TitleLine);
  MoveCursor(3, 5);
  PrintText("Source:  ");
  PrintLine(settings.InputPath);
  MoveCursor(4, 5);
  PrintText("Target:  ");
  PrintLine(settings.OutputPath);
  OpenTextFile(settings.InputPath, kInputChannel, FileMode::kInput);
  OpenTextFile(settings.OutputPath, kOutputChannel, FileMode::kOutput);

  CodeLookup lookup(p.Table);
  // Nothing in the loop changes the settings.
  const bool fixed = settings.SourceFormat == "F";
  const bool delimited = settings.SourceFormat == "D";
  while (!AtEndOfFile(kInputChannel)) {
    // The count is a 32-bit number: past its range the run ends with the
    // overflow report rather than showing a wrong count.
    if (p.RecordCount == INT32_MAX) RaiseRunError(kErrOverflow);
    ++p.RecordCount;
    MoveCursor(7, 5);
    PrintText("Processing Record:  ");
    PrintNumberLine(p.RecordCount);
    ReadLine(kInputChannel, record.RecordLine);
    if (!IsBlankText(record.RecordLine)) {
      if (fixed) {
        ExtractFixedField(record.RecordLine, settings, record.CountryField);
      }
      if (delimited) {
        ExtractDelimitedField(record.RecordLine, settings, record.CountryField);
      }
      if (!record.CountryField.empty()) {
        lookup.LookUpCodes(record.CountryField, record.RecordFirstCode, record.RecordSecondCode);
      }
      WriteOutputRecord(settings, record);
    }
    if (!PollKey().empty()) AskQuit();
  }
}
