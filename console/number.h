// Number conversion of typed answers.
#pragma once

#include <cstdint>
#include <string_view>

// The numeric value at the start of `text` (0 when it does not start with a
// number). Error 13 for a type suffix that does not fit the number, error 6
// beyond the floating range.
double ParseNumber(std::string_view text);

// Nearest whole number, halves to the even neighbour; error 6 outside
// -32,768 to 32,767.
int16_t RoundToInteger(double value);
