#pragma once

#include <cstdint>

namespace autoyuy2 {

namespace AutoYUY2Output {
inline constexpr uint8_t Yuy2 = 0;       // packed YUYV
inline constexpr uint8_t Uyvy = 1;       // packed UYVY
inline constexpr uint8_t Planar422 = 2;  // planar 4:2:2
inline constexpr uint8_t Last = Planar422;
}  // namespace AutoYUY2Output

namespace AutoYUY2Mode {
inline constexpr uint8_t Progressive = 0;
inline constexpr uint8_t Interlaced = 1;
inline constexpr uint8_t Automatic = 2;  // interlaced only where a chroma sample looks combed
inline constexpr uint8_t Test = 3;       // automatic mode's decisions shown as a mark
inline constexpr uint8_t Last = Test;
}  // namespace AutoYUY2Mode

#pragma pack(push, 1)
struct AutoYUY2Params {
  uint8_t outputFormat = AutoYUY2Output::Planar422;
  uint8_t convertMode = AutoYUY2Mode::Progressive;
  uint8_t threshold = 4;  // automatic and test modes, on the 8-bit scale
  uint8_t mt = 1;
};
#pragma pack(pop)
static_assert(sizeof(AutoYUY2Params) == 4);

}  // namespace autoyuy2
