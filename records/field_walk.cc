// The delimited walk's parts out of line: by searches, and on from the
// first window.
#include "records/field_walk.h"

#include <algorithm>

namespace field_walk {

std::string_view SearchWalk(std::string_view record_line, const RunSettings& settings, size_t pos,
                            int left) {
  const std::string_view delimiter = settings.FieldDelimiter;
  const size_t n = record_line.size();
  size_t from, to;
  while (true) {
    if (pos < n && record_line[pos] == '"') {
      const size_t close = std::min(record_line.find('"', pos + 1), n);
      from = pos + 1;
      to = close;
      pos = close + 2 < n ? close + 2 : n;
    } else {
      // An empty delimiter is found at once while the record goes on.
      const size_t found =
          std::min(delimiter.empty() ? pos + 1 : record_line.find(delimiter, pos + 1), n);
      from = pos;
      to = found;
      pos = found + delimiter.size() < n ? found + delimiter.size() : n;
    }
    if (--left == 0 || pos == n) return record_line.substr(from, to - from);
  }
}

std::string_view WalkOn(std::string_view record_line, const RunSettings& settings, size_t base,
                        int left) {
  const char delimiter = settings.FieldDelimiter[0];
  size_t from, to;
  while (true) {
    const size_t before = base;
    if (WalkWindow(record_line.data(), record_line.size(), delimiter, base, left, from, to)) {
      return record_line.substr(from, to - from);
    }
    if (base == before) return SearchWalk(record_line, settings, base, left);
  }
}

}  // namespace field_walk
