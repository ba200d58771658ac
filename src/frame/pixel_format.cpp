#include "frame/pixel_format.h"

#include <array>

namespace {

using F = FormatFamily;
using M = ImageMatrix;

constexpr PixelFormatInfo kUnknown{F::Other, M::None, false, 8, 1, false};

constexpr PixelFormatInfo Entry(F family, M matrix, bool full, uint8_t depth, uint8_t layout = 1, bool alpha = false) {
  return PixelFormatInfo{family, matrix, full, depth, layout, alpha};
}

constexpr int kTableSize = 86;

constexpr std::array<PixelFormatInfo, kTableSize> BuildTable() {
  std::array<PixelFormatInfo, kTableSize> t{};
  for (auto& e : t) e = kUnknown;
  constexpr F planar5[] = {F::Planar444, F::Planar422, F::Planar420, F::Planar411, F::Planar410};
  constexpr F planar3[] = {F::Planar444, F::Planar422, F::Planar420};

  t[8] = Entry(F::Rgb, M::None, true, 8);
  t[9] = Entry(F::Grey, M::None, false, 8);
  t[10] = Entry(F::Uyvy, M::Bt601, false, 8);
  t[11] = Entry(F::Yuyv, M::Bt601, false, 8);
  for (int i = 0; i < 5; ++i) t[13 + i] = Entry(planar5[i], M::Bt601, false, 8);
  t[22] = Entry(F::Uyvy, M::Bt709, false, 8);
  t[24] = Entry(F::Grey, M::None, true, 8);
  t[25] = Entry(F::Yuyv, M::Bt709, false, 8);
  for (int i = 0; i < 5; ++i) t[26 + i] = Entry(planar5[i], M::Bt709, false, 8);
  t[31] = Entry(F::Uyvy, M::Bt601, true, 8);
  t[32] = Entry(F::Yuyv, M::Bt601, true, 8);
  for (int i = 0; i < 3; ++i) t[33 + i] = Entry(planar3[i], M::Bt601, true, 8);
  t[36] = Entry(F::Planar411, M::Bt601, false, 8);
  t[37] = Entry(F::Planar410, M::Bt601, false, 8);
  t[38] = Entry(F::Uyvy, M::Bt709, true, 8);
  t[39] = Entry(F::Yuyv, M::Bt709, true, 8);
  for (int i = 0; i < 3; ++i) t[40 + i] = Entry(planar3[i], M::Bt709, true, 8);
  t[43] = Entry(F::Planar411, M::Bt709, false, 8);
  t[44] = Entry(F::Planar410, M::Bt709, false, 8);
  // Interlaced 4:2:0: three groups of four, each BT.601 lim/full then BT.709 lim/full.
  for (int group = 0; group < 3; ++group) {
    const uint8_t layout = static_cast<uint8_t>(2 + group);
    const int base = 45 + 4 * group;
    t[base + 0] = Entry(F::Planar420, M::Bt601, false, 8, layout);
    t[base + 1] = Entry(F::Planar420, M::Bt601, true, 8, layout);
    t[base + 2] = Entry(F::Planar420, M::Bt709, false, 8, layout);
    t[base + 3] = Entry(F::Planar420, M::Bt709, true, 8, layout);
  }
  t[57] = Entry(F::Rgb, M::None, true, 16);
  for (int i = 0; i < 3; ++i) t[58 + i] = Entry(planar3[i], M::None, false, 16);
  t[61] = Entry(F::Grey, M::None, false, 16);
  for (int code : {21, 63, 64, 65, 66, 68, 69}) t[code] = Entry(F::Other, M::None, false, 10);
  for (int code : {62, 70, 71}) t[code] = Entry(F::Other, M::None, false, 16);
  for (int i = 0; i < 3; ++i) t[72 + i] = Entry(planar3[i], M::None, false, 8, 1, true);
  for (int i = 0; i < 3; ++i) t[75 + i] = Entry(planar3[i], M::None, false, 16, 1, true);
  t[78] = Entry(F::Yuyv, M::None, false, 16);
  t[80] = Entry(F::PlanarRgb, M::None, true, 8);
  t[81] = Entry(F::PlanarRgb, M::None, true, 8);
  t[82] = Entry(F::PlanarRgb, M::None, true, 32);
  t[83] = Entry(F::PlanarRgb, M::None, true, 8, 1, true);
  t[84] = Entry(F::PlanarRgb, M::None, true, 8, 1, true);
  t[85] = Entry(F::PlanarRgb, M::None, true, 32, 1, true);
  return t;
}

constexpr auto kTable = BuildTable();

}  // namespace

PixelFormatInfo DescribePixelFormat(HostPixelFormat code) {
  if (code < 0 || code >= kTableSize) return kUnknown;
  return kTable[static_cast<size_t>(code)];
}

FormatFamily GetFormatFamily(HostPixelFormat code) { return DescribePixelFormat(code).family; }
ImageMatrix GetFormatMatrix(HostPixelFormat code) { return DescribePixelFormat(code).matrix; }
bool IsFullRangeFormat(HostPixelFormat code) { return DescribePixelFormat(code).fullRange; }

InterlaceLayout GetInterlaceLayout(const HostFrame& frame) {
  return DescribePixelFormat(frame.layout->format).interlace;
}
