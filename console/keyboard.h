// Key decoding: the bytes a terminal sends for typed keys turned into the
// key values of the program, one byte for an ordinary key, byte 0 and the
// PC scan code for an extended key. Pure code: the terminal layer reads the
// bytes and decides when a pending sequence has waited long enough.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How long a lone ESC (or an unfinished sequence) waits for the rest of a
// sequence before it is taken as the keys it holds.
constexpr int kEscapeWaitMs = 50;

struct DecodedKey {
  // One byte, or byte 0 and a scan code; empty when `unmappable`.
  std::string key;
  // A typed character that code page 850 lacks, or bytes that are not valid
  // UTF-8: the caller beeps and drops it.
  bool unmappable = false;
};

class KeyDecoder {
 public:
  // Decodes `bytes` after what was fed before; every key they complete is
  // appended to `out`. Bytes that may begin a longer sequence stay pending.
  void Feed(std::string_view bytes, std::vector<DecodedKey>& out);

  // True while bytes wait for the rest of a sequence: the caller waits up to
  // kEscapeWaitMs for more and otherwise calls Expire.
  bool pending() const { return !pending_.empty(); }

  // Decides the pending bytes as they stand: an ESC that began no complete
  // sequence is the Esc key and the bytes after it are keys of their own
  // (nothing typed is swallowed); an unfinished UTF-8 character is
  // unmappable.
  void Expire(std::vector<DecodedKey>& out);

  // Drops the pending bytes.
  void Reset() { pending_.clear(); }

 private:
  void Decode(bool expire, std::vector<DecodedKey>& out);
  std::string pending_;
};

// Scan codes of the extended keys the program knows by name.
enum ScanCode : unsigned char {
  kScanShiftTab = 15,
  kScanF1 = 59,  // F1 to F10 are 59 to 68
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlPageDown = 118,
  kScanCtrlHome = 119,
  kScanCtrlPageUp = 132,
  kScanF11 = 133,
  kScanF12 = 134,
};
