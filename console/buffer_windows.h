// The record copy's access to the channels' buffers: it reads lines and
// forms records in them directly, through windows the channels lend and
// take back, and takes many lines at once by one scan each for their CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/bytes.h"
#include "console/slack.h"
#include "console/text.h"

// An input window: the unread bytes [next, end), a CR standing at end, when
// the next line may be taken from them by a scan to its CR; empty (next ==
// end) when it may not (a LF left from the last line end, the text ended).
// kBufferSlack readable bytes lie behind end's CR (console/slack.h).
// ReturnInput gives back the place up to which the lines were taken, before
// any other operation on the channel (nothing when the channel is closed).
// Error 52 (not open), 62 (for output).
struct InputWindow {
  const char* next;
  const char* end;
};
InputWindow BorrowInput(int channel);
void ReturnInput(int channel, const char* next);

// An output window: room [next, end) for whole lines, each line end's
// buffer offset (from `start`) to be added to `line_ends`; empty for a
// channel written line by line. ReturnOutput takes the lines up to `next`
// and writes out what fills a piece of `piece` bytes, raising WriteLine's
// errors; nothing when the channel was closed by a failure meanwhile. A
// line of up to 32,769 bytes always has room while less than `piece` bytes
// wait. Error 52 (not open), 54 (for input).
struct OutputWindow {
  char* start;
  char* next;
  char* end;
  std::vector<uint32_t>* line_ends;
  size_t piece;
};
OutputWindow BorrowOutput(int channel);
void ReturnOutput(int channel, char* next);

// A CR-scan line: one that a scan to its CR takes as ReadLineView would
// take it. It holds no NUL, LF or Ctrl+Z, is no longer than a text value,
// and its CR is not the window's last byte.

// Takes the window's next line into `line` when it is a CR-scan line;
// otherwise false, with the window as it was.
inline bool TakeCrScanLine(InputWindow& window, std::string_view& line);

// TakeCrScanLine up to `max` times, the lines into `lines`; the number
// taken. The lines of a list mostly have one length: after the first line,
// and after two lines of one length, a line as long is taken when the byte
// behind it is its CR and none of its bytes is one the line rules look at,
// which is tested for the whole line at once; any other line by the scan
// to its CR. With `guessed`, such a line is taken by its CR alone, its
// bytes not looked at, and its bit (1 << i for lines[i]) set in *guessed:
// the caller looks at its bytes (as it copies them) and takes it as a line
// only when none is below 27 or IsCrScanLine says so. Reads up to 63 bytes
// past the window's end. REQUIRES: max <= 64 with `guessed`.
inline size_t TakeCrScanLines(InputWindow& window, std::string_view* lines, size_t max,
                              uint64_t* guessed = nullptr);

// Whether a line taken by its length is a line: TakeCrScanLine takes it
// whole from its start. `end` is the window's end.
inline bool IsCrScanLine(std::string_view line, const char* end);

// ---- Implementation details ----

inline bool TakeCrScanLine(InputWindow& window, std::string_view& line) {
  const char* p = window.next;
  if (p >= window.end || *p == kCtrlZ) return false;
  const char* cr = FindLineRuleByte(p);
  if (*cr != '\r' || cr + 1 >= window.end || static_cast<size_t>(cr - p) > kMaxTextLength) {
    return false;
  }
  line = std::string_view(p, static_cast<size_t>(cr - p));
  window.next = cr + (cr[1] == '\n' ? 2 : 1);
  return true;
}

inline size_t TakeCrScanLines(InputWindow& window, std::string_view* lines, size_t max,
                              uint64_t* guessed) {
  // The block scan below reads up to 63 bytes past the window's end.
  static_assert(kBufferSlack >= 64, "see console/slack.h");
  const char* p = window.next;
  const char* const end = window.end;
  size_t size = 0;  // the length lines are taken by, 0 for none
  size_t last_scanned = SIZE_MAX;
  size_t taken = 0;
  if (guessed != nullptr) *guessed = 0;
  // The scan goes over blocks of 64 bytes, one bit for each byte below 27
  // not yet passed, so that lines of other lengths have each byte looked
  // at once.
  const char* block = nullptr;
  uint64_t bits = 0;
  while (taken < max) {
    if (size >= 16 && static_cast<size_t>(end - p) > size + 1 && p[size] == '\r' &&
        (guessed != nullptr || NoByteBelow27(p, size))) {
      if (guessed != nullptr) *guessed |= uint64_t{1} << taken;
      lines[taken++] = std::string_view(p, size);
      p += size + (p[size + 1] == '\n' ? 2 : 1);
      continue;
    }
    // At the window's end the scan finds its CR, and a Ctrl+Z at p is
    // found as the first byte: both end the batch below.
    if (block == nullptr || p < block || p - block >= 64) {
      block = p;
      bits = BytesBelow27(block);
    } else {
      bits &= ~uint64_t{0} << (p - block);
    }
    // The first of CR, LF, NUL and Ctrl+Z from p on must be a CR within
    // the window, with a byte behind it.
    const char* cr;
    for (;;) {
      while (bits == 0) {
        block += 64;
        bits = BytesBelow27(block);
      }
      cr = block + __builtin_ctzll(bits);
      const char c = *cr;
      if (c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ) break;
      bits &= bits - 1;  // a TAB or another control byte of the text
    }
    if (*cr != '\r' || cr + 1 >= end || static_cast<size_t>(cr - p) > kMaxTextLength) break;
    // A line is taken by its length after the first line, or after two
    // lines of that length.
    const size_t scanned = static_cast<size_t>(cr - p);
    size = scanned == last_scanned || last_scanned == SIZE_MAX ? scanned : 0;
    last_scanned = scanned;
    lines[taken++] = std::string_view(p, scanned);
    p = cr + (cr[1] == '\n' ? 2 : 1);
  }
  window.next = p;
  return taken;
}

inline bool IsCrScanLine(std::string_view line, const char* end) {
  InputWindow rest{line.data(), end};
  std::string_view whole;
  return TakeCrScanLine(rest, whole) && whole.size() == line.size();
}
