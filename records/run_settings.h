// The operator's answers that steer the record processing, and the current
// record with its codes.
#pragma once

#include <cstdint>
#include <string>

struct RunSettings {
  std::string InputPath;
  std::string OutputPath;
  std::string SourceFormat;  // "F", "D", or empty
  int16_t FieldStart = 0;    // fixed layout
  int16_t FieldLength = 0;
  std::string FieldDelimiter;  // delimited layout: the key pressed
  int UseLiterals = 0;         // 0 or 1
  int16_t FieldNumber = 0;
};

struct RecordState {
  std::string RecordLine;       // as read, untrimmed
  std::string CountryField;     // extracted and normalised
  std::string RecordFirstCode;  // empty between records
  std::string RecordSecondCode;
};
