// Lookup tables of 256 entries that are, entry for entry, a linear function
// floored: T[i] = floor((a * i + b) / 2^kShift). Vector kernels compute such a
// table in 32-bit lanes and give the lookup's result bit for bit; a table
// without that form stays a lookup.
#pragma once

#include <cstdint>

namespace linearfit {

constexpr int kShift = 16;

struct Term {
  int32_t a = 0;
  int32_t b = 0;
};

// a and b giving every entry of the 256-entry table, when there are such
// numbers whose products a * i + b stay within 32 bits.
bool Fit(const int16_t* table, Term& out);

}  // namespace linearfit
