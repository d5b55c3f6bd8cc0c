// The record loop's fast path: records whose lines stand in the input's
// buffer copied a batch at a time, straight from the input's buffer into
// the output's, with their codes from the record coder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/record_coder.h"

// The record loop for the CR-scan lines (console/buffer_windows.h) that
// stand in the input's buffer, many in one call, with the effect of this
// for each of them, in order:
//   PrintCounterLine(row, column, label, ++count);
//   line = ReadLineView(in);
//   if (coder.TailOf(line, tail)) WriteLineOf(out, line, tail);
//   key = PollKey();
// The tails come from coder.TailsOf, many lines in one call. Under a
// terminal the screen's count is drawn once for several records (the
// screen is rendered only every few milliseconds), and in the stream its
// lines are written, always before anything that may end the run; signals
// are looked at between such batches, at most a few microseconds apart.
// Returns a key that PollKey gave, at once, after its record. Returns ""
// before a line that is not a CR-scan line or whose tail TailsOf does not
// give, at the input's end, before the count would pass INT32_MAX, and
// when `out` is written line by line: the caller then takes the next
// record one operation at a time. Error 5 when the line and its tail are
// longer than 32,767 bytes; every other error as the operations it stands
// for.
std::string CopyRecordBatches(int in, int out, int row, int column, std::string_view label,
                              int32_t& count, RecordCoder& coder);
