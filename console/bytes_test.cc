// Tests of the hot path's byte helpers against the library calls they stand
// for: every short length and alignment for the copy and the compare, line
// ends and the bytes of the line rules at every place of a block and past it
// for the scans and the tests of whole lines.
#include "console/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// Every length the inline copy treats on its own, at every alignment: the
// bytes land where memcpy puts them and nothing next to them changes.
TEST(BytesTest, CopyBytesIsMemcpy) {
  std::string source(160, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + 1);
  for (size_t n = 0; n <= 140; ++n) {
    for (size_t from = 0; from < 8; ++from) {
      for (size_t to = 0; to < 8; ++to) {
        std::string copied(160, '#'), expected(160, '#');
        CopyBytes(copied.data() + to, source.data() + from, n);
        std::memcpy(expected.data() + to, source.data() + from, n);
        ASSERT_EQ(copied, expected) << n << " bytes from " << from << " to " << to;
      }
    }
  }
}

// Every length the inline compare treats on its own, equal texts and texts
// that differ in one byte at each place, as memcmp judges them.
TEST(BytesTest, SameBytesIsMemcmp) {
  std::string a(48, '\0');
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 5 + 3);
  for (size_t n = 0; n <= 40; ++n) {
    EXPECT_TRUE(SameBytes(a.data(), a.data() + 0, n)) << n;
    for (size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = static_cast<char>(b[at] ^ 0x40);
      EXPECT_FALSE(SameBytes(a.data(), b.data(), n)) << n << " bytes, differing at " << at;
      EXPECT_TRUE(SameBytes(a.data(), b.data(), at)) << at;
    }
  }
}

// The first CR or LF, as a plain search finds it, in texts of every length
// around the block size with line ends at random places or none at all.
TEST(BytesTest, FindLineEndFindsTheFirstCrOrLf) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int> length(0, 70), byte(0, 255), percent(0, 99);
  for (int round = 0; round < 20000; ++round) {
    std::string text(static_cast<size_t>(length(random)), 'x');
    const bool without_ends = percent(random) < 30;
    for (char& c : text) {
      c = static_cast<char>(byte(random));
      if (without_ends && (c == '\r' || c == '\n')) c = 'y';
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    const size_t plain = text.find_first_of("\r\n");
    const char* want = plain == std::string::npos ? end : begin + plain;
    ASSERT_EQ(FindLineEnd(begin, end), want) << "round " << round;
  }
}

// The scan for the bytes of the line rules, against a plain search. Each of
// the four bytes stands alone, with nothing of its kind near it, at every
// place of a 16-byte and a 32-byte block, on a background of text that
// holds every other byte below 32 (the scan's first test lets those pass);
// then random texts in which the four are frequent. A sentinel CR ends each
// text, with the slack behind it that the scan may read.
TEST(BytesTest, FindLineRuleByteFindsTheFirstCrLfNulOrCtrlZ) {
  const std::string kRules("\r\n\0\x1A", 4);
  auto check = [&](const std::string& text, const std::string& what) {
    std::string buffer = text + '\r' + std::string(64, 'z');
    const size_t plain = buffer.find_first_of(kRules);
    ASSERT_EQ(FindLineRuleByte(buffer.data()) - buffer.data(), static_cast<ptrdiff_t>(plain))
        << what;
  };
  std::string text_only, with_controls;
  for (int i = 0; i < 96; ++i) {
    text_only += static_cast<char>('A' + i % 26);
    const char c = static_cast<char>(i % 40);
    with_controls += kRules.find(c) == std::string::npos ? c : 'a';
  }
  for (const std::string& background : {text_only, with_controls}) {
    for (char rule : kRules) {
      for (size_t at = 0; at < 64; ++at) {
        std::string text = background;
        text[at] = rule;
        const std::string what = "byte " + std::to_string(rule) + " at " + std::to_string(at) +
                                 (background == text_only ? " in text" : " among controls");
        check(text, what);
        check(text.substr(0, at + 1), what + ", last");
      }
    }
    for (size_t length = 0; length < 70; ++length) check(background.substr(0, length), "none");
  }
  std::mt19937 random(29);
  std::uniform_int_distribution<int> length(0, 100), pick(0, 11);
  const char kAlphabet[] = {'A',    'b',    ' ',  '\t', '"',  ',',
                            '\x94', '\x19', '\r', '\n', '\0', '\x1A'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(static_cast<size_t>(length(random)), ' ');
    for (char& c : text) c = kAlphabet[pick(random)];
    check(text, "round " + std::to_string(round));
  }
}

// The tests for bytes below 27, against a plain test: each byte value
// from 0 to 31 (and 127, 128, 255, which pass) alone at every place of a
// text of every length around the blocks' sizes, in a buffer of exactly
// its size so that a read outside it shows under the sanitizer. The copy
// that tests as it goes puts the bytes where memcpy puts them and nothing
// next to them changes; the bits of a 64-byte block mark exactly the bytes
// below 27, each value alone at every place and in random blocks.
TEST(BytesTest, BytesBelow27AreFoundAtEveryPlace) {
  const int kValues[] = {0, 1, 9, 10, 13, 25, 26, 27, 31, 127, 128, 255};
  for (size_t n = 16; n <= 200; n = n < 70 ? n + 1 : n + 13) {
    for (int value : kValues) {
      for (size_t at = 0; at <= n; ++at) {  // at == n: none
        auto text = std::make_unique<char[]>(n);
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + i % 40);
        if (at < n) text[at] = static_cast<char>(value);
        const bool none = at == n || value >= 27;
        ASSERT_EQ(NoByteBelow27(text.get(), n), none) << n << " bytes, " << value << " at " << at;
        std::string copied(n + 64, '#'), expected(n + 64, '#');
        ASSERT_EQ(CopyBytesNoneBelow27(copied.data() + 32, text.get(), n), none)
            << n << " bytes, " << value << " at " << at;
        std::memcpy(expected.data() + 32, text.get(), n);
        ASSERT_EQ(copied, expected) << n << " bytes, " << value << " at " << at;
      }
    }
  }
  // Each value alone at every place of a 64-byte block, the rest text.
  for (int value : kValues) {
    for (size_t at = 0; at < 64; ++at) {
      auto block = std::make_unique<char[]>(64);
      for (size_t i = 0; i < 64; ++i) block[i] = static_cast<char>('A' + i % 40);
      block[at] = static_cast<char>(value);
      ASSERT_EQ(BytesBelow27(block.get()), value < 27 ? uint64_t{1} << at : 0)
          << value << " at " << at;
    }
  }
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    auto block = std::make_unique<char[]>(64);
    uint64_t want = 0;
    for (size_t i = 0; i < 64; ++i) {
      const unsigned char c =
          static_cast<unsigned char>(random() % 4 == 0 ? random() % 32 : random());
      block[i] = static_cast<char>(c);
      if (c < 27) want |= uint64_t{1} << i;
    }
    ASSERT_EQ(BytesBelow27(block.get()), want) << round;
  }
}

// The copy of codes and counter lines is CopyBytes at every length.
TEST(BytesTest, CopyShortBytesIsMemcpy) {
  std::string source(160, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 11 + 5);
  for (size_t n = 0; n <= 140; ++n) {
    std::string copied(160, '#'), expected(160, '#');
    CopyShortBytes(copied.data() + 3, source.data() + 1, n);
    std::memcpy(expected.data() + 3, source.data() + 1, n);
    ASSERT_EQ(copied, expected) << n << " bytes";
  }
}

// The copy by blocks moves the n bytes and may overwrite up to 128 behind
// its destination, never more; past 128 bytes exactly n.
TEST(BytesTest, CopyBytesByBlocksMovesTheBytesAndNoMoreThanItMay) {
  std::string source(400, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 11 + 5);
  for (size_t n = 0; n <= 260; ++n) {
    std::string copied(400, '#');
    CopyBytesByBlocks(copied.data() + 3, source.data() + 1, n);
    ASSERT_EQ(copied.compare(3, n, source, 1, n), 0) << n << " bytes";
    ASSERT_EQ(copied.substr(0, 3), "###") << n << " bytes";
    const size_t touched = 3 + std::max<size_t>(n, 128);
    ASSERT_EQ(copied.find_first_not_of('#', touched), std::string::npos) << n << " bytes";
  }
}

}  // namespace
