// Sequential text files on numbered channels 1 to 255: opening for input or
// output, reading a line, testing for the end, writing a line, closing all.
// Every failure raises its run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/bytes.h"
#include "console/text.h"

enum class FileMode { kInput, kOutput };

// Buffers between the program and the system start on a page of their own:
// the kernel copies between them and the page cache several times faster
// when the two stand alike within a page. NewPageBuffer gives a zeroed one
// of at least `size` bytes, or throws std::bad_alloc. Its pages come from
// the system as they are first used: a buffer larger than what passes
// through it costs neither the time nor the memory of the rest.
constexpr size_t kPageSize = 4096;
struct FreePageBuffer {
  size_t size = 0;
  void operator()(char* p) const;
};
using PageBuffer = std::unique_ptr<char[], FreePageBuffer>;
PageBuffer NewPageBuffer(size_t size);

// Opens `name` (code page 850, trailing blanks removed) on `channel`.
// Errors 52 (channel out of range, empty name), 55 (channel in use, or the
// same file, by device and inode, already open on another channel with
// either for output; nothing is created or cut then), 64, 53, 76, 75, 70,
// 67, 68, 57 as the system's refusal decides. Output to a regular file is
// cut to length 0 at the first write-out or at the close; other files are
// written as they are, a character device (terminal, printer) line by line.
// A FIFO that nobody reads is refused with 68 rather than waited for.
void OpenTextFile(std::string_view name, int channel, FileMode mode);

// The next line without its line end. Error 52 (not open), 62 (at the end,
// or the channel is for output), 5 (line longer than 32,767 bytes).
std::string ReadLine(int channel);
// The same into a buffer the caller reuses.
void ReadLine(int channel, std::string& line);
// The same line without a copy: a view into the channel's buffer, valid
// until the next operation on the channel.
std::string_view ReadLineView(int channel);

// The record loop's reading, many lines at a time: up to `max` of the lines
// that stand whole in the channel's buffer, into `lines` as views valid
// until the next operation on the channel, each what ReadLineView would
// give, in order; the count taken. Takes none when the next line needs
// more than a scan to its CR: when it holds a NUL, a LF of its own or a
// Ctrl+Z, crosses the buffer's end, is longer than a text value, or the
// input is at its end; AtEndOfFile and ReadLineView then take it. Reads
// nothing from the system. Error 52 (not open), 62 (for output).
size_t TakeLines(int channel, std::string_view* lines, size_t max);

// The console's record copy works in the channels' buffers themselves.
// An input window: the unread bytes [next, end), a CR standing at end, when
// the next line may be taken from them by a scan to its CR; empty (next ==
// end) when it may not (a LF left from the last line end, the text ended).
// ReturnInput gives back the place up to which the lines were taken, before
// any other operation on the channel (nothing when the channel is closed).
struct InputWindow {
  const char* next;
  const char* end;
};
// The bytes readable behind an input window's end, so that the record copy
// may load whole blocks from a line's start past the line's end.
constexpr size_t kWindowSlack = 128;
InputWindow BorrowInput(int channel);
void ReturnInput(int channel, const char* next);
// Takes the window's next line into `line` when a scan to its CR takes it
// as ReadLineView would: the line holds no NUL, LF or Ctrl+Z, is no longer
// than a text value, and its CR is not the window's last byte. Otherwise
// false, with the window as it was.
inline bool TakePlainLine(InputWindow& window, std::string_view& line) {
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
// TakePlainLine up to `max` times, the lines into `lines`; the number taken.
// The lines of a list mostly have one length: after the first line, and
// after two lines of one length, a line as long is taken when the byte behind it is its CR and
// none of its bytes is one the line rules look at, which is tested for the
// whole line at once; any other line by the scan to its CR. With `guessed`, such a line
// is taken by its CR alone, its bytes not looked at, and its bit (1 << i
// for lines[i]) set in *guessed: the caller looks at its bytes (as it
// copies them) and takes it as a line only when none is below 27 or
// TakePlainLine takes it whole. REQUIRES: max <= 64 with `guessed`.
inline size_t TakePlainLines(InputWindow& window, std::string_view* lines, size_t max,
                             uint64_t* guessed = nullptr) {
  const char* p = window.next;
  const char* const end = window.end;
  size_t size = 0;  // the length lines are taken by, 0 for none
  size_t last_scanned = SIZE_MAX;
  size_t taken = 0;
  if (guessed != nullptr) *guessed = 0;
  // The scan goes over blocks of 64 bytes, one bit for each byte below 27
  // not yet passed, so that lines of other lengths have each byte looked
  // at once. It reads up to 63 bytes behind the window's end, within the
  // buffer's slack.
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
// Whether a line taken by its length is a line: none of its bytes below 27,
// or TakePlainLine takes it whole from its start. `end` is the window's end.
inline bool IsPlainLine(std::string_view line, const char* end) {
  InputWindow rest{line.data(), end};
  std::string_view whole;
  return TakePlainLine(rest, whole) && whole.size() == line.size();
}
// An output window: room [next, end) for whole lines, each line end's
// buffer offset (from `start`) to be added to `line_ends`; empty for a
// channel written line by line. ReturnOutput takes the lines up to `next`
// and writes out what fills a piece of `piece` bytes, raising WriteLine's
// errors; nothing when the channel was closed by a failure meanwhile. A
// line of up to 32,769 bytes always has room while less than `piece` bytes
// wait.
struct OutputWindow {
  char* start;
  char* next;
  char* end;
  std::vector<uint32_t>* line_ends;
  size_t piece;
};
// A regular file takes larger pieces at a lower cost each; a pipe or a
// device gets smaller ones, so that a run is never far ahead of a slow
// reader.
constexpr size_t kOutputPiece = 256 * 1024;
constexpr size_t kFileOutputPiece = 512 * 1024;
OutputWindow BorrowOutput(int channel);
void ReturnOutput(int channel, char* next);

// True when no further byte can be read: the file is exhausted or the next
// byte is Ctrl+Z. Consumes nothing. Error 52 (not open), 54 (for output).
bool AtEndOfFile(int channel);

// Appends the text and CR LF; a line is never broken. Error 52, 54, 61 (disk
// full: the channel is closed, the lines before stay), 57, 70, 75. After a
// failed write a regular file ends after its last whole line.
void WriteLine(int channel, std::string_view text);
// WriteLine of `head` and `tail` joined, without joining them first.
void WriteLineOf(int channel, std::string_view head, std::string_view tail);
// WriteLine of the parts joined in order, without joining them first.
void WriteLineParts(int channel, std::span<const std::string_view> parts);
// WriteLine in two steps, for a caller that forms the line in place:
// BeginLine returns room in the channel's buffer for a line of `length`
// bytes (errors as WriteLine); the caller writes all of them there and then
// calls EndLine, which adds CR LF, with no other operation on the channel
// between the two.
char* BeginLine(int channel, size_t length);
void EndLine(int channel);

// Flushes and closes every open channel. A channel whose flush fails is
// closed as WriteLine's failure closes it, the others are still flushed and
// closed, and then the first failure's error is raised.
void CloseAllFiles();
