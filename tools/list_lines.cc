// Counting a list file's lines as an editor does, from the lines QUELVAR
// reads: its line rules keep a LF without a CR inside the line.
#include "tools/list_lines.h"

#include "console/cp850.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "console/whole_file.h"

namespace {

constexpr int kListChannel = 1;

}  // namespace

int ListLines::EditorLine(int line) const {
  if (line < 1) return line;
  if (static_cast<size_t>(line) <= starts.size()) return starts[static_cast<size_t>(line) - 1];
  const int last = static_cast<int>(starts.size());
  return last == 0 ? line : starts.back() + line - last;
}

int EditorLinesOf(std::string_view text) {
  int lines = 1;
  ForEachEditorLineEndWithin(text, [&](size_t, char) { ++lines; });
  return lines;
}

ListLines PlaceLines(std::vector<std::string> lines) {
  ListLines placed;
  placed.lines = std::move(lines);
  int editor = 1;
  for (size_t k = 0; k < placed.lines.size(); ++k) {
    const std::string& text = placed.lines[k];
    placed.starts.push_back(editor);
    ForEachEditorLineEndWithin(text, [&](size_t i, char c) {
      if (c == '\n') {
        const bool last = k + 1 == placed.lines.size() && i + 1 == text.size();
        placed.bare_lfs.push_back({static_cast<int>(k) + 1, editor, last});
      }
      ++editor;
    });
    ++editor;
  }
  return placed;
}

// Whether the file holds a LF that no CR stands before; false when it cannot
// be read whole.
bool HoldsBareLf(std::string_view path) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(Cp850ToUtf8(path), bytes, error)) return false;
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') return true;
  }
  return false;
}

ListLines ReadListLines(std::string_view path) {
  std::vector<std::string> lines;
  int too_long = 0;
  OpenTextFile(path, kListChannel, FileMode::kInput);
  try {
    do {
      lines.push_back(ReadLine(kListChannel));
    } while (!AtEndOfFile(kListChannel));
  } catch (const RunError& error) {
    CloseAllFiles();
    if (error.number != kErrIllegalFunctionCall) throw;
    too_long = static_cast<int>(lines.size()) + 1;
  } catch (...) {
    CloseAllFiles();
    throw;
  }
  CloseAllFiles();
  ListLines placed = PlaceLines(std::move(lines));
  placed.too_long = too_long;
  if (too_long != 0) placed.too_long_has_bare_lf = HoldsBareLf(path);
  return placed;
}
