// Slack: the bytes past the end of what a buffer holds that the fast paths
// load or store as whole blocks without testing for the end. Every number
// here is relied on by the code named beside it; each of those places has
// a static_assert against these constants.
#pragma once

#include <cstddef>

// The widest block a copy moves at once: MoveBlock<128> and
// CopyBytesByBlocks (console/bytes.h), which copy 128 bytes from a
// record's start whatever its length up to that.
constexpr size_t kWidestBlock = 128;

// Input. Every channel buffer (NewPageBuffer in console/text_file.cc, the
// only allocation) holds one byte more than its capacity, for the CR
// sentinel behind the last byte read, and kBufferSlack zeroed readable
// bytes behind that. Who reads there:
//   FindLineRuleByte: up to 32 bytes past the sentinel;
//   TakeCrScanLines: up to 63 bytes past the window's end (64-byte blocks);
//   the record copy (main/record_copy.cc): kWidestBlock bytes from a
//     line's start, which may be the window's last line;
//   the record coder: kLineSlack bytes past the end of each line of a batch.
// Nobody writes there.
constexpr size_t kBufferSlack = 128;

// What the record coder may read past the end of a line handed to it in a
// batch (RecordCoder::TailsOf): its delimited field walk loads one 64-byte
// block from a line's start, and the memo's probe ByteMemo::kPaddedBytes
// from a field's start; the field ends within its line.
constexpr size_t kLineSlack = 64;

// Output. The record copy stores kWidestBlock bytes at the place of each
// record it forms, and a tail's short copy up to 32 bytes at its place: an
// output buffer keeps room for a whole line of kMaxTextLength + 2 bytes
// behind the piece it fills (console/text_file.cc), and no record is
// formed at or after the piece's end.

static_assert(kBufferSlack >= kWidestBlock && kBufferSlack >= kLineSlack);
