// Classification of the host's pixel-format codes.
#pragma once

#include <cstdint>
#include <vector>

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

inline bool IsPlanarYuv(FormatFamily f) { return f >= FormatFamily::Planar444 && f <= FormatFamily::Planar410; }

enum class ImageMatrix : uint8_t { None = 0, Bt601 = 1, Bt709 = 2 };

// 1 progressive; 2, 3 and 4 are the three interlaced 4:2:0 code groups.
using InterlaceLayout = uint8_t;

inline constexpr InterlaceLayout kProgressive = 1;

struct PixelFormatInfo {
  FormatFamily family;
  ImageMatrix matrix;
  bool fullRange;
  uint8_t bitDepth;
  InterlaceLayout interlace;
  bool alpha;
  bool listed = true;  // false: a code the table does not describe
};

PixelFormatInfo DescribePixelFormat(HostPixelFormat code);
// Codes below this bound are the ones the table may describe.
inline constexpr HostPixelFormat kFormatTableSize = 86;

// The inverse of the table: the lowest code of that description, or -1. The
// description is the one DescribePixelFormat gives, so the codes that repeat
// another (4:1:1 and 4:1:0 at 36, 37, 43, 44; planar RGB at 81, 84) are never
// the answer.
HostPixelFormat FormatCode(FormatFamily family, ImageMatrix matrix, bool fullRange, uint8_t bitDepth,
                           InterlaceLayout interlace = kProgressive, bool alpha = false);

// The progressive code of an interlaced one (same family, matrix, range and
// depth); any other code is its own.
HostPixelFormat ProgressiveFormat(HostPixelFormat code);

// A set of format codes, chosen from the table by what the codes describe, with
// codes outside the table named one by one.
class FormatSet {
 public:
  FormatSet() = default;

  // Every code the table describes for which pred(info) holds.
  template <class Pred>
  static FormatSet Where(Pred pred) {
    FormatSet set;
    for (HostPixelFormat code = 0; code < kFormatTableSize; ++code) {
      const PixelFormatInfo info = DescribePixelFormat(code);
      if (info.listed && pred(info)) set.Add(code);
    }
    return set;
  }
  // The codes of this set for which pred(info) holds.
  template <class Pred>
  FormatSet Keep(Pred pred) const {
    FormatSet set;
    for (HostPixelFormat code : Codes())
      if (pred(DescribePixelFormat(code))) set.Add(code);
    return set;
  }
  FormatSet& Add(HostPixelFormat code);
  FormatSet& AddSpan(HostPixelFormat first, HostPixelFormat last);  // inclusive
  FormatSet operator|(const FormatSet& other) const;

  bool Contains(HostPixelFormat code) const;
  // In ascending order.
  std::vector<HostPixelFormat> Codes() const;

 private:
  static constexpr int kBits = 128;
  static constexpr int kMaxOthers = 8;
  uint64_t bits_[kBits / 64] = {};
  HostPixelFormat others_[kMaxOthers] = {};
  int otherCount_ = 0;
};

// Predicates for FormatSet::Where.
namespace Formats {
inline bool Packed(const PixelFormatInfo& f) {
  return f.family == FormatFamily::Rgb || f.family == FormatFamily::Yuyv || f.family == FormatFamily::Uyvy;
}
inline bool PlanarYuv(const PixelFormatInfo& f) { return IsPlanarYuv(f.family); }
// The families whose rows the field filters read: packed, planar YCbCr and grey.
inline bool FieldLayout(const PixelFormatInfo& f) {
  return Packed(f) || PlanarYuv(f) || f.family == FormatFamily::Grey;
}
inline bool EightBit(const PixelFormatInfo& f) { return f.bitDepth == 8; }
inline bool Any(const PixelFormatInfo&) { return true; }

// The sets the filters accept, named once for the filters and their tests.
// Packed, planar YCbCr and grey, without alpha, at 8 and 16 bits.
const FormatSet& FieldFormats();
// The same at 8 bits.
const FormatSet& FieldFormats8();
// XRGB and packed 4:2:2 at 8 bits: plane 1 read as 32-bit words.
const FormatSet& PackedFormats8();
// Planar 4:2:0 without alpha, progressive and interlaced, at 8 and 16 bits.
const FormatSet& Planar420Formats();
}  // namespace Formats

// How a row's samples are laid out, for row kernels and band planning.
enum class RowLayout : uint8_t {
  Rgb = 0,        // four samples a pixel, the fourth colourless
  Packed422 = 1,  // a pixel pair in four samples
  Plane = 2,      // one sample a pixel
};

// What a format family is made of.
struct FamilyRow {
  FormatFamily family;
  uint8_t planes;        // data planes, alpha not counted
  uint8_t shiftX;        // chroma width = luma width rounded up by 1 << shiftX
  uint8_t shiftY;
  RowLayout layout;      // of plane 1
  uint8_t lumaOffset;    // byte of the first luma sample in a packed pixel pair
  uint8_t heightStep;    // a field-based filter needs a height of this multiple
  const char* heightMessage;
};
const FamilyRow& RowOf(FormatFamily family);
// The message a field-based filter raises for this height, or null when it suits.
const char* FieldHeightError(FormatFamily family, int32_t height);
FormatFamily GetFormatFamily(HostPixelFormat code);
ImageMatrix GetFormatMatrix(HostPixelFormat code);
bool IsFullRangeFormat(HostPixelFormat code);
InterlaceLayout GetInterlaceLayout(const HostFrame& frame);
