// The built list's bytes: a head, the entry lines, the normalised entries,
// then at a multiple of 64 bytes the matcher's image. Lines and texts are
// each a 16-bit length and the bytes.
#include "countries/built_list.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Packs a country list and its matcher image into one byte string, and lets a reader compare a
// file's lines with it so that the finished table can be taken from there. MakeBuiltList appends
// the sections in order and records their offsets in the head; the BuiltListMatch constructor
// checks those offsets before it keeps them. Same then walks the line section, and Take reads the
// text section only once every recorded line has matched. Numbers are copied in the machine's own
// byte order, so writer and reader must share it.
constexpr char kMagic[8] = {'Q', 'L', 'I', 'S', 'T', 'B', 'L', '1'};

struct Head {
  char magic[8];
  uint32_t entries;
  uint32_t lines_at, table_at, matcher_at, matcher_bytes;
};

bool Append(std::string& out, std::string_view text) {
  if (text.size() > UINT16_MAX) return false;
  const uint16_t length = static_cast<uint16_t>(text.size());
  out.append(reinterpret_cast<const char*>(&length), sizeof length);
  out += text;
  return true;
}

}  // namespace

std::string MakeBuiltList(const std::vector<std::string>& lines, const CountryTable& normalized,
                          std::string_view matcher) {
  if (matcher.empty() || lines.size() != static_cast<size_t>(normalized.EntryCount)) return {};
  Head head{};
  std::memcpy(head.magic, kMagic, sizeof kMagic);
  head.entries = static_cast<uint32_t>(lines.size());
  // Zeros hold the head's place: its offsets are known only as the sections are appended, so it is
  // copied in last.
  std::string out(sizeof head, '\0');
  head.lines_at = static_cast<uint32_t>(out.size());
  for (const std::string& line : lines) {
    if (!Append(out, line)) return {};
  }
  head.table_at = static_cast<uint32_t>(out.size());
  for (int i = 1; i <= normalized.EntryCount; ++i) {
    for (const EntryColumn* column :
         {&normalized.CountryName, &normalized.FirstCode, &normalized.SecondCode}) {
      if (!Append(out, (*column)[i])) return {};
    }
  }
  // Rounds up to a multiple of 64: 130 bytes become 192, while 128 stay 128.
  out.resize((out.size() + 63) / 64 * 64, '\0');
  head.matcher_at = static_cast<uint32_t>(out.size());
  head.matcher_bytes = static_cast<uint32_t>(matcher.size());
  out += matcher;
  std::memcpy(out.data(), &head, sizeof head);
  return out;
}

BuiltListMatch::BuiltListMatch(std::string_view built) {
  Head head;
  if (built.size() < sizeof head) return;
  std::memcpy(&head, built.data(), sizeof head);
  // The bound on matcher_at comes before the subtraction, which would otherwise wrap. A refused
  // image leaves the members at their defaults, so Same and Take both return false.
  if (std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.lines_at < sizeof head ||
      head.lines_at > head.table_at || head.table_at > head.matcher_at ||
      head.matcher_at > built.size() || built.size() - head.matcher_at != head.matcher_bytes ||
      head.matcher_bytes == 0 || head.entries > static_cast<uint32_t>(kMaxCountryEntries)) {
    return;
  }
  built_ = built;
  lines_begin_ = head.lines_at;
  lines_end_ = head.table_at;
  texts_end_ = head.matcher_at;
  entries_ = head.entries;
  at_ = lines_begin_;
}

bool BuiltListMatch::NextText(size_t end, size_t& at, std::string_view& text) const {
  uint16_t length;
  if (end < at || end - at < sizeof length) return false;
  std::memcpy(&length, built_.data() + at, sizeof length);
  // Compares by subtraction, so nothing can overflow: with 5 bytes left, 3 follow the length, and
  // a length of 4 fails with `at` unmoved.
  if (end - at - sizeof length < length) return false;
  text = built_.substr(at + sizeof length, length);
  at += sizeof length + length;
  return true;
}

bool BuiltListMatch::Same(std::string_view line) {
  std::string_view expected;
  // One mismatch is final, and a line past the list's last counts as one.
  if (differs_ || !NextText(lines_end_, at_, expected) || line != expected) {
    differs_ = true;
    return false;
  }
  ++same_;
  return true;
}

bool BuiltListMatch::Take(CountryTable& table) const {
  if (built_.empty() || differs_ || same_ != entries_) return false;
  // Filled aside, so that a text running past its section leaves the caller's table untouched.
  CountryTable taken;
  const int entries = static_cast<int>(entries_);
  // Each column sized once, to the list.
  for (EntryColumn* column : {&taken.CountryName, &taken.FirstCode, &taken.SecondCode}) {
    (*column)[entries];
  }
  size_t at = lines_end_;
  for (int i = 1; i <= entries; ++i) {
    std::string_view name, first, second;
    if (!NextText(texts_end_, at, name) || !NextText(texts_end_, at, first) ||
        !NextText(texts_end_, at, second)) {
      return false;
    }
    taken.CountryName[i] = name;
    taken.FirstCode[i] = first;
    taken.SecondCode[i] = second;
  }
  taken.EntryCount = entries;
  taken.BuiltMatcher = built_.substr(texts_end_);
  table = std::move(taken);
  return true;
}
