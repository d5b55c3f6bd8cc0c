// The batch copy: take a batch of lines, code it, copy its records in runs,
// show the count, poll, and hand back what is left to the one-at-a-time
// loop. The lines are read and the records formed in the channels' own
// buffers, whose slack lets every copy move whole blocks.
#include "main/record_copy.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "console/buffer_windows.h"
#include "console/bytes.h"
#include "console/count_and_poll.h"
#include "console/run_error.h"
#include "console/slack.h"
#include "console/text.h"

namespace {

// A batch ends no later than this many lines: a bit of `guessed` for each,
// taken 64 at a time. A batch of many lines holds more new fields, whose
// walks the coder makes side by side.
constexpr size_t kBatch = RecordCoder::kMaxLines;
constexpr size_t kScanLines = 64;
static_assert(kBatch % kScanLines == 0);

[[gnu::always_inline]] inline bool Guessed(const uint64_t* guessed, size_t i) {
  return (guessed[i / kScanLines] >> (i % kScanLines)) & 1;
}
// A line's copy loads kWidestBlock bytes from its start, the coder
// kLineSlack from its end; a record's copy stores kWidestBlock bytes at its
// place, within the room for a whole line.
static_assert(kBufferSlack >= kWidestBlock && kBufferSlack >= kLineSlack, "see console/slack.h");
static_assert(kMaxTextLength + 2 >= kWidestBlock, "see console/slack.h");

// The lines of one batch and their tails.
struct Batch {
  std::string_view lines[kBatch];
  std::string_view tails[kBatch];         // a tail with no data: a blank line
  size_t taken;                           // lines
  size_t coded;                           // of them, those with tails
  uint64_t guessed[kBatch / kScanLines];  // taken by their length alone (TakeCrScanLines)
  const char* after;                      // the input's place after the last line taken
  int32_t count_before;                   // the count before the batch's first record
};

// The output's place while a batch is copied, kept in locals: a store of a
// byte may alias anything read through memory.
struct OutputPlace {
  char* o;
  char* start;
  size_t piece;
};

// The line of a record copied to `o`, unless it is blank (its tail has no
// data): true, or for a line taken by its length (`guessed`), which is
// looked at as it is copied, whether none of its bytes is below 27. The
// input's slack lies behind the line, and room for a whole line more
// behind `o`.
[[gnu::always_inline]] inline bool CopyLineOf(char* o, std::string_view line, std::string_view tail,
                                              bool guessed) {
  if (guessed) {
    return tail.data() != nullptr ? CopyBytesNoneBelow27(o, line.data(), line.size())
                                  : NoByteBelow27(line.data(), line.size());
  }
  if (tail.data() != nullptr) CopyBytesByBlocks(o, line.data(), line.size());
  return true;
}

// The tail of a record whose line stands at `o`, and its CR LF; the place
// after them. The tail's slack lies behind it.
[[gnu::always_inline]] inline char* EndRecordAt(char* o, size_t line_size, std::string_view tail) {
  CopyShortBytes(o + line_size, tail.data(), tail.size());
  char* const end = o + line_size + tail.size();
  end[0] = '\r';
  end[1] = '\n';
  return end + 2;
}

// Where a run of a batch's records ended: the next record, the output's
// next byte and the next line end's place.
struct RecordRun {
  size_t next;
  char* o;
  uint32_t* ends;
};

// The records lines[i..n) with their tails copied one after another from
// `o`, each line end's offset from `start` stored from `ends`, for as long
// as a record needs nothing but that: the run stops before a line taken
// by its length that has a byte below 27 (it may still be a line) and
// before a record longer than a text value, and after the record that
// reaches `full`. A blank line (a tail without data) is passed, not
// written. A function of its own, so that its few values stay in
// registers.
[[gnu::noinline]] RecordRun CopyRecordRun(const std::string_view* lines,
                                          const std::string_view* tails, size_t i, size_t n,
                                          const uint64_t* guessed, char* o, const char* start,
                                          const char* full, uint32_t* ends) {
  for (; i < n; ++i) {
    const std::string_view line = lines[i];
    const std::string_view tail = tails[i];
    if (!CopyLineOf(o, line, tail, Guessed(guessed, i))) break;
    if (tail.data() == nullptr) continue;
    const size_t length = line.size() + tail.size();
    if (length > kMaxTextLength) break;
    o = EndRecordAt(o, line.size(), tail);
    *ends++ = static_cast<uint32_t>(o - start);
    if (o >= full) return {i + 1, o, ends};
  }
  return {i, o, ends};
}

// The copy's borrowed windows, its place in them and its count, given back
// however the copy ends: the lines taken so far count as read, the records
// formed as written, the count stored.
class RecordCopy {
 public:
  RecordCopy(int in, int out, int row, int column, std::string_view label, int32_t& counted)
      : in_(in),
        out_(out),
        row_(row),
        column_(column),
        label_(label),
        counted_(counted),
        count_(counted),
        shown_(counted),
        input_(BorrowInput(in)),
        output_(BorrowOutput(out)),
        read_(input_.next),
        written_(output_.next) {}
  ~RecordCopy() {
    ReturnInput(in_, read_);
    ReturnOutput(out_, written_);
  }
  RecordCopy(const RecordCopy&) = delete;
  RecordCopy& operator=(const RecordCopy&) = delete;

  // False for an output written line by line.
  bool Writes() const { return output_.next != output_.end; }
  int32_t count() const { return count_; }

  // Takes the next batch's lines: as many as stand whole in the window, up
  // to kBatch and to the count's end, and no more than the record after
  // which PollKey would look. False when there are none.
  bool TakeBatch(const QuietPolls& quiet, Batch& b) const {
    const size_t n = std::min({kBatch, static_cast<size_t>(INT32_MAX - count_),
                               quiet.free == SIZE_MAX ? SIZE_MAX : quiet.free + 1});
    InputWindow rest{read_, input_.end};
    b.taken = 0;
    for (size_t part = 0; b.taken < n; ++part) {
      const size_t want = std::min(kScanLines, n - b.taken);
      const size_t got = TakeCrScanLines(rest, b.lines + b.taken, want, &b.guessed[part]);
      b.taken += got;
      if (got < want) break;
    }
    b.after = rest.next;
    b.count_before = count_;
    return b.taken != 0;
  }

  // Copies the coded records of the batch, counting each; the number of
  // records copied. It stops before a line that is not a line after all.
  size_t CopyBatch(const Batch& b);

  // The count line, for all the records counted since it was last shown.
  void ShowCount() {
    ShowCountLine(row_, column_, label_, shown_, count_);
    shown_ = count_;
  }

 private:
  // Copies runs of records from record i on, writing out each full piece;
  // the record the last run stopped before.
  [[gnu::always_inline]] size_t CopyRuns(const Batch& b, size_t i, OutputPlace& at,
                                         std::vector<uint32_t>& ends);
  // The record a run stopped before: a line taken by its length with a
  // byte below 27, which may still be a line, or a record longer than a
  // text value (error 5). False when it is not a line.
  [[gnu::always_inline]] bool CopyRecordAlone(const Batch& b, size_t i, OutputPlace& at,
                                              std::vector<uint32_t>& ends);
  // The first `records_read` lines of the batch read and counted, the
  // records up to `o` formed.
  void StoreBack(const Batch& b, size_t records_read, char* o) {
    read_ = records_read < b.taken ? b.lines[records_read].data() : b.after;
    written_ = o;
    count_ = b.count_before + static_cast<int32_t>(records_read);
    counted_ = count_;
  }
  // A full piece written out after `records_read` of the batch's records;
  // the place behind what stays in the output's buffer.
  OutputPlace WriteOutPiece(const Batch& b, size_t records_read, char* o) {
    StoreBack(b, records_read, o);
    ShowCount();
    ReturnOutput(out_, written_);
    output_ = BorrowOutput(out_);
    written_ = output_.next;
    return Place();
  }
  OutputPlace Place() const { return {written_, output_.start, output_.piece}; }

  const int in_, out_;
  const int row_, column_;
  const std::string_view label_;
  int32_t& counted_;
  int32_t count_;
  int32_t shown_;  // the count the count line shows
  InputWindow input_;
  OutputWindow output_;
  const char* read_;
  char* written_;
};

inline size_t RecordCopy::CopyRuns(const Batch& b, size_t i, OutputPlace& at,
                                   std::vector<uint32_t>& ends) {
  for (;;) {
    const size_t before = ends.size();
    ends.resize(before + (b.coded - i));
    const RecordRun run = CopyRecordRun(b.lines, b.tails, i, b.coded, b.guessed, at.o, at.start,
                                        at.start + at.piece, ends.data() + before);
    ends.resize(static_cast<size_t>(run.ends - ends.data()));
    at.o = run.o;
    i = run.next;
    if (static_cast<size_t>(at.o - at.start) < at.piece) return i;
    at = WriteOutPiece(b, i, at.o);
  }
}

inline bool RecordCopy::CopyRecordAlone(const Batch& b, size_t i, OutputPlace& at,
                                        std::vector<uint32_t>& ends) {
  const std::string_view line = b.lines[i];
  const std::string_view tail = b.tails[i];
  if (!CopyLineOf(at.o, line, tail, Guessed(b.guessed, i)) && !IsCrScanLine(line, input_.end)) {
    return false;
  }
  // The line is read and counted, whether it is written or not.
  if (tail.data() == nullptr) return true;
  if (line.size() + tail.size() > kMaxTextLength) {
    StoreBack(b, i + 1, at.o);
    ShowCount();
    RaiseRunError(kErrIllegalFunctionCall);
  }
  at.o = EndRecordAt(at.o, line.size(), tail);
  ends.push_back(static_cast<uint32_t>(at.o - at.start));
  if (static_cast<size_t>(at.o - at.start) >= at.piece) [[unlikely]] {
    at = WriteOutPiece(b, i + 1, at.o);
  }
  return true;
}

size_t RecordCopy::CopyBatch(const Batch& b) {
  OutputPlace at = Place();
  std::vector<uint32_t>& ends = *output_.line_ends;
  size_t i = 0;
  while (i < b.coded) {
    i = CopyRuns(b, i, at, ends);
    if (i == b.coded || !CopyRecordAlone(b, i, at, ends)) break;
    ++i;
  }
  StoreBack(b, i, at.o);
  return i;
}

}  // namespace

std::string CopyRecordBatches(int in, int out, int row, int column, std::string_view label,
                              int32_t& count, RecordCoder& coder) {
  RecordCopy copy(in, out, row, column, label, count);
  if (!copy.Writes()) return std::string();
  PlaceCountLine(row, column);
  Batch batch;
  while (copy.count() < INT32_MAX) {
    const QuietPolls quiet = CountQuietPolls();
    if (!copy.TakeBatch(quiet, batch)) break;
    batch.coded = coder.TailsOf(batch.lines, batch.taken, batch.tails);
    const size_t done = copy.CopyBatch(batch);
    copy.ShowCount();
    if (done == 0) break;
    std::string key = PollAfterRecords(quiet, done);
    if (!key.empty()) return key;
    // The next line is not a CR-scan line, or its tail is not coded many
    // at a time: the caller takes it one operation at a time.
    if (done < batch.taken) break;
  }
  return std::string();
}
