#pragma once

#include <cstdint>

namespace sathue {

namespace SatHueRange {
inline constexpr uint8_t Input = 0;        // full-range input, limited output
inline constexpr uint8_t Output = 1;       // limited input, full-range output
inline constexpr uint8_t InputOutput = 2;  // full range on both sides
}  // namespace SatHueRange

#pragma pack(push, 1)
struct SatHueBrightContrParams {
  int16_t saturation = 0;  // percent
  int16_t brightness = 0;
  int16_t contrast = 0;  // percent
  int16_t hue = 0;       // degrees
  uint8_t blackWhite = 0;
  uint8_t fullRange = 0;
  uint8_t rangeMode = SatHueRange::Output;
  uint8_t matrix = 1;  // colour::ColorMatrix, BT.601
  uint8_t mt = 1;
  uint8_t automatic = 1;
};
#pragma pack(pop)
static_assert(sizeof(SatHueBrightContrParams) == 14);

// The bounds every setting is held to, from the dialog and from a script. The
// upper bound of saturation and contrast keeps every RGB table entry (255 x 16
// x a factor of at most 8) within 16 bits, so that no level wraps.
namespace SatHueLimits {
inline constexpr int32_t MinPercent = -100;
inline constexpr int32_t MaxPercent = 700;
inline constexpr int32_t MaxHue = 360;
inline constexpr int32_t MaxBrightness = 255;
inline constexpr int32_t MaxRangeMode = SatHueRange::InputOutput;
inline constexpr int32_t MaxMatrix = 4;
}  // namespace SatHueLimits

inline int16_t ClampSetting(int32_t v, int32_t lo, int32_t hi) {
  return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
}

inline int16_t BoundPercent(int32_t v) { return ClampSetting(v, SatHueLimits::MinPercent, SatHueLimits::MaxPercent); }
inline int16_t BoundHue(int32_t v) { return ClampSetting(v, -SatHueLimits::MaxHue, SatHueLimits::MaxHue); }
inline int16_t BoundBrightness(int32_t v) {
  return ClampSetting(v, -SatHueLimits::MaxBrightness, SatHueLimits::MaxBrightness);
}

}  // namespace sathue
