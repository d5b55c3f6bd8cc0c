// The stream's bytes wait in one page-aligned buffer, written out whole.
#include "console/stream.h"

#include <algorithm>

#include "console/bytes.h"
#include "console/screen.h"
#include "console/terminal.h"

void OutputStream::Flush() {
  if (size_ == 0) return;
  WriteAll(fd_, std::string_view(buffer_.get(), size_));
  size_ = 0;
}

// Flushes first when n more bytes would pass kCapacity, so earlier output keeps its order. The
// pointer holds only until the next flush, and size_ must grow by what was written there.
char* OutputStream::Room(size_t n) {
  if (!buffer_) buffer_ = NewPageBuffer(kCapacity);
  if (size_ + n > kCapacity) Flush();
  return buffer_.get() + size_;
}

void OutputStream::Bytes(const char* p, size_t n) {
  // Too big for the buffer even when empty; what waits goes out first to keep the order.
  if (n > kCapacity) {
    Flush();
    WriteAll(fd_, std::string_view(p, n));
    return;
  }
  CopyBytes(Room(n), p, n);
  size_ += n;
}

void OutputStream::Append(std::string_view bytes) {
  Bytes(bytes.data(), bytes.size());
  FlushIfFull();
}

void OutputStream::Printed(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* line_end = FindLineEnd(p, end);
    Bytes(p, static_cast<size_t>(line_end - p));
    // Text after the last line end gets no CR LF, so a label can be followed by its number.
    if (line_end == end) break;
    Bytes("\r\n", 2);
    p = line_end + 1;
  }
  FlushIfFull();
}

// Formed in place; the number's text holds no CR or LF.
void OutputStream::NumberLine(int32_t number) {
  const size_t length = NumberLineLength(number);
  char* out = Room(length + 2);
  PutNumberLineText(number, out, length);
  out[length] = '\r';
  out[length + 1] = '\n';
  size_ += length + 2;
  FlushIfFull();
}

void OutputStream::CountLine(std::string_view label, int32_t number) {
  Printed(label);
  NumberLine(number);
}

void OutputStream::CountLines(std::string_view label, int32_t from, int32_t to) {
  if (to <= from) return;
  if (from < 1 && to >= 1) CountLine(label, 1);
  // The first multiple above `from`: 9999 gives 10000, 10000 gives 20000. 64 bits keep the last
  // step from overflowing near the int32_t maximum.
  for (int64_t n = (static_cast<int64_t>(std::max(from, 0)) / kCountEvery + 1) * kCountEvery;
       n <= to; n += kCountEvery) {
    CountLine(label, static_cast<int32_t>(n));
  }
  // From 9999 to 25000 writes 10000 and 20000 and keeps 25000, replacing any number kept before.
  count_pending_ = to != 1 && to % kCountEvery != 0;
  if (count_pending_) {
    count_label_.assign(label);
    count_number_ = to;
  }
}

void OutputStream::WritePendingCountLine() {
  if (!count_pending_) return;
  // Cleared first, so a second call writes nothing.
  count_pending_ = false;
  CountLine(count_label_, count_number_);
}
