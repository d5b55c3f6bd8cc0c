// The run of the program: its phases in their fixed order, and FinishRun.
#include "main/run_sequence.h"

#include "console/console.h"
#include "console/text_file.h"
#include "countries/country_list.h"
#include "main/ask_field_location.h"
#include "main/ask_files_and_format.h"
#include "main/process_records.h"
#include "main/program_state.h"

ProgramState gProgram;

void RunSequence() {
  gProgram.Table = CountryTable{};
  LoadCountryTable(gProgram.Table, gProgram.TitleLine);
  ClearScreen();
  AskFilesAndFormat();
  ClearScreen();
  AskFieldLocation();
  ClearScreen();
  ProcessRecords();
  FinishRun();
}

void FinishRun() {
  CloseAllFiles();
  MoveCursor(23, 1);
  EndRun();
}
