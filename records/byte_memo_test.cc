// The byte memo answers as the computation it remembers: keys that differ
// in one byte anywhere, short keys kept in their slots and long ones beside
// them, as the table fills and past its bound.
#include "records/byte_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The value a key stands for in these tests, over the whole range a memo
// keeps (the record coder keeps -1 too), and a count of the calls.
struct Counted {
  int calls = 0;
  int operator()(std::string_view key) {
    ++calls;
    unsigned h = 7;
    for (unsigned char c : key) h = h * 31 + c;
    return static_cast<int>(h % 65536) - 32768;
  }
};

// Keys of every length to 72 that differ from a base key in one byte at
// each place, or only in their length, each asked for three times: every
// answer is the computed one, and each key is computed once. Past 32
// bytes a key differing only in a middle byte has its words and last
// bytes in common with the base, and so its hash.
TEST(ByteMemoTest, KeysDifferingInOneByteAreKeptApart) {
  ByteMemo memo(100000, 128);
  Counted compute;
  std::vector<std::string> keys;
  for (size_t n = 0; n <= 72; ++n) {
    const std::string base(n, 'k');
    keys.push_back(base);
    for (size_t at = 0; at < n; ++at) {
      std::string key = base;
      key[at] = '\0';
      keys.push_back(key);
    }
  }
  Counted plain;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& key : keys) {
      ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key)) << key.size() << " bytes";
    }
  }
  EXPECT_EQ(compute.calls, static_cast<int>(keys.size()));
  EXPECT_EQ(memo.keys(), keys.size());
}

// Keys of one length that agree in all but their last bytes, so that only
// one of the words a slot compares, or the rest of a longer key kept
// beside it, tells them apart: of each length the memo forms its words in
// its own way. A full table of such keys is asked for as many others,
// which land on its slots and must not take their values.
TEST(ByteMemoTest, KeysAlikeButForTheirLastBytesAreKeptApart) {
  for (size_t n : {1u,  3u,  4u,  7u,  8u,  12u, 16u, 17u, 20u, 24u, 25u,
                   30u, 32u, 33u, 40u, 41u, 48u, 63u, 64u, 65u, 100u}) {
    auto key = [n](int i) {
      std::string k(n, 'K');
      k[n - 1] = static_cast<char>(i & 0xFF);
      if (n > 1) k[n - 2] = static_cast<char>('A' + (i >> 8));
      return k;
    };
    ByteMemo memo(100, 128);
    Counted compute, plain;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(memo.FindOrAdd(key(i), compute), plain(key(i)));
    EXPECT_EQ(memo.keys(), 100u);
    const int limit = n == 1 ? 256 : 2000;
    for (int i = 0; i < limit; ++i) {
      ASSERT_EQ(memo.FindOrAdd(key(i), compute), plain(key(i))) << n << " bytes, key " << i;
    }
    EXPECT_EQ(compute.calls, limit) << n << " bytes";
  }
}

// A table of four slots holding three keys, asked for keys that differ
// from one of them in one bit of one byte: a lookup passes the slots from
// its key's home to the free one, so that, whatever the hashes, many such
// keys meet the key they nearly are, and must not take its value.
TEST(ByteMemoTest, NearKeysPassingInAFullTableAreToldApart) {
  std::mt19937 random(11);
  for (size_t n : {1u, 8u, 9u, 16u, 17u, 24u, 25u, 32u, 33u, 40u, 41u, 48u, 56u, 63u, 64u, 65u}) {
    ByteMemo memo(3, 128);
    Counted compute, plain;
    std::vector<std::string> kept(3, std::string(n, '\0'));
    for (std::string& key : kept) {
      for (char& c : key) c = static_cast<char>(random());
      ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key));
    }
    ASSERT_EQ(memo.keys(), 3u);
    int asked = 0;
    std::string buffer;
    for (const std::string& key : kept) {
      for (size_t at = 0; at < n; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
          std::string near = key;
          near[at] = static_cast<char>(near[at] ^ (1 << bit));
          // Asked as the record loop asks, with the bytes of the key it
          // nearly is behind it.
          buffer = near;
          while (buffer.size() < n + ByteMemo::kPaddedBytes) buffer += key;
          const std::string_view at_key(buffer.data(), n);
          ASSERT_EQ(memo.FindOrAdd(at_key, ByteMemo::Prober(memo).Of(at_key), compute), plain(near))
              << n << " bytes, byte " << at << " bit " << bit;
          ++asked;
        }
      }
    }
    for (const std::string& key : kept) ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key));
    EXPECT_EQ(compute.calls, 3 + asked) << n << " bytes";
  }
}

// Past its bound the memo keeps what it has and computes the rest each
// time; keys longer than its limit are never kept; the answers never change.
TEST(ByteMemoTest, BoundedAndStillRight) {
  const size_t kMax = 1000;
  ByteMemo memo(kMax, 30);
  Counted compute, plain;
  std::mt19937 random(3);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    std::string key(random() % 40, ' ');
    for (char& c : key) c = static_cast<char>('a' + random() % 3);
    keys.push_back(key + std::to_string(i));
  }
  for (int round = 0; round < 2; ++round) {
    for (const std::string& key : keys) {
      ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key));
      ASSERT_LE(memo.keys(), kMax);
    }
  }
  EXPECT_EQ(memo.keys(), kMax);
  // Only the bytes of keys past their slots' words are kept beside them.
  size_t long_bytes = 0, kept = 0;
  for (const std::string& key : keys) {
    if (key.size() <= 30 && kept < kMax) {
      ++kept;
      if (key.size() > ByteMemo::kWordBytes) long_bytes += key.size() - ByteMemo::kWordBytes;
    }
  }
  EXPECT_EQ(memo.key_bytes(), long_bytes);
  EXPECT_GT(compute.calls, static_cast<int>(keys.size()));
}

// A full memo met by new keys only stops looking into itself for a while,
// answering right all the same; keys seen before then find it again: it is
// looked into once more, and what it holds is answered without computing.
TEST(ByteMemoTest, FullMemoOfNewKeysSkipsItselfAndComesBack) {
  const size_t kMax = 100;
  ByteMemo memo(kMax, 30);
  Counted compute, plain;
  std::vector<std::string> kept;
  for (size_t i = 0; i < kMax; ++i) {
    kept.push_back("kept" + std::to_string(i));
    ASSERT_EQ(memo.FindOrAdd(kept.back(), compute), plain(kept.back()));
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string key = "new" + std::to_string(i);
    ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key)) << key;
  }
  EXPECT_EQ(memo.keys(), kMax);
  // Within the skipped stretch a kept key is computed; once it has ended,
  // none is.
  const int skipping = compute.calls;
  ASSERT_EQ(memo.FindOrAdd(kept[0], compute), plain(kept[0]));
  EXPECT_EQ(compute.calls, skipping + 1);
  for (int round = 0; round < 1000; ++round) {
    for (const std::string& key : kept) ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key));
  }
  const int before = compute.calls;
  for (const std::string& key : kept) ASSERT_EQ(memo.FindOrAdd(key, compute), plain(key));
  EXPECT_EQ(compute.calls, before);
}

}  // namespace

namespace {

// Keys of every length to 72 asked for in both ways, with a Prober's probe
// and without one, from a buffer in which each is followed by bytes of no
// key that change from one asking to the next: a key is computed once
// however it is asked for, and the bytes behind it never make two keys of
// it.
TEST(ByteMemoTest, PaddedProbesFindWhatPlainOnesAdded) {
  ByteMemo memo(100000, 128);
  Counted compute, plain;
  std::mt19937 random(5);
  std::vector<std::string> keys;
  for (size_t n = 0; n <= 72; ++n) {
    for (int k = 0; k < 20; ++k) {
      std::string key(n, '\0');
      for (char& c : key) c = static_cast<char>(random() % 4);  // few values: near keys
      keys.push_back(key);
    }
  }
  std::string buffer(72 + ByteMemo::kPaddedBytes, '\0');
  auto placed = [&](const std::string& key) {
    for (char& c : buffer) c = static_cast<char>(random());
    buffer.replace(0, key.size(), key);
    return std::string_view(buffer.data(), key.size());
  };
  std::unordered_map<std::string, int> distinct;
  for (int round = 0; round < 4; ++round) {
    for (const std::string& key : keys) {
      const std::string_view at = placed(key);
      const int value = round % 2 == 0 ? memo.FindOrAdd(at, ByteMemo::Prober(memo).Of(at), compute)
                                       : memo.FindOrAdd(at, compute);
      ASSERT_EQ(value, plain(key)) << key.size() << " bytes";
      distinct.emplace(key, 0);
    }
  }
  EXPECT_EQ(compute.calls, static_cast<int>(distinct.size()));
}

// Sets of keys alike in their first bytes, in their last bytes or in all
// but their length, each told apart from the others and found again
// however it was added and is asked for: by a Prober's probe, the key
// followed in its buffer by the bytes by which the longest of its set goes
// on, or without one. Each key stands for its place in the set.
TEST(ByteMemoTest, KeysAlikeInTheirFirstBytesAreToldApartHoweverAsked) {
  const std::string first(ByteMemo::kWordBytes, 'F');  // the words of a slot
  const std::string mid(30, 'm'), last = "LASTBYTE";
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"24, 25 and 26 bytes", {first, first + "x", first + "xy"}},
      {"one byte past the words, of each value", {first + "a", first + "b", first + '\0'}},
      {"32 bytes, only the last differs", {first + "1234567a", first + "1234567b"}},
      {"the first and last bytes alike, a middle one not",
       {first + "a" + mid + last, first + "b" + mid + last, first + mid + "a" + last}},
      {"63, 64 and 65 bytes",
       {first + std::string(39, 'r'), first + std::string(40, 'r'), first + std::string(41, 'r')}},
      {"64 bytes, only the last or the first past the words differs",
       {first + std::string(39, 'r') + "a", first + std::string(39, 'r') + "b",
        first + "a" + std::string(39, 'r')}},
      {"a rest that begins another",
       {first + "AB", first + "ABCDEFGHIJKLMNOPQR", first + "ABCDEFGHIJKLMNOPQRS"}},
      {"only the length differs, all bytes zero",
       {std::string(24, '\0'), std::string(25, '\0'), std::string(40, '\0'), std::string(41, '\0'),
        std::string(64, '\0')}},
  };
  for (const Case& c : cases) {
    size_t longest = 0;
    for (const std::string& key : c.keys) longest = std::max(longest, key.size());
    for (bool probed_first : {true, false}) {
      ByteMemo memo(1000, 128);
      std::vector<std::string> asked;
      auto compute = [&](std::string_view key) {
        asked.emplace_back(key);
        for (size_t i = 0; i < c.keys.size(); ++i) {
          if (c.keys[i] == key) return static_cast<int>(i);
        }
        return -1;
      };
      std::string buffer;
      auto find = [&](size_t i, bool probed) {
        const std::string& key = c.keys[i];
        buffer = key;
        for (const std::string& other : c.keys) {
          if (other.size() == longest) buffer += other.substr(key.size());
        }
        buffer.resize(key.size() + ByteMemo::kPaddedBytes, '\0');
        const std::string_view at(buffer.data(), key.size());
        return probed ? memo.FindOrAdd(at, ByteMemo::Prober(memo).Of(at), compute)
                      : memo.FindOrAdd(at, compute);
      };
      for (size_t i = 0; i < c.keys.size(); ++i) {
        ASSERT_EQ(find(i, probed_first), static_cast<int>(i)) << c.name << ", key " << i;
      }
      for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < c.keys.size(); ++i) {
          ASSERT_EQ(find(i, round == 0 ? !probed_first : probed_first), static_cast<int>(i))
              << c.name << ", key " << i << " found again";
        }
      }
      EXPECT_EQ(asked, c.keys) << c.name << ": each key computed once";
      EXPECT_EQ(memo.keys(), c.keys.size()) << c.name;
    }
  }
}

}  // namespace

// Replace sets the value of a remembered key, found as FindOrAdd finds it,
// for keys kept in their slots, with a rest beside them and whole beside
// them; it adds no key and leaves a key it does not hold to be computed.
TEST(ByteMemoTest, ReplaceSetsARememberedValueOnly) {
  ByteMemo memo(100, 200);
  const std::vector<std::string> keys = {"FRANCE", std::string(40, 'N') + "IGER",
                                         std::string(100, 'P') + "ERU"};
  Counted counted;
  for (const std::string& key : keys) memo.FindOrAdd(key, counted);
  for (size_t i = 0; i < keys.size(); ++i) memo.Replace(keys[i], static_cast<int>(i) - 40);
  // A key alike but for its last byte, and one too long to be remembered.
  memo.Replace("FRANCF", 99);
  memo.Replace(std::string(201, 'L'), 99);
  EXPECT_EQ(memo.keys(), keys.size());
  const auto unexpected = [](std::string_view) { return 12345; };
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(memo.FindOrAdd(keys[i], unexpected), static_cast<int>(i) - 40) << keys[i].size();
  }
  Counted again;
  EXPECT_EQ(memo.FindOrAdd("FRANCF", again), Counted()("FRANCF"));
  EXPECT_EQ(again.calls, 1);
}

// LastValue is the place of the value of the key added last, for keys kept
// in their slots, with a rest beside them and whole beside them: a value
// set there is what FindOrAdd finds, however many keys come after. A key
// found, or one the memo does not remember, leaves it where it was.
TEST(ByteMemoTest, LastValueIsThePlaceOfTheKeyAddedLast) {
  ByteMemo memo(3, 200);
  EXPECT_EQ(memo.LastValue(), nullptr);
  const std::vector<std::string> keys = {"FRANCE", std::string(40, 'N') + "IGER",
                                         std::string(100, 'P') + "ERU"};
  Counted counted;
  std::vector<int16_t*> places;
  for (const std::string& key : keys) {
    memo.FindOrAdd(key, counted);
    places.push_back(memo.LastValue());
  }
  for (size_t i = 0; i < keys.size(); ++i) *places[i] = static_cast<int16_t>(-7 - i);
  memo.FindOrAdd("FRANCE", counted);
  memo.FindOrAdd(std::string(201, 'L'), counted);  // too long
  memo.FindOrAdd("ITALY", counted);                // the memo is full
  EXPECT_EQ(memo.LastValue(), places.back());
  const auto unexpected = [](std::string_view) { return 12345; };
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(memo.FindOrAdd(keys[i], unexpected), -7 - static_cast<int>(i)) << keys[i].size();
  }
}
