// The record loop: the processing screen, the copy of the input file record
// by record with the country codes appended, the running count and the quit
// prompt.
#pragma once

// Shows the processing screen, opens the input file on channel 1 and the
// output file on channel 2, and processes every record of the input. Returns
// at the end of the input; a "Y" to the quit prompt ends the run through
// FinishRun instead. Every file or console failure raises its run-time error.
// REQUIRES: gProgram.Settings.SourceFormat is "F" or "D" (the dialogue
// asks until it is one of them).
void ProcessRecords();
