// The record loop over the program's state: processing screen, counter,
// records and quit prompt. CopyRecordBatches copies the records whose lines
// stand whole in the input's buffer many at a time; each record's codes part is
// found by the raw bytes of its country field, so a field seen before costs
// no normalisation; nothing is allocated per record.
#include "main/process_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"
#include "main/finish_run.h"
#include "main/program_state.h"
#include "main/record_copy.h"
#include "records/field_extraction.h"
#include "records/output_record.h"
#include "records/record_coder.h"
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

  // Nothing in the loop changes the settings.
  RecordCoder coder(settings, p.Table);
  // Records come many at a time while their lines stand in the input's
  // buffer (CopyRecordBatches); the others, and the end, one operation at
  // a time.
  constexpr std::string_view kLabel = "Processing Record:  ";
  // The first record one operation at a time: a UTF-8 byte order mark in
  // front of it is no part of its field (fixed or delimited), yet stays in
  // the line that is written, and a line of the mark alone is not blank.
  if (!AtEndOfFile(kInputChannel)) {
    PrintCounterLine(7, 5, kLabel, ++p.RecordCount);
    const std::string_view line = ReadLineView(kInputChannel);
    if (!IsBlankText(line)) WriteRecordWithCodes(line, coder.CodesFor(WithoutByteOrderMark(line)));
    if (!PollKey().empty()) AskQuit();
  }
  for (;;) {
    if (!CopyRecordBatches(kInputChannel, kOutputChannel, 7, 5, kLabel, p.RecordCount, coder)
             .empty()) {
      AskQuit();
      continue;
    }
    if (AtEndOfFile(kInputChannel)) break;
    // The count is a 32-bit number: past its range the run ends with the
    // overflow report rather than showing a wrong count.
    if (p.RecordCount == INT32_MAX) RaiseRunError(kErrOverflow);
    PrintCounterLine(7, 5, kLabel, ++p.RecordCount);
    const std::string_view line = ReadLineView(kInputChannel);
    std::string_view tail;
    if (coder.TailOf(line, tail)) WriteRecordWithCodes(line, tail);
    if (!PollKey().empty()) AskQuit();
  }
}
