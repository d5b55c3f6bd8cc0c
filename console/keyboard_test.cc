// Key decoding: what the bytes of the common terminals become, and how a
// lone ESC and unfinished sequences are decided without losing a key.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The keys as a readable line: "a", "#13" for a control byte, "0:72" for an
// extended key, "beep" for an unmappable character; separated by blanks.
std::string Show(const std::vector<DecodedKey>& keys) {
  std::string out;
  for (const DecodedKey& k : keys) {
    if (!out.empty()) out += ' ';
    if (k.unmappable) {
      out += "beep";
    } else if (k.key.size() == 2 && k.key[0] == '\0') {
      out += "0:" + std::to_string(static_cast<unsigned char>(k.key[1]));
    } else if (k.key.size() == 1) {
      unsigned char b = static_cast<unsigned char>(k.key[0]);
      if (b > 32 && b < 127) {
        out += static_cast<char>(b);
      } else {
        out += "#" + std::to_string(b);
      }
    } else {
      out += "bad(" + k.key + ")";
    }
  }
  return out;
}

// Feeds every chunk, then lets the escape wait expire.
std::string Decode(const std::vector<std::string>& chunks) {
  KeyDecoder d;
  std::vector<DecodedKey> keys;
  for (const std::string& c : chunks) d.Feed(c, keys);
  d.Expire(keys);
  EXPECT_FALSE(d.pending());
  return Show(keys);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string keys;
};

// "1 1 1 ..." for `n` digits typed one by one.
std::string Ones(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " 1" : "1";
  return s;
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.bytes}), c.keys) << c.name;
    // The same bytes arriving one at a time give the same keys.
    std::vector<std::string> single;
    for (char b : c.bytes) single.push_back(std::string(1, b));
    EXPECT_EQ(Decode(single), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoder, OrdinaryAndControlBytes) {
  RunTable({
      {"letters", "aZ9", "a Z 9"},
      {"enter is 13", "\r", "#13"},
      {"line feed stays 10", "\n", "#10"},
      {"backspace from 127", "\x7f", "#8"},
      {"backspace from 8", "\b", "#8"},
      {"tab", "\t", "#9"},
      {"ctrl+c", "\x03", "#3"},
      {"ctrl+t", "\x14", "#20"},
      {"blank", " ", "#32"},
      // NUL is a key of its own, never the lead byte of the next one: ';' is
      // 59, which would read as F1.
      {"nul is 0 3", std::string("\0;", 2), "0:3 ;"},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  RunTable({
      {"xterm up", "\x1b[A", "0:72"},
      {"xterm down", "\x1b[B", "0:80"},
      {"xterm right", "\x1b[C", "0:77"},
      {"xterm left", "\x1b[D", "0:75"},
      {"xterm home", "\x1b[H", "0:71"},
      {"xterm end", "\x1b[F", "0:79"},
      {"ss3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "0:72 0:80 0:77 0:75"},
      {"ss3 home end", "\x1bOH\x1bOF", "0:71 0:79"},
      {"vt home end", "\x1b[1~\x1b[4~", "0:71 0:79"},
      {"rxvt home end", "\x1b[7~\x1b[8~", "0:71 0:79"},
      {"insert delete", "\x1b[2~\x1b[3~", "0:82 0:83"},
      {"page up down", "\x1b[5~\x1b[6~", "0:73 0:81"},
      {"ctrl arrows", "\x1b[1;5D\x1b[1;5C", "0:115 0:116"},
      {"ctrl home end", "\x1b[1;5H\x1b[1;5F", "0:119 0:117"},
      {"ctrl page keys", "\x1b[5;5~\x1b[6;5~", "0:132 0:118"},
      {"shift arrow is the arrow", "\x1b[1;2D", "0:75"},
      {"ctrl+shift counts as ctrl", "\x1b[1;6C", "0:116"},
      {"alt arrow", "\x1b[1;3D", "0:155"},
      {"old modifier form", "\x1b[5D", "0:115"},
      {"ss3 modifier form", "\x1bO5C", "0:116"},
      {"rxvt ctrl arrows", "\x1bOd\x1bOc", "0:115 0:116"},
      {"rxvt ctrl home end", "\x1b[7^\x1b[8^", "0:119 0:117"},
      {"shift tab", "\x1b[Z", "0:15"},
      {"keypad enter", "\x1bOM", "#13"},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  RunTable({
      {"xterm f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0:59 0:60 0:61 0:62"},
      {"vt f1-f5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "0:59 0:60 0:61 0:62 0:63"},
      {"f6-f10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0:64 0:65 0:66 0:67 0:68"},
      {"f11 f12", "\x1b[23~\x1b[24~", "0:133 0:134"},
      {"linux console f1-f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0:59 0:60 0:61 0:62 0:63"},
      {"modified f1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", "0:84 0:94 0:104"},
      {"modified f12", "\x1b[24;5~", "0:138"},
  });
}

TEST(KeyDecoder, ModifiedCharacterForms) {
  RunTable({
      {"csi u ctrl+a", "\x1b[97;5u", "#1"},
      {"csi u enter", "\x1b[13u", "#13"},
      {"csi u shift tab", "\x1b[9;2u", "0:15"},
      {"csi u ctrl+space", "\x1b[32;5u", "0:3"},
      {"modify other keys ctrl+t", "\x1b[27;5;116~", "#20"},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  RunTable({
      {"unknown tilde code", "\x1b[200~x", "x"},
      {"focus report", "\x1b[Ix", "x"},
      {"private reply", "\x1b[?1;2cx", "x"},
      {"unknown ss3", "\x1bOzx", "x"},
  });
}

TEST(KeyDecoder, EscapeDecisions) {
  RunTable({
      {"lone esc", "\x1b", "#27"},
      {"esc then letter", "\x1bx", "#27 x"},
      {"esc esc", "\x1b\x1b", "#27 #27"},
      {"esc before a sequence", "\x1b\x1b[A", "#27 0:72"},
      // An unfinished sequence that waited long enough is what was typed.
      {"esc bracket", "\x1b[", "#27 ["},
      {"esc O", "\x1bO", "#27 O"},
      {"unfinished parameters", "\x1b[1;5", "#27 [ 1 ; 5"},
      {"control byte inside", "\x1b[1\r", "#27 [ 1 #13"},
      {"too long to be a key", "\x1b[" + std::string(40, '1'), "#27 [ " + Ones(40)},
  });
}

TEST(KeyDecoder, PendingUntilTheSequenceEndsOrExpires) {
  KeyDecoder d;
  std::vector<DecodedKey> keys;
  d.Feed("a\x1b", keys);
  EXPECT_EQ(Show(keys), "a");
  EXPECT_TRUE(d.pending());
  d.Feed("[1;5", keys);
  EXPECT_TRUE(d.pending());
  d.Feed("Db", keys);
  EXPECT_EQ(Show(keys), "a 0:115 b");
  EXPECT_FALSE(d.pending());

  // After an expiry the next bytes start afresh.
  keys.clear();
  d.Feed("\x1b", keys);
  d.Expire(keys);
  d.Feed("[A", keys);
  EXPECT_EQ(Show(keys), "#27 [ A");

  keys.clear();
  d.Feed("\xc3", keys);
  EXPECT_TRUE(d.pending());
  d.Reset();
  EXPECT_FALSE(d.pending());
  d.Feed("q", keys);
  EXPECT_EQ(Show(keys), "q");
}

TEST(KeyDecoder, Utf8BecomesCodePage850) {
  RunTable({
      {"o umlaut", "\xc3\xb6", "#148"},
      {"e acute and n tilde", "\xc3\xa9\xc3\xb1", "#130 #164"},
      {"box drawing", "\xe2\x95\x90", "#205"},
      {"euro sign is lacking", "\xe2\x82\xac", "beep"},
      {"emoji is lacking", "\xf0\x9f\x98\x80x", "beep x"},
      {"c1 control is lacking", "\xc2\x85", "beep"},
      {"bad continuation",
       "\xc3"
       "A",
       "beep A"},
      // Bytes that begin no character beep one by one.
      {"stray continuation bytes", "\x80\x80z", "beep beep z"},
      {"overlong form", "\xc0\xaf", "beep beep"},
      {"surrogate", "\xed\xa0\x80", "beep beep beep"},
      {"unfinished character", "\xe2\x95", "beep"},
  });
}

}  // namespace
