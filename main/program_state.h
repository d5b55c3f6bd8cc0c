// Everything the run keeps from start to end, in one place.
#pragma once

#include <cstdint>
#include <string>

#include "countries/country_table.h"
#include "records/run_settings.h"

struct ProgramState {
  CountryTable Table;
  RunSettings Settings;
  std::string TitleLine;
  std::string OperatorAnswer;
  int32_t RecordCount = 0;
};

extern ProgramState gProgram;
