// Classification of the host's pixel-format codes.
#pragma once

#include <cstdint>

#include "platform/plugin_api.h"

using HostPixelFormat = int32_t;

// The codes the filters name in their format lists.
namespace PixelFormat {
inline constexpr HostPixelFormat Rgb32 = 8;
inline constexpr HostPixelFormat Grey = 9;
inline constexpr HostPixelFormat Uyvy = 10;
inline constexpr HostPixelFormat Yuyv = 11;
inline constexpr HostPixelFormat Yuv444 = 13;
inline constexpr HostPixelFormat Yuv422 = 14;
inline constexpr HostPixelFormat Yuv420 = 15;
inline constexpr HostPixelFormat Yuv411 = 16;
inline constexpr HostPixelFormat Yuv410 = 17;
inline constexpr HostPixelFormat Rgb64 = 57;
inline constexpr HostPixelFormat Yuv444P16 = 58;
inline constexpr HostPixelFormat Yuv422P16 = 59;
inline constexpr HostPixelFormat Yuv420P16 = 60;
inline constexpr HostPixelFormat Grey16 = 61;
inline constexpr HostPixelFormat Accelerated1 = 0x10001;
inline constexpr HostPixelFormat Accelerated2 = 0x10002;
}  // namespace PixelFormat

enum class FormatFamily : uint8_t {
  Other = 0,
  Rgb = 1,  // packed, 4 or 8 bytes a pixel
  Yuyv = 2,
  Uyvy = 3,
  Planar444 = 4,
  Planar422 = 5,
  Planar420 = 6,
  Planar411 = 7,
  Planar410 = 8,
  Grey = 9,
  PlanarRgb = 10,
};

enum class ImageMatrix : uint8_t { None = 0, Bt601 = 1, Bt709 = 2 };

// 1 progressive; 2, 3 and 4 are the three interlaced 4:2:0 code groups.
using InterlaceLayout = uint8_t;

struct PixelFormatInfo {
  FormatFamily family;
  ImageMatrix matrix;
  bool fullRange;
  uint8_t bitDepth;
  InterlaceLayout interlace;
  bool alpha;
};

PixelFormatInfo DescribePixelFormat(HostPixelFormat code);
FormatFamily GetFormatFamily(HostPixelFormat code);
ImageMatrix GetFormatMatrix(HostPixelFormat code);
bool IsFullRangeFormat(HostPixelFormat code);
InterlaceLayout GetInterlaceLayout(const HostFrame& frame);
