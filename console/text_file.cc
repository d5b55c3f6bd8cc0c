// Sequential text files on numbered channels: large buffers between the
// record loop and the system, the line rules of reading, whole lines kept
// on disk when a write fails.
#include "console/text_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "console/buffer_windows.h"
#include "console/bytes.h"
#include "console/cp850.h"
#include "console/run_error.h"
#include "console/slack.h"
#include "console/terminal.h"

namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
constexpr size_t kInputBufferSize = 256 * 1024;
// Output goes to the system in pieces (kFileOutputPiece bytes to a regular
// file, kOutputPiece to anything else) at file offsets that are multiples
// of their size, which the kernel takes at a steady pace. The buffer has
// room for a whole line more, so a line never waits for a write-out to
// begin; it stays small enough that a run whose output is a slow pipe is
// never far ahead of its reader.
constexpr size_t kOutputLineRoom = 40 * 1024;
// A regular file takes larger pieces at a lower cost each; a pipe or a
// device gets smaller ones, so that a run is never far ahead of a slow
// reader.
constexpr size_t kOutputPiece = 256 * 1024;
constexpr size_t kFileOutputPiece = 512 * 1024;
constexpr size_t kMaxLine = 32767;
// Once the run is told to end, the longest wait for a reader to take more
// of the output.
constexpr int kDrainWaitMs = 1000;
// An input buffer holds a CR just behind its last byte read, so that the
// scan for the bytes of the line rules needs no end test, and kBufferSlack
// readable bytes behind that, so that the scans and the record copy may
// load whole blocks (console/slack.h). The record copy forms a record of
// up to a text value's length at any place before the piece's end.
static_assert(kOutputLineRoom >= kMaxLine + 2 && kMaxLine + 2 >= kWidestBlock,
              "see console/slack.h");

struct Channel {
  int fd = -1;
  FileMode mode = FileMode::kInput;
  // Only a regular file is cut to length 0, checked against the other
  // channels for identity, and cut back to its last whole line on failure.
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  PageBuffer buffer;
  size_t capacity = 0;
  // Output: the size of the pieces written out.
  size_t piece = kOutputPiece;

  // Input: bytes pos..fill of the buffer are still unread.
  size_t pos = 0;
  size_t fill = 0;
  // The system reported the end of the file; it is not asked again.
  bool exhausted = false;
  // A Ctrl+Z was met: nothing behind it is ever read.
  bool text_ended = false;
  // The last line ended with a CR; a LF directly after it belongs to it.
  bool skip_lf = false;

  // Output to a character device (a terminal, a printer) goes out line by
  // line, since someone may be watching it.
  bool by_line = false;
  // Output: the first write-out cuts the old contents first.
  bool pending_cut = false;
  // The run was told to end: writes no longer wait without limit.
  bool draining = false;
  // The length of the line BeginLine made room for.
  size_t line_begun = 0;
  // Where in the file the buffer's first byte goes.
  off_t base = 0;
  // Input: how many bytes the system has given.
  off_t read_offset = 0;
  // Buffer offsets just behind each line written into it, so that a write
  // that fails half-way can be cut back to a whole line; the buffer may
  // begin with the rest of a line whose start went out with the last piece.
  std::vector<uint32_t> line_ends;
  // The file offset just behind the last whole line already written out.
  off_t written_line_end = 0;
};

std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels;

Channel& OpenChannel(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel || !channels[channel]) {
    RaiseRunError(kErrBadFileNameOrNumber);
  }
  return *channels[channel];
}

void CloseDescriptor(int fd) {
  // Linux releases the descriptor even when close is interrupted: never retry.
  ::close(fd);
}

// Waits until a descriptor that someone else made non-blocking is ready, or
// a signal arrives.
void WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  ::poll(&p, 1, -1);
}

// A signal makes a blocked read or write return early (the handlers do not
// restart it): one that ends the run ends it there, rather than wait for a
// reader or a writer that may never come.
void EndIfTold() {
  if (int signal = PendingEndSignal()) throw SignalEnd{signal};
}

// ---------------------------------------------------------------- opening

bool IsControlByte(unsigned char c) { return c < 32 || c == 127; }

bool DirectoryExists(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".")
                    : slash == 0               ? std::string("/")
                                               : path.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenErrorNumber(int err, const std::string& path, FileMode mode) {
  switch (err) {
    case ENOENT:
      return DirectoryExists(path) ? kErrFileNotFound : kErrPathNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrPathFileAccess;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return kErrPermissionDenied;
    case EMFILE:
    case ENFILE:
    case ENOSPC:
    case EDQUOT:
      return kErrTooManyFiles;
    case ENXIO:
    case ENODEV:
      return kErrDeviceUnavailable;
    case ENAMETOOLONG:
      return kErrBadFileName;
    case EIO:
      return kErrDeviceIo;
    default:
      return mode == FileMode::kInput ? kErrFileNotFound : kErrTooManyFiles;
  }
}

// The system path of a device name such as "LPT1:", or nullptr when the
// name is not one. What follows the colon (a device's options) is ignored.
const char* DevicePath(std::string_view name, bool& known) {
  known = false;
  if (name.size() < 5 || name[4] != ':') return nullptr;
  char word[5];
  for (int i = 0; i < 4; ++i) {
    char c = name[i];
    word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  word[4] = '\0';
  struct Device {
    const char* word;
    const char* path;
  };
  static constexpr Device kDevices[] = {
      {"CONS", "/dev/tty"},   {"SCRN", "/dev/tty"},   {"KYBD", "/dev/tty"},
      {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"LPT1", "/dev/lp0"},
      {"LPT2", "/dev/lp1"},   {"LPT3", "/dev/lp2"},   {"PIPE", nullptr},
  };
  for (const Device& d : kDevices) {
    if (std::memcmp(word, d.word, 4) == 0) {
      known = true;
      return d.path;
    }
  }
  return nullptr;
}

// Error 55 when the file is open on another channel and either is for
// output: links and other spellings of a path reach the same inode.
void CheckNotOpenElsewhere(const struct stat& st, FileMode mode) {
  if (!S_ISREG(st.st_mode)) return;
  for (const auto& other : channels) {
    if (other && other->regular && other->device == st.st_dev && other->inode == st.st_ino &&
        (mode == FileMode::kOutput || other->mode == FileMode::kOutput)) {
      RaiseRunError(kErrFileAlreadyOpen);
    }
  }
}

int OpenDevice(const char* path, FileMode mode) {
  int flags = (mode == FileMode::kInput ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENXIO || err == ENODEV || err == ENOTDIR) {
      RaiseRunError(kErrDeviceUnavailable);
    }
    RaiseRunError(OpenErrorNumber(err, path, mode));
  }
  return fd;
}

int OpenPath(const std::string& path, FileMode mode) {
  // Output never truncates here: a file that turns out to be open on another
  // channel must stay as it is, and the cut waits for the first write-out.
  // A FIFO without a reader gives ENXIO rather than hanging the dialogue.
  int flags = mode == FileMode::kInput ? O_RDONLY | O_CLOEXEC | O_NOCTTY
                                       : O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseRunError(OpenErrorNumber(errno, path, mode));
  return fd;
}

// ---------------------------------------------------------------- writing

int WriteErrorNumber(int err, bool regular) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EPIPE:
    case EIO:
      return kErrDeviceIo;
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return kErrPermissionDenied;
    case EACCES:
      return kErrPathFileAccess;
    default:
      return regular ? kErrPathFileAccess : kErrDeviceIo;
  }
}

// Drops the channel after its write stopped `written` bytes into the
// buffer: a regular file is cut back to the end of its last whole line, so
// nothing half-written follows the lines before, and the descriptor is
// closed. Returns whether the file was a regular one.
bool DropAfterWrite(int channel, size_t written) {
  Channel& ch = *channels[channel];
  if (ch.regular) {
    off_t keep = ch.written_line_end;
    for (auto it = ch.line_ends.rbegin(); it != ch.line_ends.rend(); ++it) {
      if (*it <= written) {
        keep = ch.base + static_cast<off_t>(*it);
        break;
      }
    }
    while (::ftruncate(ch.fd, keep) < 0 && errno == EINTR) {
    }
  }
  CloseDescriptor(ch.fd);
  bool regular = ch.regular;
  channels[channel].reset();
  return regular;
}

// A failed write: the channel dropped, then the error.
[[noreturn]] void FailWrite(int channel, size_t written, int err) {
  RaiseRunError(WriteErrorNumber(err, DropAfterWrite(channel, written)));
}

// The deferred cut of an output file's old contents.
void CutToEmpty(int channel) {
  Channel& ch = *channels[channel];
  // A file that is empty already is left alone: on some file systems a cut
  // to length 0 makes the close wait for the new contents to reach the disk.
  struct stat st;
  if (::fstat(ch.fd, &st) == 0 && st.st_size == 0) {
    ch.pending_cut = false;
    return;
  }
  while (::ftruncate(ch.fd, 0) < 0) {
    if (errno != EINTR) FailWrite(channel, 0, errno);
  }
  ch.pending_cut = false;
}

// Writes the first `count` bytes of the buffer out and moves the rest to
// its front; on failure the channel is dropped and the error raised. Once the run is told to end
// (SIGTERM, SIGHUP, SIGQUIT) the buffer is still written while a reader takes it, so the lines
// written so far arrive whole, but a reader that takes nothing for kDrainWaitMs is given up on: the
// channel is dropped and the run ends.
void WriteOut(int channel, size_t count) {
  Channel& ch = *channels[channel];
  if (count == 0) return;
  if (ch.pending_cut) CutToEmpty(channel);
  size_t done = 0;
  while (done < count) {
    if (!ch.draining && PendingEndSignal() != 0) {
      // From now on a write that cannot go on returns instead of waiting.
      ch.draining = true;
      int fl = ::fcntl(ch.fd, F_GETFL);
      if (fl >= 0) ::fcntl(ch.fd, F_SETFL, fl | O_NONBLOCK);
    }
    ssize_t n = ::write(ch.fd, ch.buffer.get() + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      FailWrite(channel, done, ENOSPC);
    } else if (errno == EINTR) {
    } else if (errno == EAGAIN) {
      if (ch.draining) {
        pollfd p{ch.fd, POLLOUT, 0};
        if (::poll(&p, 1, kDrainWaitMs) == 0) {
          const int signal = PendingEndSignal();
          DropAfterWrite(channel, done);
          throw SignalEnd{signal};
        }
      } else {
        WaitReady(ch.fd, POLLOUT);
      }
    } else {
      FailWrite(channel, done, errno);
    }
  }
  // The line ends behind the piece stay, moved with their bytes; they
  // stand in ascending order.
  const auto behind =
      std::upper_bound(ch.line_ends.begin(), ch.line_ends.end(), static_cast<uint32_t>(count));
  if (behind != ch.line_ends.begin()) {
    ch.written_line_end = ch.base + static_cast<off_t>(behind[-1]);
  }
  size_t kept = 0;
  for (auto it = behind; it != ch.line_ends.end(); ++it) {
    ch.line_ends[kept++] = static_cast<uint32_t>(*it - count);
  }
  ch.line_ends.resize(kept);
  ch.base += static_cast<off_t>(count);
  ch.fill -= count;
  if (ch.fill > 0) std::memmove(ch.buffer.get(), ch.buffer.get() + count, ch.fill);
}

void Flush(int channel) { WriteOut(channel, channels[channel]->fill); }

// ---------------------------------------------------------------- reading

// Reads more input behind the bytes [keep, fill) of the buffer, which are
// first moved to its front, and sets `keep` to where they now begin; false,
// reading nothing, at the end of the file. REQUIRES: every byte was looked
// at (pos == fill).
bool ReadMore(Channel& ch, size_t& keep) {
  const size_t kept = ch.fill - keep;
  // The kept bytes begin up to 63 bytes in, so that the read lands where
  // the file's bytes stand alike within 64 bytes, and a regular file's read
  // ends on a page of the file: the kernel's copy then goes at its pace.
  const size_t front = static_cast<size_t>(ch.read_offset - static_cast<off_t>(kept)) % 64;
  if (kept > 0 && keep != front)
    std::memmove(ch.buffer.get() + front, ch.buffer.get() + keep, kept);
  keep = front;
  const size_t at = front + kept;
  ch.pos = ch.fill = at;
  if (ch.exhausted) return false;
  size_t want = ch.capacity - at;
  if (ch.regular) {
    const size_t past_page =
        static_cast<size_t>((ch.read_offset + static_cast<off_t>(want)) % kPageSize);
    if (want > past_page + kPageSize) want -= past_page;
  }
  for (;;) {
    EndIfTold();
    ssize_t n = ::read(ch.fd, ch.buffer.get() + at, want);
    if (n > 0) {
      ch.read_offset += n;
      ch.fill = at + static_cast<size_t>(n);
      ch.buffer[ch.fill] = '\r';
      return true;
    }
    if (n == 0) {
      ch.exhausted = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      WaitReady(ch.fd, POLLIN);
      continue;
    }
    switch (errno) {
      case EACCES:
      case EISDIR:
        RaiseRunError(kErrPathFileAccess);
      case EPERM:
      case EBUSY:
        RaiseRunError(kErrPermissionDenied);
      default:
        RaiseRunError(kErrDeviceIo);
    }
  }
}

// Refills an exhausted buffer; false at the end of the file.
bool Refill(Channel& ch) {
  if (ch.pos < ch.fill) return true;
  size_t keep = ch.fill;
  return ReadMore(ch, keep);
}

// True when a byte can be read: consumes a LF left over from a CR line end.
bool HasByte(Channel& ch) {
  if (ch.text_ended) return false;
  if (!Refill(ch)) return false;
  if (ch.skip_lf) {
    ch.skip_lf = false;
    if (ch.buffer[ch.pos] == '\n') {
      ++ch.pos;
      if (!Refill(ch)) return false;
    }
  }
  if (ch.buffer[ch.pos] == kCtrlZ) {
    ch.text_ended = true;
    return false;
  }
  return true;
}

}  // namespace

PageBuffer NewPageBuffer(size_t size) {
  const size_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
  void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return PageBuffer(static_cast<char*>(p), FreePageBuffer{rounded});
}

void FreePageBuffer::operator()(char* p) const { ::munmap(p, size); }

void OpenTextFile(std::string_view name, int channel, FileMode mode) {
  if (channel < kFirstChannel || channel > kLastChannel) {
    RaiseRunError(kErrBadFileNameOrNumber);
  }
  if (channels[channel]) RaiseRunError(kErrFileAlreadyOpen);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) RaiseRunError(kErrBadFileNameOrNumber);
  for (unsigned char c : name) {
    if (c == '*' || c == '?' || IsControlByte(c)) RaiseRunError(kErrBadFileName);
  }

  bool device = false;
  const char* device_path = DevicePath(name, device);
  int fd;
  if (device) {
    if (device_path == nullptr) RaiseRunError(kErrDeviceUnavailable);
    fd = OpenDevice(device_path, mode);
  } else {
    std::string path = Cp850ToUtf8(name);
    struct stat before;
    if (::stat(path.c_str(), &before) == 0) {
      if (S_ISDIR(before.st_mode)) RaiseRunError(kErrPathFileAccess);
      CheckNotOpenElsewhere(before, mode);
    }
    fd = OpenPath(path, mode);
  }

  struct stat st;
  if (::fstat(fd, &st) < 0) {
    int err = errno;
    CloseDescriptor(fd);
    RaiseRunError(OpenErrorNumber(err, "", mode));
  }
  if (S_ISDIR(st.st_mode)) {
    CloseDescriptor(fd);
    RaiseRunError(kErrPathFileAccess);
  }
  try {
    CheckNotOpenElsewhere(st, mode);
  } catch (...) {
    CloseDescriptor(fd);
    throw;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

  auto ch = std::make_unique<Channel>();
  ch->fd = fd;
  ch->mode = mode;
  ch->regular = S_ISREG(st.st_mode);
  ch->device = st.st_dev;
  ch->inode = st.st_ino;
  ch->pending_cut = mode == FileMode::kOutput && ch->regular;
  ch->by_line = S_ISCHR(st.st_mode);
  ch->piece = ch->regular ? kFileOutputPiece : kOutputPiece;
  ch->capacity = mode == FileMode::kInput ? kInputBufferSize : ch->piece + kOutputLineRoom;
  // Zeroed, the slack included, so that the scan never looks at bytes
  // nobody wrote.
  ch->buffer = NewPageBuffer(ch->capacity + 1 + kBufferSlack);
  channels[channel] = std::move(ch);
}

std::string_view ReadLineView(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != FileMode::kInput) RaiseRunError(kErrInputPastEnd);
  if (!HasByte(ch)) RaiseRunError(kErrInputPastEnd);
  // The line is gathered in place at [start, out): the dropped NULs close
  // up behind it, and the bytes after it are still to be looked at.
  size_t start = ch.pos;
  size_t out = ch.pos;
  auto line = [&] { return std::string_view(ch.buffer.get() + start, out - start); };
  auto check_length = [&] {
    if (out - start > kMaxLine) RaiseRunError(kErrIllegalFunctionCall);
  };
  // Every byte looked at: more input behind the line so far, which moves to
  // the buffer's front; false at the end of the file.
  auto more = [&] {
    size_t keep = start;
    const bool got = ReadMore(ch, keep);
    out = out - start + keep;
    start = keep;
    return got;
  };
  for (;;) {
    char* buffer = ch.buffer.get();
    const char* from = buffer + ch.pos;
    const char* special = FindLineRuleByte(from);
    const size_t n = static_cast<size_t>(special - from);
    if (out != ch.pos) std::memmove(buffer + out, from, n);
    out += n;
    ch.pos += n;
    check_length();
    if (ch.pos == ch.fill) {
      if (!more()) return line();
      continue;
    }
    const char c = buffer[ch.pos++];
    if (c == '\r') {
      if (ch.pos < ch.fill) {
        if (buffer[ch.pos] == '\n') ++ch.pos;
      } else {
        ch.skip_lf = true;
      }
      return line();
    }
    if (c == '\0') continue;
    if (c == kCtrlZ) {
      ch.text_ended = true;
      return line();
    }
    // A LF that ends no line is text, and so is a CR right behind it.
    buffer[out++] = '\n';
    check_length();
    if (ch.pos == ch.fill && !more()) return line();
    buffer = ch.buffer.get();
    if (buffer[ch.pos] == '\r') {
      buffer[out++] = '\r';
      ++ch.pos;
      check_length();
    }
  }
}

InputWindow BorrowInput(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != FileMode::kInput) RaiseRunError(kErrInputPastEnd);
  const char* at = ch.buffer.get() + ch.pos;
  if (ch.skip_lf || ch.text_ended) return {at, at};
  return {at, ch.buffer.get() + ch.fill};
}

void ReturnInput(int channel, const char* next) {
  if (channel < kFirstChannel || channel > kLastChannel || !channels[channel]) return;
  Channel& ch = *channels[channel];
  ch.pos = static_cast<size_t>(next - ch.buffer.get());
}

OutputWindow BorrowOutput(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != FileMode::kOutput) RaiseRunError(kErrBadFileMode);
  char* start = ch.buffer.get();
  char* next = start + ch.fill;
  if (ch.by_line) return {start, next, next, &ch.line_ends, ch.piece};
  return {start, next, start + ch.capacity, &ch.line_ends, ch.piece};
}

void ReturnOutput(int channel, char* next) {
  if (channel < kFirstChannel || channel > kLastChannel || !channels[channel]) return;
  Channel& ch = *channels[channel];
  ch.fill = static_cast<size_t>(next - ch.buffer.get());
  if (ch.fill >= ch.piece) WriteOut(channel, ch.piece);
}

void ReadLine(int channel, std::string& line) { line.assign(ReadLineView(channel)); }

std::string ReadLine(int channel) {
  std::string line;
  ReadLine(channel, line);
  return line;
}

bool AtEndOfFile(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != FileMode::kInput) RaiseRunError(kErrBadFileMode);
  return !HasByte(ch);
}

char* BeginLine(int channel, size_t length) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != FileMode::kOutput) RaiseRunError(kErrBadFileMode);
  const size_t needed = length + 2;
  if (ch.fill + needed > ch.capacity) {
    // Only a line longer than any text value gets here; the buffer grows so
    // that the line still goes out whole.
    Flush(channel);
    if (needed > ch.capacity) {
      ch.capacity = needed;
      ch.buffer = NewPageBuffer(ch.capacity + 1 + kBufferSlack);
    }
  }
  ch.line_begun = length;
  return ch.buffer.get() + ch.fill;
}

void EndLine(int channel) {
  Channel& ch = OpenChannel(channel);
  char* end = ch.buffer.get() + ch.fill + ch.line_begun;
  end[0] = '\r';
  end[1] = '\n';
  ch.fill += ch.line_begun + 2;
  ch.line_begun = 0;
  ch.line_ends.push_back(static_cast<uint32_t>(ch.fill));
  if (ch.by_line) {
    Flush(channel);
  } else if (ch.fill >= ch.piece) {
    WriteOut(channel, ch.piece);
  }
}

void WriteLineOf(int channel, std::string_view head, std::string_view tail) {
  Channel& ch = OpenChannel(channel);
  const size_t length = head.size() + tail.size();
  if (ch.mode != FileMode::kOutput || ch.by_line || ch.fill + length + 2 > ch.capacity) {
    const std::string_view parts[] = {head, tail};
    WriteLineParts(channel, parts);
    return;
  }
  char* out = ch.buffer.get() + ch.fill;
  CopyBytes(out, head.data(), head.size());
  CopyBytes(out + head.size(), tail.data(), tail.size());
  out[length] = '\r';
  out[length + 1] = '\n';
  ch.fill += length + 2;
  ch.line_ends.push_back(static_cast<uint32_t>(ch.fill));
  if (ch.fill >= ch.piece) WriteOut(channel, ch.piece);
}

void WriteLineParts(int channel, std::span<const std::string_view> parts) {
  size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  char* out = BeginLine(channel, length);
  for (std::string_view part : parts) {
    CopyBytes(out, part.data(), part.size());
    out += part.size();
  }
  EndLine(channel);
}

void WriteLine(int channel, std::string_view text) {
  char* out = BeginLine(channel, text.size());
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  EndLine(channel);
}

void CloseAllFiles() {
  bool failed = false;
  RunError first{};
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    if (!channels[channel]) continue;
    try {
      Channel& ch = *channels[channel];
      bool output = ch.mode == FileMode::kOutput;
      if (output) {
        Flush(channel);
        if (ch.pending_cut) CutToEmpty(channel);
      }
      bool regular = ch.regular;
      int closed = ::close(ch.fd);
      int err = errno;
      channels[channel].reset();
      // A delayed write failure may first show at the close.
      if (closed < 0 && output && err != EINTR) {
        RaiseRunError(WriteErrorNumber(err, regular));
      }
    } catch (const RunError& e) {
      if (!failed) first = e;
      failed = true;
    }
  }
  if (failed) throw first;
}
