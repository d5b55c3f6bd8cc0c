// The record loop over the program's state: processing screen, counter,
// records and quit prompt.
#include "main/process_records.h"

#include "console/console.h"
#include "console/text_file.h"
#include "main/program_state.h"

void ProcessRecords() {
  ProgramState& p = gProgram;
  MoveCursor(1, 5);
  PrintLine(p.TitleLine);
  MoveCursor(3, 5);
  PrintText("Source:  ");
  PrintLine(p.Settings.InputPath);
  MoveCursor(4, 5);
  PrintText("Target:  ");
  PrintLine(p.Settings.OutputPath);
  OpenTextFile(p.Settings.InputPath, 1, FileMode::kInput);
  OpenTextFile(p.Settings.OutputPath, 2, FileMode::kOutput);
  while (!AtEndOfFile(1)) {
    ++p.RecordCount;
    MoveCursor(7, 5);
    PrintText("Processing Record:  ");
    PrintNumberLine(p.RecordCount);
    ReadLine(1, p.Record.RecordLine);
  }
}
