// The output record: the untouched record line with its two codes appended
// in the fixed or the delimited layout, written as one line of the output
// file.
#pragma once

#include <string>
#include <string_view>

#include "records/run_settings.h"

// The output file's channel.
constexpr int kOutputChannel = 2;

// Forms the output record of `record` into `out` (its capacity reused) and
// returns true; returns false, leaving `out` empty, when SourceFormat is
// neither "F" nor "D". Fixed: RecordLine, two blanks, then each code padded
// with blanks on the right to 3 characters and never cut. Delimited:
// RecordLine, FieldDelimiter, first code, FieldDelimiter, second code, each
// code between double quotes when UseLiterals is 1. Error 5 when the output
// record would be longer than 32,767 bytes.
bool FormOutputRecord(const RunSettings& settings, const RecordState& record, std::string& out);

// Writes the output record of `record` as one line (CR LF) to the output
// channel, nothing when SourceFormat is neither "F" nor "D", and then
// empties both record codes, on every path, so no code carries over to the
// next record. A failing write or error 5 raises its run-time error; the
// lines written before stay.
void WriteOutputRecord(const RunSettings& settings, RecordState& record);

// Writes `record_line` followed by `codes`, the rest of its output record
// formed already (RecordCoder), as one line to the output channel. Error 5
// when the two are longer than 32,767 bytes; a failing write raises its
// run-time error. The lines written before stay.
void WriteRecordWithCodes(std::string_view record_line, std::string_view codes);
