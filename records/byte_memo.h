// A bounded memory of small answers by byte strings, for the record loop's
// lookups: a key seen before costs a hash, nearly always one probe and a
// compare of its bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/bytes.h"

// A huge page of the system's memory: 2 MiB.
constexpr size_t kHugePage = size_t{2} << 20;

// `bytes` (a multiple of kHugePage) of zeroed memory at a multiple of
// kHugePage, asked to be backed by huge pages and given at once: one fault
// and one TLB entry for each huge page instead of 512, where the system
// grants them (with 4 KiB pages otherwise); nullptr when it cannot be
// mapped. Given back with munmap of the same bytes.
void* NewHugePages(size_t bytes);

// Maps byte strings to values -32768 to 32767. Remembers the first `max_keys`
// distinct keys of at most `max_key_length` bytes (REQUIRES: below
// 65535, and `max_keys` times that below 2^32); later new keys and
// longer ones are not remembered, so the memory stays bounded whatever the
// input. Once full, a memo whose keys are nearly all new (15 in 16 of
// a stretch of lookups) is not looked into for a longer stretch, then tried
// again: its probes would only cost.
class ByteMemo {
 public:
  // A memo that is looked into from the start, as the record loop's is,
  // gets its table's pages at once (kAtStart): a probe reads a slot before
  // a key is written to it, so that a page given as it is used would fault
  // twice, as a page of zeros to read and then as one of its own. Others
  // get them as they are used, and one never looked into costs nothing.
  enum class Pages { kAsUsed, kAtStart };
  ByteMemo(size_t max_keys, size_t max_key_length, Pages pages = Pages::kAsUsed);

  // The value remembered for `key`; otherwise `compute(key)`, remembered
  // when there is room. REQUIRES: compute returns -32768 to 32767. Formed into
  // its caller: the probe is run once a record, and a call costs it more.
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, Compute&& compute);

  // A key's first kWordBytes bytes as three words, which tell apart any
  // two keys of up to that length and of one length: its bytes as they
  // stand, the bytes past its end 0. A key of up to kPaddedBytes bytes is
  // looked up by its words, its length and the rest of its bytes, kept
  // beside the table; longer ones are hashed and compared as a whole.
  static constexpr size_t kWordBytes = 24;
  // The record coder's lines have that many behind them (kLineSlack,
  // console/slack.h).
  static constexpr size_t kPaddedBytes = 64;
  // No initialisers: a caller's arrays of probes are left unset until used.
  struct Words {
    uint64_t a, b, c;
  };
  // FindOrAdd in two steps, for a caller with many keys at once: a
  // Prober's Of(key) for each of them first, which asks for their slots
  // from memory, so that the slots of all of them are on their way before
  // any is looked at; then FindOrAdd of each key with its probe. Both
  // REQUIRE kPaddedBytes readable bytes from the key's start, whatever its
  // length: its words are then formed, and the rest of a longer key
  // compared, without a branch on the length. A Prober keeps the table's
  // place and size in registers, for the memo's life (the table never
  // moves). A probe holds the key's words and tag as a slot does, so that
  // the two are compared as one block.
  struct Probe {
    Words words;
    uint64_t tag;
    size_t home;  // the slot its hash points to
  };
  class Prober;
  template <typename Compute>
  [[gnu::always_inline]] inline int FindOrAdd(std::string_view key, const Probe& probe,
                                              Compute&& compute);

  // Whether the next `n` lookups are all skipped (see the class comment):
  // a caller may then compute those keys' values itself and SkipLookups.
  bool Skips(size_t n) const { return skipped_ >= n; }
  // The value remembered for `key` set to `value`, when the key is
  // remembered; nothing else changes.
  void Replace(std::string_view key, int value);
  void SkipLookups(size_t n) { skipped_ -= static_cast<uint32_t>(n); }

  size_t keys() const { return used_; }
  // The value of the key remembered last (keys() counts it), for a caller
  // that remembers keys with a stand-in value and sets their own later,
  // without looking each up again. It stays in its place while the memo
  // lives (the table never moves); nullptr before the first key.
  int16_t* LastValue() const { return last_value_; }
  // The bytes of the remembered keys that their slots do not hold.
  size_t key_bytes() const { return key_bytes_; }

 private:
  static Words WordsOf(std::string_view key);
  // The probe of a key with kPaddedBytes readable from its start, in a
  // table of 2^(64 - shift) slots.
  static Probe PaddedProbeOf(std::string_view key, int shift);

  // One remembered key in half a cache line, so that a probe touches one
  // line and compares three words and the length: a key's first words
  // and, when it is longer than kWordBytes, the offset in keys_ of the
  // rest of its bytes in `rest`; a key longer than kPaddedBytes has its
  // hash in `a` and the offset of all its bytes in `b`. `tag` is the key's
  // length + 1, and 0 in a free slot: zeroed memory is a table of free
  // slots.
  struct Slot {
    Words words;
    uint16_t tag;
    int16_t value;
    uint32_t rest;
  };
  static_assert(sizeof(Slot) == 32);
  static_assert(offsetof(Slot, tag) == offsetof(Probe, tag) && sizeof(Probe) >= sizeof(Slot));
  // Whether `slot` holds the words and tag of `probe`. A probe formed a
  // while before (kStored: the batches' probes) is compared as a block; one
  // just formed word by word, since a block load of words stored a moment
  // before waits for the stores to reach the cache.
  template <bool kStored>
  [[gnu::always_inline]] static bool Holds(const Slot& slot, const Probe& probe);
  static uint16_t TagOf(size_t length) { return static_cast<uint16_t>(length + 1); }
  struct FreeSlots {
    size_t bytes;
    void operator()(Slot* slots) const;
  };
  using Slots = std::unique_ptr<Slot[], FreeSlots>;
  // A table of `count` free slots.
  static Slots NewSlots(size_t count, Pages pages);

  // `last`: a key's last eight bytes when it is longer than kWordBytes,
  // otherwise 0; they spread keys that agree in their first bytes.
  static uint64_t Hash(const Words& words, size_t length, uint64_t last);
  static uint64_t LongHash(std::string_view key);
  const char* LongKeyBytes(const Slot& slot) const { return keys_.data() + slot.words.b; }
  // Whether the bytes of `padded` past kWordBytes, to `length`, are the
  // rest kept for `slot`; both sides are read as whole words.
  bool RestMatches(const Slot& slot, const char* padded, size_t length) const;
  // FindOrAdd of a key of up to padded_limit_ bytes, whose bytes stand at
  // `padded` with kPaddedBytes readable (REQUIRES); kStored as Holds.
  template <bool kStored, typename Compute>
  [[gnu::always_inline]] inline int FindOrAddPadded(std::string_view key, const char* padded,
                                                    const Probe& probe, Compute& compute);
  // FindOrAddPadded from the slot after `from`, whose words and length are
  // the key's but not the rest of its bytes.
  template <typename Compute>
  [[gnu::noinline]] int FindOrAddPaddedAfter(size_t from, std::string_view key, const char* padded,
                                             const Probe& probe, Compute& compute);
  template <typename Compute>
  int FindOrAddLong(std::string_view key, Compute& compute);
  void Add(Slot& slot, const Words& words, std::string_view key, int value);
  void MissedWhileFull();

  // The stretches of lookups of a full memo: looked into, and skipped.
  static constexpr uint64_t kTriedLookups = 4096;
  static constexpr uint32_t kSkippedLookups = 15 * 4096;

  size_t max_keys_;
  size_t max_key_length_;
  size_t padded_limit_;  // the longest key looked up by its words and rest
  // Open addressing with linear probing, a power of two of slots, room for
  // a third more than the most keys from the start, so that it never
  // grows. More keys in the same memory save more lookups than the longer
  // probes of a fuller table cost.
  Slots slots_;
  size_t mask_;  // the number of slots - 1
  int shift_;    // 64 - log2(the number of slots): a hash's slot is hash >> shift_
  size_t used_ = 0;
  int16_t* last_value_ = nullptr;
  uint64_t lookups_ = 0;     // looked into, ever
  uint64_t tried_from_ = 0;  // lookups_ when the stretch began
  uint64_t missed_ = 0;      // new keys in the stretch while full
  uint32_t skipped_ = 0;     // lookups still to skip
  // The bytes of keys their slots do not hold, followed by kPaddedBytes
  // zeros, so that a rest is read as whole words.
  std::string keys_;
  size_t key_bytes_ = 0;
};

class ByteMemo::Prober {
 public:
  explicit Prober(const ByteMemo& memo) : slots_(memo.slots_.get()), shift_(memo.shift_) {}
  [[gnu::always_inline]] inline Probe Of(std::string_view key) const {
    // A key longer than kPaddedBytes gets a probe too, never used.
    const Probe probe = PaddedProbeOf(key, shift_);
    __builtin_prefetch(slots_ + probe.home);
    return probe;
  }

 private:
  const Slot* slots_;
  int shift_;
};

// ---- Implementation details ----

#include "records/byte_memo_inl.h"
