// The cheap repeat test of the frame-rate filters.
#pragma once

#include <cstdint>

namespace interlace {

// The frames of Formats::PackedFormats8, whose plane 1 is read as 32-bit words:
// whether two planes agree on a sample of their 32-bit words: rows 0, 4, 8 ...
// below `rows`, and in each of them words 0, 4, 8 ... below `words`. Stops at
// the first difference. Each plane steps by its own pitch.
bool SampledWordsEqual(const uint8_t* a, int64_t pitchA, const uint8_t* b, int64_t pitchB, int32_t words,
                       int32_t rows);

}  // namespace interlace
