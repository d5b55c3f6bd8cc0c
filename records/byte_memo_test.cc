// The byte memo answers as the computation it remembers: keys that differ
// in one byte anywhere, short keys kept in their slots and long ones beside
// them, as the table fills and past its bound.
#include "records/byte_memo.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The value a key stands for in these tests, and a count of the calls.
struct Counted {
  int calls = 0;
  int operator()(std::string_view key) {
    ++calls;
    unsigned h = 7;
    for (unsigned char c : key) h = h * 31 + c;
    return static_cast<int>(h % 32768);
  }
};

// Keys of every length to 40 that differ from a base key in one byte at
// each place, or only in their length, each asked for three times: every
// answer is the computed one, and each key is computed once.
TEST(ByteMemoTest, KeysDifferingInOneByteAreKeptApart) {
  ByteMemo memo(100000, 64);
  Counted compute;
  std::vector<std::string> keys;
  for (size_t n = 0; n <= 40; ++n) {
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
// one of the words a slot compares tells them apart: of each length the
// memo forms its words in its own way. A full table of such keys is asked
// for as many others, which land on its slots and must not take their
// values.
TEST(ByteMemoTest, KeysAlikeButForTheirLastBytesAreKeptApart) {
  for (size_t n : {1u, 3u, 4u, 7u, 8u, 12u, 16u, 17u, 20u, 24u, 25u, 30u, 40u}) {
    auto key = [n](int i) {
      std::string k(n, 'K');
      k[n - 1] = static_cast<char>(i & 0xFF);
      if (n > 1) k[n - 2] = static_cast<char>('A' + (i >> 8));
      return k;
    };
    ByteMemo memo(100, 64);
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
  // Only keys too long for a slot are kept beside the slots.
  size_t long_bytes = 0, kept = 0;
  for (const std::string& key : keys) {
    if (key.size() <= 30 && kept < kMax) {
      ++kept;
      if (key.size() > 24) long_bytes += key.size();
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

// Keys of every length to 40 asked for in both ways, with a Prober's probe
// and without one, from a buffer in which each is followed by bytes of no
// key that change from one asking to the next: a key is computed once
// however it is asked for, and the bytes behind it never make two keys of
// it.
TEST(ByteMemoTest, PaddedProbesFindWhatPlainOnesAdded) {
  ByteMemo memo(100000, 64);
  Counted compute, plain;
  std::mt19937 random(5);
  std::vector<std::string> keys;
  for (size_t n = 0; n <= 40; ++n) {
    for (int k = 0; k < 20; ++k) {
      std::string key(n, '\0');
      for (char& c : key) c = static_cast<char>(random() % 4);  // few values: near keys
      keys.push_back(key);
    }
  }
  std::string buffer(64 + ByteMemo::kWordBytes, '\0');
  auto placed = [&](const std::string& key) {
    for (char& c : buffer) c = static_cast<char>(random());
    buffer.replace(0, key.size(), key);
    return std::string_view(buffer.data(), key.size());
  };
  std::unordered_map<std::string, int> distinct;
  for (int round = 0; round < 4; ++round) {
    for (const std::string& key : keys) {
      const std::string_view at = placed(key);
      const int value = round % 2 == 0
                            ? memo.FindOrAdd(at, ByteMemo::Prober(memo).Of(at), compute)
                            : memo.FindOrAdd(at, compute);
      ASSERT_EQ(value, plain(key)) << key.size() << " bytes";
      distinct.emplace(key, 0);
    }
  }
  EXPECT_EQ(compute.calls, static_cast<int>(distinct.size()));
}

}  // namespace
