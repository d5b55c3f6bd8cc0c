// The one instance of the program's state.
#include "main/program_state.h"

ProgramState gProgram;
