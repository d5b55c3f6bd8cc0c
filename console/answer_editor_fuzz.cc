// Fuzz target for the answer editor and ParseAnswerItem: over any key stream
// the answer stays within 255 bytes and the cursor within it, a beep or "no
// effect" changes nothing and "changed" always changes something, the keys
// with a plain meaning do exactly that, and every finished answer parses as
// a plain walk of the item rules says.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/answer_editor.h"
#include "fuzz/fuzz_check.h"

namespace {

using Effect = AnswerEditor::Effect;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The item rules: skip blanks, tabs and line feeds; a quoted item to the
// next quote or the end; else to the first comma, trailing blanks (only)
// removed; then nothing but blanks, tabs and line feeds may follow.
bool ReferenceItem(std::string_view a, std::string& item) {
  size_t i = 0;
  while (i < a.size() && Space(a[i])) ++i;
  a.remove_prefix(i);
  std::string_view after;
  if (!a.empty() && a[0] == '"') {
    size_t close = a.find('"', 1);
    item = std::string(
        a.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    after = close == std::string_view::npos ? std::string_view{} : a.substr(close + 1);
  } else {
    size_t comma = a.find(',');
    std::string_view body = a.substr(0, comma);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    item = std::string(body);
    after = comma == std::string_view::npos ? std::string_view{} : a.substr(comma);
  }
  for (char c : after) {
    if (!Space(c)) return false;
  }
  return true;
}

void CheckItem(std::string_view answer) {
  std::string item, expected;
  bool ok = ParseAnswerItem(answer, item);
  FUZZ_CHECK(ok == ReferenceItem(answer, expected));
  FUZZ_CHECK(!ok || item == expected);
  FUZZ_CHECK(item.size() <= answer.size());
}

// Bytes 32 and up and Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z are entered.
bool Entered(unsigned char b) {
  constexpr std::string_view kEnteredControls = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a";
  return b >= 32 || kEnteredControls.find(static_cast<char>(b)) != std::string_view::npos;
}

// What a key must do whatever the editor's inner rules, given the state
// before it; keys of no plain meaning are left to the general checks.
void CheckPlainKey(std::string_view key, const std::string& answer, size_t cursor, bool insert,
                   const AnswerEditor& e, Effect effect) {
  const unsigned char b = static_cast<unsigned char>(key[0]);
  const bool extended = key.size() == 2 && b == 0;
  const unsigned char scan = extended ? static_cast<unsigned char>(key[1]) : 0;
  if (key.size() == 1 && Entered(b)) {
    bool grows = insert || cursor == answer.size();
    if (grows && answer.size() == AnswerEditor::kMaxAnswer) {
      FUZZ_CHECK(effect == Effect::kBeep);
      return;
    }
    std::string want = answer;
    if (grows) {
      want.insert(want.begin() + static_cast<std::ptrdiff_t>(cursor), static_cast<char>(b));
    } else {
      want[cursor] = static_cast<char>(b);
    }
    FUZZ_CHECK(e.answer() == want && e.cursor() == cursor + 1 && effect == Effect::kChanged);
  } else if (key == "\r") {
    FUZZ_CHECK(effect == Effect::kEnter);
  } else if (key == "\x03" || key == std::string_view("\0\0", 2)) {
    FUZZ_CHECK(effect == Effect::kBreak);
  } else if (key == "\x1b" || key == "\x15") {  // Esc, Ctrl+U
    FUZZ_CHECK(e.answer().empty() && e.cursor() == 0);
  } else if ((extended && scan == 71) || key == "\x0b") {  // Home
    FUZZ_CHECK(e.cursor() == 0 && e.answer() == answer);
  } else if ((extended && scan == 79) || key == "\x0e") {  // End
    FUZZ_CHECK(e.cursor() == answer.size() && e.answer() == answer);
  } else if ((extended && scan == 117) || key == "\x05") {  // Ctrl+End
    FUZZ_CHECK(e.answer() == answer.substr(0, cursor) && e.cursor() == cursor);
  } else if (extended && scan == 83) {  // Del
    std::string want = answer;
    if (cursor < want.size()) want.erase(cursor, 1);
    FUZZ_CHECK(e.answer() == want && e.cursor() == cursor);
  } else if ((extended && scan == 82) || key == "\x12") {  // Ins, Ctrl+R
    FUZZ_CHECK(e.insert_mode() != insert && e.answer() == answer);
  } else if (key == "\b") {
    std::string want = answer;
    size_t at = cursor > 0 ? cursor - 1 : 0;
    if (at < want.size()) want.erase(at, 1);
    FUZZ_CHECK(e.answer() == want && e.cursor() == at);
  } else if (extended && ((scan >= 59 && scan <= 68) || scan == 133 || scan == 134)) {
    FUZZ_CHECK(effect == Effect::kNone);
  } else if ((extended && (scan == 72 || scan == 80)) || key == "\x07" || key == "\x0c" ||
             key == std::string_view("\0", 1)) {
    FUZZ_CHECK(effect == Effect::kBeep);  // Up, Down, Ctrl+G, Ctrl+L, byte 0
  }
}

}  // namespace

// Input: the key stream. A byte 0 and the byte after it are one extended key
// (0 0 is Ctrl+Break; a 0 at the very end is the lone byte 0); every other
// byte is one ordinary key. Enter and the break start a fresh answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckItem(bytes.substr(0, 512));

  AnswerEditor e;
  for (size_t i = 0; i < size;) {
    size_t length = data[i] == 0 && i + 1 < size ? 2 : 1;
    std::string_view key = bytes.substr(i, length);
    i += length;

    const std::string answer = e.answer();
    const size_t cursor = e.cursor();
    const bool insert = e.insert_mode();
    const Effect effect = e.Key(key);

    FUZZ_CHECK(e.answer().size() <= AnswerEditor::kMaxAnswer);
    FUZZ_CHECK(e.cursor() <= e.answer().size());
    const bool same = e.answer() == answer && e.cursor() == cursor && e.insert_mode() == insert;
    switch (effect) {
      case Effect::kNone:
      case Effect::kBeep:
      case Effect::kEnter:
      case Effect::kBreak:
      case Effect::kToggleFunctionKeys:
        FUZZ_CHECK(same);
        break;
      case Effect::kChanged:
        FUZZ_CHECK(!same);
        break;
    }
    CheckPlainKey(key, answer, cursor, insert, e, effect);

    if (effect == Effect::kEnter || effect == Effect::kBreak) {
      if (effect == Effect::kEnter) CheckItem(e.answer());
      e = AnswerEditor();
    }
  }
  CheckItem(e.answer());
  return 0;
}
