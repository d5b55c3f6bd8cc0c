// FinishRun: where every orderly end of the run meets, whichever phase it
// comes from.
#pragma once

// Closes all files, puts the cursor at row 23, column 1 and ends the run
// with exit status 0.
[[noreturn]] void FinishRun();
