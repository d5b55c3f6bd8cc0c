// A country list read and normalised when the program was built, carried
// inside the program with the name matcher built for it: a run whose list
// file holds the same entry lines takes its table and its matcher from
// there instead of parsing, normalising and building them again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "countries/country_table.h"

// The bytes of a built list: the entry lines `lines` (those after the
// header, as ReadLineView gives them), the table they give once normalised,
// and `matcher`, the image of that table's name matcher (NameMatcher::Image).
// Empty when there is no matcher image or a line or text is longer than a
// line can be.
std::string MakeBuiltList(const std::vector<std::string>& lines, const CountryTable& normalized,
                          std::string_view matcher);

// A list file's entry lines set, one by one in order, against a built
// list's.
class BuiltListMatch {
 public:
  // `built`: MakeBuiltList's bytes, at a multiple of 64 bytes and outliving
  // every table filled from them. Anything else (empty bytes) holds no
  // line and is taken by no table.
  explicit BuiltListMatch(std::string_view built);

  // Whether `line` and every line given before it are the built list's
  // lines in their places.
  bool Same(std::string_view line);
  // f(line) for each of the built list's lines that Same found the same,
  // in order.
  template <typename F>
  void ForEachSameLine(F&& f) const;
  // When every line given was the same and the built list has no more:
  // `table` filled with its normalised entries and its matcher
  // (CountryTable::BuiltMatcher, never empty then), and true. Otherwise
  // false, the table as it was.
  bool Take(CountryTable& table) const;

 private:
  // The text at `at` within the first `end` bytes, `at` moved past it;
  // false when it would run past them.
  bool NextText(size_t end, size_t& at, std::string_view& text) const;

  std::string_view built_;
  size_t lines_begin_ = 0, lines_end_ = 0, texts_end_ = 0;
  size_t entries_ = 0;
  size_t at_ = 0;    // the next line's place
  size_t same_ = 0;  // the lines found the same
  bool differs_ = false;
};

// Implementation details.

template <typename F>
void BuiltListMatch::ForEachSameLine(F&& f) const {
  size_t at = lines_begin_;
  std::string_view line;
  for (size_t i = 0; i < same_ && NextText(lines_end_, at, line); ++i) f(line);
}
