// The record loop over the program's state: processing screen, counter,
// records and quit prompt. Records are read as views into the input's
// buffer, many at a time, its codes part found by the raw bytes of its country field, and
// the two copied straight into the output's buffer: nothing is allocated
// per record, and a field seen before costs no normalisation.
#include "main/process_records.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/text_file.h"
#include "main/program_state.h"
#include "main/run_sequence.h"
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

  // Nothing in the loop changes the settings. Without a layout a record is
  // only counted and read.
  std::optional<RecordCoder> coder;
  if (settings.SourceFormat == "F" || settings.SourceFormat == "D") {
    coder.emplace(settings, p.Table);
  }
  // Lines come many at a time while they stand plainly in the input's
  // buffer; the others, and the end, one at a time by the line rules.
  constexpr size_t kBatch = 256;
  std::string_view batch[kBatch];
  size_t taken = 0, next = 0;
  int32_t count = p.RecordCount;
  for (;;) {
    if (next == taken) {
      taken = TakeLines(kInputChannel, batch, kBatch);
      next = 0;
    }
    const bool plain = next < taken;
    if (!plain && AtEndOfFile(kInputChannel)) break;
    // The count is a 32-bit number: past its range the run ends with the
    // overflow report rather than showing a wrong count.
    if (count == INT32_MAX) RaiseRunError(kErrOverflow);
    p.RecordCount = ++count;
    PrintCounterLine(7, 5, "Processing Record:  ", count);
    const std::string_view line = plain ? batch[next++] : ReadLineView(kInputChannel);
    if (coder && !IsBlankText(line)) WriteRecordWithCodes(line, coder->CodesFor(line));
    if (!PollKey().empty()) AskQuit();
  }
}
