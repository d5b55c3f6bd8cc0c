// Country code lookup: the record loop's lookup that remembers the entry of each field in one flat table, so that a field
// seen before costs a hash and, nearly always, one probe.
#include "records/code_lookup.h"

#include <cstring>

namespace {

constexpr std::string_view kDefaultFirstCode = "999";
constexpr std::string_view kDefaultSecondCode = "XXX";
constexpr size_t kInitialSlots = 256;

uint64_t Load64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

uint32_t Load32(const unsigned char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Byte equality of two fields of the same length, without a call for the
// short ones.
bool SameBytes(const unsigned char* a, const unsigned char* b, size_t n) {
  if (n >= 8 && n <= 16) {
    return ((Load64(a) ^ Load64(b)) | (Load64(a + n - 8) ^ Load64(b + n - 8))) == 0;
  }
  if (n >= 4 && n < 8) {
    return ((Load32(a) ^ Load32(b)) | (Load32(a + n - 4) ^ Load32(b + n - 4))) == 0;
  }
  return n == 0 || std::memcmp(a, b, n) == 0;
}

// A hash of a short field in a few multiplications: whole words, the last
// (possibly overlapping) word, the length, and a final mix so that the low
// bits the table uses depend on every byte.
uint64_t HashField(std::string_view field) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(field.data());
  const size_t n = field.size();
  uint64_t h = n * kMul;
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) h = (h ^ Load64(p + i)) * kMul;
    h = (h ^ Load64(p + n - 8)) * kMul;
  } else if (n >= 4) {
    h = (h ^ (Load32(p) | static_cast<uint64_t>(Load32(p + n - 4)) << 32)) * kMul;
  } else if (n > 0) {
    h = (h ^ (p[0] | p[n / 2] << 8 | p[n - 1] << 16)) * kMul;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

}  // namespace

CodeLookup::CodeLookup(const CountryTable& table)
    : matcher_(table), slots_(kInitialSlots) {
  // Each entry's codes with the defaults already in place, entry 0 (no
  // match) giving both defaults.
  codes_.resize(static_cast<size_t>(table.EntryCount) + 1);
  for (int i = 0; i <= table.EntryCount; ++i) {
    Codes& c = codes_[static_cast<size_t>(i)];
    if (i != 0) {
      c.first = table.FirstCode[i];
      c.second = table.SecondCode[i];
    }
    if (c.first.empty()) c.first = kDefaultFirstCode;
    if (c.second.empty()) c.second = kDefaultSecondCode;
  }
}

CodeLookup::Slot* CodeLookup::Probe(uint64_t hash, std::string_view field) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.entry < 0) return &slot;
    if (slot.hash == hash && slot.length == field.size() &&
        SameBytes(reinterpret_cast<const unsigned char*>(keys_.data()) + slot.offset,
                  reinterpret_cast<const unsigned char*>(field.data()), field.size())) {
      return &slot;
    }
  }
}

void CodeLookup::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry < 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].entry >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

int CodeLookup::FindEntry(std::string_view country_field) {
  if (country_field.size() > kMaxCachedLength) return matcher_.FirstEntryIn(country_field);
  const uint64_t hash = HashField(country_field);
  Slot* slot = Probe(hash, country_field);
  if (slot->entry >= 0) return slot->entry;
  const int entry = matcher_.FirstEntryIn(country_field);
  // Once full, the table stays as it is: a list of that many distinct
  // fields gains little from it, and a new field costs only the one pass.
  if (used_ < kMaxCachedFields) {
    *slot = Slot{hash, static_cast<uint32_t>(keys_.size()),
                 static_cast<uint16_t>(country_field.size()), static_cast<int16_t>(entry)};
    keys_.append(country_field);
    if (++used_ * 2 > slots_.size()) Grow();
  }
  return entry;
}

void CodeLookup::LookUpCodes(std::string_view country_field, std::string& first_code,
                             std::string& second_code) {
  const Codes& codes = codes_[static_cast<size_t>(FindEntry(country_field))];
  first_code = codes.first;
  second_code = codes.second;
}
