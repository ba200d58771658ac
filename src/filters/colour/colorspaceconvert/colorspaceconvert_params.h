#pragma once

#include <cstdint>

#include "frame/colour/color_matrix.h"

namespace csc {

// The input matrix code beyond the five: taken from the source image.
inline constexpr uint8_t kAutoMatrix = 5;

#pragma pack(push, 1)
struct ColorSpaceConvertParams {
  uint8_t inputMatrix = 0;   // a colour::ColorMatrix code, or kAutoMatrix
  uint8_t outputMatrix = 1;  // a colour::ColorMatrix code
  uint8_t inputFullRange = 0;   // ignored while the input matrix is automatic
  uint8_t outputFullRange = 0;
  uint8_t mt = 1;  // 1: several bands over the pool
};
#pragma pack(pop)

inline bool SameSettingsBothSides(const ColorSpaceConvertParams& p) {
  return p.inputMatrix == p.outputMatrix && p.inputFullRange == p.outputFullRange;
}

}  // namespace csc
