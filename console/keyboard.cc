// Key decoding for xterm, tmux/screen, rxvt and the Linux console: CSI and
// SS3 sequences with their modifier forms, UTF-8 characters and the control
// bytes, turned into the program's one- and two-byte key values.
#include "console/keyboard.h"

#include <cstdint>
#include <utility>

#include "console/cp850.h"

namespace {

constexpr char kEsc = '\x1b';
// The longest run of parameter and intermediate bytes taken as one sequence;
// anything longer is not a key and its bytes are taken as typed.
constexpr size_t kMaxSequence = 32;

enum class Parse {
  kIncomplete,  // the bytes may begin a longer sequence
  kKey,         // a key of `length` bytes
  kNoKey,       // a complete sequence of no key the program knows: dropped
  kEscAlone,    // an ESC that begins no sequence: the Esc key, 1 byte
  kUnmappable,  // `length` bytes of a character the code page lacks
};

struct Result {
  Result(Parse k, size_t n = 0, std::string bytes = {})
      : kind(k), length(n), key(std::move(bytes)) {}
  Parse kind;
  size_t length;
  std::string key;
};

std::string Extended(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The keys that arrive as sequences, with their scan codes plain, with
// Shift, with Ctrl and with Alt.
// clang-format off
enum Named {
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert,
  kDelete, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};
// clang-format on
struct NamedCodes {
  unsigned char plain, shift, ctrl, alt;
};
// clang-format off
constexpr NamedCodes kNamedCodes[] = {
    {kScanHome, kScanHome, kScanCtrlHome, 151},
    {kScanUp, kScanUp, 141, 152},
    {kScanPageUp, kScanPageUp, kScanCtrlPageUp, 153},
    {kScanLeft, kScanLeft, kScanCtrlLeft, 155},
    {kScanRight, kScanRight, kScanCtrlRight, 157},
    {kScanEnd, kScanEnd, kScanCtrlEnd, 159},
    {kScanDown, kScanDown, 145, 154},
    {kScanPageDown, kScanPageDown, kScanCtrlPageDown, 161},
    {kScanInsert, kScanInsert, 146, 162},
    {kScanDelete, kScanDelete, 147, 163},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106},
    {62, 87, 97, 107}, {63, 88, 98, 108}, {64, 89, 99, 109},
    {65, 90, 100, 110}, {66, 91, 101, 111}, {67, 92, 102, 112},
    {68, 93, 103, 113}, {kScanF11, 135, 137, 139}, {kScanF12, 136, 138, 140},
};
// clang-format on

// `modifier` is the xterm parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
std::string NamedKey(Named key, int modifier) {
  const NamedCodes& c = kNamedCodes[key];
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return Extended(c.ctrl);
  if (bits & 2) return Extended(c.alt);
  if (bits & 1) return Extended(c.shift);
  return Extended(c.plain);
}

// The keys of "ESC [ n ~" (and rxvt's "ESC [ n ^" and "ESC [ n $").
bool TildeKey(int code, Named& key) {
  // clang-format off
  switch (code) {
    case 1: case 7: key = kHome; return true;
    case 2: key = kInsert; return true;
    case 3: key = kDelete; return true;
    case 4: case 8: key = kEnd; return true;
    case 5: key = kPageUp; return true;
    case 6: key = kPageDown; return true;
    case 11: case 12: case 13: case 14: case 15:
      key = static_cast<Named>(kF1 + code - 11); return true;
    case 17: case 18: case 19: case 20: case 21:
      key = static_cast<Named>(kF6 + code - 17); return true;
    case 23: key = kF11; return true;
    case 24: key = kF12; return true;
    default: return false;
  }
  // clang-format on
}

void AppendUtf8Key(char32_t c, Result& r) {
  unsigned char b;
  if (UnicodeToCp850(c, b)) {
    r.kind = Parse::kKey;
    r.key = std::string(1, static_cast<char>(b));
  } else {
    r.kind = Parse::kUnmappable;
  }
}

// A key reported by its character and modifiers (CSI u, and xterm's
// "ESC [ 27 ; m ; c ~").
Result CharacterKey(int code, int modifier, size_t length) {
  Result r{Parse::kKey, length, {}};
  int bits = modifier > 1 ? modifier - 1 : 0;
  bool ctrl = bits & 4;
  if (code == 9) {
    r.key = (bits & 1) ? Extended(kScanShiftTab) : "\t";
  } else if (code == 13 || code == 27) {
    r.key = std::string(1, static_cast<char>(code));
  } else if (code == 8 || code == 127) {
    r.key = "\b";
  } else if (ctrl && (code == ' ' || code == '@' || code == '2')) {
    r.key = Extended(3);
  } else if (ctrl && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_'))) {
    r.key = std::string(1, static_cast<char>(code & 0x1f));
  } else if (code > 0 && code <= 0x10ffff) {
    AppendUtf8Key(static_cast<char32_t>(code), r);
  } else {
    r.kind = Parse::kNoKey;
  }
  return r;
}

// Splits "1;5" into numbers; an empty field is -1.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 0x10ffff) value = 0x10ffff + 1;
    }
  }
  out.push_back(value);
  return out;
}

Result NamedResult(Named key, int modifier, size_t length) {
  return Result{Parse::kKey, length, NamedKey(key, modifier)};
}

// "ESC [ ..." from position 0 of `p`.
Result ParseCsi(std::string_view p) {
  if (p.size() < 3) return {Parse::kIncomplete};
  if (p[2] == '[') {  // Linux console F1 to F5: ESC [ [ A to E
    if (p.size() < 4) return {Parse::kIncomplete};
    if (p[3] >= 'A' && p[3] <= 'E') {
      return NamedResult(static_cast<Named>(kF1 + p[3] - 'A'), 1, 4);
    }
    return {Parse::kEscAlone, 1};
  }
  size_t i = 2;
  while (i < p.size() && p[i] >= 0x30 && p[i] <= 0x3f) ++i;
  size_t params_end = i;
  while (i < p.size() && p[i] >= 0x20 && p[i] <= 0x2f && p[i] != '$') ++i;
  if (i - 2 > kMaxSequence) return {Parse::kEscAlone, 1};
  if (i == p.size()) return {Parse::kIncomplete};
  char final = p[i];
  if (final != '$' && (final < 0x40 || final > 0x7e)) {
    return {Parse::kEscAlone, 1};
  }
  size_t length = i + 1;
  std::string_view param_text = p.substr(2, params_end - 2);
  if (params_end != i || (!param_text.empty() && (param_text[0] < '0' || param_text[0] > ';'))) {
    return {Parse::kNoKey, length};  // private or intermediate forms: replies
  }
  std::vector<int> params = Parameters(param_text);
  int first = params[0];
  int modifier = params.size() > 1 ? params[1] : 1;
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F': {
      // "ESC [ 5 D" from older terminals carries the modifier alone.
      if (params.size() == 1 && first > 1) modifier = first;
      static constexpr Named kArrows[] = {kUp, kDown, kRight, kLeft};
      Named key = final == 'H' ? kHome : final == 'F' ? kEnd : kArrows[final - 'A'];
      return NamedResult(key, modifier, length);
    }
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return NamedResult(static_cast<Named>(kF1 + final - 'P'), modifier, length);
    case 'Z':
      return {Parse::kKey, length, Extended(kScanShiftTab)};
    case '~':
    case '^':
    case '$':
    case '@': {
      if (final == '~' && first == 27 && params.size() == 3) {
        return CharacterKey(params[2], params[1], length);
      }
      Named key;
      if (!TildeKey(first, key)) return {Parse::kNoKey, length};
      if (final == '^' || final == '@') modifier = 5;
      if (final == '$') modifier = 2;
      return NamedResult(key, modifier, length);
    }
    case 'u':
      return CharacterKey(first, modifier, length);
    default:
      return {Parse::kNoKey, length};
  }
}

// "ESC O ..." from position 0 of `p`.
Result ParseSs3(std::string_view p) {
  size_t i = 2;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i;
  if (i - 2 > kMaxSequence) return {Parse::kEscAlone, 1};
  if (i == p.size()) return {Parse::kIncomplete};
  char final = p[i];
  size_t length = i + 1;
  int modifier = 1;
  if (i > 2) modifier = Parameters(p.substr(2, i - 2))[0];
  switch (final) {
    case 'A':
      return NamedResult(kUp, modifier, length);
    case 'B':
      return NamedResult(kDown, modifier, length);
    case 'C':
      return NamedResult(kRight, modifier, length);
    case 'D':
      return NamedResult(kLeft, modifier, length);
    case 'H':
      return NamedResult(kHome, modifier, length);
    case 'F':
      return NamedResult(kEnd, modifier, length);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return NamedResult(static_cast<Named>(kF1 + final - 'P'), modifier, length);
    // rxvt's Ctrl+arrows
    case 'a':
      return NamedResult(kUp, 5, length);
    case 'b':
      return NamedResult(kDown, 5, length);
    case 'c':
      return NamedResult(kRight, 5, length);
    case 'd':
      return NamedResult(kLeft, 5, length);
    case 'M':
      return {Parse::kKey, length, "\r"};  // keypad Enter
    case 'X':
      return {Parse::kKey, length, "="};
    default:
      break;
  }
  if (final >= 'j' && final <= 'y') {  // the keypad in application mode
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return {Parse::kKey, length, std::string(1, kKeypad[final - 'j'])};
  }
  if (final >= 0x40 && final <= 0x7e) return {Parse::kNoKey, length};
  return {Parse::kEscAlone, 1};
}

bool Continuation(unsigned char b) { return (b & 0xc0) == 0x80; }

// A UTF-8 character from position 0 of `p`, whose first byte is 0x80 or
// more.
Result ParseUtf8(std::string_view p) {
  unsigned char lead = static_cast<unsigned char>(p[0]);
  size_t need;
  char32_t c;
  unsigned char low = 0x80, high = 0xbf;  // bounds of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    need = 2;
    c = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    need = 3;
    c = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    need = 4;
    c = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    // A stray continuation byte or an impossible lead.
    return {Parse::kUnmappable, 1};
  }
  for (size_t k = 1; k < need; ++k) {
    if (k >= p.size()) return {Parse::kIncomplete};
    unsigned char b = static_cast<unsigned char>(p[k]);
    bool ok = k == 1 ? (b >= low && b <= high) : Continuation(b);
    if (!ok) return {Parse::kUnmappable, k};
    c = (c << 6) | (b & 0x3f);
  }
  Result r{Parse::kKey, need, {}};
  AppendUtf8Key(c, r);
  return r;
}

Result ParseOne(std::string_view p) {
  unsigned char b = static_cast<unsigned char>(p[0]);
  if (b == kEsc) {
    if (p.size() < 2) return {Parse::kIncomplete};
    if (p[1] == '[') return ParseCsi(p);
    if (p[1] == 'O') {
      if (p.size() < 3) return {Parse::kIncomplete};
      return ParseSs3(p);
    }
    return {Parse::kEscAlone, 1};
  }
  if (b == 0) return {Parse::kKey, 1, Extended(3)};  // Ctrl+Space, Ctrl+@
  if (b == 127 || b == 8) return {Parse::kKey, 1, "\b"};
  if (b < 0x80) return {Parse::kKey, 1, std::string(1, static_cast<char>(b))};
  return ParseUtf8(p);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedKey>& out) {
  pending_.append(bytes);
  Decode(false, out);
}

void KeyDecoder::Expire(std::vector<DecodedKey>& out) { Decode(true, out); }

void KeyDecoder::Decode(bool expire, std::vector<DecodedKey>& out) {
  std::string_view p = pending_;
  size_t pos = 0;
  while (pos < p.size()) {
    Result r = ParseOne(p.substr(pos));
    if (r.kind == Parse::kIncomplete) {
      if (!expire) break;
      // Nothing more came: an ESC is the Esc key and what follows it is
      // decoded again on its own; an unfinished character is dropped whole.
      if (p[pos] == kEsc) {
        r = {Parse::kEscAlone, 1};
      } else {
        size_t n = 1;
        while (pos + n < p.size() && Continuation(p[pos + n])) ++n;
        r = {Parse::kUnmappable, n};
      }
    }
    switch (r.kind) {
      case Parse::kKey:
        out.push_back({std::move(r.key), false});
        break;
      case Parse::kEscAlone:
        out.push_back({std::string(1, kEsc), false});
        break;
      case Parse::kUnmappable:
        out.push_back({std::string(), true});
        break;
      case Parse::kNoKey:
      case Parse::kIncomplete:
        break;
    }
    pos += r.length;
  }
  pending_.erase(0, pos);
}
