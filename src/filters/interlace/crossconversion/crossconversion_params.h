#pragma once

#include <cstdint>

namespace ccc {

#pragma pack(push, 1)
struct CrossConversionCorrectionParams {
  uint8_t phase = 0;  // 0..5: the first six-row group starts at row 6 - phase
};
#pragma pack(pop)

inline constexpr uint8_t kMaxCrossConversionPhase = 5;

}  // namespace ccc
