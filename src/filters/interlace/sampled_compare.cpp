/*
 * Checks two planes for a repeat by reading one word in four on one row in four, so differences
 * elsewhere go unnoticed.
 */
#include "filters/interlace/sampled_compare.h"

#include <cstring>

namespace interlace {

bool SampledWordsEqual(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, int32_t words,
                       int32_t rows) {
  for (int32_t y = 0; y < rows; y += 4) {
    const uint8_t* ra = a + pitchA * y;
    const uint8_t* rb = b + pitchB * y;
    for (int32_t x = 0; x < words; x += 4) {
      uint32_t wa, wb;
      std::memcpy(&wa, ra + 4 * static_cast<int64_t>(x), sizeof wa);
      std::memcpy(&wb, rb + 4 * static_cast<int64_t>(x), sizeof wb);
      if (wa != wb) return false;
    }
  }
  // Also reached when rows or words is zero, so empty planes count as equal.
  return true;
}

}  // namespace interlace
