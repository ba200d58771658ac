/*
 * Copies image rows between buffers of differing pitch and turns a ratio of two 64-bit numbers
 * into a 32-bit fraction. The plane, field and weave copies all end in CopyRow, which skips a row
 * that is already in place; WeaveFields is two CopyField calls, one for each row parity. Nothing
 * is kept between calls.
 */
#include "frame/row_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// In-place callers hand the same plane as source and destination: nothing to do.
void CopyRow(const uint8_t* s, uint8_t* d, size_t n) {
  // memcpy must not be given overlapping ranges, so identical pointers are skipped; rows that
  // overlap only in part are not handled.
  if (s != d) std::memcpy(d, s, n);
}

}  // namespace

void CopyPlane(const void* source, int64_t sourcePitch, void* destination, int64_t destinationPitch, int32_t rowBytes,
               int32_t rows) {
  if (rows <= 0 || rowBytes <= 0) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  // With equal pitches and no padding the rows form one block, so a single copy does. The absolute
  // value lets bottom-up planes qualify too.
  const bool contiguous = sourcePitch == destinationPitch && int64_t{rowBytes} == std::llabs(sourcePitch);
  if (rows == 1 || contiguous) {
    const size_t total = static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
    // For a bottom-up plane row 0 has the highest address, so both pointers move to the last row,
    // where the block begins. With a pitch of -100 and 3 rows they move by -200. Here rows > 1
    // implies equal pitches.
    if (rows > 1 && sourcePitch < 0) {
      s += sourcePitch * (rows - 1);
      d += destinationPitch * (rows - 1);
    }
    CopyRow(s, d, total);
    return;
  }
  for (int32_t y = 0; y < rows; ++y) {
    CopyRow(s, d, static_cast<size_t>(rowBytes));
    s += sourcePitch;
    d += destinationPitch;
  }
}

void WeaveFields(const void* fieldA, const void* fieldB, int64_t sourcePitch, void* destination,
                 int64_t destinationPitch, int32_t rowBytes, int32_t fieldRows) {
  if (fieldRows <= 0) return;
  auto* d = static_cast<uint8_t*>(destination);
  // Row i of fieldA lands on destination row 2i and row i of fieldB on 2i + 1. Each pointer must
  // already address the first row of its field.
  CopyField(fieldA, sourcePitch, d, destinationPitch, rowBytes, fieldRows);
  CopyField(fieldB, sourcePitch, d + destinationPitch, destinationPitch, rowBytes, fieldRows);
}

void CopyField(const void* source, int64_t sourcePitch, void* destination, int64_t destinationPitch, int32_t rowBytes,
               int32_t fieldRows) {
  if (fieldRows <= 0 || rowBytes <= 0) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < fieldRows; ++i) {
    CopyRow(s, d, static_cast<size_t>(rowBytes));
    // Both pitches are doubled here, so callers pass the pitch between adjacent frame rows, not
    // one already doubled.
    s += 2 * sourcePitch;
    d += 2 * destinationPitch;
  }
}

// Expands a / b as a continued fraction, keeping the latest convergent p / q and the one before
// it, until the remainder is 0 or a term outgrows 32 bits. For 6 / 4 it starts at 1 / 1 with
// remainder 2, then t = 2 gives 3 / 2 and remainder 0.
Fraction ApproximateFraction(uint64_t a, uint64_t b) {
  constexpr uint64_t kMax = 0xFFFFFFFFu;
  if (b == 0) return {0, 0};
  if (a == 0) return {0, 1};
  // Saturates when the whole part alone exceeds 32 bits. The product cannot wrap since b is at
  // most kMax, and for a larger b the quotient always fits.
  if (b <= kMax && a > b * kMax) return {static_cast<uint32_t>(kMax), 1};

  uint64_t p = a / b, q = 1, pPrev = 1, qPrev = 0;
  uint64_t r = a % b, y = b;
  for (;;) {
    if (r == 0) break;
    const uint64_t t = y / r;
    const uint64_t r2 = y % r;
    // Throughout, a = p * y + pPrev * r and b = q * y + qPrev * r, so P and Q never exceed a and b
    // and cannot wrap 64 bits.
    const uint64_t P = t * p + pPrev;
    const uint64_t Q = t * q + qPrev;
    if (P <= kMax && Q <= kMax) {
      pPrev = p;
      qPrev = q;
      p = P;
      q = Q;
      y = r;
      r = r2;
      continue;
    }
    uint64_t T = t;
    // T is the largest part of t that keeps both terms within 32 bits. P can exceed kMax only if p
    // is not 0, so the division is defined.
    if (P > kMax) T = (kMax - pPrev) / p;
    if (Q > kMax) T = std::min(T, (kMax - qPrev) / q);
    // The shortened step beats p / q only if T is more than half of t: with t = 10, T = 6 is taken
    // and T = 4 falls back to p / q. At exactly half, the remainders decide.
    const bool semi = 2 * T > t || (2 * T == t && r * qPrev > q * r2);
    if (semi) return {static_cast<uint32_t>(T * p + pPrev), static_cast<uint32_t>(T * q + qPrev)};
    break;
  }
  return {static_cast<uint32_t>(p), static_cast<uint32_t>(q)};
}
