// Standard output as a stream, when it is not a terminal: what the program
// prints, with each CR and LF written as CR LF, gathered into large pieces;
// and the record loop's count lines, of which the stream keeps only a few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_file.h"

class OutputStream {
 public:
  explicit OutputStream(int fd) : fd_(fd) {}

  // Writes out every byte that waits.
  void Flush();
  // Bytes as they are, written out when a piece is full.
  void Append(std::string_view bytes);
  // Bytes as they are, not written out before the next Flush or full piece:
  // the bytes of the report and the break ending.
  void Bytes(const char* p, size_t n);
  // Printed bytes: each CR and each LF becomes CR LF.
  void Printed(std::string_view bytes);
  // PrintNumberLine's text and CR LF.
  void NumberLine(int32_t number);

  // The count lines for the numbers after `from` up to `to`, shown one
  // after another: those of 1 and of every kCountEvery-th number are
  // written, and `to` is kept for WritePendingCountLine if it is not one
  // of them. One a record would make the log of a long run larger than its
  // output.
  static constexpr int32_t kCountEvery = 10000;
  void CountLines(std::string_view label, int32_t from, int32_t to);
  // The last count line kept, if any: the first thing every ending writes.
  void WritePendingCountLine();

 private:
  // A file takes pieces of this much at a tenth less of the kernel's time
  // than pieces a quarter the size.
  static constexpr size_t kFlushSize = 256 * 1024;
  static constexpr size_t kCapacity = 2 * kFlushSize;

  // Room for n more bytes at the end, n at most kCapacity; the caller
  // writes them and adds n to size_.
  char* Room(size_t n);
  void FlushIfFull() {
    if (size_ >= kFlushSize) Flush();
  }
  // PrintText(label) and PrintNumberLine(number) as the stream gets them.
  void CountLine(std::string_view label, int32_t number);

  int fd_;
  PageBuffer buffer_;  // made on first use
  size_t size_ = 0;
  bool count_pending_ = false;
  std::string count_label_;
  int32_t count_number_ = 0;
};
