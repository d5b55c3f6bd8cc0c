// The word-at-a-time byte tests against a byte-at-a-time look, with the
// byte that matters alone at every place of every short length, so that it
// falls into each word, the last (overlapping) one included.
#include "countries/field_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FieldBytesTest, EveryPlaceOfEveryShortLength) {
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (const char* piece : {"", "x", "\x80", "\xff", "\x7f", "\x01"}) {
        for (char fill : {' ', 'a'}) {
          std::string text(length, fill);
          text.insert(at, piece);
          const size_t last = text.find_last_not_of(' ');
          const size_t kept = last == std::string::npos ? 0 : last + 1;
          EXPECT_EQ(LengthWithoutEndBlanks(text.data(), text.size()), kept)
              << "length " << length << " at " << at;
          bool high = false;
          for (char c : text) high = high || static_cast<unsigned char>(c) >= 0x80;
          EXPECT_EQ(HoldsByteAbove127(text.data(), text.size()), high)
              << "length " << length << " at " << at;
        }
      }
    }
  }
}

}  // namespace
