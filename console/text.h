// Text operations on text values: byte strings of 0 to 32,767 bytes in code
// page 850, positions counted from 1. None changes its arguments; the
// failing ones raise their run-time error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxTextLength = 32767;

// a-z and the accented lower-case letters of code page 850's fixed table to
// their capitals; every other byte stays.
std::string UpperCase(std::string_view text);
// The same conversion on the caller's buffer, for the record loop.
void UpperCaseInPlace(std::string& text);
// Byte 32 only, at the start or at the end: tabs and NUL stay.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// 1-based position of `sought` in `searched` at or after `start`, 0 when
// absent. An empty `searched` gives 0; else a start below 1 is error 5; an
// empty `sought` gives the start (0 beyond the end).
int FindText(int start, std::string_view searched, std::string_view sought);
int FindText(std::string_view searched, std::string_view sought);
// Error 5 on a negative count.
std::string LeftPart(std::string_view text, int count);
// Error 5 on a start below 1 or a negative length.
std::string MiddlePart(std::string_view text, int start, int length);
// `count` blanks; error 5 when negative.
std::string Blanks(int count);
// The one-byte text of `value`; error 5 outside 0 to 255.
std::string CharText(int value);
// The two texts joined; error 5 when longer than 32,767 bytes.
std::string Concat(std::string_view first, std::string_view second);
