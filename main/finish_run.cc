// The orderly end of the run.
#include "main/finish_run.h"

#include "console/console.h"
#include "console/text_file.h"

void FinishRun() {
  CloseAllFiles();
  MoveCursor(23, 1);
  EndRun();
}
