// Small text routines of the utility library: blank removal outside double
// quotes, tokenising by a delimiter set, length, trimming, and character
// translation by a pair table. None of them fails, prints or keeps state.
#pragma once

#include <string>
#include <string_view>

// The text without the blanks that stand outside double quotes. Each double
// quote switches between outside and inside (starting outside) and stays;
// an unmatched quote keeps every blank after it. TAB and NUL stay.
std::string RemoveBlanks(std::string_view text);

// The next token of `text` from the 1-based `position` (below 1 counts as
// 1), ending before the first character of `delimiters` (only its first 10
// characters count) that follows the lead-in of blanks, TABs and NULs; the
// lead-in belongs to the token and never ends it. `position` moves just past
// the delimiter, or to length + 1 when the token runs to the end or only
// lead-in characters remain. An empty text, or a position already past the
// end, gives the empty text and leaves `position` as it was.
std::string NextToken(int& position, std::string_view text, std::string_view delimiters);
// The same into `token`, whose room is reused: for the country list, whose
// thousands of lines are cut at start-up.
void NextToken(int& position, std::string_view text, std::string_view delimiters,
               std::string& token);

// The number of characters of the text.
int TextLength(std::string_view text);

// The text without blanks and NUL characters at both ends; TABs and inner
// characters stay.
std::string TrimBlanks(std::string_view text);

// True exactly when TrimBlanks would give the empty text: the text holds
// nothing but blanks and NULs. Copies nothing.
bool IsBlankText(std::string_view text);

// Replaces, in place, each character of `text` that stands as a source in
// the pair table `table` (source, replacement; pairs counted from the end,
// so in a table of odd length the first character belongs to no pair). When
// a character is the source of several pairs, the pair nearest the end wins;
// a replacement is never looked up again. The length does not change.
void TranslateChars(std::string& text, std::string_view table);
