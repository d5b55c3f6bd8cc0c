// Number conversion of typed answers.
#pragma once

#include <cstdint>
#include <string_view>

// The numeric value at the start of `text` (0 when it does not start with a
// number). Error 13 for a type suffix that does not fit the number, error 6
// beyond the floating range. &H and &O numbers give the plain whole number
// their digits write (&HFFFF is 65535). A commercial-at sign is no type
// suffix: like any byte that cannot continue the number it ends it, so
// '12@' is 12 and never fails.
double ParseNumber(std::string_view text);

// Nearest whole number, halves to the even neighbour; error 6 outside
// -32,768 to 32,767.
int16_t RoundToInteger(double value);
