// The lines of a list file as QUELVAR reads them, and the line numbers an
// editor shows for them, so that reports name the lines a user sees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ListLines {
  // A LF that QUELVAR keeps inside a line: no CR stands before it, so it
  // ends no line of the list, while an editor starts a new line after it.
  struct BareLf {
    int line;         // the line holding it, as QUELVAR counts lines
    int editor_line;  // the editor's line it ends
    bool last;        // nothing of the file's text follows it
  };

  // Every line as ReadLine gives it, the header first (line 1).
  std::vector<std::string> lines;
  // Where each line starts as an editor counts lines, a new one after each
  // CR LF, CR or LF: starts[k] for line k + 1.
  std::vector<int> starts;
  std::vector<BareLf> bare_lfs;
  // The line that no text value can hold (over 32,767 bytes), where reading
  // stopped, as QUELVAR stops at its start with "Illegal function call";
  // 0 when every line was read.
  int too_long = 0;
  // Whether the file holds a LF without a CR before it, the usual cause of
  // such a line (a list saved with LF line ends is read as one line).
  bool too_long_has_bare_lf = false;

  // The editor's number for `line` as QUELVAR counts lines; lines past the
  // last are counted on from it.
  int EditorLine(int line) const;
};

// Calls `line_end(at, byte)` for each byte of `text`, a line as ReadLine
// gives it, after which an editor starts a new line although QUELVAR does
// not: every LF, and every CR that no LF follows.
template <typename LineEnd>
void ForEachEditorLineEndWithin(std::string_view text, LineEnd&& line_end) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      line_end(i, text[i]);
    }
  }
}

// How many editor lines the line `text`, as ReadLine gives it, spans.
int EditorLinesOf(std::string_view text);

// The editor's line numbers for `lines` as ReadLine gave them: each ends one
// editor line, and every LF inside one, and every CR inside one that no LF
// follows, ends one more.
ListLines PlaceLines(std::vector<std::string> lines);

// Reads every line of the file `path` on channel 1 as ReadCountryList does,
// closes every channel and places the lines. A line too long for a text
// value ends the reading there and is named in `too_long`. Raises the other
// run-time errors of opening and reading (62 for an empty file).
ListLines ReadListLines(std::string_view path);
