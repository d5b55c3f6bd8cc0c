// The byte memo's table: room for a third more than the most keys it
// takes, in zeroed pages; once full it stops taking keys.
#include "records/byte_memo.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include <sys/mman.h>

void* NewHugePages(size_t bytes) {
  void* p = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* const mapped = static_cast<char*>(p);
  const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(mapped) % kHugePage) % kHugePage;
  char* const aligned = mapped + lead;
  // Only the aligned bytes stay mapped (lead is below kHugePage).
  if (lead != 0) ::munmap(mapped, lead);
  ::munmap(aligned + bytes, kHugePage - lead);
  ::madvise(aligned, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  if (::madvise(aligned, bytes, MADV_POPULATE_WRITE) == 0) return aligned;
#endif
  // A kernel without it: a write to each page gives it.
  for (size_t at = 0; at < bytes; at += 4096) static_cast<volatile char*>(aligned)[at] = 0;
  return aligned;
}

ByteMemo::Slots ByteMemo::NewSlots(size_t count, Pages pages) {
  const size_t bytes = count * sizeof(Slot);
  if (pages == Pages::kAtStart && bytes % kHugePage == 0) {
    if (void* p = NewHugePages(bytes)) return Slots(static_cast<Slot*>(p), FreeSlots{bytes});
  }
  const int populate = pages == Pages::kAtStart ? MAP_POPULATE : 0;
  void* p =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return Slots(static_cast<Slot*>(p), FreeSlots{bytes});
}

void ByteMemo::FreeSlots::operator()(Slot* slots) const { ::munmap(slots, bytes); }

ByteMemo::ByteMemo(size_t max_keys, size_t max_key_length, Pages pages)
    : max_keys_(max_keys),
      max_key_length_(max_key_length),
      padded_limit_(std::min(max_key_length, kPaddedBytes)),
      keys_(kPaddedBytes, '\0') {
  const size_t slots = std::bit_ceil(std::max(max_keys + max_keys / 3, max_keys + 1));
  slots_ = NewSlots(slots, pages);
  mask_ = slots - 1;
  shift_ = 64 - std::countr_zero(slots);
}

uint64_t ByteMemo::LongHash(std::string_view key) {
  // Whole words, then the last (possibly overlapping) word and the length.
  const char* p = key.data();
  const size_t n = key.size();
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  }
  uint64_t last;
  std::memcpy(&last, p + n - 8, sizeof last);
  return Hash(Words{h, last, 0}, n, 0);
}

void ByteMemo::Add(Slot& slot, const Words& words, std::string_view key, int value) {
  // Once full, the table stays as it is: an input of that many distinct
  // keys gains little from it, and a new key costs only its computing.
  if (used_ >= max_keys_) {
    MissedWhileFull();
    return;
  }
  slot.words = words;
  slot.tag = TagOf(key.size());
  slot.value = static_cast<int16_t>(value);
  // The kept bytes go before the zeros that end keys_.
  if (key.size() > kPaddedBytes) {
    slot.words.b = key_bytes_;
    keys_.insert(key_bytes_, key);
    key_bytes_ += key.size();
  } else if (key.size() > kWordBytes) {
    slot.rest = static_cast<uint32_t>(key_bytes_);
    keys_.insert(key_bytes_, key.substr(kWordBytes));
    key_bytes_ += key.size() - kWordBytes;
  }
  last_value_ = &slot.value;
  ++used_;
}

void ByteMemo::MissedWhileFull() {
  ++missed_;
  const uint64_t tried = lookups_ - tried_from_;
  if (tried < kTriedLookups) return;
  if (missed_ * 16 >= tried * 15) skipped_ = kSkippedLookups;
  tried_from_ = lookups_;
  missed_ = 0;
}

void ByteMemo::Replace(std::string_view key, int value) {
  // The slot FindOrAdd(key) finds, found the same way.
  if (key.size() > max_key_length_) return;
  Slot* const slots = slots_.get();
  if (key.size() > padded_limit_) {
    const uint64_t hash = LongHash(key);
    const uint16_t tag = TagOf(key.size());
    for (size_t i = hash >> shift_; slots[i].tag != 0; i = (i + 1) & mask_) {
      Slot& slot = slots[i];
      if (slot.tag == tag && slot.words.a == hash &&
          std::memcmp(LongKeyBytes(slot), key.data(), key.size()) == 0) {
        slot.value = static_cast<int16_t>(value);
        return;
      }
    }
    return;
  }
  char padded[kPaddedBytes] = {};
  std::memcpy(padded, key.data(), key.size());
  Probe probe;
  if (key.size() <= kWordBytes) {
    probe.words = WordsOf(key);
    probe.tag = TagOf(key.size());
    probe.home = Hash(probe.words, key.size(), 0) >> shift_;
  } else {
    probe = PaddedProbeOf(std::string_view(padded, key.size()), shift_);
  }
  for (size_t i = probe.home; slots[i].tag != 0; i = (i + 1) & mask_) {
    Slot& slot = slots[i];
    if (Holds<false>(slot, probe) &&
        (key.size() <= kWordBytes || RestMatches(slot, padded, key.size()))) {
      slot.value = static_cast<int16_t>(value);
      return;
    }
  }
}
