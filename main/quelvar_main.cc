// QUELVAR: appends country codes to the records of a mailing list.
#include "console/console.h"
#include "main/run_sequence.h"

int main() { return RunProgram(RunSequence); }
