// For tests and benchmarks only: the record copy's taking of lines as one
// channel operation.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/buffer_windows.h"

// Up to `max` of the lines that stand whole in the channel's buffer, into
// `lines` as views valid until the next operation on the channel, each
// what ReadLineView would give, in order; the count taken. Takes none when
// the next line is not a CR-scan line (console/buffer_windows.h) or the
// input is at its end; AtEndOfFile and ReadLineView then take it. Reads
// nothing from the system. Error 52 (not open), 62 (for output).
inline size_t TakeLines(int channel, std::string_view* lines, size_t max) {
  InputWindow window = BorrowInput(channel);
  const size_t taken = TakeCrScanLines(window, lines, max);
  ReturnInput(channel, window.next);
  return taken;
}
