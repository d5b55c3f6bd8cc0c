// The run of the program: its phases in their fixed order, and FinishRun,
// where every orderly end meets.
#pragma once

// Creates the table storage, loads the table, asks the questions, processes
// the records, then FinishRun.
void RunSequence();

// Closes all files, puts the cursor at row 23, column 1 and ends the run
// with exit status 0.
[[noreturn]] void FinishRun();
