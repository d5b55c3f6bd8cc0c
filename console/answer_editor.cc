// The answer editor's key table and the parsing of a finished answer.
#include "console/answer_editor.h"

namespace {

// Scan codes of the extended keys the editor acts on.
constexpr unsigned char kHome = 71;
constexpr unsigned char kLeft = 75;
constexpr unsigned char kRight = 77;
constexpr unsigned char kEnd = 79;
constexpr unsigned char kIns = 82;
constexpr unsigned char kDel = 83;
constexpr unsigned char kCtrlLeft = 115;
constexpr unsigned char kCtrlRight = 116;
constexpr unsigned char kCtrlEnd = 117;

bool IsWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool IsFunctionKey(unsigned char scan) {
  return (scan >= 59 && scan <= 68) || scan == 133 || scan == 134;
}

// The bytes entered into the answer as they are: 32 and above, and the
// control bytes the editor gives no meaning of their own.
bool IsEnteredByte(unsigned char b) {
  switch (b) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return true;
    default:
      return b >= 32;
  }
}

}  // namespace

AnswerEditor::Effect AnswerEditor::Enter(unsigned char b) {
  if (insert_ || cursor_ == answer_.size()) {
    if (answer_.size() >= kMaxAnswer) return Effect::kBeep;
    answer_.insert(answer_.begin() + static_cast<std::ptrdiff_t>(cursor_), static_cast<char>(b));
  } else {
    answer_[cursor_] = static_cast<char>(b);
  }
  ++cursor_;
  return Effect::kChanged;
}

// A Tab that meets the 255-byte limit enters the blanks that still fit; it
// beeps only when not one blank fits, so that a beep always means "nothing
// changed" to the caller.
AnswerEditor::Effect AnswerEditor::Tab() {
  Effect effect = Enter(' ');
  if (effect != Effect::kChanged) return effect;
  while (cursor_ % 8 != 0 && Enter(' ') == Effect::kChanged) {
  }
  return Effect::kChanged;
}

AnswerEditor::Effect AnswerEditor::Erase(size_t from, size_t count) {
  if (count == 0 || from >= answer_.size()) return Effect::kNone;
  answer_.erase(from, count);
  return Effect::kChanged;
}

AnswerEditor::Effect AnswerEditor::MoveTo(size_t position) {
  if (position == cursor_) return Effect::kNone;
  cursor_ = position;
  return Effect::kChanged;
}

// Words are runs of digits and letters. With no word before (or after) the
// cursor, the word moves leave it where it is.
AnswerEditor::Effect AnswerEditor::WordLeft() {
  size_t p = cursor_;
  while (p > 0 && !IsWordByte(static_cast<unsigned char>(answer_[p - 1]))) --p;
  if (p == 0) return Effect::kNone;
  while (p > 0 && IsWordByte(static_cast<unsigned char>(answer_[p - 1]))) --p;
  return MoveTo(p);
}

AnswerEditor::Effect AnswerEditor::WordRight() {
  size_t n = answer_.size();
  size_t p = cursor_;
  while (p < n && IsWordByte(static_cast<unsigned char>(answer_[p]))) ++p;
  while (p < n && !IsWordByte(static_cast<unsigned char>(answer_[p]))) ++p;
  if (p == n) return Effect::kNone;
  return MoveTo(p);
}

AnswerEditor::Effect AnswerEditor::Extended(unsigned char scan) {
  switch (scan) {
    case 0:
      return Effect::kBreak;
    case kHome:
      return MoveTo(0);
    case kEnd:
      return MoveTo(answer_.size());
    case kLeft:
      return cursor_ > 0 ? MoveTo(cursor_ - 1) : Effect::kNone;
    case kRight:
      return cursor_ < answer_.size() ? MoveTo(cursor_ + 1) : Enter(' ');
    case kIns:
      insert_ = !insert_;
      return Effect::kChanged;
    case kDel:
      return Erase(cursor_, 1);
    case kCtrlLeft:
      return WordLeft();
    case kCtrlRight:
      return WordRight();
    case kCtrlEnd:
      return Erase(cursor_, answer_.size() - cursor_);
    default:
      return IsFunctionKey(scan) ? Effect::kNone : Effect::kBeep;
  }
}

// Control bytes with no meaning of their own here, 30 and 31 (the twins of
// Up and Down, as 28 and 29 are those of Right and Left) and a lone byte 0
// (Ctrl+2), beep as Up and Down do.
AnswerEditor::Effect AnswerEditor::Key(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') {
    return Extended(static_cast<unsigned char>(key[1]));
  }
  if (key.size() != 1) return Effect::kNone;
  unsigned char b = static_cast<unsigned char>(key[0]);
  if (IsEnteredByte(b)) return Enter(b);
  switch (b) {
    case 13:
      return Effect::kEnter;
    case 3:
      return Effect::kBreak;
    case 8:
      if (cursor_ == 0) return Erase(0, 1);
      --cursor_;
      answer_.erase(cursor_, 1);
      return Effect::kChanged;
    case 27:
    case 21:
      if (answer_.empty() && cursor_ == 0) return Effect::kNone;
      answer_.clear();
      cursor_ = 0;
      return Effect::kChanged;
    case 29:
      return Extended(kLeft);
    case 28:
      return Extended(kRight);
    case 11:
      return Extended(kHome);
    case 14:
      return Extended(kEnd);
    case 5:
      return Extended(kCtrlEnd);
    case 2:
      return Extended(kCtrlLeft);
    case 6:
      return Extended(kCtrlRight);
    case 18:
      return Extended(kIns);
    case 9:
      return Tab();
    case 20:
      return Effect::kToggleFunctionKeys;
    case 10:
      return Effect::kNone;
    default:
      return Effect::kBeep;
  }
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

bool ParseAnswerItem(std::string_view answer, std::string& item) {
  size_t n = answer.size();
  size_t i = 0;
  while (i < n && IsSpace(answer[i])) ++i;
  if (i < n && answer[i] == '"') {
    size_t close = answer.find('"', i + 1);
    if (close == std::string_view::npos) close = n;
    item.assign(answer.substr(i + 1, close - i - 1));
    i = close < n ? close + 1 : n;
  } else {
    size_t comma = answer.find(',', i);
    if (comma == std::string_view::npos) comma = n;
    size_t last = comma;
    while (last > i && answer[last - 1] == ' ') --last;
    item.assign(answer.substr(i, last - i));
    i = comma;
  }
  while (i < n && IsSpace(answer[i])) ++i;
  return i == n;
}
