// The country table: names and two codes per entry, in the order of the list
// file, indices 1 to EntryCount (index 0 is never used).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// As many entries as a 16-bit signed count numbers: the record loop's memo
// keeps an entry in 16 bits.
constexpr int kMaxCountryEntries = 32767;

// One field of every entry. It holds indices 0 to the highest one written so
// far (index 0 always, so that begin() + 1 is valid for an empty table):
// writing to an index past its end grows it (so a column is sized to
// the list as the list is read), and reading past its end gives an empty
// text, as an entry never filled holds.
class EntryColumn {
 public:
  std::string& operator[](int i) {
    const size_t at = static_cast<size_t>(i);
    if (at >= texts_.size()) texts_.resize(at + 1);
    return texts_[at];
  }
  const std::string& operator[](int i) const {
    const size_t at = static_cast<size_t>(i);
    return at < texts_.size() ? texts_[at] : Empty();
  }
  std::vector<std::string>::iterator begin() { return texts_.begin(); }
  std::vector<std::string>::iterator end() { return texts_.end(); }
  std::vector<std::string>::const_iterator begin() const { return texts_.begin(); }
  std::vector<std::string>::const_iterator end() const { return texts_.end(); }
  size_t size() const { return texts_.size(); }
  size_t capacity() const { return texts_.capacity(); }
  // Only index 0 kept.
  void Clear() { texts_.resize(1); }
  // The room no index uses given back.
  void Fit() { texts_.shrink_to_fit(); }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::vector<std::string> texts_ = std::vector<std::string>(1);
};

struct CountryTable {
  EntryColumn CountryName;
  EntryColumn FirstCode;
  EntryColumn SecondCode;
  int EntryCount = 0;
  // When the entries were taken from the list built into the program, the
  // name matcher built for them with it (NameMatcher::Image), which
  // outlives the table; otherwise empty.
  std::string_view BuiltMatcher;
};
