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
