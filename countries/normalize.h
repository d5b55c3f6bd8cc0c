// Country name normalisation: UTF-8 read as code page 850, upper case, the
// translation of punctuation into blanks, and the removal of blanks outside
// double quotes, so that list names and record fields written in different
// ways compare equal.
#pragma once

#include <string>
#include <string_view>

#include "countries/country_table.h"

// "& - . ": ampersand, hyphen and full stop become blanks (the table pass).
extern const std::string_view TableTranslation;
// TableTranslation, then the double quote becomes a blank too (the record
// pass).
extern const std::string_view RecordTranslation;

// The form in which a country field or list name is compared: when `text`
// is valid UTF-8 holding at least one multi-byte sequence, its code page 850
// form (a character the code page lacks kept as its bytes) into `out` and
// true; otherwise false, and `text` is compared as it is.
bool CountryNameInCp850(std::string_view text, std::string& out);

// Of the compared form of `text` (CountryNameInCp850): UpperCase, then
// TranslateChars with `translation`, then RemoveBlanks.
std::string NormalizeCountryName(std::string_view text, std::string_view translation);

// The same result into `out`, in one pass over `text` when it is ASCII;
// reuses the capacity of `out`, so a caller that keeps it allocates nothing
// once it is large enough (a text with bytes above 127 may allocate).
// `text` must not overlap `out`.
void NormalizeCountryName(std::string_view text, std::string_view translation, std::string& out);

// The record pass of byte `b` on its own: upper-cased and translated by
// RecordTranslation, a blank standing for a byte the pass leaves out.
unsigned char RecordPassOfByte(unsigned char b);

// Whether the record pass of `text` (NormalizeCountryName with
// RecordTranslation) is its bytes each through RecordPassOfByte, the blanks
// left out: true unless `text` is valid UTF-8 holding a multi-byte
// sequence, which passes in its code page 850 form.
bool RecordPassIsBytewise(std::string_view text);

// A code of the list as it is compared and written: UpperCase, then
// TranslateChars with TableTranslation, then RemoveBlanks, of its own bytes.
// Only names are read as UTF-8: a code keeps the list's bytes.
std::string NormalizeCountryCode(std::string_view text);
// The same into `out`, reusing its capacity.
void NormalizeCountryCode(std::string_view text, std::string& out);

// The table pass: every name of entries 1 to EntryCount normalised in place
// with TableTranslation, and both codes with NormalizeCountryCode.
void NormalizeTable(CountryTable& table);
