#pragma once

#include <cstdint>

namespace rgbconv {

#pragma pack(push, 1)
struct RGBConvertParams {
  uint8_t matrix = 1;      // colour::ColorMatrix code
  uint8_t output = 0;      // RGBConvertOutput
  uint8_t fullRange = 0;   // the YCbCr side uses full range
  uint8_t autoDetect = 0;  // a YCbCr source's own matrix and range are used
  uint8_t mt = 1;          // row bands over the thread pool
};
#pragma pack(pop)

// The YCbCr layout an RGB source is converted to.
namespace RGBConvertOutput {
inline constexpr uint8_t Yv24 = 0;  // planar 4:4:4
inline constexpr uint8_t Yv16 = 1;  // planar 4:2:2
inline constexpr uint8_t Yuy2 = 2;  // packed YUYV
inline constexpr uint8_t Yv12 = 3;  // planar 4:2:0
inline constexpr uint8_t Count = 4;
}  // namespace RGBConvertOutput

}  // namespace rgbconv
