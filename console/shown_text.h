// Bytes of a file (a list name, a mailing list's field) shown as UTF-8 text
// on the terminal or in a report.
#pragma once

#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8 holding at least one multi-byte
// sequence: what a UTF-8 editor or export writes for a non-ASCII name.
bool HoldsUtf8Sequences(std::string_view text);

// `text` as UTF-8 for output. Text that HoldsUtf8Sequences stays as it is;
// any other is read as code page 850, the code page of QUELVAR's files. In
// both, the control bytes 0 to 31 and 127 become the pictures the screen
// shows for them (a TAB as ○, a LF as ◙), so that no byte of a file can
// break a line or a column of the report.
std::string ShownInUtf8(std::string_view text);

// `text` read as code page 850 whatever it holds, as UTF-8 for output, the
// control bytes as ShownInUtf8 shows them.
std::string Cp850Shown(std::string_view text);
