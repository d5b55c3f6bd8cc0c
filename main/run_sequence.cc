// The run of the program: its phases in their fixed order.
#include "main/run_sequence.h"

#include "console/console.h"
#include "countries/country_list.h"
#include "main/ask_field_location.h"
#include "main/ask_files_and_format.h"
#include "main/built_list_image.h"
#include "main/finish_run.h"
#include "main/process_records.h"
#include "main/program_state.h"

void RunSequence() {
  // Assigning a fresh value means the load below starts from a newly made table, whatever the
  // global held before.
  gProgram.Table = CountryTable{};
  LoadCountryTable(gProgram.Table, gProgram.TitleLine, BuiltListImage());
  ClearScreen();
  AskFilesAndFormat();
  ClearScreen();
  AskFieldLocation();
  // Clears the field questions away before the record phase starts.
  ClearScreen();
  ProcessRecords();
  FinishRun();
}
