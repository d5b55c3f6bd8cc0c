// What the record copy (main/record_copy.cc) asks of the console between
// its batches of records: the count line, shown once for many records, and
// the poll, looked at only when PollKey would look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Once before a copy: in the stream, puts the screen's cursor at the count
// line's place as PrintCounterLine does there (error 5 outside the screen);
// on the screen ShowCountLine places it each time.
void PlaceCountLine(int row, int column);

// PrintCounterLine(row, column, label, n) for each n after `shown` up to
// `count`, as one: on the screen the last, in the stream the lines of those
// it writes. Signals are not looked at: the count reached is shown whatever
// comes next.
void ShowCountLine(int row, int column, std::string_view label, int32_t shown, int32_t count);

// How many records in a row PollKey would give "" for at once, with no
// other effect than counting its clock, which the caller then counts in
// its place: `free` (SIZE_MAX when nothing is counted), and whether the
// clock is counted at all.
struct QuietPolls {
  size_t free;
  bool clocked;
};
QuietPolls CountQuietPolls();

// The polls of `done` records after CountQuietPolls gave `quiet`: counted,
// and PollKey once when the last of them would look (or a signal waits).
// Returns what that PollKey gave, or "".
std::string PollAfterRecords(const QuietPolls& quiet, size_t done);
