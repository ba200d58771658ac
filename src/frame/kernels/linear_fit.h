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

// The slopes a that may give the table as floor((a * i + b) / 2^kShift): each
// pair of entries bounds it, T[j] - T[i] - 1 < a (j - i) / 2^S < T[j] - T[i] + 1.
void SlopeWindow(const int16_t* table, int64_t& lo, int64_t& hi);

// The b that give the table with slope a: empty when lo > hi.
void InterceptWindow(const int16_t* table, int64_t a, int64_t& lo, int64_t& hi);

}  // namespace linearfit
