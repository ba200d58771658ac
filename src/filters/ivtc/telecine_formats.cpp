#include "filters/ivtc/telecine_formats.h"

namespace {
// The interlaced 4:2:0 layout that stable telecine output names.
constexpr InterlaceLayout kTelecineLayout = 2;
}  // namespace

const FormatSet& IVTCFormats() {
  static const FormatSet set = FormatSet::Where([](const PixelFormatInfo& f) {
    const bool family = f.family == FormatFamily::Rgb || f.family == FormatFamily::Yuyv ||
                        f.family == FormatFamily::Uyvy || f.family == FormatFamily::Planar420;
    return family && Formats::EightBit(f) && !f.alpha;
  });
  return set;
}

HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive) {
  const PixelFormatInfo f = DescribePixelFormat(source);
  if (f.family != FormatFamily::Planar420) return source;
  if (progressive) return ProgressiveFormat(source);
  return FormatCode(f.family, f.matrix, f.fullRange, f.bitDepth, kTelecineLayout, f.alpha);
}
