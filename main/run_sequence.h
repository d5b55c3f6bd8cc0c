// The run of the program: its phases in their fixed order.
#pragma once

// Creates the table storage, loads the table, asks the questions, processes
// the records, then FinishRun.
void RunSequence();
