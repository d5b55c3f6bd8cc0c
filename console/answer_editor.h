// The answer editor of AskLine: the answer buffer of at most 255 bytes and
// what each key does to it, and the parsing of a finished answer into its one
// item. Pure code: AskLine draws the buffer and acts on the effects.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class AnswerEditor {
 public:
  static constexpr size_t kMaxAnswer = 255;

  enum class Effect {
    kNone,                // nothing to do (F1 to F12, Ctrl+J)
    kChanged,             // buffer, cursor or mode changed: redraw
    kBeep,                // beep, nothing changed
    kEnter,               // editing ended
    kBreak,               // Ctrl+C or Ctrl+Break: the break ending
    kToggleFunctionKeys,  // Ctrl+T
  };

  // Starts empty, cursor at 0, overwrite mode.
  AnswerEditor() = default;

  // One key: a one-byte text for an ordinary key, byte 0 and the scan code
  // for an extended key, two bytes 0 for Ctrl+Break. kBeep always leaves the
  // buffer, cursor and mode as they were: a Tab near the 255-byte limit
  // enters the blanks that still fit and beeps only when none does. The
  // word moves leave the cursor in place when there is no word on that
  // side. Bytes 30 and 31 (the control-key twins of Up and Down) and a lone
  // byte 0 beep.
  Effect Key(std::string_view key);

  const std::string& answer() const { return answer_; }
  // 0-based: 0 is the first byte, answer().size() is behind the last.
  size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  Effect Enter(unsigned char b);
  Effect Tab();
  Effect Erase(size_t from, size_t count);
  Effect MoveTo(size_t position);
  Effect WordLeft();
  Effect WordRight();
  Effect Extended(unsigned char scan);

  std::string answer_;
  size_t cursor_ = 0;
  bool insert_ = false;
};

// Turns a finished answer into its one item: leading blanks, tabs and line
// feeds skipped; a quoted item up to the next double quote (or the end); an
// unquoted one up to the first comma with trailing blanks removed. Returns
// false when anything but blanks, tabs and line feeds follows the item: the
// caller shows "Redo from start" and asks again.
bool ParseAnswerItem(std::string_view answer, std::string& item);
