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

// A table in 16-bit lanes: entry v = v * q + k + ((hi16(256 v * f) + r) >> 8),
// hi16 the high half of the unsigned product. It is floor((a v + b) / 2^kShift)
// for a = 65536 q + f and b = 65536 k + 256 r, so a Term whose b is a multiple
// of 256 has one. v * q stays within 16 bits; the caller folds k into its
// offsets and makes sure that its sums do.
struct Term16 {
  int16_t q = 0;
  uint16_t f = 0;
  uint16_t r = 0;  // 0 to 255
  int16_t k = 0;
};

// q, f, r and k giving every entry of the 256-entry table, when there are such.
bool Fit16(const int16_t* table, Term16& out);

// The slopes a that may give the table as floor((a * i + b) / 2^kShift): each
// pair of entries bounds it, T[j] - T[i] - 1 < a (j - i) / 2^S < T[j] - T[i] + 1.
void SlopeWindow(const int16_t* table, int64_t& lo, int64_t& hi);

// The b that give the table with slope a: empty when lo > hi.
void InterceptWindow(const int16_t* table, int64_t a, int64_t& lo, int64_t& hi);

}  // namespace linearfit
